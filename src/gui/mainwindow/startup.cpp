#include "startup.h"

#include <QApplication>
#include <QMainWindow>

namespace qenta::ui {

int runProgram(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("QENTA-Prüfungen"));
    QApplication::setApplicationDisplayName(QStringLiteral("QENTA-Prüfungen"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Prüfungen QENTA"));
    window.showMaximized();
    return app.exec();
}

} // namespace qenta::ui
