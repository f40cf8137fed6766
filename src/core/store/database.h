#pragma once

#include <QString>

namespace qenta::store {

// Creating and upgrading the database file, on a connection of its own. Errors are thrown as
// qenta::Error with a German text naming the path and the cause.

// Creates the database with all tables and VERSION "0.0.2" when no file exists at path.
// Returns true when it created the file. An existing file is never touched. The statements run
// in one transaction; when they fail, the file this call created is removed again.
bool createDatabaseIfMissing(const QString& path);

struct VersionCheck
{
    QString foundVersion; // "0.0.0" when VERSION has no row
    bool upgraded = false; // a "0.0.1" database was brought to "0.0.2"
};

// Reads VERSION (the last row decides) and upgrades a "0.0.1" database in one transaction: on
// failure the file stays at "0.0.1" unchanged.
VersionCheck checkAndUpgradeDatabase(const QString& path);

// Both steps of the start-up check: create when missing, then check and upgrade.
VersionCheck prepareDatabase(const QString& path);

// Status bar panel 1: "Version: " + program version + " DB-Version: " + version + five blanks.
QString versionStatusText(const QString& programVersion, const QString& dbVersion);
// Message after an upgrade.
QString upgradeDoneText();

} // namespace qenta::store
