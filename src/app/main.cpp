#include "app/appcontext.h"
#include "common/translations.h"
#include "documents/report.h"
#include "mainwindow/startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Stable names: the map's tile cache lives in a folder derived from them.
    QApplication::setOrganizationName(QStringLiteral("QENTA"));
    QApplication::setApplicationName(QStringLiteral("QENTA-Pruefungen"));
    qenta::ui::installGermanTranslations(app);
    qenta::documents::loadReportFonts(qenta::app::programFolder() + QStringLiteral("Reports/Schrift"));
    return qenta::ui::runProgram(app);
}
