#pragma once

#include <QObject>

namespace Ui {
class TForm1;
}

namespace qenta::ui {

class Dataset;

// Brings the main window in line with the current exam: checkliste, checklisteHunde,
// updateItems and the page "Richter" showing its first judge page.
class WindowStateController final : public QObject
{
    Q_OBJECT
public:
    // exams: ZQuery1; entries: ZQuery3; counter: ZQuery4 (read-only).
    WindowStateController(Ui::TForm1* ui, Dataset* exams, Dataset* entries, Dataset* counter, QWidget* window);

    void checkliste();
    void checklisteHunde();
    void updateItems();
    void tabSheet2Show();

private:
    Ui::TForm1* m_ui;
    Dataset* m_exams;
    Dataset* m_entries;
    Dataset* m_counter;
    QWidget* m_window;
};

} // namespace qenta::ui
