#include "databaselock.h"

#include "app/error.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>

namespace qenta::store {

namespace {

// The name of this computer as a lock file of this program states it. QLockFile writes its own
// form of the name (on Windows the upper-case computer name, not the host name QSysInfo gives),
// so it is read back from a lock taken for that alone.
QString lockHostName()
{
    static const QString name = [] {
        QTemporaryDir dir;
        QLockFile probe(dir.filePath(QStringLiteral("name.lock")));
        QString host;
        if (dir.isValid() && probe.tryLock(0) && probe.getLockInfo(nullptr, &host, nullptr) && !host.isEmpty())
            return host;
        return QSysInfo::machineHostName();
    }();
    return name;
}

} // namespace

QString DatabaseLock::lockFilePath(const QString& databasePath)
{
    const QFileInfo info(databasePath);
    return info.absoluteDir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".lock"));
}

DatabaseLock::DatabaseLock(const QString& path)
    : m_path(QFileInfo(path).absoluteFilePath())
{
    auto lock = std::make_unique<QLockFile>(lockFilePath(m_path));
    // Held as long as the program runs, however long that is: only a holder that no longer runs
    // (found through its process id) leaves a stale lock.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        m_lock = std::move(lock);
        return;
    }
    if (lock->error() != QLockFile::LockFailedError)
        return;
    qint64 pid = 0;
    QString host;
    QString application;
    const bool known = lock->getLockInfo(&pid, &host, &application);
    const QString shown = QDir::toNativeSeparators(m_path);
    if (known && !host.isEmpty() && host != lockHostName())
        throw Error(QStringLiteral("Die Datenbank \"%1\" ist auf dem Computer \"%2\" in QENTA-Prüfungen geöffnet. "
                                   "Bitte das Programm dort beenden und es noch einmal versuchen. Läuft es dort "
                                   "nicht mehr (nach einem Absturz), die Datei \"%3\" löschen.")
                        .arg(shown, host, QDir::toNativeSeparators(lockFilePath(m_path))));
    throw Error(QStringLiteral("Die Datenbank \"%1\" ist schon in QENTA-Prüfungen geöffnet: das Programm läuft "
                               "bereits mit dieser Datenbank. Bitte dort weiterarbeiten, oder das andere Programm "
                               "beenden und es noch einmal versuchen.")
                    .arg(shown));
}

DatabaseLock::~DatabaseLock() = default;

bool DatabaseLock::isHeld() const
{
    return m_lock != nullptr;
}

} // namespace qenta::store
