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

QString creationPrefix(const QFileInfo& target)
{
    return QStringLiteral(".") + target.fileName() + QStringLiteral(".neu-");
}

// Removes what an interrupted creation of target left behind: its temporary files (and their
// journals) that nobody has touched for a while.
void removeStrayCreations(const QFileInfo& target)
{
    const QDir dir = target.absoluteDir();
    const QString prefix = creationPrefix(target);
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QFileInfoList strays = dir.entryInfoList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& stray : strays)
        if (stray.lastModified().toUTC() < before)
            QFile::remove(stray.absoluteFilePath());
}

} // namespace

bool createDatabaseIfMissing(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return false;
    if (!info.absoluteDir().exists())
        throw Error(QStringLiteral("Die Datenbank \"%1\" kann nicht angelegt werden: Der Ordner \"%2\" existiert nicht.")
                        .arg(path, QDir::toNativeSeparators(info.absolutePath())));

    // The new database is made complete in a file of its own beside the target and only then
    // moved into place: an interrupted first start leaves no half-made file under that name.
    removeStrayCreations(info);
    const QString temporary = info.absoluteDir().filePath(
        creationPrefix(info) + QUuid::createUuid().toString(QUuid::Id128).left(12));
    try {
        {
            ScopedConnection connection(temporary);
            QSqlDatabase db = connection.db();
            if (!db.open())
                throw db.lastError();
            QStringList statements;
            for (const Table& t : tables())
                statements << createStatement(t);
            execVersioned(db, statements, QStringLiteral("Insert into VERSION (dbversion) VALUES (?)"));
        }
        // Never replaces a file that appeared meanwhile.
        QFile file(temporary);
        if (!file.rename(path)) {
            if (QFileInfo::exists(path)) {
                QFile::remove(temporary);
                return false;
            }
            throw Error(QStringLiteral("Die Datenbank \"%1\" kann nicht angelegt werden: %2").arg(path, file.errorString()));
        }
        syncFolder(info.absolutePath());
    } catch (const QSqlError& e) {
        QFile::remove(temporary);
        QFile::remove(temporary + QStringLiteral("-journal"));
        throw Error(QStringLiteral("Die Datenbank \"%1\" kann nicht angelegt werden: %2").arg(path, cause(e)));
    } catch (...) {
        QFile::remove(temporary);
        QFile::remove(temporary + QStringLiteral("-journal"));
        throw;
    }
    return true;
}

VersionCheck checkAndUpgradeDatabase(const QString& path)
{
    if (!QFileInfo::exists(path))
        throw Error(QStringLiteral("Die Datenbank \"%1\" existiert nicht.").arg(path));

    VersionCheck result;
    result.foundVersion = QStringLiteral("0.0.0");
    ScopedConnection connection(path);
    QSqlDatabase db = connection.db();
    if (!db.open())
        throw Error(QStringLiteral("Die Datenbank \"%1\" kann nicht geöffnet werden: %2").arg(path, cause(db.lastError())));

    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("Select * from VERSION"))) {
            const QString why = cause(q.lastError());
            if (why.contains(QStringLiteral("no such table"), Qt::CaseInsensitive))
                throw Error(QStringLiteral("Die Datei \"%1\" ist keine Datenbank dieses Programms: "
                                           "die Tabelle VERSION fehlt.")
                                .arg(path));
            throw Error(QStringLiteral("Die Datenbank \"%1\" kann nicht gelesen werden: %2").arg(path, why));
        }
        while (q.next())
            result.foundVersion = q.value(0).toString();
    }

    if (result.foundVersion == QLatin1String(previousDbVersion)) {
        if (!QFileInfo(path).isWritable())
            throw Error(QStringLiteral("Die Datenbank \"%1\" ist schreibgeschützt und kann nicht auf Version %2 "
                                       "aktualisiert werden.")
                            .arg(path, QString::fromLatin1(currentDbVersion)));
        try {
            execVersioned(db, upgradeStatements(), QStringLiteral("update VERSION set dbversion = ?"));
        } catch (const QSqlError& e) {
            throw Error(QStringLiteral("Die Datenbank \"%1\" konnte nicht auf Version %2 aktualisiert werden "
                                       "und bleibt auf Version %3: %4")
                            .arg(path, QString::fromLatin1(currentDbVersion), QString::fromLatin1(previousDbVersion),
                                 cause(e)));
        }
        result.foundVersion = QString::fromLatin1(currentDbVersion);
        result.upgraded = true;
    }
    return result;
}

VersionCheck prepareDatabase(const QString& path)
{
    createDatabaseIfMissing(path);
    return checkAndUpgradeDatabase(path);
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
