#pragma once

#include <QObject>

namespace Ui {
class TForm1;
}

namespace qenta::ui {

class Dataset;
class WindowStateController;

// The map on "Daten Prüfung": zoom buttons, leaving a coordinate field, "Karte übernehmen".
class MapController final : public QObject
{
    Q_OBJECT
public:
    MapController(Ui::TForm1* ui, Dataset* exams, WindowStateController* state, QWidget* window);

private:
    Ui::TForm1* m_ui;
    Dataset* m_exams;
    WindowStateController* m_state;
    QWidget* m_window;
};

} // namespace qenta::ui
