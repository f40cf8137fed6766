#include "common/translations.h"
#include "mainwindow/startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    qenta::ui::installGermanTranslations(app);
    return qenta::ui::runProgram(app);
}
