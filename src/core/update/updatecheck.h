#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace qenta::update {

enum class VersionState {
    Equal,          // the offered version is this program's version (A-Z compared case-blind)
    Different,      // anything else, also an empty or older offered version
    NoMatchingLine, // no line of the page mentions the download address
};

// The offered version of one page line: the text after `title="` and 8 further characters (from
// the 15th character of the line when the marker is missing) up to the next double quote;
// empty when there is none.
QString offeredVersion(const QString& line);

// Compares the first line of the page that contains the download address with the program version.
VersionState compareWithPage(const QByteArray& page, const QString& downloadPath, const QString& programVersion);

// A connect or stalled transfer ends after inactivityMs without any data; the whole request
// after totalMs.
struct FetchLimits
{
    int inactivityMs = 10000;
    int totalMs = 20000;
};

struct FetchResult
{
    bool ok = false;
    QByteArray body;
    QString error;
};

// Synchronous HTTPS GET (its own event loop) with the update check's Accept and User-Agent
// headers. The certificate must chain to the system roots or the deployment's extra CA file and
// match the host. Only a 2xx answer is a success; redirects are not followed.
FetchResult fetchPage(const QUrl& url, const FetchLimits& limits = {});

enum class UpdateOutcome { UpToDate, NewVersion, Failed };

// Fetch and compare in one: any fetch failure and a page without a matching line are Failed.
UpdateOutcome checkForUpdate(const QUrl& listUrl, const QString& downloadPath, const QString& programVersion,
                             const FetchLimits& limits = {});

} // namespace qenta::update
