// The part of the program that uses Qt Network: on Linux built as a module of its own and loaded
// with the first request (see fetcher.h), on Windows linked into the program. It uses nothing of
// the program but Qt.
#include "fetcher.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

#include <map>
#include <optional>

namespace qenta::net {

namespace {

class NetworkFetcher final : public Fetcher
{
public:
    ~NetworkFetcher() override
    {
        // Replies end with the access manager; with nothing running left, none of them calls back.
        m_running.clear();
        delete m_manager;
    }

    void setCacheFolder(const QString& folder) override
    {
        auto* cache = new QNetworkDiskCache(m_manager);
        cache->setCacheDirectory(folder);
        m_manager->setCache(cache); // deletes the previous one
    }

    void get(const Get& g, std::function<void(const Reply&)> done) override
    {
        QString caError;
        const std::optional<QSslConfiguration> ssl = sslConfiguration(g, &caError);
        if (!ssl) {
            Reply r;
            r.error = caError;
            QTimer::singleShot(0, m_manager, [done = std::move(done), r] { done(r); });
            return;
        }
        QNetworkRequest request(g.url);
        for (const auto& [name, value] : g.headers)
            request.setRawHeader(name, value);
        if (!g.followRedirects)
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setSslConfiguration(*ssl);
        request.setTransferTimeout(g.inactivityMs);
        if (g.cache == CacheUse::None) {
            request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
            request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        } else {
            request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, g.cache == CacheUse::CacheOnly
                                                                                ? QNetworkRequest::AlwaysCache
                                                                                : QNetworkRequest::PreferNetwork);
        }
        QNetworkReply* reply = m_manager->get(request);
        m_running.emplace(reply, std::move(done));
        if (g.maxBytes > 0) {
            // The inactivity timeout does not end a body that keeps coming: its size does.
            const qint64 limit = g.maxBytes;
            const auto tooLarge = [reply, limit](qint64 size) {
                if (size > limit && reply->isRunning())
                    reply->abort();
            };
            QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, tooLarge] {
                tooLarge(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
            });
            // The body is read only when the reply has finished: what has come so far waits in it.
            QObject::connect(reply, &QNetworkReply::readyRead, reply,
                             [reply, tooLarge] { tooLarge(reply->bytesAvailable()); });
        }
        if (g.totalMs > 0) {
            auto* deadline = new QTimer(reply);
            deadline->setSingleShot(true);
            QObject::connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
            deadline->start(g.totalMs);
        }
        QObject::connect(reply, &QNetworkReply::finished, m_manager, [this, reply] { finished(reply); });
    }

private:
    // Certificates are always checked; extra roots are added to the system's, never replace them
    // (listed explicitly: adding to the default list could end the on-demand loading of the
    // system roots). Made once per kind of request.
    std::optional<QSslConfiguration> sslConfiguration(const Get& g, QString* error)
    {
        const auto key = std::make_pair(g.extraCaFile, g.tls12OrLater);
        const auto known = m_ssl.find(key);
        if (known != m_ssl.end())
            return known->second;
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        if (g.tls12OrLater)
            ssl.setProtocol(QSsl::TlsV1_2OrLater);
        ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!g.extraCaFile.isEmpty()) {
            const QList<QSslCertificate> extra = QSslCertificate::fromPath(g.extraCaFile, QSsl::Pem);
            if (extra.isEmpty() && g.extraCaRequired) {
                *error = QStringLiteral("Die Zertifikatsdatei \"%1\" kann nicht gelesen werden.").arg(g.extraCaFile);
                return std::nullopt;
            }
            if (!extra.isEmpty())
                ssl.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
        }
        m_ssl.emplace(key, ssl);
        return ssl;
    }

    void finished(QNetworkReply* reply)
    {
        const auto it = m_running.find(reply);
        if (it == m_running.end())
            return;
        reply->deleteLater();
        const std::function<void(const Reply&)> done = std::move(it->second);
        m_running.erase(it);
        Reply r;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError) {
            r.error = reply->errorString();
        } else {
            r.ok = true;
            r.body = reply->readAll();
        }
        done(r);
    }

    QNetworkAccessManager* m_manager = new QNetworkAccessManager;
    std::map<QNetworkReply*, std::function<void(const Reply&)>> m_running;
    std::map<std::pair<QString, bool>, QSslConfiguration> m_ssl;
};

} // namespace

} // namespace qenta::net

// The module's one entry point.
extern "C" Q_DECL_EXPORT qenta::net::Fetcher* qenta_make_fetcher()
{
    return new qenta::net::NetworkFetcher;
}
