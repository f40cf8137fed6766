#pragma once

class QApplication;

namespace qenta::ui {

// Start of the process: application title, the six windows in their order, the event loop.
int runProgram(QApplication& app);

} // namespace qenta::ui
