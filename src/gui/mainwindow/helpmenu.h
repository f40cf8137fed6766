#pragma once

class QAction;
class QWidget;

namespace qenta::ui {

class TForm2;

// The update check of the start: asks the add-on list page of the settings record and shows
// menuItem11 ("Update") when another version is offered, with its message. A build without an
// update server asks nothing and shows nothing. Every failure shows "Keine Internetverbindung.
// Kann nicht auf Update prüfen." and leaves the item as it was.
void runUpdateCheck(QAction* menuItem11, QWidget* parent);

// "Hilfe" -> "Update": the program page in the default browser; the outcome is ignored.
void openProgramPage();
// "Hilfe" -> "Anleitung": program folder + "System/Anleitung.pdf" with its default application;
// a missing file gives no message, a system without a program for it one.
void openManual(QWidget* parent);
// "Hilfe" -> "Info": the info window, modally.
void showInfoWindow(TForm2& info);

} // namespace qenta::ui
