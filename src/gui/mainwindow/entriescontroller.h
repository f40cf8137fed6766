#pragma once

#include <QObject>

namespace Ui {
class TForm1;
}

namespace qenta::ui {

class Dataset;
class WindowStateController;

// The page "Meldungen / Ergebnis": the entries of the current exam, their events, the order
// number, the handler panel and the detail pages.
class EntriesController final : public QObject
{
    Q_OBJECT
public:
    EntriesController(Ui::TForm1* ui, Dataset* exams, Dataset* entries, WindowStateController* state,
                      QWidget* window);

    // The current exam's id changed (DBEdit81Change): reload the entries for it, then updateItems.
    void reloadForExam();

private:
    Ui::TForm1* m_ui;
    Dataset* m_exams;
    Dataset* m_entries;
    WindowStateController* m_state;
    QWidget* m_window;
};

} // namespace qenta::ui
