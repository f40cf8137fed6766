#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace qenta::ui {

// The family the windows are drawn in, given the family the system's interface font resolved to
// and the families the system has: empty when the resolved one is a sans-serif interface font
// (keep it), else the first such font the system has (empty when it has none of them).
QString interfaceFontReplacement(const QString& resolved, const std::function<bool(const QString&)>& hasFamily);

// On Windows: when the system's interface font is not there (Wine without the Windows fonts
// falls back to the first family it knows, a serif or even a mathematical face), the windows are
// drawn in a sans-serif interface font the system has. Elsewhere the font configuration already
// resolves the interface font to a sans-serif one; nothing changes.
void ensureSansSerifInterfaceFont();

} // namespace qenta::ui
