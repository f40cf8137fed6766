#pragma once

// A Python peer script from tests/peers on a free loopback port, run for one test: started with
// Debian's interpreter, ready once it has written its ready file, ended through its stop file
// when it goes out of scope (see peerlife.py). Files rather than pipes, as the Windows build runs
// the peer under Wine as a Unix process that its pipes do not reach.

#include "../hostfiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QThread>

class PeerProcess final
{
public:
    static QString caDir() { return QStringLiteral(QENTA_TEST_BINARY_DIR "/ca/"); }

    static int freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    // Template for a QTemporaryDir that the peer reads or writes.
    static QString folderTemplate() { return testsupport::hostFolderTemplate(); }

    // A path for the peer's command line.
    static QString hostPath(const QString& path) { return testsupport::hostPath(path); }

    ~PeerProcess() { stop(); }

    // script: file name in tests/peers; name: used in the warning when it does not come up.
    bool start(const QString& script, const QStringList& args, const char* name)
    {
        static int count = 0;
        const QString files = QFileInfo(folderTemplate()).path() + QStringLiteral("/peer-%1-%2-")
                                                                         .arg(QCoreApplication::applicationPid())
                                                                         .arg(++count);
        m_ready = files + QStringLiteral("ready");
        m_stop = files + QStringLiteral("stop");
        QFile::remove(m_ready);
        QFile::remove(m_stop);
        const QStringList arguments = QStringList{QStringLiteral(QENTA_PEERS_DIR "/") + script} + args +
                                      QStringList{QStringLiteral("--ready-file"), hostPath(m_ready),
                                                  QStringLiteral("--stop-file"), hostPath(m_stop)};
        // Under Wine the Unix process's end is not seen through its handle (QProcess would warn that
        // it still runs): started on its own there, it ends through its stop file or its lifetime.
        if (testsupport::underWine())
            QProcess::startDetached(QStringLiteral("/usr/bin/python3"), arguments);
        else
            m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
        QElapsedTimer timer;
        timer.start();
        while (!QFile::exists(m_ready) && timer.elapsed() < 20000)
            QThread::msleep(20);
        m_started = QFile::exists(m_ready);
        if (!m_started)
            qWarning("%s peer did not start: %s", name, m_process.readAllStandardError().constData());
        return m_started;
    }

    void stop()
    {
        if (m_stop.isEmpty())
            return;
        QFile stop(m_stop);
        stop.open(QIODevice::WriteOnly);
        stop.close();
        // The peer removes its ready file as it ends.
        QElapsedTimer timer;
        timer.start();
        while (m_started && QFile::exists(m_ready) && timer.elapsed() < 5000)
            QThread::msleep(20);
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(m_started ? 1000 : 0)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
        QFile::remove(m_stop);
        m_stop.clear();
    }

private:
    QProcess m_process;
    QString m_ready;
    QString m_stop;
    bool m_started = false;
};
