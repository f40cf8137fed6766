# Window state by exam, entries and map controllers.
target_sources(qenta_gui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/windowstatecontroller.h ${CMAKE_CURRENT_SOURCE_DIR}/windowstatecontroller.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/entriescontroller.h ${CMAKE_CURRENT_SOURCE_DIR}/entriescontroller.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/mapcontroller.h ${CMAKE_CURRENT_SOURCE_DIR}/mapcontroller.cpp)
