/*
 * Writes a page into a temporary folder, runs a Python HTTPS server process on it and reads back
 * the requests that process logged. start() fills the folder, picks the port and launches the
 * process; url() and host() build on that port, so they mean something only after start(). The log
 * file in the same folder carries the requests back to the test.
 */
#pragma once

// A loopback HTTPS peer (tests/peers/https_server.py) serving one page for one test.

#include "../../peers/peerprocess.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

class HttpsPeer final
{
public:
    static QString caDir() { return PeerProcess::caDir(); }

    bool start(const QByteArray& page, const QString& cert = QStringLiteral("server"), int status = 0)
    {
        QFile f(m_dir.filePath(QStringLiteral("page.html")));
        if (!f.open(QIODevice::WriteOnly) || f.write(page) != page.size())
            return false;
        // Closing flushes the page to disk before the other process opens it.
        f.close();
        m_port = PeerProcess::freePort();
        // The certificate name is appended directly, so caDir() has to end in a separator.
        return m_peer.start(QStringLiteral("https_server.py"),
                            {QStringLiteral("--port"), QString::number(m_port), QStringLiteral("--cert"),
                             caDir() + cert + QStringLiteral(".pem"), QStringLiteral("--key"),
                             caDir() + cert + QStringLiteral(".key"), QStringLiteral("--page"), testsupport::hostPath(f.fileName()),
                             QStringLiteral("--log"), testsupport::hostPath(m_dir.filePath(QStringLiteral("requests.log"))),
                             QStringLiteral("--status"), QString::number(status)},
                            "HTTPS");
    }

    QString url(const QString& path) const { return QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(path); }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    QList<QJsonObject> requests() const
    {
        QList<QJsonObject> list;
        QFile f(m_dir.filePath(QStringLiteral("requests.log")));
        // A missing log gives an empty list, just like no requests; a line that does not parse
        // still counts, as an empty object.
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (!line.isEmpty())
                    list << QJsonDocument::fromJson(line).object();
        return list;
    }

private:
    QTemporaryDir m_dir{testsupport::hostFolderTemplate()};
    PeerProcess m_peer; // stops before its folder goes
    int m_port = 0;
};
