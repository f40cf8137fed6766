#pragma once

#include <QString>

class QSqlDatabase;
class QSqlError;

namespace qenta::store {

// A connection of its own to one SQLite file, removed again when it goes out of scope.
class ScopedConnection
{
public:
    enum class Access {
        ReadWrite,
        ReadOnly,
        // Only read, and nothing written beside the file either: a file someone chose. It is read
        // as it lies, so a file with a "-journal" or "-wal" beside it is read through
        // ReadableCopy instead (read-only SQLite would leave "-wal" and "-shm" files).
        ForeignFile,
    };
    explicit ScopedConnection(const QString& path, bool readOnly = false);
    ScopedConnection(const QString& path, Access access);
    ~ScopedConnection();
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    QSqlDatabase db() const;

private:
    QString m_name;
};

// A file chosen by the user as SQLite would read it after a crash of its writer: when a
// "-journal" or "-wal" lies beside it, file and journal are copied into a private temporary
// folder and opened there the usual way, so an interrupted transaction is rolled back (or the
// WAL's commits are read) there and never in the user's files. Otherwise the file is read in
// place, immutable. Throws qenta::Error when the copy cannot be made.
class ReadableCopy
{
public:
    explicit ReadableCopy(const QString& path);
    ~ReadableCopy();
    ReadableCopy(const ReadableCopy&) = delete;
    ReadableCopy& operator=(const ReadableCopy&) = delete;
    // The file to open, and how.
    QString path() const { return m_path; }
    ScopedConnection::Access access() const { return m_access; }

private:
    QString m_folder;
    QString m_path;
    ScopedConnection::Access m_access = ScopedConnection::Access::ForeignFile;
};

// The SQLite "file:" URI of an absolute path, percent-encoded. A share (\\server\share\x or
// //server/share/x) gives "file:////server/share/x"; a drive path "file:///C:/x".
QString sqliteFileUri(const QString& absolutePath);

// Copies from to to, complete on disk before it takes the name to (replacing a file there).
// Returns false with the cause in why.
bool copyFileDurably(const QString& from, const QString& to, QString* why);
// Renames from over to (replacing a file there) and makes the entry durable.
bool renameOver(const QString& from, const QString& to, QString* why);

// Replaces the file's content with data at once: written beside it, flushed and moved over it, so
// the old file stays as it was on any failure. Returns false with the German cause in why.
bool replaceFile(const QString& path, const QByteArray& data, QString* why);

// Why writing about `bytes` bytes to target failed, in German: a write-protected drive, a full
// drive or a folder without write permission named as such (the system's text often names none:
// "Unknown error"), else systemText.
QString writeFailureCause(const QString& target, qint64 bytes, const QString& systemText);

// A new file name beside target that no other file has, hidden: ".<name>.neu-<random>". A
// database is made complete there and then renamed over target.
QString copyBeside(const QString& target);
// Removes what an interrupted creation, backup or restore left beside target: its hidden copies
// (and their journals) that nobody has touched for a minute.
void removeStrayCopies(const QString& target);

// Closes every open connection of this program to the SQLite file at path.
void closeConnectionsTo(const QString& path);

// The database's own text of an error, else Qt's.
QString sqlCause(const QSqlError& e);

// Makes a new or renamed file's directory entry durable, so that a power cut after the rename
// cannot bring the old state back.
void syncFolder(const QString& folder);
// Writes the file's content to the disk.
void syncFile(const QString& path);

} // namespace qenta::store
