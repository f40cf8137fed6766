#include "settings.h"

#include "app/appcontext.h"
#include "app/error.h"
#include "passwordcipher.h"
#include "sqlitefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <functional>

#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace qenta::store {

namespace {

struct Key
{
    const char* section;
    const char* key;
    QString Settings::*field;
};

// Sections and keys in the order they are read and written.
constexpr Key keys[] = {
    {"Datenbank", "Pfad", &Settings::dbPath},     {"Landesgruppe", "Name", &Settings::groupName},
    {"Mail", "Server", &Settings::server},        {"Mail", "Port", &Settings::port},
    {"Mail", "Benutzer", &Settings::user},        {"Mail", "Passwort", &Settings::password},
    {"Mail", "Absender", &Settings::sender},      {"Mail", "Name", &Settings::senderName},
};

// Read and written through Qt, so a folder name outside the local code page (Windows) is found.
bool loadIni(CSimpleIniA& ini, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    return ini.LoadData(data.constData(), size_t(data.size())) >= 0;
}

// The whole file replaces the old one on the disk at once (a new file flushed, then moved over
// the old one), so a crash or a full disk never leaves half a settings file.
bool saveIni(const CSimpleIniA& ini, const QString& path, QString* why)
{
    std::string data;
    if (ini.Save(data, false) < 0)
        return false;
    return replaceFile(path, QByteArray(data.data(), qsizetype(data.size())), why);
}

} // namespace

Settings& settings()
{
    static Settings record;
    return record;
}

QString settingsFilePath()
{
    return app::programFolder() + QStringLiteral("QENTA.ini");
}

namespace {

// A value as it stands in the file: a byte order mark at its start is part of it (QString::fromUtf8
// would drop one, and every round of reading and writing would drop another), and a UTF-8 sequence
// cut off at its end becomes a replacement character, as anywhere else in it (a decoder keeping
// state would hold those bytes back and lose them).
QString iniText(const char* value)
{
    QStringDecoder decode(QStringDecoder::Utf8,
                          QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    return decode(QByteArrayView(value));
}

} // namespace

Settings readSettingsFile(const QString& path, const QString& passphrase)
{
    Settings values;
    CSimpleIniA ini(true);
    if (QFileInfo::exists(path) && !loadIni(ini, path))
        throw Error(QStringLiteral("Die Einstellungsdatei \"%1\" kann nicht gelesen werden.").arg(QDir::toNativeSeparators(path)));
    for (const Key& k : keys) {
        const char* value = ini.GetValue(k.section, k.key, nullptr);
        if (value)
            values.*k.field = iniText(value);
    }
    values.password = decryptPassword(values.password, passphrase);
    return values;
}

namespace {

// Loads the file (keeping every line the program does not own), lets change set values, writes it
// back. A file that cannot be read is never overwritten.
void updateIniFile(const QString& path, const std::function<void(CSimpleIniA&)>& change)
{
    CSimpleIniA ini(true);
    ini.SetSpaces(false);
    if (QFileInfo::exists(path) && !loadIni(ini, path))
        throw Error(QStringLiteral("Die Einstellungsdatei \"%1\" kann nicht gelesen werden; "
                                   "sie wurde nicht überschrieben.")
                        .arg(QDir::toNativeSeparators(path)));
    change(ini);
    QString why;
    if (!saveIni(ini, path, &why))
        throw Error(QStringLiteral("Die Einstellungsdatei \"%1\" kann nicht geschrieben werden. %2")
                        .arg(QDir::toNativeSeparators(path), why)
                        .trimmed());
}

} // namespace

void writeSettingsFile(const QString& path, const Settings& values, const QString& passphrase)
{
    Settings stored = values;
    stored.password = encryptPassword(values.password, passphrase);
    updateIniFile(path, [&stored](CSimpleIniA& ini) {
        for (const Key& k : keys)
            ini.SetValue(k.section, k.key, (stored.*k.field).toUtf8().constData());
    });
}

QString readIniValue(const char* section, const char* key)
{
    const QString path = settingsFilePath();
    CSimpleIniA ini(true);
    if (!QFileInfo::exists(path) || !loadIni(ini, path))
        return {};
    return iniText(ini.GetValue(section, key, ""));
}

void writeIniValue(const char* section, const char* key, const QString& value)
{
    updateIniFile(settingsFilePath(),
                  [&](CSimpleIniA& ini) { ini.SetValue(section, key, value.toUtf8().constData()); });
}

void loadSettings()
{
    const app::Deployment& d = app::deployment();
    Settings values = readSettingsFile(settingsFilePath(), d.passphrase);
    values.programVersion = app::programVersion();
    if (!d.updateHost.isEmpty()) {
        const QString base = QStringLiteral("https://") + d.updateHost;
        values.addonListUrl = base + d.updateListPath;
        values.downloadPath = d.updateDownloadPath;
        values.programPageUrl = base + d.updatePagePath;
    }
    settings() = values;
}

void saveSettings()
{
    writeSettingsFile(settingsFilePath(), settings(), app::deployment().passphrase);
}

} // namespace qenta::store
