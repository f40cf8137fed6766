#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QPointer>

#include "masterdata/masterselection.h"

#include <memory>

class QLabel;

namespace Ui {
class TForm1;
}

namespace qenta::ui {
class BackupController;
class Dataset;
class DocumentsController;
class EntriesController;
class ExchangeController;
class ExamController;
class MailPagesController;
class ConfirmMailController;
class MapController;
class MasterDataWindow;
class PageBuilder;
class TakeOverController;
class WindowLifecycle;
class WindowStateController;
} // namespace qenta::ui

// The main window: exam list, exam record pages, entries, mail pages and the bottom panel.
// The layout and the column bindings live in tform1.ui; each concern has its own controller,
// the handlers here only hand over to them.
class TForm1 final : public QMainWindow
{
    Q_OBJECT
public:
    // Sets up the controls, opens the database with the exam list and runs FormCreate.
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    Ui::TForm1* ui() const { return m_ui.get(); }

    // The queries on the main connection.
    qenta::ui::Dataset* ZQuery1() const { return m_zquery1; } // exams
    qenta::ui::Dataset* ZQuery2() const { return m_zquery2; } // single exam, one-off statements
    qenta::ui::Dataset* ZQuery3() const { return m_zquery3; } // entries of the current exam
    qenta::ui::Dataset* ZQuery4() const { return m_zquery4; } // counter, read-only

    qenta::ui::WindowStateController* windowState() const { return m_state; }
    qenta::ui::EntriesController* entries() const { return m_entries; }
    qenta::ui::ExamController* exams() const { return m_exams; }
    qenta::ui::MailPagesController* mailPages() const { return m_mailPages; }
    qenta::ui::ConfirmMailController* confirmMail() const { return m_confirmMail; }
    qenta::ui::WindowLifecycle* lifecycle() const { return m_lifecycle; }
    qenta::ui::DocumentsController* documents() const { return m_documents; }
    qenta::ui::BackupController* backup() const { return m_backup; }
    qenta::ui::ExchangeController* exchange() const { return m_exchange; }

    // Selection states of the master data windows: 0 idle, 1 waiting for a choice, 2 chosen.
    // Each with its chosen id, shared with its window.
    int judgeSelection() const { return m_judgeSelection.state; }
    void setJudgeSelection(int state) { m_judgeSelection.state = state; }
    int dogSelection() const { return m_dogSelection.state; }
    void setDogSelection(int state) { m_dogSelection.state = state; }
    int officeSelection() const { return m_officeSelection.state; }
    void setOfficeSelection(int state) { m_officeSelection.state = state; }
    qenta::ui::TakeOverController* takeOver() const { return m_takeOver; }

    QLabel* statusPanel(int index) const;

    // The later pages of PageControl1 are built when first shown; this builds them all now.
    qenta::ui::PageBuilder* pages() const { return m_pages; }
    void buildAllPages();

    // The other five windows, owned by this one: from this call on each is made when it is first
    // used, through its accessor, which every caller goes through (before it they are null).
    void createOtherWindows();
    QDialog* settingsWindow();
    QDialog* judgesWindow();
    QDialog* officesWindow();
    QDialog* dogsWindow();
    QDialog* infoWindow();

    void FormCreate();
    void FormShow();
    void MenuItem10Click();
    void MenuItem2Click();
    void MenuItem7Click();
    void MenuItem8Click();
    void MenuItem9Click();
    void MenuItem4Click();
    void MenuItem5Click();
    void MenuItem11Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The master data windows on first use, each sharing its selection with this window.
    qenta::ui::MasterDataWindow* judges();
    qenta::ui::MasterDataWindow* offices();
    qenta::ui::MasterDataWindow* dogs();

    // Binds the controls under root to the exam and entry queries, with their field checks.
    void bindControls(QWidget* root);

    std::unique_ptr<Ui::TForm1> m_ui;
    qenta::ui::PageBuilder* m_pages = nullptr;
    qenta::ui::Dataset* m_zquery1 = nullptr;
    qenta::ui::Dataset* m_zquery2 = nullptr;
    qenta::ui::Dataset* m_zquery3 = nullptr;
    qenta::ui::Dataset* m_zquery4 = nullptr;
    qenta::ui::WindowStateController* m_state = nullptr;
    qenta::ui::EntriesController* m_entries = nullptr;
    qenta::ui::MapController* m_map = nullptr;
    qenta::ui::ExamController* m_exams = nullptr;
    qenta::ui::MailPagesController* m_mailPages = nullptr;
    qenta::ui::ConfirmMailController* m_confirmMail = nullptr;
    qenta::ui::WindowLifecycle* m_lifecycle = nullptr;
    qenta::ui::TakeOverController* m_takeOver = nullptr;
    qenta::ui::DocumentsController* m_documents = nullptr;
    qenta::ui::BackupController* m_backup = nullptr;
    qenta::ui::ExchangeController* m_exchange = nullptr;
    QLabel* m_panel0 = nullptr;
    QLabel* m_panel1 = nullptr;
    bool m_otherWindows = false;
    QPointer<QDialog> m_settingsWindow;
    QPointer<qenta::ui::MasterDataWindow> m_judgesWindow;
    QPointer<qenta::ui::MasterDataWindow> m_officesWindow;
    QPointer<qenta::ui::MasterDataWindow> m_dogsWindow;
    QPointer<QDialog> m_infoWindow;
    qenta::ui::MasterSelection m_judgeSelection;
    qenta::ui::MasterSelection m_dogSelection;
    qenta::ui::MasterSelection m_officeSelection;
};
