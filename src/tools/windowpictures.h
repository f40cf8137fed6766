#pragma once

#include <QHash>
#include <QImage>
#include <QString>

namespace qenta::tools {

// Pictures of the program's real windows for the manual, rendered offscreen on example data in a
// temporary program folder (its own database and QENTA.ini; the user's files are never touched).
// Keys are the picture names the manual's template uses:
//   fenster_daten_pruefung  main window, page "Daten Prüfung" with the map
//   fenster_meldungen       main window, page "Meldungen / Ergebnis"
//   fenster_richtergruppe   main window, page "Mailversand", "Richtergruppe"
//   fenster_einstellungen   settings window
//   fenster_richter         judges window as "Auswahl" opens it, with "übernehmen"
// Throws qenta::Error when a window asks a question or shows a message while being rendered.
QHash<QString, QImage> renderWindowPictures();

} // namespace qenta::tools
