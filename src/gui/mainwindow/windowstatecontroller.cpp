#include "windowstatecontroller.h"

#include <QWidget>

namespace qenta::ui {

WindowStateController::WindowStateController(Ui::TForm1* ui, Dataset* exams, Dataset* entries, Dataset* counter,
                                             QWidget* window)
    : QObject(window)
    , m_ui(ui)
    , m_exams(exams)
    , m_entries(entries)
    , m_counter(counter)
    , m_window(window)
{
}

void WindowStateController::checkliste() {}
void WindowStateController::checklisteHunde() {}
void WindowStateController::updateItems() {}
void WindowStateController::tabSheet2Show() {}

} // namespace qenta::ui
