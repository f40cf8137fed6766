/*
 * Opens SQLite files through connections that clean up after themselves, and replaces files on the
 * disk so that the target holds either the old or the new content. For reading, ReadableCopy picks
 * the path and access mode, and ScopedConnection sets up the connection. For writing, new content
 * goes into a file in the target's folder, is flushed and is then moved over the target. The
 * writing functions return false and put a text for the user into why, which must point to a
 * string; ReadableCopy throws instead.
 */
#include "sqlitefile.h"

#include "app/error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace qenta::store {

// Covers the two plain modes; ForeignFile has to be asked for through the other constructor.
ScopedConnection::ScopedConnection(const QString& path, bool readOnly)
    : ScopedConnection(path, readOnly ? Access::ReadOnly : Access::ReadWrite)
{
}

// Registers and configures the connection but does not open it; that is left to the caller. The
// random name matters because addDatabase replaces an existing connection of the same name.
ScopedConnection::ScopedConnection(const QString& path, Access access)
    : m_name(QStringLiteral("ZConnection2-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    if (access == Access::ForeignFile) {
        // "immutable": no locks, no journal or shared-memory files; the path percent-encoded, so
        // "?" or "#" in a folder name stay part of the name.
        db.setDatabaseName(sqliteFileUri(QFileInfo(path).absoluteFilePath()) + QStringLiteral("?immutable=1"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        return;
    }
    db.setDatabaseName(path);
    // ForeignFile has already returned, so this test means ReadOnly.
    if (access != Access::ReadWrite)
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
}

// Handles obtained from db() and queries built on them must be gone before this runs, or Qt
// removes a connection that is still in use.
ScopedConnection::~ScopedConnection()
{
    {
        // The inner block ends the life of this handle before removeDatabase is called. The false
        // keeps the lookup from opening a closed connection just to close it again.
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

// A leftover -journal or -wal file means that the database file alone may not show the last
// consistent state. In that case all of them are copied to a temporary folder, where SQLite can
// recover without touching the original.
ReadableCopy::ReadableCopy(const QString& path)
    : m_path(path)
{
    const QStringList companions{QStringLiteral("-journal"), QStringLiteral("-wal")};
    const bool alone = std::none_of(companions.cbegin(), companions.cend(),
                                    [&](const QString& c) { return QFileInfo::exists(path + c); });
    // Nothing is pending, so the original is read in place; m_folder stays empty, which tells the
    // destructor that there is nothing to delete.
    if (alone)
        return;
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("qenta-lesen-XXXXXX")));
    if (!dir.isValid())
        throw Error(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2").arg(QDir::toNativeSeparators(path), dir.errorString()));
    // The local dir would otherwise delete the folder at the end of this constructor. From here on
    // m_folder owns it.
    dir.setAutoRemove(false);
    m_folder = dir.path();
    // The file name is kept because SQLite finds the companions by name: "x.db" needs "x.db-wal"
    // beside it.
    const QString copy = QDir(m_folder).filePath(QFileInfo(path).fileName());
    // The empty suffix stands for the database itself, which is copied first. A companion that
    // does not exist is skipped.
    for (const QString& suffix : QStringList{QString()} + companions) {
        if (!QFileInfo::exists(path + suffix))
            continue;
        QFile from(path + suffix);
        if (!from.copy(copy + suffix)) {
            const QString why = from.errorString();
            // The destructor does not run when a constructor throws, so the folder has to be
            // removed here.
            QDir(m_folder).removeRecursively();
            throw Error(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2").arg(QDir::toNativeSeparators(path + suffix), why));
        }
    }
    m_path = copy;
    // Recovery writes to the database, so the copy must be opened writable even if the caller only
    // reads.
    m_access = ScopedConnection::Access::ReadWrite;
}

ReadableCopy::~ReadableCopy()
{
    // The test is essential: a QDir made from an empty path means the current working directory.
    // Connections to the copy should be closed by now, since Windows does not delete open files.
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
}

#ifndef Q_OS_WIN
namespace {

// Uses the byte form in which Qt itself passes file names to the system, so both refer to the same
// file.
std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace
#endif

QString sqliteFileUri(const QString& absolutePath)
{
    QString path = QDir::fromNativeSeparators(absolutePath);
    // A share (\\server\share\...) stays in the path behind an empty authority: SQLite refuses
    // "file://server/...". A drive letter gets the leading slash of "file:///C:/...".
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    return QStringLiteral("file://") + QString::fromLatin1(QUrl::toPercentEncoding(path, "/:"));
}

// Both paths must be on the same volume, as neither branch falls back to copying; names from
// copyBeside meet this.
bool renameOver(const QString& from, const QString& to, QString* why)
{
#ifdef Q_OS_WIN
    // rename() does not replace an existing file on Windows; MoveFileEx does, and with
    // write-through it returns only when the move is on the disk.
    const QString source = QDir::toNativeSeparators(from);
    // Kept in a named variable because target points into its buffer.
    const QString destination = QDir::toNativeSeparators(to);
    const auto target = reinterpret_cast<const wchar_t*>(destination.utf16());
    if (!MoveFileExW(reinterpret_cast<const wchar_t*>(source.utf16()), target,
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // Fetched before the next system call, which could overwrite the code.
        const DWORD error = GetLastError();
        // A read-only file is refused with the same code as one another program has open.
        const DWORD attributes = GetFileAttributesW(target);
        if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES
            && (attributes & FILE_ATTRIBUTE_READONLY))
            *why = QStringLiteral("Die Datei \"%1\" ist schreibgeschützt. Bitte in ihren Eigenschaften den "
                                  "Schreibschutz aufheben und es noch einmal versuchen.")
                       .arg(destination);
        else if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION)
            *why = QStringLiteral("Die Datei \"%1\" ist in einem anderen Programm geöffnet. Bitte das andere "
                                  "Programm beenden und es noch einmal versuchen.")
                       .arg(destination);
        else
            *why = qt_error_string(int(error));
        return false;
    }
    return true;
#else
    std::error_code ec;
    std::filesystem::rename(fsPath(from), fsPath(to), ec);
    if (ec) {
        *why = QString::fromLocal8Bit(ec.message().c_str());
        return false;
    }
    // The rename itself is an entry in the folder and can be lost in a power failure until the
    // folder is flushed.
    syncFolder(QFileInfo(to).absolutePath());
    return true;
#endif
}

bool replaceFile(const QString& path, const QByteArray& data, QString* why)
{
    // QSaveFile writes to a temporary file and moves it over path in commit(). On each failing
    // return before that the old file is untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *why = writeFailureCause(path, data.size(), file.errorString());
        return false;
    }
    // commit() does not notice when the last flush of its buffer fails (Qt 6.4): on a full disk a
    // small file was moved over the old one empty. So the flush is checked here.
    if (file.write(data) != data.size() || !file.flush()) {
        *why = writeFailureCause(path, data.size(), file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *why = writeFailureCause(path, data.size(), file.errorString());
        return false;
    }
    return true;
}

// Looks for the cause after the failure, from the specific to the general, and falls back to
// systemText. With 10,000 bytes to write, less than 75,536 bytes free counts as a full disk.
QString writeFailureCause(const QString& target, qint64 bytes, const QString& systemText)
{
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    const QStorageInfo drive(folder);
    if (drive.isValid() && drive.isReady()) {
        if (drive.isReadOnly())
            return QStringLiteral("Der Datenträger ist schreibgeschützt.");
        // Some room beyond the file itself: the file system needs blocks of its own for it.
        if (drive.bytesAvailable() < bytes + 64 * 1024)
            return QStringLiteral("Auf dem Datenträger ist nicht genug Platz frei.");
    }
    // Creating a file is the real test of write permission, as permission flags do not tell the
    // whole story. NewOnly makes sure that no existing file is opened and then removed.
    QFile probe(copyBeside(target));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return QStringLiteral("In den Ordner \"%1\" darf nicht geschrieben werden (keine Schreibrechte?).")
            .arg(QDir::toNativeSeparators(folder));
    probe.remove();
    if (info.isDir())
        return QStringLiteral("Dort liegt ein Ordner dieses Namens.");
    return systemText.isEmpty() ? QStringLiteral("Der Datenträger meldet einen Fehler.") : systemText;
}

// Copies just the named file, without any -journal or -wal beside it.
bool copyFileDurably(const QString& from, const QString& to, QString* why)
{
    const QString part = copyBeside(to);
    QFile source(from);
    if (!source.copy(part)) {
        *why = source.errorString();
        QFile::remove(part);
        return false;
    }
    // Must come before the rename: otherwise a crash could leave the final name on content that
    // never reached the disk.
    syncFile(part);
    if (!renameOver(part, to, why)) {
        QFile::remove(part);
        return false;
    }
    return true;
}

// Only forms a name and creates nothing. "QENTA.db" gives ".QENTA.db.neu-" and twelve random hex
// digits, in the same folder so that a rename is possible. removeStrayCopies searches for this
// pattern, so both have to change together.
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
    // A copy last modified 30 seconds ago stays, one of 90 seconds ago is deleted.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-60);
    // Hidden is needed because the leading dot hides these files on Unix.
    const QFileInfoList strays = dir.entryInfoList({QStringLiteral(".") + info.fileName() + QStringLiteral(".neu-*")},
                                                   QDir::Files | QDir::Hidden);
    for (const QFileInfo& stray : strays)
        if (stray.lastModified().toUTC() < before)
            QFile::remove(stray.absoluteFilePath());
}

void closeConnectionsTo(const QString& path)
{
    const QString target = QFileInfo(path).absoluteFilePath();
    const QStringList names = QSqlDatabase::connectionNames();
    for (const QString& name : names) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen() && QFileInfo(db.databaseName()).absoluteFilePath() == target)
            db.close();
    }
}

// Prefers SQLite's own message; text() also contains the driver's words and serves when the
// database gave none.
QString sqlCause(const QSqlError& e)
{
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

void syncFolder(const QString& folder)
{
    // Windows: the directory entry is made durable by MOVEFILE_WRITE_THROUGH in renameOver.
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
    // On Unix a descriptor opened for reading is enough for fsync.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#elif defined(Q_OS_WIN)
    // FlushFileBuffers needs a handle open for writing.
    const HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                                 GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW signals failure with this value and not with a null handle.
    if (h != INVALID_HANDLE_VALUE) {
        FlushFileBuffers(h);
        CloseHandle(h);
    }
#else
    Q_UNUSED(path);
#endif
}

} // namespace qenta::store
