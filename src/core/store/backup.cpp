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
#include <filesystem>
#include <system_error>

namespace qenta::store {

namespace {

std::filesystem::path fsPath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

void removeWithJournal(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// Renames from over to (replacing a file there) and makes the entry durable.
bool renameOver(const QString& from, const QString& to, QString* why)
{
    std::error_code ec;
    std::filesystem::rename(fsPath(from), fsPath(to), ec);
    if (ec) {
        *why = QString::fromLocal8Bit(ec.message().c_str());
        return false;
    }
    syncFolder(QFileInfo(to).absolutePath());
    return true;
}

// SQLite writes a consistent copy of source into the new file copy. Throws the cause.
void vacuumInto(const QString& source, const QString& copy, ScopedConnection::Access access)
{
    ScopedConnection connection(source, access);
    QSqlDatabase db = connection.db();
    if (!db.open())
        throw Error(sqlCause(db.lastError()));
    QSqlQuery q(db);
    q.prepare(QStringLiteral("VACUUM INTO ?"));
    q.addBindValue(copy);
    if (!q.exec())
        throw Error(sqlCause(q.lastError()));
}

bool hasSqliteHeader(const QString& path)
{
    QFile file(path);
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
    return !q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next() || q.value(0).toString() != QLatin1String("ok");
}

QString notOurs(const QString& path, const QString& why)
{
    return QStringLiteral("Die Datei \"%1\" ist keine Datenbank dieses Programms: %2").arg(path, why);
}

// The reason SQLite gives for a file it cannot read, as a German sentence about the chosen file;
// SQLite's own words only where nothing better is known.
QString unreadableFileText(const QString& path, const QString& engineText)
{
    switch (engineProblem(engineText)) {
    case EngineProblem::NotADatabase:
        return QStringLiteral("Die Datei \"%1\" ist keine Datenbank dieses Programms oder sie ist beschädigt.")
            .arg(path);
    case EngineProblem::Damaged:
        return QStringLiteral("Die Datei \"%1\" ist beschädigt.").arg(path);
    case EngineProblem::Busy:
        return QStringLiteral("Die Datei \"%1\" wird gerade von einem anderen Programm benutzt.").arg(path);
    case EngineProblem::CannotOpen:
        return QStringLiteral("Die Datei \"%1\" kann nicht geöffnet werden.").arg(path);
    default:
        return QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden (SQLite meldet: %2).").arg(path, engineText);
    }
}

// The column names of a table of the file, lower case; empty when there is no such table.
QStringList columnsOf(QSqlDatabase& db, const QString& table)
{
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
    return QStringLiteral("QENTA_Sicherung_") + at.toString(QStringLiteral("yyyy-MM-dd_HHmm")) + QStringLiteral(".db");
}

void writeBackup(const QString& source, const QString& target)
{
    const auto fail = [&](const QString& why) {
        return Error(QStringLiteral("Die Datensicherung \"%1\" konnte nicht geschrieben werden: %2").arg(target, why));
    };
    if (!QFileInfo(source).isFile())
        throw fail(QStringLiteral("Die Datenbank \"%1\" existiert nicht.").arg(source));
    const QFileInfo info(target);
    if (!info.absoluteDir().exists())
        throw fail(QStringLiteral("Der Ordner \"%1\" existiert nicht.").arg(QDir::toNativeSeparators(info.absolutePath())));
    if (QFileInfo(source).canonicalFilePath() == info.canonicalFilePath())
        throw fail(QStringLiteral("Die Sicherung kann nicht die Datenbank selbst ersetzen."));

    removeStrayCopies(target);
    const QString copy = copyBeside(target);
    try {
        vacuumInto(source, copy, ScopedConnection::Access::ReadOnly);
        syncFile(copy);
        QString why;
        if (!renameOver(copy, target, &why))
            throw Error(why);
    } catch (const Error& e) {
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
    return QFileInfo(dbPath).completeBaseName() + u'_' + day.toString(QStringLiteral("yyyy-MM-dd"))
           + QStringLiteral(".db");
}

QStringList dailyBackupsToRemove(const QString& dbPath, const QStringList& names, int keep)
{
    const QRegularExpression daily(QStringLiteral("^") + QRegularExpression::escape(QFileInfo(dbPath).completeBaseName())
                                   + QStringLiteral("_(\\d{4}-\\d{2}-\\d{2})\\.db$"));
    QList<std::pair<QString, QString>> copies; // date, name
    for (const QString& name : names) {
        const QRegularExpressionMatch m = daily.match(name);
        if (m.hasMatch())
            copies.append({m.captured(1), name});
    }
    std::sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList remove;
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
    if (QFileInfo::exists(target))
        return {};
    try {
        writeBackup(dbPath, target);
    } catch (const Error&) {
        // A damaged database holds nothing consistent to copy; opening it reports the damage.
        if (isDamaged(dbPath))
            return {};
        throw;
    }
    const QStringList names = QDir(folder).entryList(QDir::Files);
    for (const QString& name : dailyBackupsToRemove(dbPath, names, dailyBackupsKept))
        QFile::remove(QDir(folder).filePath(name));
    return target;
}

QString checkBackupFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw Error(QStringLiteral("Die Datei \"%1\" existiert nicht.").arg(path));
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2").arg(path, file.errorString()));
    }
    if (!hasSqliteHeader(path))
        throw Error(QStringLiteral("Die Datei \"%1\" ist keine SQLite-Datenbank.").arg(path));

    ScopedConnection connection(path, ScopedConnection::Access::ForeignFile);
    QSqlDatabase db = connection.db();
    if (!db.open())
        throw Error(unreadableFileText(path, sqlCause(db.lastError())));

    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA integrity_check")))
        throw Error(unreadableFileText(path, sqlCause(q.lastError())));
    QStringList problems;
    while (q.next())
        problems << q.value(0).toString();
    if (problems != QStringList{QStringLiteral("ok")})
        throw Error(QStringLiteral("Die Datei \"%1\" ist beschädigt: die Prüfung der Datenbank hat Fehler gefunden.")
                        .arg(path));

    if (!q.exec(QStringLiteral("select dbversion from VERSION"))) {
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
    if (version.isEmpty())
        throw Error(notOurs(path, QStringLiteral("die Tabelle VERSION nennt keine Version.")));
    const bool previous = version == QLatin1String(previousDbVersion);
    if (!previous && version != QLatin1String(currentDbVersion))
        throw Error(QStringLiteral("Die Datei \"%1\" hat die Datenbankversion \"%2\", die dieses Programm nicht kennt.")
                        .arg(path, version));

    for (const Table& t : tables()) {
        QStringList columns;
        for (const Column& c : t.columns)
            if (!previous || !c.sinceV002)
                columns << c.name;
        const QStringList present = columnsOf(db, t.name);
        if (present.isEmpty())
            throw Error(notOurs(path, QStringLiteral("die Tabelle %1 fehlt.").arg(t.name)));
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

QString preRestorePath(const QString& dbPath, const QDateTime& at)
{
    return QDir(backupFolder(dbPath))
        .filePath(QFileInfo(dbPath).completeBaseName() + QStringLiteral("_vor_Wiederherstellung_")
                  + at.toString(QStringLiteral("yyyy-MM-dd_HHmmss")) + QStringLiteral(".db"));
}

PreparedRestore prepareRestore(const QString& backup, const QString& dbPath)
{
    PreparedRestore prepared;
    prepared.version = checkBackupFile(backup);
    const QFileInfo target(dbPath);
    if (!target.absoluteDir().exists())
        throw Error(QStringLiteral("Der Ordner \"%1\" der Datenbank existiert nicht.")
                        .arg(QDir::toNativeSeparators(target.absolutePath())));
    removeStrayCopies(dbPath);
    prepared.copyPath = copyBeside(dbPath);
    try {
        try {
            vacuumInto(backup, prepared.copyPath, ScopedConnection::Access::ForeignFile);
        } catch (const Error& e) {
            throw Error(QStringLiteral("Die Datei \"%1\" konnte nicht kopiert werden: %2").arg(backup, e.text()));
        }
        checkBackupFile(prepared.copyPath);
        if (prepared.version == QLatin1String(previousDbVersion))
            prepared.upgraded = checkAndUpgradeDatabase(prepared.copyPath).upgraded;
        syncFile(prepared.copyPath);
    } catch (...) {
        removeWithJournal(prepared.copyPath);
        throw;
    }
    return prepared;
}

void replaceDatabase(const QString& copyPath, const QString& dbPath)
{
    QString why;
    if (!renameOver(copyPath, dbPath, &why))
        throw Error(QStringLiteral("Die Datenbank \"%1\" konnte nicht ersetzt werden: %2").arg(dbPath, why));
}

void discardRestore(const PreparedRestore& prepared)
{
    if (!prepared.copyPath.isEmpty())
        removeWithJournal(prepared.copyPath);
}

} // namespace qenta::store
