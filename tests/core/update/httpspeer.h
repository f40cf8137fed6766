#pragma once

// A loopback HTTPS peer (tests/peers/https_server.py) serving one page for one test.

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

class HttpsPeer final
{
public:
    static QString caDir() { return QStringLiteral(QENTA_TEST_BINARY_DIR "/ca/"); }

    ~HttpsPeer()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    bool start(const QByteArray& page, const QString& cert = QStringLiteral("server"), int status = 0)
    {
        QFile f(m_dir.filePath(QStringLiteral("page.html")));
        if (!f.open(QIODevice::WriteOnly) || f.write(page) != page.size())
            return false;
        f.close();
        {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            m_port = probe.serverPort();
        }
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral(QENTA_PEERS_DIR "/https_server.py"), QStringLiteral("--port"),
                         QString::number(m_port), QStringLiteral("--cert"), caDir() + cert + QStringLiteral(".pem"),
                         QStringLiteral("--key"), caDir() + cert + QStringLiteral(".key"), QStringLiteral("--page"),
                         f.fileName(), QStringLiteral("--log"), m_dir.filePath(QStringLiteral("requests.log")),
                         QStringLiteral("--status"), QString::number(status)});
        QElapsedTimer timer;
        timer.start();
        QByteArray out;
        while (!out.contains("READY") && timer.elapsed() < 20000) {
            if (!m_process.waitForReadyRead(500) && m_process.state() == QProcess::NotRunning)
                break;
            out += m_process.readAllStandardOutput();
        }
        if (!out.contains("READY"))
            qWarning("HTTPS peer did not start: %s", m_process.readAllStandardError().constData());
        return out.contains("READY");
    }

    QString url(const QString& path) const { return QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(path); }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    QList<QJsonObject> requests() const
    {
        QList<QJsonObject> list;
        QFile f(m_dir.filePath(QStringLiteral("requests.log")));
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (!line.isEmpty())
                    list << QJsonDocument::fromJson(line).object();
        return list;
    }

private:
    QProcess m_process;
    QTemporaryDir m_dir;
    int m_port = 0;
};
