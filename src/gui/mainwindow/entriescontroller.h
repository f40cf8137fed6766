#pragma once

#include <QObject>
#include <QVariant>

class QWidget;

namespace Ui {
class TForm1;
}

namespace qenta::ui {

class Dataset;
class PageBuilder;
class WindowStateController;

// The page "Meldungen / Ergebnis": the entries of the current exam, their events, the order
// number, the handler panel and the detail pages.
class EntriesController final : public QObject
{
    Q_OBJECT
public:
    EntriesController(Ui::TForm1* ui, PageBuilder* pages, Dataset* exams, Dataset* entries,
                      WindowStateController* state, QWidget* window);

    // The current exam's id changed (DBEdit81Change): reload the entries for it, then updateItems.
    // Unsaved changes of the current entry are stored first, still for the exam they belong to.
    void reloadForExam();

    // The statement of the entries list; the exam id is its one bound value.
    static QString entriesSql();

    // Rows of the entries list that stay in view however little room the window has.
    static constexpr int minimumListRows = 10;

    // Exam the loaded list belongs to (null for none, or for a new exam not yet stored).
    QVariant loadedExamId() const { return m_loadedExamId; }

    // Handlers, public so that the window and tests can run them as the events would.
    void zQuery3AfterInsert();
    void zQuery3BeforePost();
    void zQuery3AfterDelete();
    void zQuery3AfterScroll();
    void dbCheckBox1Change();
    void dbComboBox3Change();
    void tabSheet13Show();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Connects the controls of the entries page once it is built.
    void wirePage();
    void showDetailPages();

    Ui::TForm1* m_ui;
    PageBuilder* m_pages;
    Dataset* m_exams;
    Dataset* m_entries;
    WindowStateController* m_state;
    QWidget* m_window;
    QVariant m_loadedExamId;
};

} // namespace qenta::ui
