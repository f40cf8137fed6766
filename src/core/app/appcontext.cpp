/*
 * Finds out where the program runs, which version it is and which deployment settings apply. The
 * settings come from the build, and three of them can be overridden through the environment. They
 * are read on first use and kept in one object, so a variable changed later has no effect until
 * reloadDeployment(). The program folder is worked out anew on each call, from the override if one
 * is set, else from Qt.
 */
#include "appcontext.h"

#include "buildconfig.h"

#include <QCoreApplication>
#include <QDir>

#ifdef Q_OS_WIN
#include <windows.h>
#include <vector>
#endif

namespace qenta::app {

namespace {

QString& folderOverride()
{
    static QString folder;
    return folder;
}

QString env(const char* name, const char* fallback)
{
    // Tests for null, not for empty, so that only a missing variable falls back to the compiled-in
    // default.
    const QByteArray value = qgetenv(name);
    return value.isNull() ? QString::fromUtf8(fallback) : QString::fromUtf8(value);
}

Deployment readDeployment()
{
    Deployment d;
    d.passphrase = QString::fromUtf8(QENTA_BUILD_PASSPHRASE);
    d.updateHost = env("QENTA_UPDATE_HOST", QENTA_BUILD_UPDATE_HOST);
    d.updateListPath = QString::fromUtf8(QENTA_BUILD_UPDATE_LIST_PATH);
    d.updateDownloadPath = QString::fromUtf8(QENTA_BUILD_UPDATE_DOWNLOAD_PATH);
    d.updatePagePath = QString::fromUtf8(QENTA_BUILD_UPDATE_PAGE_PATH);
    d.gmailHost = QString::fromUtf8(QENTA_BUILD_GMAIL_HOST);
    d.tileUrl = env("QENTA_TILE_URL", QENTA_BUILD_TILE_URL);
    d.extraCaFile = env("QENTA_EXTRA_CA", "");
    d.infoAuthor = QString::fromUtf8(QENTA_BUILD_INFO_AUTHOR);
    d.infoContact = QString::fromUtf8(QENTA_BUILD_INFO_CONTACT);
    d.infoMapUrl = QString::fromUtf8(QENTA_BUILD_INFO_MAP_URL);
    return d;
}

Deployment& current()
{
    static Deployment d = readDeployment();
    return d;
}

} // namespace

QString programFolder()
{
    QString folder = folderOverride();
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void setProgramFolder(const QString& folder)
{
    folderOverride() = folder;
}

QString versionResource()
{
#ifdef Q_OS_WIN
    wchar_t file[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, file, DWORD(std::size(file)));
    // A path that does not fit is cut off and its length reported as the buffer size, so that
    // counts as a failure too.
    if (length == 0 || length >= std::size(file))
        return {};
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
    if (size == 0)
        return {};
    std::vector<char> info(size);
    if (!GetFileVersionInfoW(file, 0, size, info.data()))
        return {};
    wchar_t* value = nullptr;
    UINT chars = 0;
    if (!VerQueryValueW(info.data(), L"\\StringFileInfo\\040704B0\\FileVersion", reinterpret_cast<void**>(&value), &chars)
        || !value || chars == 0)
        return {};
    // value points into info, so the text is copied before the buffer is freed on return.
    return QString::fromWCharArray(value).trimmed();
#else
    return {};
#endif
}

QString programVersion()
{
    // The Windows executable carries its version in its resource; the number compiled in is the
    // same and stands in where there is none (Linux, tools).
    static const QString fromResource = versionResource();
    return fromResource.isEmpty() ? QString::fromUtf8(QENTA_BUILD_VERSION) : fromResource;
}

const Deployment& deployment()
{
    return current();
}

void reloadDeployment()
{
    // Assigns into the same object, so references handed out by deployment() stay valid and show
    // the new values.
    current() = readDeployment();
}

} // namespace qenta::app
