#pragma once

#include <QUrl>

#include <functional>

namespace qenta::ui {

// The desktop's "open" operation: a document, a web address or a "mailto:" address goes to the
// user's default application, never through a command line. The outcome is not examined.
void openWithShell(const QUrl& url);

// "mailto:" with the address as the URL's path and nothing else: a "?", "#", "&" or "%" in the
// stored text is encoded, so it can neither add header fields (a hidden "bcc") nor a fragment.
QUrl mailtoUrl(const QString& address);

// Test hook: receives the addresses instead of the desktop; an empty function restores it.
void setShellOpener(std::function<void(const QUrl&)> opener);

} // namespace qenta::ui
