/*
 * Decides whether a download page offers a version other than the program's own. checkForUpdate
 * first lets fetchPage wait in a local event loop for the reply, then hands the body to
 * compareWithPage, which cuts the version out of the first line naming the download path. Versions
 * are tested for equality, not ordered. No result is kept between calls, and the error text in
 * FetchResult goes no further than checkForUpdate, which reports just Failed.
 */
#include "updatecheck.h"

#include "app/appcontext.h"
#include "net/fetcher.h"

#include <QEventLoop>
#include <QRegularExpression>

#include <optional>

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
    // The marker has 7 characters, so with it at position 0 the version starts at 15:
    // `title="Version 1.2.3"` skips "Version " and gives "1.2.3". In a line too short for the
    // offset, mid() is empty, no quote is found and the result is empty.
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
        // The first hit decides; later lines with the same path are not looked at.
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
    net::Get get;
    get.url = url;
    get.headers = {{"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
                   {"User-Agent", "Mozilla/3.0 (compatible; Indy Library)"}};
    get.extraCaFile = app::deployment().extraCaFile;
    get.extraCaRequired = true;
    get.tls12OrLater = true;
    get.followRedirects = false;
    get.inactivityMs = limits.inactivityMs;
    get.totalMs = limits.totalMs;

    const std::unique_ptr<net::Fetcher> fetcher = net::makeFetcher(&result.error);
    if (!fetcher)
        return result;
    std::optional<net::Reply> reply;
    QEventLoop loop;
    fetcher->get(get, [&reply, &loop](const net::Reply& r) {
        reply = r;
        loop.quit();
    });
    // The callback may already have run inside get(). Its quit() would then have come before
    // exec() and had no effect, so entering the loop would wait for a reply that is already here.
    if (!reply)
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (!reply->ok)
        result.error = reply->error;
    else if (reply->status < 200 || reply->status > 299)
        result.error = QStringLiteral("HTTP-Status %1").arg(reply->status);
    else {
        result.ok = true;
        result.body = reply->body;
    }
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
        // A page without the download path says nothing about the version, so it must not count as
        // up to date.
        break;
    }
    return UpdateOutcome::Failed;
}

} // namespace qenta::update
