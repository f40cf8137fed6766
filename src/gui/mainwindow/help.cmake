# Help menu: update check, manual, info window.
target_sources(qenta_gui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/helpmenu.h ${CMAKE_CURRENT_SOURCE_DIR}/helpmenu.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tform2.h ${CMAKE_CURRENT_SOURCE_DIR}/tform2.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tform2.ui)
