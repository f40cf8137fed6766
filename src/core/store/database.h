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
// prepareDatabase() and then checkDatabaseUsable() with the version found, on one connection.
VersionCheck prepareUsableDatabase(const QString& path);

// Refuses a database this program must not use, with one German text that says what is wrong and
// what the user can do: a version newer than this program knows (it is not written to), or a
// table or column of the schema missing. Versions this program knows, and texts that are no
// version, pass.
void checkDatabaseUsable(const QString& path, const QString& foundVersion);

// True when the program cannot write to the database: the file or its folder (which holds the
// rollback journal while a change is stored) is read-only.
bool isDatabaseReadOnly(const QString& path);

// What an error text of the database engine says about the file itself, whatever the wording.
enum class EngineProblem { None, NotADatabase, Damaged, ReadOnly, Incomplete, Busy, DiskFull, CannotOpen };
EngineProblem engineProblem(const QString& engineText);

// The German text for an error of the database engine on the file at path: what is wrong and
// what the user can do. SQLite's own text is kept only where no German one fits.
QString databaseProblemText(const QString& path, const QString& engineText);
// The same for the problems of the file itself (not a database, damaged, read-only, incomplete,
// in use, disk full); empty for any other error, whose own text is then the clearer one.
QString knownDatabaseProblemText(const QString& path, const QString& engineText);
// The advice that ends these texts.
QString otherDatabaseAdvice();
// Said when the program opens a read-only database.
QString readOnlyText(const QString& path);

// Status bar panel 1: "Version: " + program version + " DB-Version: " + version + five blanks.
QString versionStatusText(const QString& programVersion, const QString& dbVersion);
// Message after an upgrade.
QString upgradeDoneText();

} // namespace qenta::store
