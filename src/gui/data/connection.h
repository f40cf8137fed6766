#pragma once

#include <QString>

namespace qenta::ui {

// Name of the main connection: every query of the main window and the master-data windows runs
// on it.
inline constexpr auto mainConnectionName = "ZConnection1";

// Opens the named SQLite connection on path (UTF-8 text), reusing the connection if it exists
// already: an open one is closed first, so this also reopens on another path. Throws qenta::Error
// with the database's text when the file cannot be opened.
void openConnection(const QString& path, const QString& name = QLatin1String(mainConnectionName));

// Closes the named connection (it stays registered, so datasets keep their name). No-op when
// unknown or closed.
void closeConnection(const QString& name = QLatin1String(mainConnectionName));

} // namespace qenta::ui
