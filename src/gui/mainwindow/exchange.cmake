# "Datei" -> import of entries from spreadsheets and export of entries and results.
target_sources(qenta_gui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/exchangecontroller.h ${CMAKE_CURRENT_SOURCE_DIR}/exchangecontroller.cpp)
