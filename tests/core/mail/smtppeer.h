#pragma once

// A loopback SMTP peer (tests/peers/smtp_server.py on aiosmtpd) for one test, and the decoding
// of what it received by Python's e-mail parser (tests/peers/mime_summary.py).

#include "../../peers/peerprocess.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

    static QString caDir() { return PeerProcess::caDir(); }

    // The peer by the name its certificate carries. curl's Schannel backend (Windows) matches the
    // server's name with CertGetNameString, which does not match an IP address; OpenSSL does.
    static QString host()
    {
#ifdef Q_OS_WIN
        return QStringLiteral("localhost");
#else
        return QStringLiteral("127.0.0.1");
#endif
    }

    bool start(const Options& options)
    {
        m_port = PeerProcess::freePort();
        QStringList args{QStringLiteral("--port"), QString::number(m_port),
                         QStringLiteral("--mode"), options.mode,
                         QStringLiteral("--cert"), caDir() + options.cert + QStringLiteral(".pem"),
                         QStringLiteral("--key"), caDir() + options.cert + QStringLiteral(".key"),
                         QStringLiteral("--out"), testsupport::hostPath(m_dir.path()),
                         QStringLiteral("--user"), options.user,
                         QStringLiteral("--password"), options.password};
        for (const QString& r : options.refuse)
            args << QStringLiteral("--refuse") << r;
        if (options.noLogin)
            args << QStringLiteral("--no-login");
        if (options.noAuth)
            args << QStringLiteral("--no-auth");
        return m_peer.start(QStringLiteral("smtp_server.py"), args, "SMTP");
    }

    void stop() { m_peer.stop(); }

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

    // The message lies in the peer's host folder, where the summary script reads it.
    static QJsonObject summarize(const QString& eml)
    {
        const testsupport::HostToolResult run = testsupport::runHostTool(
            QStringLiteral("/usr/bin/python3"), {QStringLiteral(QENTA_PEERS_DIR "/mime_summary.py"), testsupport::hostPath(eml)},
            30000);
        const QJsonObject summary = QJsonDocument::fromJson(run.output).object();
        if (summary.isEmpty())
            qWarning("mime_summary failed (exit code %d)", run.exitCode);
        return summary;
    }

private:
    QTemporaryDir m_dir{testsupport::hostFolderTemplate()};
    PeerProcess m_peer; // stops before its folder goes
    int m_port = 0;
};
