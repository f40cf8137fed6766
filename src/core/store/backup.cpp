/*
 * Copies, checks and replaces SQLite database files. Manual, daily and pre-restore backups share
 * writeBackup(), which fills a new file and moves it over the target only at the end. A restore
 * runs in steps: saveBeforeRestore() keeps the present database, prepareRestore() makes and checks
 * a copy of the chosen file, and then replaceDatabase() moves that copy into place or
 * discardRestore() drops it. Nothing is remembered between calls: the files and the returned
 * structs carry the state, and keeping the order of the steps is up to the caller.
 */
#include "backup.h"

#include "app/error.h"
#include "database.h"
#include "schema.h"
#include "sqlitefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>

namespace qenta::store {

namespace {

// Removing a file that does not exist merely returns false, so this can be called whatever stage a
// failed step had reached. Results are ignored.
void removeWithJournal(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// SQLite writes a consistent copy of source into the new file copy. Throws the cause.
void vacuumInto(const QString& source, const QString& copy, ScopedConnection::Access access)
{
    ScopedConnection connection(source, access);
    QSqlDatabase db = connection.db();
    if (!db.open())
        throw Error(sqlCause(db.lastError()));
    QSqlQuery q(db);
    // SQLite refuses VACUUM INTO a file that already has content, so copy must name a new one. The
    // path is bound, not pasted in, so a quote mark in a folder name does no harm.
    q.prepare(QStringLiteral("VACUUM INTO ?"));
    q.addBindValue(copy);
    if (!q.exec())
        throw Error(sqlCause(q.lastError()));
}

bool hasSqliteHeader(const QString& path)
{
    QFile file(path);
    // The header includes its closing zero byte, hence the explicit length 16. An empty or shorter
    // file, or one that cannot be opened, gives false.
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3\0", 16);
}

// True when SQLite finds the file damaged (quick_check not "ok", or not readable as a database).
bool isDamaged(const QString& path)
{
    ScopedConnection connection(path, true);
    QSqlDatabase db = connection.db();
    if (!db.open())
        return true;
    QSqlQuery q(db);
    // A sound file gives one row "ok", a damaged one gives rows describing the faults, so the
    // first row is enough to decide.
    return !q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next() || q.value(0).toString() != QLatin1String("ok");
}

// A "-journal" left by a write that was cut off (the program killed, the power gone) holds the
// pages as they were before it; SQLite puts them back at the first normal opening. Read-only
// connections cannot, and would take the file for damaged.
void rollBackInterrupted(const QString& dbPath)
{
    if (!QFileInfo::exists(dbPath + QStringLiteral("-journal")))
        return;
    ScopedConnection connection(dbPath, ScopedConnection::Access::ReadWrite);
    QSqlDatabase db = connection.db();
    // SQLite reads the file only when a statement needs it, so it is the query that sets off the
    // rollback. Its result is not looked at; makeDailyBackup() goes on to the copy either way.
    if (db.open())
        QSqlQuery(db).exec(QStringLiteral("select count(*) from sqlite_master"));
}

QString notOurs(const QString& path, const QString& why)
{
    return QStringLiteral("Die Datei \"%1\" ist keine Datenbank dieses Programms: %2").arg(QDir::toNativeSeparators(path), why);
}

// The reason SQLite gives for a file it cannot read, as a German sentence about the chosen file;
// SQLite's own words only where nothing better is known.
QString unreadableFileText(const QString& path, const QString& engineText)
{
    switch (engineProblem(engineText)) {
    case EngineProblem::NotADatabase:
        return QStringLiteral("Die Datei \"%1\" ist keine Datenbank dieses Programms oder sie ist beschädigt.")
            .arg(QDir::toNativeSeparators(path));
    case EngineProblem::Damaged:
        return QStringLiteral("Die Datei \"%1\" ist beschädigt.").arg(QDir::toNativeSeparators(path));
    case EngineProblem::Busy:
        return QStringLiteral("Die Datei \"%1\" wird gerade von einem anderen Programm benutzt.").arg(QDir::toNativeSeparators(path));
    case EngineProblem::CannotOpen:
        return QStringLiteral("Die Datei \"%1\" kann nicht geöffnet werden.").arg(QDir::toNativeSeparators(path));
    default:
        return QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden (SQLite meldet: %2).").arg(QDir::toNativeSeparators(path), engineText);
    }
}

// The column names of a table of the file, lower case; empty when there is no such table.
QStringList columnsOf(QSqlDatabase& db, const QString& table)
{
    // For an unknown table table_info gives no rows and no error, which is how a missing table
    // becomes an empty list. Value 1 of each row is the column's name.
    QSqlQuery q(db);
    QStringList names;
    // The table names are the program's own constants, never text from the file.
    if (q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)))
        while (q.next())
            names << q.value(1).toString().toLower();
    return names;
}

} // namespace

QString backupFileName(const QDateTime& at)
{
    // The name has no seconds, so two backups within one minute get the same proposal, and
    // writeBackup() would replace the first.
    return QStringLiteral("QENTA_Sicherung_") + at.toString(QStringLiteral("yyyy-MM-dd_HHmm")) + QStringLiteral(".db");
}

void writeBackup(const QString& source, const QString& target)
{
    // Causes found before the copy and those thrown during it both pass through here, so each
    // message names the target.
    const auto fail = [&](const QString& why) {
        return Error(QStringLiteral("Die Datensicherung \"%1\" konnte nicht geschrieben werden: %2")
                         .arg(QDir::toNativeSeparators(target), why));
    };
    if (!QFileInfo(source).isFile())
        throw fail(QStringLiteral("Die Datenbank \"%1\" existiert nicht.").arg(QDir::toNativeSeparators(source)));
    const QFileInfo info(target);
    if (!info.absoluteDir().exists())
        throw fail(QStringLiteral("Der Ordner \"%1\" existiert nicht.").arg(QDir::toNativeSeparators(info.absolutePath())));
    // Canonical paths resolve links and "..", so the same file under another spelling is
    // recognised. A target that does not exist yet has an empty canonical path and cannot equal
    // the source, which was found above.
    if (QFileInfo(source).canonicalFilePath() == info.canonicalFilePath())
        throw fail(QStringLiteral("Die Sicherung kann nicht die Datenbank selbst ersetzen."));

    // Comes before the new copy exists, so that the clean-up cannot meet it.
    removeStrayCopies(target);
    const QString copy = copyBeside(target);
    try {
        vacuumInto(source, copy, ScopedConnection::Access::ReadOnly);
        // The content is synced before the rename; the other way round, a power cut could leave
        // the target's name on pages that never reached the disk.
        syncFile(copy);
        QString why;
        if (!renameOver(copy, target, &why))
            throw Error(why);
    } catch (const Error& e) {
        // Both branches remove the unfinished copy. Only an Error is reworded to name the target;
        // anything else passes on unchanged.
        removeWithJournal(copy);
        throw fail(e.text());
    } catch (...) {
        removeWithJournal(copy);
        throw;
    }
}

QString backupFolder(const QString& dbPath)
{
    return QFileInfo(dbPath).absoluteDir().filePath(QStringLiteral("Sicherung"));
}

QString dailyBackupName(const QString& dbPath, const QDate& day)
{
    // completeBaseName() drops the last suffix only: "verein.alt.db" gives
    // "verein.alt_2026-12-15.db". The pattern in dailyBackupsToRemove() is built from the same
    // base and has to change together with this name.
    return QFileInfo(dbPath).completeBaseName() + u'_' + day.toString(QStringLiteral("yyyy-MM-dd"))
           + QStringLiteral(".db");
}

QStringList dailyBackupsToRemove(const QString& dbPath, const QStringList& names, int keep)
{
    // Escaping makes a dot or bracket in the database's name literal. The anchors keep out the
    // copies of "verein2.db" and the files named by preRestorePath(), so neither is ever pruned.
    const QRegularExpression daily(QStringLiteral("^") + QRegularExpression::escape(QFileInfo(dbPath).completeBaseName())
                                   + QStringLiteral("_(\\d{4}-\\d{2}-\\d{2})\\.db$"));
    QList<std::pair<QString, QString>> copies; // date, name
    for (const QString& name : names) {
        const QRegularExpressionMatch m = daily.match(name);
        if (m.hasMatch())
            copies.append({m.captured(1), name});
    }
    // Dates written as yyyy-MM-dd sort as text in the order of time, so the newest come first and
    // everything from index keep on is surplus: with 16 copies and keep 14, the two oldest are
    // listed.
    std::sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList remove;
    // A negative keep counts as 0 and lists all copies.
    for (qsizetype i = std::max(keep, 0); i < copies.size(); ++i)
        remove << copies[i].second;
    return remove;
}

QString makeDailyBackup(const QString& dbPath, const QDate& day)
{
    // A file that is no SQLite database holds nothing to copy; opening it reports it.
    if (!QFileInfo(dbPath).isFile() || !hasSqliteHeader(dbPath))
        return {};
    const QString folder = backupFolder(dbPath);
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Der Ordner \"%1\" für die tägliche Datensicherung kann nicht angelegt werden.")
                        .arg(QDir::toNativeSeparators(folder)));
    const QString target = QDir(folder).filePath(dailyBackupName(dbPath, day));
    // One copy a day is enough: a later call on the same day ends here, without a rollback or any
    // pruning.
    if (QFileInfo::exists(target))
        return {};
    // Has to come before writeBackup(), which opens the database read-only.
    rollBackInterrupted(dbPath);
    try {
        writeBackup(dbPath, target);
    } catch (const Error&) {
        // A damaged database holds nothing consistent to copy; opening it reports the damage.
        if (isDamaged(dbPath))
            return {};
        // The database itself passed the check, so the cause lies elsewhere, such as a full disk.
        // Both ways out of this handler skip the pruning, so older copies stay when no new one was
        // made.
        throw;
    }
    // Pruning waits until the new copy is in place, which then counts among those kept.
    // entryList() returns bare names, as the pattern expects. A file that cannot be removed now is
    // simply found again by a later run.
    const QStringList names = QDir(folder).entryList(QDir::Files);
    for (const QString& name : dailyBackupsToRemove(dbPath, names, dailyBackupsKept))
        QFile::remove(QDir(folder).filePath(name));
    return target;
}

// The checks go from cheap to exact, and each builds on those before it: file, header, integrity,
// version, then tables and columns. The first failure throws, so reaching the end means that all
// have passed.
QString checkBackupFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw Error(QStringLiteral("Die Datei \"%1\" existiert nicht.").arg(QDir::toNativeSeparators(path)));
    {
        // hasSqliteHeader() also answers false for a file that cannot be opened, so that case is
        // caught here with its own message. The block closes the file before SQLite opens it.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    if (!hasSqliteHeader(path))
        throw Error(QStringLiteral("Die Datei \"%1\" ist keine SQLite-Datenbank.").arg(QDir::toNativeSeparators(path)));

    // Declared before the connection and therefore destroyed after it, so the file it provides
    // outlives its use. The messages below still name path, the file the user chose.
    const ReadableCopy readable(path);
    ScopedConnection connection(readable.path(), readable.access());
    QSqlDatabase db = connection.db();
    if (!db.open())
        throw Error(unreadableFileText(path, sqlCause(db.lastError())));

    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA integrity_check")))
        throw Error(unreadableFileText(path, sqlCause(q.lastError())));
    // The result must be exactly one row "ok"; a result without rows is refused as well.
    QStringList problems;
    while (q.next())
        problems << q.value(0).toString();
    if (problems != QStringList{QStringLiteral("ok")})
        throw Error(QStringLiteral("Die Datei \"%1\" ist beschädigt: die Prüfung der Datenbank hat Fehler gefunden.")
                        .arg(QDir::toNativeSeparators(path)));

    if (!q.exec(QStringLiteral("select dbversion from VERSION"))) {
        // Only SQLite's text tells a missing table or column ("no such table", "no such column")
        // from a file that cannot be read. columnsOf() then finds out which of the two is missing.
        const QString why = sqlCause(q.lastError());
        if (!why.contains(QStringLiteral("no such"), Qt::CaseInsensitive))
            throw Error(unreadableFileText(path, why));
        throw Error(notOurs(path, columnsOf(db, QStringLiteral("VERSION")).isEmpty()
                                      ? QStringLiteral("die Tabelle VERSION fehlt.")
                                      : QStringLiteral("in der Tabelle VERSION fehlt die Spalte dbversion.")));
    }
    QString version;
    while (q.next())
        version = q.value(0).toString(); // as at start: the last row decides
    // Covers a table without rows as well as a last row that is NULL or empty.
    if (version.isEmpty())
        throw Error(notOurs(path, QStringLiteral("die Tabelle VERSION nennt keine Version.")));
    const bool previous = version == QLatin1String(previousDbVersion);
    if (!previous && version != QLatin1String(currentDbVersion))
        throw Error(QStringLiteral("Die Datei \"%1\" hat die Datenbankversion \"%2\", die dieses Programm nicht kennt.")
                        .arg(QDir::toNativeSeparators(path), version));

    // The file is compared with the program's own schema in one direction only: tables and columns
    // it has beyond that are no error.
    for (const Table& t : tables()) {
        QStringList columns;
        // A file of the previous version may lack the columns added later; prepareRestore()
        // upgrades its copy afterwards.
        for (const Column& c : t.columns)
            if (!previous || !c.sinceV002)
                columns << c.name;
        const QStringList present = columnsOf(db, t.name);
        if (present.isEmpty())
            throw Error(notOurs(path, QStringLiteral("die Tabelle %1 fehlt.").arg(t.name)));
        // Missing columns are collected first, so that one message names all those of a table. The
        // schema's names are lowered because columnsOf() returns lower case.
        QStringList missing;
        for (const QString& c : std::as_const(columns))
            if (!present.contains(c.toLower()))
                missing << c;
        if (!missing.isEmpty())
            throw Error(notOurs(path, QStringLiteral("in der Tabelle %1 %2 %3.")
                                          .arg(t.name,
                                               missing.size() == 1 ? QStringLiteral("fehlt die Spalte")
                                                                   : QStringLiteral("fehlen die Spalten"),
                                               missing.join(QStringLiteral(", ")))));
        // Whatever else keeps the columns from being read (a view that fails, for instance).
        if (!q.exec(QStringLiteral("select %1 from %2 limit 0").arg(columns.join(u','), t.name)))
            throw Error(unreadableFileText(path, sqlCause(q.lastError())));
    }
    return version;
}

QString preRestorePath(const QString& dbPath, const QDateTime& at, bool damaged)
{
    // The seconds keep several restores on one day apart.
    return QDir(backupFolder(dbPath))
        .filePath(QFileInfo(dbPath).completeBaseName()
                  + (damaged ? QStringLiteral("_beschädigt_vor_Wiederherstellung_")
                             : QStringLiteral("_vor_Wiederherstellung_"))
                  + at.toString(QStringLiteral("yyyy-MM-dd_HHmmss")) + QStringLiteral(".db"));
}

SavedDatabase saveBeforeRestore(const QString& dbPath, const QDateTime& at)
{
    if (!QFileInfo(dbPath).isFile())
        return {};
    const QString folder = backupFolder(dbPath);
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(QDir::toNativeSeparators(folder)));
    // The consistent copy is tried first. The plain file copy below is reached only when that
    // failed and isDamaged() confirms damage; other errors are thrown on.
    try {
        const QString saved = preRestorePath(dbPath, at, false);
        writeBackup(dbPath, saved);
        return {saved, false};
    } catch (const Error&) {
        // SQLite copies only what it can read; a damaged file (or no database at all) is kept
        // byte for byte, so whatever can still be rescued from it is not lost with the restore.
        if (!isDamaged(dbPath))
            throw;
    }
    const QString saved = preRestorePath(dbPath, at, true);
    QString why;
    const QString journal = dbPath + QStringLiteral("-journal");
    // The journal is saved under the name SQLite looks for beside the saved file. Without it, a
    // write that was cut off could no longer be rolled back there. If either file fails to copy,
    // both are removed, so no half-saved pair remains.
    if (!copyFileDurably(dbPath, saved, &why)
        || (QFileInfo::exists(journal) && !copyFileDurably(journal, saved + QStringLiteral("-journal"), &why))) {
        removeWithJournal(saved);
        throw Error(QStringLiteral("Die Datenbank \"%1\" konnte nicht gesichert werden: %2").arg(QDir::toNativeSeparators(dbPath), why));
    }
    return {saved, true};
}

PreparedRestore prepareRestore(const QString& backup, const QString& dbPath)
{
    PreparedRestore prepared;
    // Checked before anything is written. The version is noted here, ahead of the upgrade, and so
    // stays that of the chosen file.
    prepared.version = checkBackupFile(backup);
    const QFileInfo target(dbPath);
    if (!target.absoluteDir().exists())
        throw Error(QStringLiteral("Der Ordner \"%1\" der Datenbank existiert nicht.")
                        .arg(QDir::toNativeSeparators(target.absolutePath())));
    removeStrayCopies(dbPath);
    prepared.copyPath = copyBeside(dbPath);
    try {
        try {
            // The inner try only adds the backup's name to a copying error; the outer one removes
            // the copy after any failure, be it in copying, checking or upgrading.
            const ReadableCopy readable(backup);
            vacuumInto(readable.path(), prepared.copyPath, readable.access());
        } catch (const Error& e) {
            throw Error(QStringLiteral("Die Datei \"%1\" konnte nicht kopiert werden: %2").arg(QDir::toNativeSeparators(backup), e.text()));
        }
        // The copy is checked again in its own right, because it is the file that will become the
        // database.
        checkBackupFile(prepared.copyPath);
        // The upgrade works on the copy, so if it fails, both the backup and the present database
        // are as before.
        if (prepared.version == QLatin1String(previousDbVersion))
            prepared.upgraded = checkAndUpgradeDatabase(prepared.copyPath).upgraded;
        // Comes after the upgrade, the last write to the copy, since replaceDatabase() only
        // renames it.
        syncFile(prepared.copyPath);
    } catch (...) {
        removeWithJournal(prepared.copyPath);
        throw;
    }
    return prepared;
}

void replaceDatabase(const QString& copyPath, const QString& dbPath)
{
    // Windows neither replaces nor deletes a file that is open: every connection of this program
    // to the database is closed first. Another program (a second QENTA-Prüfungen) that holds the
    // file makes the move fail, and the database stays as it was.
    closeConnectionsTo(dbPath);
    // The connections closed above are not reopened here. When the move fails, this function does
    // not delete the copy; that is what discardRestore() is for.
    QString why;
    if (!renameOver(copyPath, dbPath, &why))
        throw Error(QStringLiteral("Die Datenbank \"%1\" konnte nicht ersetzt werden: %2").arg(QDir::toNativeSeparators(dbPath), why));
}

void discardRestore(const PreparedRestore& prepared)
{
    // An empty path means that nothing was prepared. Without this test, the journal name would
    // become a bare "-journal" in the current folder.
    if (!prepared.copyPath.isEmpty())
        removeWithJournal(prepared.copyPath);
}

} // namespace qenta::store
