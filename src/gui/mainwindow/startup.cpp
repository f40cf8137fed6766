#include "startup.h"

#include "common/interfacefont.h"
#include "tform1.h"

#include <QApplication>

namespace qenta::ui {

std::unique_ptr<TForm1> createProgramWindows()
{
    auto window = std::make_unique<TForm1>();
    window->createOtherWindows();
    return window;
}

void setUpApplication()
{
    // Stable names: the map's tile cache lives in a folder derived from them. No display name is
    // set: the platform would append it to every caption ("Richter — QENTA-Prüfungen").
    QApplication::setOrganizationName(QStringLiteral("QENTA"));
    QApplication::setApplicationName(QStringLiteral("QENTA-Pruefungen"));
    ensureSansSerifInterfaceFont();
}

int runProgram(QApplication& app)
{
    setUpApplication();
    const std::unique_ptr<TForm1> window = createProgramWindows();
    window->showMaximized();
    return app.exec();
}

} // namespace qenta::ui
