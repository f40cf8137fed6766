#pragma once

#include <memory>

class QApplication;
class TForm1;

namespace qenta::ui {

// The six windows in their order: the main window (which opens the database while it is created),
// then the settings, judges, registration offices, dogs and info windows, owned by it.
std::unique_ptr<TForm1> createProgramWindows();

// Start of the process: application title, the windows, the main window shown maximized, the
// event loop.
int runProgram(QApplication& app);

} // namespace qenta::ui
