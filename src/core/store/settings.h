#pragma once

#include <QString>

namespace qenta::store {

// The process-wide settings record: the eight values of QENTA.ini (password in plain text) and
// the values the loading step adds (program version, update-check addresses).
struct Settings
{
    QString dbPath = QStringLiteral("QENTA.db"); // [Datenbank] Pfad
    QString groupName = QStringLiteral("LG-");   // [Landesgruppe] Name
    QString server;                              // [Mail] Server
    QString port = QStringLiteral("465");        // [Mail] Port
    QString user;                                // [Mail] Benutzer
    QString password;                            // [Mail] Passwort (stored encrypted)
    QString sender;                              // [Mail] Absender
    QString senderName;                          // [Mail] Name

    QString programVersion;
    QString addonListUrl;   // page fetched by the update check
    QString downloadPath;   // text searched for in that page
    QString programPageUrl; // opened by Hilfe -> Update

    bool operator==(const Settings&) const = default;
};

Settings& settings();

// Reads program folder + "QENTA.ini" into settings(); a missing file gives the defaults and is not
// created. Also sets the program version and the update-check addresses.
void loadSettings();
// Writes settings() to program folder + "QENTA.ini", keeping the file's other content.
// Throws qenta::Error when the file cannot be written.
void saveSettings();

// The same on an explicit file and passphrase (used by the two above).
Settings readSettingsFile(const QString& path, const QString& passphrase);
void writeSettingsFile(const QString& path, const Settings& values, const QString& passphrase);

QString settingsFilePath();

// One further value of QENTA.ini outside the settings record (such as the folder of the last
// backup). Reading gives an empty text when absent; writing keeps every other line of the file.
QString readIniValue(const char* section, const char* key);
void writeIniValue(const char* section, const char* key, const QString& value);

} // namespace qenta::store
