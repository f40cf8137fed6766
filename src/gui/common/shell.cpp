/*
 * Hands files, web addresses and mail addresses to the desktop. openFileWithShell() goes through
 * openWithShell(), so an opener set with setShellOpener(), kept for the whole process, answers for
 * both.
 */
#include "shell.h"

#include "prompts.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace qenta::ui {

namespace {

std::function<bool(const QUrl&)>& shellOpener()
{
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

} // namespace

bool openWithShell(const QUrl& url)
{
    if (shellOpener())
        return shellOpener()(url);
    return QDesktopServices::openUrl(url);
}

bool openFileWithShell(QWidget* parent, const QString& path)
{
    // Opening is tried first; whether the file exists matters just after a failure, to choose
    // between silence and a message.
    if (openWithShell(QUrl::fromLocalFile(path)))
        return true;
    // A missing file is the callers' "nothing to show yet", not a fault of the system.
    if (!QFileInfo::exists(path))
        return false;
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    Prompts::error(parent, u"Die Datei „%1“ kann nicht geöffnet werden: auf diesem Computer ist kein Programm "
                           u"für diese Art von Dateien eingerichtet. Bitte ein Programm dafür einrichten (für "
                           u"PDF-Dateien einen PDF-Betrachter) und es noch einmal versuchen."_s.arg(shown));
    return false;
}

QUrl mailtoUrl(const QString& address)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // DecodedMode takes the text literally: "a?b" becomes "a%3Fb" in the encoded URL, not a path
    // with a query.
    url.setPath(address, QUrl::DecodedMode);
    return url;
}

void setShellOpener(std::function<bool(const QUrl&)> opener)
{
    shellOpener() = std::move(opener);
}

} // namespace qenta::ui
