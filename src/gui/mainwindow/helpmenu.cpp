/*
 * Serves the help menu and the update check with free functions that keep no state of their own:
 * they read the settings and pass the work to the update module, the shell or a dialog.
 */
#include "helpmenu.h"

#include "app/appcontext.h"
#include "common/prompts.h"
#include "common/shell.h"
#include "store/settings.h"
#include "tform2.h"
#include "update/updatecheck.h"

#include <QAction>
#include <QApplication>

namespace qenta::ui {

void runUpdateCheck(QAction* menuItem11, QWidget* parent)
{
    const store::Settings& s = store::settings();
    if (s.addonListUrl.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A version in the settings takes precedence over the program's own, which is used only when
    // that one is empty.
    const update::UpdateOutcome outcome =
        update::checkForUpdate(QUrl(s.addonListUrl), s.downloadPath,
                               s.programVersion.isEmpty() ? app::programVersion() : s.programVersion);
    // Restored before the outcome is handled, so the messages below don't appear under the wait
    // cursor.
    QApplication::restoreOverrideCursor();
    switch (outcome) {
    case update::UpdateOutcome::UpToDate:
        menuItem11->setVisible(false);
        break;
    case update::UpdateOutcome::NewVersion:
        menuItem11->setVisible(true);
        Prompts::information(parent, QStringLiteral("Neue Programmversion vorhanden. Download unter Hilfe -> Update."));
        break;
    case update::UpdateOutcome::Failed:
        Prompts::information(parent, QStringLiteral("Keine Internetverbindung. Kann nicht auf Update prüfen."));
        break;
    }
}

void openProgramPage()
{
    const QString page = store::settings().programPageUrl;
    if (!page.isEmpty())
        openWithShell(QUrl(page));
}

void openManual(QWidget* parent)
{
    // The relative path is appended without a separator, so programFolder() has to end with one.
    openFileWithShell(parent, app::programFolder() + QStringLiteral("System/Anleitung.pdf"));
}

void showInfoWindow(TForm2& info)
{
    info.exec();
}

} // namespace qenta::ui
