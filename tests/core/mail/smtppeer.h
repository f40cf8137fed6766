#pragma once

// A loopback SMTP peer (tests/peers/smtp_server.py on aiosmtpd) for one test, and the decoding
// of what it received by Python's e-mail parser (tests/peers/mime_summary.py).

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

class SmtpPeer final
{
public:
    struct Options
    {
        QString mode = QStringLiteral("implicit"); // implicit | starttls | plain
        QString cert = QStringLiteral("server");   // server | other | wrongname (tests/ca)
        QString user = QStringLiteral("versand@lg-test.de");
        QString password = QStringLiteral("geheim");
        QStringList refuse;
        bool noLogin = false;
        bool noAuth = false;
    };

    static QString caDir() { return QStringLiteral(QENTA_TEST_BINARY_DIR "/ca/"); }

    static int freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    ~SmtpPeer() { stop(); }

    bool start(const Options& options)
    {
        m_port = freePort();
        QStringList args{QStringLiteral(QENTA_PEERS_DIR "/smtp_server.py"),
                         QStringLiteral("--port"), QString::number(m_port),
                         QStringLiteral("--mode"), options.mode,
                         QStringLiteral("--cert"), caDir() + options.cert + QStringLiteral(".pem"),
                         QStringLiteral("--key"), caDir() + options.cert + QStringLiteral(".key"),
                         QStringLiteral("--out"), m_dir.path(),
                         QStringLiteral("--user"), options.user,
                         QStringLiteral("--password"), options.password};
        for (const QString& r : options.refuse)
            args << QStringLiteral("--refuse") << r;
        if (options.noLogin)
            args << QStringLiteral("--no-login");
        if (options.noAuth)
            args << QStringLiteral("--no-auth");
        m_process.start(QStringLiteral("/usr/bin/python3"), args);
        QElapsedTimer timer;
        timer.start();
        QByteArray out;
        while (!out.contains("READY") && timer.elapsed() < 20000) {
            if (!m_process.waitForReadyRead(500) && m_process.state() == QProcess::NotRunning)
                break;
            out += m_process.readAllStandardOutput();
        }
        if (!out.contains("READY"))
            qWarning("SMTP peer did not start: %s", m_process.readAllStandardError().constData());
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

    int port() const { return m_port; }

    QList<QJsonObject> envelopes() const
    {
        QList<QJsonObject> list;
        for (int n = 1;; ++n) {
            QFile f(emlPath(n).chopped(4) + QStringLiteral(".json"));
            if (!f.open(QIODevice::ReadOnly))
                return list;
            list << QJsonDocument::fromJson(f.readAll()).object();
        }
    }

    QString emlPath(int n) const { return m_dir.filePath(QStringLiteral("msg-%1.eml").arg(n)); }

    QStringList authLog() const
    {
        QFile f(m_dir.filePath(QStringLiteral("auth.log")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static QStringList rcpts(const QJsonObject& envelope)
    {
        QStringList list;
        for (const QJsonValue& v : envelope.value(QStringLiteral("rcpt_tos")).toArray())
            list << v.toString();
        return list;
    }

    static QJsonObject summarize(const QString& eml)
    {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(QENTA_PEERS_DIR "/mime_summary.py"), eml});
        p.waitForFinished(30000);
        const QJsonObject summary = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        if (summary.isEmpty())
            qWarning("mime_summary failed: %s", p.readAllStandardError().constData());
        return summary;
    }

private:
    QProcess m_process;
    QTemporaryDir m_dir;
    int m_port = 0;
};
