#pragma once

// A Python peer script from tests/peers on a free loopback port, run for one test: started with
// Debian's interpreter, ready once it has written its ready file (however long a loaded machine
// takes), failed once it has ended or written why it failed, ended through its stop file when it
// goes out of scope (see peerlife.py). Files rather than pipes, as the Windows build runs
// the peer under Wine as a Unix process that its pipes do not reach.

#include "../hostfiles.h"

#include <QCoreApplication>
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

    ~PeerProcess() { stop(); }

    // script: file name in tests/peers; name: used in the warning when it does not come up.
    bool start(const QString& script, const QStringList& args, const char* name)
    {
        static int count = 0;
        const QString files = QFileInfo(testsupport::hostFolderTemplate()).path() +
                              QStringLiteral("/peer-%1-%2-").arg(QCoreApplication::applicationPid()).arg(++count);
        m_ready = files + QStringLiteral("ready");
        m_stop = files + QStringLiteral("stop");
        const QString failed = m_ready + QStringLiteral(".failed");
        QFile::remove(m_ready);
        QFile::remove(m_stop);
        QFile::remove(failed);
        const QStringList arguments = QStringList{QStringLiteral(QENTA_PEERS_DIR "/") + script} + args +
                                      QStringList{QStringLiteral("--ready-file"), testsupport::hostPath(m_ready),
                                                  QStringLiteral("--stop-file"), testsupport::hostPath(m_stop)};
        // It ends through its stop file, or when its lifetime is over.
        const bool launched = testsupport::startHostProgram(m_process, QStringLiteral("/usr/bin/python3"), arguments);
        const bool wine = testsupport::underWine();
        while (launched && !QFile::exists(m_ready) && !QFile::exists(failed)) {
            if (wine)
                QThread::msleep(10);
            else if (m_process.waitForFinished(10) || m_process.state() == QProcess::NotRunning)
                break;
        }
        m_started = QFile::exists(m_ready);
        if (!m_started) {
            QFile why(failed);
            const QByteArray text = why.open(QIODevice::ReadOnly) ? why.readAll() : m_process.readAllStandardError();
            qWarning("%s peer did not start: %s", name, text.constData());
            why.close();
            QFile::remove(failed);
        }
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
