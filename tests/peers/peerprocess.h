#pragma once

// A Python peer script from tests/peers on a free loopback port, run for one test: started with
// Debian's interpreter, ready once it has written its ready file, ended through its stop file
// when it goes out of scope (see peerlife.py). Files rather than pipes, as the Windows build runs
// the peer under Wine as a Unix process that its pipes do not reach.

#include "../hostfiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>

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

    ~PeerProcess() { stop(); }

    // script: file name in tests/peers; name: used in the warning when it does not come up.
    bool start(const QString& script, const QStringList& args, const char* name)
    {
        static int count = 0;
        const QString files = QFileInfo(testsupport::hostFolderTemplate()).path() +
                              QStringLiteral("/peer-%1-%2-").arg(QCoreApplication::applicationPid()).arg(++count);
        m_ready = files + QStringLiteral("ready");
        m_stop = files + QStringLiteral("stop");
        QFile::remove(m_ready);
        QFile::remove(m_stop);
        const QStringList arguments = QStringList{QStringLiteral(QENTA_PEERS_DIR "/") + script} + args +
                                      QStringList{QStringLiteral("--ready-file"), testsupport::hostPath(m_ready),
                                                  QStringLiteral("--stop-file"), testsupport::hostPath(m_stop)};
        // It ends through its stop file, or when its lifetime is over.
        testsupport::startHostProgram(m_process, QStringLiteral("/usr/bin/python3"), arguments);
        m_started = testsupport::waitForFile(m_ready, 20000);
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
        if (m_started)
            testsupport::waitForFile(m_ready, 5000, false);
        testsupport::endHostProgram(m_process, m_started ? 1000 : 0);
        QFile::remove(m_stop);
        m_stop.clear();
    }

private:
    QProcess m_process;
    QString m_ready;
    QString m_stop;
    bool m_started = false;
};
