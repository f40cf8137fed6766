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
        // Only read, and nothing written beside the file either: a file someone chose, which may
        // be in another program's WAL mode (read-only SQLite would leave "-wal" and "-shm" files).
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

// A new file name beside target that no other file has, hidden: ".<name>.neu-<random>". A
// database is made complete there and then renamed over target.
QString copyBeside(const QString& target);
// Removes what an interrupted creation, backup or restore left beside target: its hidden copies
// (and their journals) that nobody has touched for a minute.
void removeStrayCopies(const QString& target);

// The database's own text of an error, else Qt's.
QString sqlCause(const QSqlError& e);

// Makes a new or renamed file's directory entry durable, so that a power cut after the rename
// cannot bring the old state back.
void syncFolder(const QString& folder);
// Writes the file's content to the disk.
void syncFile(const QString& path);

} // namespace qenta::store
