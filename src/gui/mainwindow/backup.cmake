# Backup and restore of the database (menu "Datei") and the daily copy.
target_sources(qenta_gui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/backupcontroller.h ${CMAKE_CURRENT_SOURCE_DIR}/backupcontroller.cpp)
