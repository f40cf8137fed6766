#pragma once

#include "mail/confirmationmail.h"

#include <QObject>
#include <QString>

class QWidget;

namespace Ui {
class TForm1;
}

namespace qenta::ui {

class Dataset;
class PageBuilder;

// The page "Meldebestätigung" of the tab "Mailversand": one mail per entry of the current exam,
// the confirmation of the entry or the reminder of an open fee, with the text of each kind kept
// per exam in the program's own table, a test mail, and a run with a progress window that can be
// cancelled between two mails while the window stays usable.
class ConfirmMailController final : public QObject
{
    Q_OBJECT
public:
    // exams: ZQuery1; entries: ZQuery3 (the entries of the current exam).
    ConfirmMailController(Ui::TForm1* ui, PageBuilder* pages, Dataset* exams, Dataset* entries, QWidget* window);

    static QString allEntriesKey() { return QStringLiteral("-1"); }

    // Handlers, public so that the window and the tests can run them as the events would.
    void sendClick();
    void testClick();
    void kindChange();

    // The page as it is now: the entries with their last send dates, the recipient choice and the
    // text of the chosen kind for the current exam.
    void refresh();

private:
    // Connects and fills the controls of the confirmation page once it is built.
    void wirePage();
    bool hasExam() const;
    qint64 examId() const;
    mail::ConfirmKind kind() const;
    QString kindKey(mail::ConfirmKind kind) const;
    mail::ConfirmExam exam() const;
    QList<mail::ConfirmEntry> entries() const;
    QStringList attachments() const;
    void loadText();
    // Stores an edited text; false (with the message) when it cannot be stored.
    bool storeText();
    void refillEntries();
    void insertPlaceholder();

    Ui::TForm1* m_ui;
    PageBuilder* m_pages;
    Dataset* m_exams;
    Dataset* m_entries;
    QWidget* m_window;
    qint64 m_loadedExam = -1;
    mail::ConfirmKind m_loadedKind = mail::ConfirmKind::Confirmation;
    bool m_readOnlyTold = false;
    bool m_loading = false;
    bool m_edited = false; // the text differs from the stored one
    bool m_running = false;
};

} // namespace qenta::ui
