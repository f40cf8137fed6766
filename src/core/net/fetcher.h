#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>

// HTTPS requests of the map tiles and the update check. Qt Network, with the Kerberos and proxy
// libraries it brings, is on Linux part of a module loaded with the first request (the map asks
// for its tiles after its first paint), not of the program's start; on Windows it is linked. The
// types here therefore use Qt Core only.
namespace qenta::net {

enum class CacheUse {
    None,
    PreferNetwork, // the disk cache keeps answers; the network is asked first
    CacheOnly,     // only what the disk cache holds, outdated or not
};

struct Get
{
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QString extraCaFile;          // roots added to the system's; certificates are always checked
    bool extraCaRequired = false; // an unreadable file fails the request instead of being left out
    bool tls12OrLater = false;
    bool followRedirects = true; // Qt's default: only to an address at least as safe
    int inactivityMs = 30000;    // a connect or stalled transfer ends after this long without data
    int totalMs = 0;             // the whole request; 0: no limit
    qint64 maxBytes = 0;         // a larger body ends the request; 0: no limit
    CacheUse cache = CacheUse::None;
};

struct Reply
{
    bool ok = false; // no network, TLS or HTTP error (an HTTP error status is not ok)
    int status = 0;  // HTTP status code, 0 without an answer
    QByteArray body; // only when ok
    QString error;   // why not ok
};

// Runs requests on the event loop of the thread that made it.
class Fetcher
{
public:
    virtual ~Fetcher() = default; // ends the requests still running without calling back

    // The disk cache of the requests that use one, made anew for another folder.
    virtual void setCacheFolder(const QString& folder) = 0;
    // Starts the request; done is called once, from the event loop, with its outcome.
    virtual void get(const Get& request, std::function<void(const Reply&)> done) = 0;
};

// A new fetcher; null when the network module cannot be loaded, with the reason in error.
std::unique_ptr<Fetcher> makeFetcher(QString* error = nullptr);

// Test programs, which do not lie in the program folder, name the folder the module is loaded
// from; before the first request. Without it (and where the module is linked) nothing changes.
void setModuleFolder(const QString& folder);

} // namespace qenta::net
