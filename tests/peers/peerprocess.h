#pragma once

// A Python peer script from tests/peers on a free loopback port, run for one test: started with
// Debian's interpreter, ready once it prints "READY", stopped when it goes out of scope.

#include <QElapsedTimer>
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
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        QStringList{QStringLiteral(QENTA_PEERS_DIR "/") + script} + args);
        QElapsedTimer timer;
        timer.start();
        QByteArray out;
        while (!out.contains("READY") && timer.elapsed() < 20000) {
            if (!m_process.waitForReadyRead(500) && m_process.state() == QProcess::NotRunning)
                break;
            out += m_process.readAllStandardOutput();
        }
        if (!out.contains("READY"))
            qWarning("%s peer did not start: %s", name, m_process.readAllStandardError().constData());
        return out.contains("READY");
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

private:
    QProcess m_process;
};
