#include "shell.h"

#include <QDesktopServices>

namespace qenta::ui {

namespace {

std::function<void(const QUrl&)>& shellOpener()
{
    static std::function<void(const QUrl&)> opener;
    return opener;
}

} // namespace

void openWithShell(const QUrl& url)
{
    if (shellOpener())
        shellOpener()(url);
    else
        QDesktopServices::openUrl(url);
}

QUrl mailtoUrl(const QString& address)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address, QUrl::DecodedMode);
    return url;
}

void setShellOpener(std::function<void(const QUrl&)> opener)
{
    shellOpener() = std::move(opener);
}

} // namespace qenta::ui
