# Taking master data into the exam.
target_sources(qenta_gui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/takeovercontroller.h ${CMAKE_CURRENT_SOURCE_DIR}/takeovercontroller.cpp)
