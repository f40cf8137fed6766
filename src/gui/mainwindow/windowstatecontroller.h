#pragma once

#include <QObject>

class QWidget;

namespace Ui {
class TForm1;
}

namespace qenta::ui {

class Dataset;
class PageBuilder;

// Brings the main window in line with the current exam: checkliste, checklisteHunde,
// updateItems and the page "Richter" showing its first judge page.
class WindowStateController final : public QObject
{
    Q_OBJECT
public:
    // exams: ZQuery1; entries: ZQuery3; counter: ZQuery4 (read-only).
    WindowStateController(Ui::TForm1* ui, PageBuilder* pages, Dataset* exams, Dataset* entries, Dataset* counter,
                          QWidget* window);

    // Re-derives everything shown from the current exam and the invitation PDF on disk: indicators,
    // invitation state, sent notices, captions and pages by exam type, map, judge-group recipients
    // and the one result page. Keeps no state between runs. What belongs to a page not built yet
    // is derived when the page is built.
    void checkliste();
    // Handler panel of the current entry: hidden while "wie Eigentümer" is ticked.
    void checklisteHunde();
    // Order-number choices "1" .. n for the n entries of the current exam.
    void updateItems();
    // The page "Richter" opens on its first judge page.
    void tabSheet2Show();

private:
    QString examText(const QString& column) const;
    // The parts of checkliste() on the later pages, each only once its page is built.
    void checkJudgesPage();
    void checkMailPage();
    void checkResultPage();

    Ui::TForm1* m_ui;
    PageBuilder* m_pages;
    Dataset* m_exams;
    Dataset* m_entries;
    Dataset* m_counter;
    QWidget* m_window;
};

} // namespace qenta::ui
