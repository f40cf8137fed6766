#include "entriescontroller.h"

#include <QWidget>

namespace qenta::ui {

EntriesController::EntriesController(Ui::TForm1* ui, Dataset* exams, Dataset* entries, WindowStateController* state,
                                     QWidget* window)
    : QObject(window)
    , m_ui(ui)
    , m_exams(exams)
    , m_entries(entries)
    , m_state(state)
    , m_window(window)
{
}

void EntriesController::reloadForExam() {}

} // namespace qenta::ui
