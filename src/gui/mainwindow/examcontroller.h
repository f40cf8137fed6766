#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace Ui {
class TForm1;
}

namespace qenta::ui {

class Dataset;
class EntriesController;
class PageBuilder;
class WindowStateController;

// Inserts and stores a copy of the current record of dataset: every column but `id` is taken
// over by position; the copy is placed before the copied row and becomes current.
void copyCurrentRecord(Dataset* dataset);

// The exam list and the exam record: what happens when an exam becomes current, is inserted,
// stored, deleted or copied, and when the entries of the current exam are reloaded.
class ExamController final : public QObject
{
    Q_OBJECT
public:
    // exams: ZQuery1; single: ZQuery2 (one-off statements); entries: ZQuery3.
    ExamController(Ui::TForm1* ui, PageBuilder* pages, Dataset* exams, Dataset* single, Dataset* entries,
                   WindowStateController* state, EntriesController* entriesController, QWidget* window);

    // Handlers, public so the window and the tests can name them.
    void ZQuery1AfterPost();
    void ZQuery1AfterScroll();
    void ZQuery1BeforeInsert();
    void ZQuery1BeforeDelete();
    void ZQuery1AfterDelete();
    void DBEdit81Change();
    void DBComboBox1Change();
    void TabSheet1Exit();
    void Button26Click();

    // Id text of the exam being deleted, remembered between BeforeDelete and AfterDelete.
    QString deletedExamId() const { return m_deletedId; }

private:
    void onFocusChanged(QWidget* old, QWidget* now);
    // The mail page's picks belong to the exam they were made for.
    void clearMailChoices();
    // The page of the exam record that holds w, or nullptr when w edits no exam column.
    QWidget* examArea(QWidget* w) const;
    void rollBackDelete();
    QString deleteDescription() const;

    Ui::TForm1* m_ui;
    PageBuilder* m_pages;
    Dataset* m_exams;
    Dataset* m_single;
    Dataset* m_entries;
    WindowStateController* m_state;
    EntriesController* m_entriesController;
    QWidget* m_window;
    QString m_deletedId;
    bool m_deleteTransaction = false;
};

} // namespace qenta::ui
