#include "sqlitefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QUrl>
#include <QUuid>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace qenta::store {

ScopedConnection::ScopedConnection(const QString& path, bool readOnly)
    : ScopedConnection(path, readOnly ? Access::ReadOnly : Access::ReadWrite)
{
}

ScopedConnection::ScopedConnection(const QString& path, Access access)
    : m_name(QStringLiteral("ZConnection2-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    // A file with a "-wal" beside it holds part of its content there: it is read the usual way.
    if (access == Access::ForeignFile && !QFileInfo::exists(path + QStringLiteral("-wal"))) {
        // "immutable": no locks, no journal or shared-memory files; the path percent-encoded, so
        // "?" or "#" in a folder name stay part of the name.
        db.setDatabaseName(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)
                           + QStringLiteral("?immutable=1"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        return;
    }
    db.setDatabaseName(path);
    if (access != Access::ReadWrite)
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
}

ScopedConnection::~ScopedConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase ScopedConnection::db() const
{
    return QSqlDatabase::database(m_name, false);
}

QString copyBeside(const QString& target)
{
    const QFileInfo info(target);
    return info.absoluteDir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".neu-")
                                       + QUuid::createUuid().toString(QUuid::Id128).left(12));
}

void removeStrayCopies(const QString& target)
{
    const QFileInfo info(target);
    const QDir dir = info.absoluteDir();
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QFileInfoList strays = dir.entryInfoList({QStringLiteral(".") + info.fileName() + QStringLiteral(".neu-*")},
                                                   QDir::Files | QDir::Hidden);
    for (const QFileInfo& stray : strays)
        if (stray.lastModified().toUTC() < before)
            QFile::remove(stray.absoluteFilePath());
}

QString sqlCause(const QSqlError& e)
{
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

void syncFolder(const QString& folder)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

void syncFile(const QString& path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(path);
#endif
}

} // namespace qenta::store
