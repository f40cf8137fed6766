#include "startup.h"

#include "tform1.h"

#include <QApplication>

namespace qenta::ui {

std::unique_ptr<TForm1> createProgramWindows()
{
    auto window = std::make_unique<TForm1>();
    window->createOtherWindows();
    return window;
}

int runProgram(QApplication& app)
{
    QApplication::setApplicationDisplayName(QStringLiteral("QENTA-Prüfungen"));
    const std::unique_ptr<TForm1> window = createProgramWindows();
    window->showMaximized();
    return app.exec();
}

} // namespace qenta::ui
