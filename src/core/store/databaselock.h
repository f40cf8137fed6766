#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace qenta::store {

// While the program has a database open, a lock file beside it (".<name>.lock") says so, and a
// second program started on the same file refuses it: a restore or an upgrade of one would
// otherwise change the file under the other, and the other's later edits would be lost. A lock
// left by a program that crashed on this computer is taken over.
class DatabaseLock final
{
public:
    // Takes the lock of the database at path. Throws qenta::Error with a German text when another
    // running program holds it. Where no lock file can be made (a read-only folder, in which the
    // database can only be looked at anyway) the database goes without one.
    explicit DatabaseLock(const QString& path);
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    // The database's absolute path.
    QString path() const { return m_path; }
    // Whether a lock file is held (false in a read-only folder).
    bool isHeld() const;

    static QString lockFilePath(const QString& databasePath);

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace qenta::store
