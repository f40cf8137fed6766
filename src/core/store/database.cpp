#include "database.h"

#include "app/error.h"
#include "schema.h"
#include "sqlitefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>

namespace qenta::store {

namespace {

void exec(QSqlDatabase& db, const QString& statement)
{
    QSqlQuery q(db);
    if (!q.exec(statement))
        throw q.lastError();
}

// Runs the statements, then one statement with the version as a bound value, in one transaction.
// Throws the QSqlError of the first failure after rolling back.
void execVersioned(QSqlDatabase& db, const QStringList& statements, const QString& versionStatement)
{
    if (!db.transaction())
        throw db.lastError();
    try {
        for (const QString& statement : statements)
            exec(db, statement);
        QSqlQuery version(db);
        version.prepare(versionStatement);
        version.addBindValue(QString::fromLatin1(currentDbVersion));
        if (!version.exec())
            throw version.lastError();
        if (!db.commit())
            throw db.lastError();
    } catch (...) {
        db.rollback();
        throw;
    }
}

QString cause(const QSqlError& e)
{
    return sqlCause(e);
}

// A dotted version of numbers ("0.0.2") as its numbers; empty for any other text.
QList<int> versionNumbers(const QString& text)
{
    QList<int> numbers;
    const QStringList parts = text.split(QLatin1Char('.'));
    for (const QString& part : parts) {
        bool ok = false;
        const int n = part.toInt(&ok);
        if (!ok || part.isEmpty() || !part.at(0).isDigit() || n < 0)
            return {};
        numbers << n;
    }
    return numbers;
}

// Adds the program's indexes that a database of the current version lacks (one made by an older
// program, restored from a backup, or upgraded). Only a file the program may write to is touched,
// and only when the index is missing and its columns are there. An index is a help, not a need:
// when it cannot be made (the file busy, damaged, the disk full) the program works without it and
// the problem, if it is one, is reported where the data are used.
void addMissingIndexes(QSqlDatabase& db, const QString& path)
{
    if (isDatabaseReadOnly(path))
        return;
    for (const Index& index : indexes()) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select count(*) from sqlite_master where type = 'index' and name = ?"));
        q.addBindValue(index.name);
        if (!q.exec() || !q.next() || q.value(0).toInt() != 0)
            continue;
        if (!q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(index.table)))
            continue;
        QStringList present;
        while (q.next())
            present << q.value(1).toString().toLower();
        const bool complete = std::all_of(index.columns.cbegin(), index.columns.cend(),
                                          [&](const QString& c) { return present.contains(c.toLower()); });
        if (complete)
            q.exec(createIndexStatement(index));
    }
}

// Makes the program's own mail table and its triggers where they are missing, on a file the
// program may write to; one transaction, so a failure leaves none of them. Like the indexes it is
// a help: without it the file is complete and the mail texts are simply not kept.
void addConfirmTable(QSqlDatabase& db, const QString& path)
{
    if (isDatabaseReadOnly(path))
        return;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select count(*) from sqlite_master where name in (?, ?, ?)"));
    q.addBindValue(QString::fromLatin1(confirmTableName));
    q.addBindValue(QStringLiteral("MAILVERSAND_PRUEFUNG_GELOESCHT"));
    q.addBindValue(QStringLiteral("MAILVERSAND_MELDUNG_GELOESCHT"));
    if (!q.exec() || !q.next() || q.value(0).toInt() == 3)
        return;
    q.finish();
    if (!db.transaction())
        return;
    try {
        for (const QString& statement : confirmTableStatements())
            exec(db, statement);
        if (!db.commit())
            throw db.lastError();
    } catch (const QSqlError&) {
        db.rollback();
    }
}

} // namespace

bool createDatabaseIfMissing(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return false;
    if (!info.absoluteDir().exists())
        throw Error(QStringLiteral("Die Datenbank \"%1\" kann nicht angelegt werden: Der Ordner \"%2\" existiert nicht.")
                        .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(info.absolutePath())));

    // The new database is made complete in a file of its own beside the target and only then
    // moved into place: an interrupted first start leaves no half-made file under that name.
    removeStrayCopies(path);
    const QString temporary = copyBeside(path);
    try {
        {
            ScopedConnection connection(temporary);
            QSqlDatabase db = connection.db();
            if (!db.open())
                throw db.lastError();
            QStringList statements;
            for (const Table& t : tables())
                statements << createStatement(t);
            for (const Index& index : indexes())
                statements << createIndexStatement(index);
            statements << confirmTableStatements();
            execVersioned(db, statements, QStringLiteral("Insert into VERSION (dbversion) VALUES (?)"));
        }
        // Never replaces a file that appeared meanwhile.
        QFile file(temporary);
        if (!file.rename(path)) {
            if (QFileInfo::exists(path)) {
                QFile::remove(temporary);
                return false;
            }
            throw Error(QStringLiteral("Die Datenbank \"%1\" kann nicht angelegt werden: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
        }
        syncFolder(info.absolutePath());
    } catch (const QSqlError& e) {
        QFile::remove(temporary);
        QFile::remove(temporary + QStringLiteral("-journal"));
        throw Error(QStringLiteral("Die Datenbank \"%1\" kann nicht angelegt werden: %2").arg(QDir::toNativeSeparators(path), cause(e)));
    } catch (...) {
        QFile::remove(temporary);
        QFile::remove(temporary + QStringLiteral("-journal"));
        throw;
    }
    return true;
}

namespace {

// Opens the connection, or says in German why the file at path cannot be used.
QSqlDatabase opened(const ScopedConnection& connection, const QString& path)
{
    QSqlDatabase db = connection.db();
    if (!db.open())
        throw Error(databaseProblemText(path, cause(db.lastError())));
    return db;
}

// Opens the connection to an existing database file.
QSqlDatabase openExisting(const ScopedConnection& connection, const QString& path)
{
    if (!QFileInfo::exists(path))
        throw Error(QStringLiteral("Die Datenbank \"%1\" existiert nicht.").arg(QDir::toNativeSeparators(path)));
    return opened(connection, path);
}

VersionCheck checkAndUpgrade(QSqlDatabase& db, const QString& path)
{
    VersionCheck result;
    result.foundVersion = QStringLiteral("0.0.0");
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("Select * from VERSION"))) {
            const QString why = cause(q.lastError());
            if (why.contains(QStringLiteral("no such table"), Qt::CaseInsensitive))
                throw Error(QStringLiteral("Die Datei \"%1\" ist keine Datenbank dieses Programms: "
                                           "die Tabelle VERSION fehlt. ")
                                .arg(QDir::toNativeSeparators(path))
                            + otherDatabaseAdvice());
            throw Error(databaseProblemText(path, why));
        }
        while (q.next())
            result.foundVersion = q.value(0).toString();
    }

    if (result.foundVersion == QLatin1String(previousDbVersion)) {
        checkDatabaseUsable(path, result.foundVersion); // a damaged old file is not upgraded
        if (!QFileInfo(path).isWritable())
            throw Error(QStringLiteral("Die Datenbank \"%1\" ist schreibgeschützt und kann nicht auf Version %2 "
                                       "aktualisiert werden.")
                            .arg(QDir::toNativeSeparators(path), QString::fromLatin1(currentDbVersion)));
        try {
            execVersioned(db, upgradeStatements(), QStringLiteral("update VERSION set dbversion = ?"));
        } catch (const QSqlError& e) {
            throw Error(QStringLiteral("Die Datenbank \"%1\" konnte nicht auf Version %2 aktualisiert werden "
                                       "und bleibt auf Version %3: %4")
                            .arg(QDir::toNativeSeparators(path), QString::fromLatin1(currentDbVersion), QString::fromLatin1(previousDbVersion),
                                 cause(e)));
        }
        result.foundVersion = QString::fromLatin1(currentDbVersion);
        result.upgraded = true;
    }
    // Never in a database of another version: a newer one is not written to by this program.
    if (result.foundVersion == QLatin1String(currentDbVersion)) {
        addMissingIndexes(db, path);
        addConfirmTable(db, path);
    }
    return result;
}

void refuseUnknownVersion(const QString& path, const QString& foundVersion)
{
    const QList<int> found = versionNumbers(foundVersion);
    const QList<int> current = versionNumbers(QString::fromLatin1(currentDbVersion));
    if (!found.isEmpty() && found > current)
        throw Error(QStringLiteral("Die Datenbank \"%1\" hat die Version %2; dieses Programm kennt Datenbanken nur bis "
                                   "zur Version %3. Damit an ihr nichts verändert wird, wird sie nicht geöffnet. "
                                   "Bitte eine neuere Programmversion verwenden oder unter \"Datei\" → "
                                   "\"Einstellungen\" eine andere Datenbank wählen.")
                        .arg(QDir::toNativeSeparators(path), foundVersion, QString::fromLatin1(currentDbVersion)));
}

// Every table and column of the schema is there (those added by the upgrade not yet in a
// database of the previous version).
void checkTables(const QSqlDatabase& db, const QString& path, const QString& foundVersion)
{
    const bool previous = foundVersion == QLatin1String(previousDbVersion);
    for (const Table& t : tables()) {
        QSqlQuery info(db);
        if (!info.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(t.name)))
            throw Error(databaseProblemText(path, cause(info.lastError())));
        QStringList present;
        while (info.next())
            present << info.value(1).toString().toLower();
        if (present.isEmpty())
            throw Error(QStringLiteral("In der Datenbank \"%1\" fehlt die Tabelle %2. ").arg(QDir::toNativeSeparators(path), t.name)
                        + otherDatabaseAdvice());
        QStringList missing;
        for (const Column& c : t.columns)
            if (!(previous && c.sinceV002) && !present.contains(c.name.toLower()))
                missing << c.name;
        if (!missing.isEmpty())
            throw Error(QStringLiteral("In der Datenbank \"%1\" fehlen in der Tabelle %2 die Spalten: %3. ")
                            .arg(QDir::toNativeSeparators(path), t.name, missing.join(QStringLiteral(", ")))
                        + otherDatabaseAdvice());
    }
}

} // namespace

VersionCheck checkAndUpgradeDatabase(const QString& path)
{
    const ScopedConnection connection(path);
    QSqlDatabase db = openExisting(connection, path);
    return checkAndUpgrade(db, path);
}

VersionCheck prepareDatabase(const QString& path)
{
    createDatabaseIfMissing(path);
    return checkAndUpgradeDatabase(path);
}

VersionCheck prepareUsableDatabase(const QString& path)
{
    createDatabaseIfMissing(path);
    const ScopedConnection connection(path);
    QSqlDatabase db = openExisting(connection, path);
    const VersionCheck result = checkAndUpgrade(db, path);
    refuseUnknownVersion(path, result.foundVersion);
    checkTables(db, path, result.foundVersion);
    return result;
}

void checkDatabaseUsable(const QString& path, const QString& foundVersion)
{
    refuseUnknownVersion(path, foundVersion);
    const ScopedConnection connection(path, ScopedConnection::Access::ReadOnly);
    checkTables(opened(connection, path), path, foundVersion);
}

bool isDatabaseReadOnly(const QString& path)
{
    const QFileInfo file(path);
    return !file.isWritable() || !QFileInfo(file.absolutePath()).isWritable();
}

QString otherDatabaseAdvice()
{
    return QStringLiteral("Bitte unter \"Datei\" → \"Einstellungen\" eine andere Datenbank wählen oder eine "
                          "Datensicherung zurückspielen.");
}

QString readOnlyText(const QString& path)
{
    return QStringLiteral("Die Datenbank \"%1\" ist schreibgeschützt (die Datei oder ihr Ordner): Sie können die "
                          "Daten ansehen, aber keine Änderung speichern. Bitte Schreibrechte für Datei und Ordner "
                          "geben oder unter \"Datei\" → \"Einstellungen\" eine andere Datenbank wählen.")
        .arg(QDir::toNativeSeparators(path));
}

QString databaseProblemText(const QString& path, const QString& engineText)
{
    const QString known = knownDatabaseProblemText(path, engineText);
    if (!known.isEmpty())
        return known;
    return QStringLiteral("Die Datenbank \"%1\" kann nicht benutzt werden (%2). ").arg(QDir::toNativeSeparators(path), engineText)
           + otherDatabaseAdvice();
}

EngineProblem engineProblem(const QString& engineText)
{
    const QString t = engineText.toLower();
    const auto says = [&t](const char* words) { return t.contains(QLatin1String(words)); };
    if (says("file is not a database") || says("file is encrypted"))
        return EngineProblem::NotADatabase;
    if (says("malformed") || says("corrupt"))
        return EngineProblem::Damaged;
    if (says("readonly") || says("read-only"))
        return EngineProblem::ReadOnly;
    if (says("no such table") || says("no such column"))
        return EngineProblem::Incomplete;
    if (says("locked") || says("busy"))
        return EngineProblem::Busy;
    if (says("disk is full"))
        return EngineProblem::DiskFull;
    if (says("unable to open"))
        return EngineProblem::CannotOpen;
    return EngineProblem::None;
}

QString knownDatabaseProblemText(const QString& path, const QString& engineText)
{
    switch (engineProblem(engineText)) {
    case EngineProblem::NotADatabase:
        return QStringLiteral("Die Datei \"%1\" ist keine Datenbank dieses Programms oder sie ist beschädigt. ")
                   .arg(QDir::toNativeSeparators(path))
               + otherDatabaseAdvice();
    case EngineProblem::Damaged:
        return QStringLiteral("Die Datenbank \"%1\" ist beschädigt. ").arg(QDir::toNativeSeparators(path)) + otherDatabaseAdvice();
    case EngineProblem::ReadOnly:
        return readOnlyText(path);
    case EngineProblem::Incomplete:
        return QStringLiteral("Die Datenbank \"%1\" ist unvollständig (%2). ").arg(QDir::toNativeSeparators(path), engineText)
               + otherDatabaseAdvice();
    case EngineProblem::Busy:
        return QStringLiteral("Die Datenbank \"%1\" wird gerade von einem anderen Programm benutzt. Bitte das "
                              "andere Programm schließen und es noch einmal versuchen.")
            .arg(QDir::toNativeSeparators(path));
    case EngineProblem::DiskFull:
        return QStringLiteral("Auf dem Datenträger der Datenbank \"%1\" ist kein Platz mehr. Bitte Platz schaffen "
                              "und es noch einmal versuchen.")
            .arg(QDir::toNativeSeparators(path));
    case EngineProblem::CannotOpen:
        return QStringLiteral("Die Datenbank \"%1\" kann nicht geöffnet werden. ").arg(QDir::toNativeSeparators(path)) + otherDatabaseAdvice();
    case EngineProblem::None:
        break;
    }
    return {};
}

QString versionStatusText(const QString& programVersion, const QString& dbVersion)
{
    return QStringLiteral("Version: ") + programVersion + QStringLiteral(" DB-Version: ") + dbVersion
           + QStringLiteral("     ");
}

QString upgradeDoneText()
{
    return QStringLiteral("DB-Version: ") + QString::fromLatin1(currentDbVersion)
           + QStringLiteral(" Update Datenbank erledigt !");
}

} // namespace qenta::store
