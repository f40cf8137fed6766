#pragma once

#include <QObject>
#include <QTimer>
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
    ~EntriesController() override;

    // The current exam's id changed (DBEdit81Change): reload the entries for it, then updateItems.
    // Unsaved changes of the current entry are stored first, still for the exam they belong to.
    void reloadForExam();

    // The statement of the entries list; the exam id is its one bound value.
    static QString entriesSql();

    // Rows of the entries list that stay in view however little room the window has.
    static constexpr int minimumListRows = 10;

    // Where the height the user gave the entry's pages below the list is kept (QENTA.ini).
    static constexpr const char* iniSection = "Hauptfenster";
    static constexpr const char* iniDetailsKey = "HoeheMeldungsseiten";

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
    // Height the entry's pages need to show their fields whole.
    int detailsNeed() const;
    // Divides the page between the list and the entry's pages: the pages keep the height the user
    // gave them (else what they need), the list takes the rest but never less than its ten rows.
    void applySplit();
    void rememberSplit();

    Ui::TForm1* m_ui;
    PageBuilder* m_pages;
    Dataset* m_exams;
    Dataset* m_entries;
    WindowStateController* m_state;
    QWidget* m_window;
    QVariant m_loadedExamId;
    int m_detailsHeight = 0; // given by the user; 0: what the pages need
    QTimer m_saveSplit;
};

} // namespace qenta::ui
