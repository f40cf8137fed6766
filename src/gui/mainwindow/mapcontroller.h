#pragma once

#include <QObject>

class QWidget;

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

    void button21Click(); // "+"
    void button22Click(); // "-"
    // Leaving either coordinate field: the map follows the coordinates the fields show.
    void dbEdit66Exit();
    // "Karte übernehmen": the current view becomes the exam's map picture and the exam is stored.
    void button11Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Ui::TForm1* m_ui;
    Dataset* m_exams;
    WindowStateController* m_state;
    QWidget* m_window;
};

} // namespace qenta::ui
