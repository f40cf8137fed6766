#pragma once

#include <memory>

class QApplication;
class TForm1;

namespace qenta::ui {

// The main window, which opens the database while it is created. The settings, judges,
// registration offices, dogs and info windows are owned by it and made when first used.
std::unique_ptr<TForm1> createProgramWindows();

// What the process sets on the application before the first window: names and nothing that would
// change the windows' own captions in their title bars.
void setUpApplication();

// Start of the process: the application set up, the windows, the main window shown maximized, the
// event loop.
int runProgram(QApplication& app);

} // namespace qenta::ui
