#include "mapcontroller.h"

#include <QWidget>

namespace qenta::ui {

MapController::MapController(Ui::TForm1* ui, Dataset* exams, WindowStateController* state, QWidget* window)
    : QObject(window)
    , m_ui(ui)
    , m_exams(exams)
    , m_state(state)
    , m_window(window)
{
}

} // namespace qenta::ui
