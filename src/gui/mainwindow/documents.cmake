# Invitation, overview and EDV report of the bottom panel.
target_sources(qenta_gui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/documentscontroller.h ${CMAKE_CURRENT_SOURCE_DIR}/documentscontroller.cpp)
