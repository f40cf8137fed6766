#pragma once

#include <QString>

namespace qenta::app {

// Program folder: the directory of the running executable, ending with "/". System/, Reports/,
// PDF/ and QENTA.ini are relative to it.
QString programFolder();
// Tests point the program folder at a temporary directory.
void setProgramFolder(const QString& folder);

// The FileVersion of the running executable's version resource (Windows); empty elsewhere or
// without one.
QString versionResource();
// "0.0.1.6": the project version, the FileVersion of the Windows version resource.
QString programVersion();

// Deployment settings: compiled-in defaults from the build; the environment variables named
// beside each field override them at run time (used by the tests to reach loopback peers).
struct Deployment
{
    QString passphrase;         // password cipher passphrase
    QString updateHost;         // QENTA_UPDATE_HOST: host[:port] of the maker's web server; empty = no check
    QString updateListPath;     // add-on list page
    QString updateDownloadPath; // searched for in the add-on list
    QString updatePagePath;     // opened by Hilfe -> Update
    QString gmailHost;          // settings window hint
    QString tileUrl;            // QENTA_TILE_URL: map tile address with {z} {x} {y}
    QString extraCaFile;        // QENTA_EXTRA_CA: PEM file of further trusted roots (added, never replacing)
    QString infoAuthor;
    QString infoContact;
    QString infoMapUrl;
};

const Deployment& deployment();
// Re-reads the environment overrides (tests set variables after start-up).
void reloadDeployment();

} // namespace qenta::app
