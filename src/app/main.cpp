/*
 * Starts the program; the QApplication comes first, because programFolder() asks Qt for the
 * executable's directory, which needs an application object.
 */
#include "app/appcontext.h"
#include "common/translations.h"
#include "documents/report.h"
#include "mainwindow/startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    qenta::ui::installGermanTranslations(app);
    qenta::documents::setReportFontFolder(qenta::app::programFolder() + QStringLiteral("Reports/Schrift"));
    return qenta::ui::runProgram(app);
}
