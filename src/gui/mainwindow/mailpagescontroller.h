#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class QLineEdit;
class QWidget;

namespace Ui {
class TForm1;
}

namespace qenta::mail {
struct OutgoingMail;
struct RecipientSplit;
}

namespace qenta::ui {

class Dataset;
class PageBuilder;
class WindowStateController;

// The tab "Mailversand": the invitation mail to the participants of the current exam (page
// "Teilnehmer") and to its judge group (page "Richtergruppe"), each with its test mail, the
// choice and check of the extra attachment, and the participants' recipient selector.
class MailPagesController final : public QObject
{
    Q_OBJECT
public:
    // exams: ZQuery1; single: ZQuery2, which the participants' addresses are read into;
    // entries: ZQuery3, the rows of the participants' recipient selector.
    MailPagesController(Ui::TForm1* ui, PageBuilder* pages, Dataset* exams, Dataset* single, Dataset* entries,
                        WindowStateController* state, QWidget* window);

    // Key of the choice "alle" in the participants' recipient selector.
    static QString allEntriesKey() { return QStringLiteral("-1"); }

    // Handlers, public so that the window and the tests can run them as the events would.
    void DBLookupComboBox1Change();
    void Button17Click(); // participants: "Mail versenden"
    void Button18Click(); // participants: "Testmail senden"
    void Button24Click(); // participants: "Datei wählen"
    void Button19Click(); // judge group: "Mail versenden"
    void Button20Click(); // judge group: "Testmail senden"
    void Button23Click(); // judge group: "Datei wählen"

    // The lists "Anhänge" of both pages: the files the mails would carry now, missing ones marked.
    void refreshAttachmentLists();

private:
    // Connects and fills the controls of the mail pages once they are built.
    void wirePage();
    bool hasExam() const;
    QString examText(const QString& column) const;
    bool ticked(const QString& column) const;
    QString fileStem() const;
    void postPendingEdits();
    void refillRecipientSelector();
    QStringList participantAddresses(const QVariant& key);
    QStringList judgeGroupAddresses() const;
    // Invalid addresses are left out once the user agreed; with no valid one left nothing is sent
    // (the failure message). False: do not send.
    bool leaveOutInvalid(const mail::RecipientSplit& split);
    mail::OutgoingMail participantMail(bool test) const;
    mail::OutgoingMail judgeGroupMail(bool test) const;
    void chooseAttachment(QLineEdit* field);
    // Every file of the mail is there, or the user fetched the missing ones into their places.
    // False: the mail cannot be built, and nothing is asked or sent.
    bool attachmentsReady(const QStringList& paths);

    Ui::TForm1* m_ui;
    PageBuilder* m_pages;
    Dataset* m_exams;
    Dataset* m_single;
    Dataset* m_entries;
    WindowStateController* m_state;
    QWidget* m_window;
    QString m_dialogFolder; // the open-file dialog starts where the last file was chosen
};

} // namespace qenta::ui
