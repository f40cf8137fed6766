#pragma once

#include <QUrl>

#include <functional>

class QWidget;

namespace qenta::ui {

// The desktop's "open" operation: a document, a web address or a "mailto:" address goes to the
// user's default application, never through a command line. False when the desktop could not
// hand it over (no program for the kind of file, the file missing).
bool openWithShell(const QUrl& url);

// Opens a local file with the program the system has for it; when the system has none, says so in
// German with the file's full path in the system's own form. False when it was not opened (a
// missing file without a message).
bool openFileWithShell(QWidget* parent, const QString& path);

// "mailto:" with the address as the URL's path and nothing else: a "?", "#", "&" or "%" in the
// stored text is encoded, so it can neither add header fields (a hidden "bcc") nor a fragment.
QUrl mailtoUrl(const QString& address);

// Test hook: receives the addresses instead of the desktop and answers for it; an empty function
// restores the desktop.
void setShellOpener(std::function<bool(const QUrl&)> opener);

} // namespace qenta::ui
