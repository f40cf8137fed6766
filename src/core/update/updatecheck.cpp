#include "updatecheck.h"

#include "app/appcontext.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTimer>

namespace qenta::update {

namespace {

QChar foldAsciiCase(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z') ? QChar(c.unicode() + 32) : c;
}

// Only A-Z and a-z count as the same letter; umlauts and other letters are compared exactly.
bool equalIgnoringAsciiCase(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (foldAsciiCase(a.at(i)) != foldAsciiCase(b.at(i)))
            return false;
    return true;
}

} // namespace

QString offeredVersion(const QString& line)
{
    static const QString marker = QStringLiteral("title=\"");
    const qsizetype at = line.indexOf(marker);
    const qsizetype start = at < 0 ? 14 : at + marker.size() + 8;
    const QString rest = line.mid(start);
    const qsizetype quote = rest.indexOf(QLatin1Char('"'));
    return quote < 0 ? QString() : rest.left(quote);
}

VersionState compareWithPage(const QByteArray& page, const QString& downloadPath, const QString& programVersion)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = QString::fromUtf8(page).split(lineBreak);
    for (const QString& line : lines) {
        if (!line.contains(downloadPath))
            continue;
        return equalIgnoringAsciiCase(offeredVersion(line), programVersion) ? VersionState::Equal
                                                                            : VersionState::Different;
    }
    return VersionState::NoMatchingLine;
}

FetchResult fetchPage(const QUrl& url, const FetchLimits& limits)
{
    FetchResult result;
    if (url.scheme() != QLatin1String("https")) {
        result.error = QStringLiteral("Nur HTTPS-Adressen werden abgefragt: %1").arg(url.toString());
        return result;
    }
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setProtocol(QSsl::TlsV1_2OrLater);
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QString extraCa = app::deployment().extraCaFile;
    if (!extraCa.isEmpty()) {
        // Listed explicitly: adding to the default list could end the on-demand loading of the
        // system roots.
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(extraCa);
        if (extra.isEmpty()) {
            result.error = QStringLiteral("Die Zertifikatsdatei \"%1\" kann nicht gelesen werden.").arg(extraCa);
            return result;
        }
        ssl.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
    }

    QNetworkRequest request(url);
    request.setRawHeader("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    request.setRawHeader("User-Agent", "Mozilla/3.0 (compatible; Indy Library)");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setSslConfiguration(ssl);
    request.setTransferTimeout(limits.inactivityMs);

    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(limits.totalMs);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError)
        result.error = reply->errorString();
    else if (status < 200 || status > 299)
        result.error = QStringLiteral("HTTP-Status %1").arg(status);
    else {
        result.ok = true;
        result.body = reply->readAll();
    }
    delete reply;
    return result;
}

UpdateOutcome checkForUpdate(const QUrl& listUrl, const QString& downloadPath, const QString& programVersion,
                             const FetchLimits& limits)
{
    const FetchResult page = fetchPage(listUrl, limits);
    if (!page.ok)
        return UpdateOutcome::Failed;
    switch (compareWithPage(page.body, downloadPath, programVersion)) {
    case VersionState::Equal:
        return UpdateOutcome::UpToDate;
    case VersionState::Different:
        return UpdateOutcome::NewVersion;
    case VersionState::NoMatchingLine:
        break;
    }
    return UpdateOutcome::Failed;
}

} // namespace qenta::update
