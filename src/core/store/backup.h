#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace qenta::store {

// Backups of the database file and restoring one. Every copy is made by SQLite itself
// (VACUUM INTO), so a database in use is copied consistently; every file is written beside its
// target and renamed into place. Errors are thrown as qenta::Error with a German sentence naming
// the cause.

// Name proposed for a backup made by hand: "QENTA_Sicherung_2026-12-15_0730.db".
QString backupFileName(const QDateTime& at);

// Writes a consistent copy of the database at source to target, replacing a file there only once
// the copy is complete. The source is only read.
void writeBackup(const QString& source, const QString& target);

// The automatic copies: folder "Sicherung" beside the database, one file per day named after the
// database ("verein.db" -> "verein_2026-12-15.db").
QString backupFolder(const QString& dbPath);
QString dailyBackupName(const QString& dbPath, const QDate& day);
// Of the file names in the backup folder, the daily copies of this database beyond the newest
// keep (newest by the date in the name); other files are never listed.
QStringList dailyBackupsToRemove(const QString& dbPath, const QStringList& names, int keep);
inline constexpr int dailyBackupsKept = 14;
// Makes the copy of day unless it exists or the database file does not (or is no SQLite file or a
// damaged one, which the opening of the database reports), then removes the copies
// beyond the newest dailyBackupsKept. A journal left by an interrupted write is rolled back
// first, as the opening would. Returns the path of the new copy, or an empty text.
QString makeDailyBackup(const QString& dbPath, const QDate& day);

// Checks that path is a database of this program: a readable SQLite file, PRAGMA integrity_check
// "ok", a VERSION row of a known version ("0.0.1" or "0.0.2") and the tables of that version.
// Returns the version. The file is only read: with a journal beside it, the state SQLite would
// show after rolling that journal back is checked (see ReadableCopy).
QString checkBackupFile(const QString& path);

// Where the database is saved before a restore replaces it (in the backup folder, never pruned):
// "verein_vor_Wiederherstellung_2026-12-15_073012.db"; a damaged one as
// "verein_beschädigt_vor_Wiederherstellung_2026-12-15_073012.db".
QString preRestorePath(const QString& dbPath, const QDateTime& at, bool damaged = false);

struct SavedDatabase
{
    QString path;         // empty: there was no database file to save
    bool damaged = false; // SQLite could not copy it; saved byte for byte (with its journal)
};
// Saves the database before a restore replaces it: a consistent copy made by SQLite, or, when
// SQLite finds the file damaged and cannot copy it, the file as it is.
SavedDatabase saveBeforeRestore(const QString& dbPath, const QDateTime& at);

struct PreparedRestore
{
    QString copyPath;    // the checked copy beside the database, ready to be renamed into place
    QString version;     // version of the chosen file
    bool upgraded = false; // the copy was brought from "0.0.1" to the current version
};

// Copies the backup beside the database, checks the copy and upgrades a "0.0.1" copy. The
// database itself is not touched; on failure nothing is left behind.
PreparedRestore prepareRestore(const QString& backup, const QString& dbPath);
// Closes every connection of this program to the database, then renames the prepared copy over
// it (atomic on one file system).
void replaceDatabase(const QString& copyPath, const QString& dbPath);
// Removes a prepared copy that was not used.
void discardRestore(const PreparedRestore& prepared);

} // namespace qenta::store
