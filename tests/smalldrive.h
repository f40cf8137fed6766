#pragma once

// A drive of its own for tests of full and write-protected disks.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QtTest>

namespace testsupport {

// A small file system of its own (a tmpfs), mounted while it lives: a drive that fills up or is
// write-protected without touching the machine's. Mounting needs Linux and root.
class SmallDrive
{
  public:
    explicit SmallDrive(const QString& folder) : m_folder(folder)
    {
        QDir().mkpath(folder);
#ifdef Q_OS_LINUX
        m_mounted = QProcess::execute(QStringLiteral("mount"),
                                      {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                       QStringLiteral("size=256k"), QStringLiteral("tmpfs"), folder}) == 0;
#endif
    }
    ~SmallDrive()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_folder});
    }
    SmallDrive(const SmallDrive&) = delete;
    SmallDrive& operator=(const SmallDrive&) = delete;
    bool mounted() const
    {
        return m_mounted;
    }
    bool makeReadOnly() const
    {
        return QProcess::execute(QStringLiteral("mount"),
                                 {QStringLiteral("-o"), QStringLiteral("remount,ro"), m_folder}) == 0;
    }
    // Takes up every free block with one file.
    void fill() const
    {
        QFile filler(m_folder + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }

  private:
    QString m_folder;
    bool m_mounted = false;
};

} // namespace testsupport
