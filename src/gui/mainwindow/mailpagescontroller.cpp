/*
 * Sends the exam's invitation mails to participants and to judge groups, and shows beforehand
 * which files each mail would carry. Subject, text and attachment ticks come from the current exam
 * record, so the same two builder methods feed the attachment lists, the test mails and the real
 * ones. A real mail passes through a fixed chain: check the attachments, collect and split the
 * addresses, ask the user, send, then write the date into the exam. Dataset signals can arrive
 * before the mail page is built, so the refilling slots test for that first.
 */
#include "mailpagescontroller.h"

#include "tform1ui.h"

#include "pagebuilder.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "common/guarded.h"
#include "common/prompts.h"
#include "data/dataset.h"
#include "data/fieldchecks.h"
#include "exam/examrules.h"
#include "mail/invitationmail.h"
#include "mail/mailfeedback.h"
#include "windowstatecontroller.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

namespace qenta::ui {

namespace {

const QString sendQuestion = u"Soll die Einladung gesendet werden?"_s;
const QString failureText = u"Fehler beim Mailversand"_s;
const QString testSentText = u"Testmail wurde gesendet"_s;

} // namespace

// The dataset connections are made at once, but the controls on TabSheet16 may not exist yet, so
// everything that touches them waits in wirePage.
MailPagesController::MailPagesController(Ui::TForm1* ui, PageBuilder* pages, Dataset* exams, Dataset* single,
                                         Dataset* entries, WindowStateController* state, QWidget* window)
    : QObject(window)
    , m_ui(ui)
    , m_pages(pages)
    , m_exams(exams)
    , m_single(single)
    , m_entries(entries)
    , m_state(state)
    , m_window(window)
{
    // The participants' recipient selector lists the entries list as it is loaded and edited.
    connect(m_entries, &Dataset::reset, this, &MailPagesController::refillRecipientSelector);
    connect(m_entries, &Dataset::rowInserted, this, &MailPagesController::refillRecipientSelector);
    connect(m_entries, &Dataset::rowRemoved, this, &MailPagesController::refillRecipientSelector);
    connect(m_entries, &Dataset::rowChanged, this, &MailPagesController::refillRecipientSelector);

    // The attachment lists follow the exam (its stem, type and ticks), the extra files, and the
    // files on disk whenever the user comes to the mail pages.
    connect(m_exams, &Dataset::valuesChanged, this, &MailPagesController::refreshAttachmentLists);
    connect(m_ui->PageControl1, &QTabWidget::currentChanged, this, &MailPagesController::refreshAttachmentLists);
    m_pages->whenBuilt(m_ui->TabSheet16, [this] { wirePage(); });
}

// Runs once the page exists. Signals that came earlier were dropped by the isBuilt tests, so the
// selector and both attachment lists are filled here to catch up.
void MailPagesController::wirePage()
{
    const auto run = [this](void (MailPagesController::*handler)()) { return guardedSlot(m_window, this, handler); };
    // QComboBox::activated fires only for a choice by the user, so refilling or clearing the box
    // in code doesn't enable Button17.
    connect(m_ui->DBLookupComboBox1, &QComboBox::activated, this, run(&MailPagesController::DBLookupComboBox1Change));
    connect(m_ui->Button17, &QPushButton::clicked, this, run(&MailPagesController::Button17Click));
    connect(m_ui->Button18, &QPushButton::clicked, this, run(&MailPagesController::Button18Click));
    connect(m_ui->Button24, &QPushButton::clicked, this, run(&MailPagesController::Button24Click));
    connect(m_ui->Button19, &QPushButton::clicked, this, run(&MailPagesController::Button19Click));
    connect(m_ui->Button20, &QPushButton::clicked, this, run(&MailPagesController::Button20Click));
    connect(m_ui->Button23, &QPushButton::clicked, this, run(&MailPagesController::Button23Click));

    // Edit2Exit, Edit1Exit: the field check on leaving, with a file test.
    for (QLineEdit* field : {m_ui->Edit2, m_ui->Edit1}) {
        // A check already set on the field is kept; "file" is only the default, and it is in place
        // before installFieldChecks runs.
        if (!field->property("inputCheck").isValid())
            field->setProperty("inputCheck", u"file"_s);
        installFieldChecks(field);
    }
    refillRecipientSelector();

    connect(m_ui->Edit2, &QLineEdit::textChanged, this, &MailPagesController::refreshAttachmentLists);
    connect(m_ui->Edit1, &QLineEdit::textChanged, this, &MailPagesController::refreshAttachmentLists);
    connect(m_ui->PageControl5, &QTabWidget::currentChanged, this, &MailPagesController::refreshAttachmentLists);
    refreshAttachmentLists();
}

// Rebuilds both lists from the mails as they would go out now. The test flag changes only the
// subject, so the lists hold for test mails too. Files not found are shown in red.
void MailPagesController::refreshAttachmentLists()
{
    if (!m_pages->isBuilt(m_ui->TabSheet16))
        return;
    const auto fill = [](QListWidget* list, const QStringList& paths) {
        list->clear();
        for (const mail::AttachmentState& file : mail::attachmentStates(paths)) {
            // Passing the list as parent appends the item and gives the list ownership; the
            // clear() above deletes the items of the previous run.
            auto* item = new QListWidgetItem(mail::attachmentLine(file), list);
            item->setToolTip(QDir::toNativeSeparators(file.path));
            if (!file.found)
                item->setForeground(QColor(0xc0, 0x00, 0x00));
        }
    };
    fill(m_ui->ListBox1, hasExam() ? participantMail(false).attachments : QStringList());
    fill(m_ui->ListBox2, hasExam() ? judgeGroupMail(false).attachments : QStringList());
}

bool MailPagesController::hasExam() const
{
    return m_exams->isActive() && !m_exams->isEmpty();
}

QString MailPagesController::examText(const QString& column) const
{
    // Without a current exam every column reads as empty, which also makes ticked() false.
    return hasExam() ? m_exams->text(column) : QString();
}

bool MailPagesController::ticked(const QString& column) const
{
    // Only an exact "Y" counts as ticked; a lower case "y" or an empty column does not.
    return examText(column) == QLatin1String("Y");
}

QString MailPagesController::fileStem() const
{
    return exam::examFileStem(examText(u"pruefungart"_s), examText(u"port"_s), examText(u"datum"_s));
}

void MailPagesController::postPendingEdits()
{
    // Stores the exam only; open edits in the entries dataset are left alone.
    if (m_exams->state() == Dataset::State::Edit || m_exams->state() == Dataset::State::Insert)
        m_exams->post();
}

void MailPagesController::refillRecipientSelector()
{
    // "alle" (key "-1") above the entries' dog names, keyed by entry id. A choice stays while its
    // entry is listed; another exam's entries leave nothing chosen.
    if (!m_pages->isBuilt(m_ui->TabSheet16))
        return;
    QComboBox* box = m_ui->DBLookupComboBox1;
    // Taken before clear(), which would lose it. An invalid QVariant stands for no choice.
    const QVariant chosen = box->currentIndex() >= 0 ? box->currentData() : QVariant();
    // Clearing and filling change the current index several times; the blocker keeps listeners
    // from seeing these steps.
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItem(u"alle"_s, allEntriesKey());
    if (m_entries->isActive()) {
        for (int row = 0; row < m_entries->recordCount(); ++row) {
            const QVariant id = m_entries->valueAt(row, u"id"_s);
            // Rows without an id are left out, since the id is the key by which an address is
            // looked up later.
            if (!id.isNull())
                box->addItem(m_entries->valueAt(row, u"name"_s).toString(), id.toLongLong());
        }
    }
    // With entries 5, 7 and 9 listed and 7 chosen before, findData gives index 2, because "alle"
    // holds index 0. If entry 7 is gone it gives -1, which leaves nothing chosen.
    box->setCurrentIndex(chosen.isValid() ? box->findData(chosen) : -1);
}

// A later refill can drop the choice without disabling the button, so Button17Click tests for a
// choice itself.
void MailPagesController::DBLookupComboBox1Change()
{
    m_ui->Button17->setEnabled(true);
}

// Uses the shared dataset for one-off statements, so a result still open in it is closed. The
// addresses are not yet checked for validity; the caller does that with splitRecipients.
QStringList MailPagesController::participantAddresses(const QVariant& key)
{
    // The entries of the exam, or the one chosen, in the order the database keeps them.
    QString sql = u"Select wieeigentuemer,femail,bemail from MELDUNGEN where pruefung = ?"_s;
    QVariantList values{m_exams->value(u"id"_s)};
    // The values are bound by position. The key of "alle" leaves only the exam condition with one
    // value; key 12 adds the second condition and the list becomes exam id, 12.
    if (key.toString() != allEntriesKey()) {
        sql += u" and id = ?"_s;
        values << key;
    }
    m_single->close();
    m_single->setSql(sql, values);
    m_single->open();
    QList<mail::EntryAddresses> entries;
    for (int row = 0; row < m_single->recordCount(); ++row)
        entries << mail::EntryAddresses{m_single->valueAt(row, u"wieeigentuemer"_s).toString(),
                                        m_single->valueAt(row, u"femail"_s).toString(),
                                        m_single->valueAt(row, u"bemail"_s).toString()};
    return mail::participantRecipients(entries);
}

QStringList MailPagesController::judgeGroupAddresses() const
{
    const QComboBox* box = m_ui->ComboBox1;
    QList<exam::GroupMember> members;
    // Starts at 1, so the box's first item is not passed on as a member. The selection goes along
    // as text, not as an index.
    for (int i = 1; i < box->count(); ++i)
        members << exam::GroupMember{box->itemText(i), box->itemData(i).toString()};
    return mail::judgeGroupRecipients(box->currentText(), members);
}

// Builds everything but the recipients. Button17Click adds those as hidden recipients, while a
// test mail is sent with none set.
mail::OutgoingMail MailPagesController::participantMail(bool test) const
{
    const QString type = examText(u"pruefungart"_s);
    const QString place = examText(u"port"_s);
    const QString date = examText(u"datum"_s);
    mail::OutgoingMail mail;
    mail.subject = test ? mail::participantTestSubject(type, place, date) : mail::participantSubject(type, place, date);
    mail.body = examText(u"tmailtext"_s);
    mail.attachments = mail::participantAttachments(app::programFolder(), fileStem(), ticked(u"tmailzpo"_s),
                                                    ticked(u"tmailfci"_s), m_ui->Edit2->text());
    return mail;
}

mail::OutgoingMail MailPagesController::judgeGroupMail(bool test) const
{
    const QString type = examText(u"pruefungart"_s);
    const QString place = examText(u"port"_s);
    const QString date = examText(u"datum"_s);
    mail::OutgoingMail mail;
    mail.subject = test ? mail::judgeGroupTestSubject(type, place, date) : mail::judgeGroupSubject(type, place, date);
    mail.body = examText(u"rmailtext"_s);
    // The choices are matched by position: the four ticks in this order, then the extra file.
    const mail::JudgeGroupChoices choices{ticked(u"rmailzpo"_s), ticked(u"rmailfci"_s), ticked(u"rmailpo"_s),
                                          ticked(u"rmailpl"_s), m_ui->Edit1->text()};
    mail.attachments = mail::judgeGroupAttachments(app::programFolder(), type, fileStem(), choices);
    return mail;
}

// Decides whether sending may go on when some addresses are invalid. With none invalid it returns
// true without asking. With 3 valid and 1 invalid the user decides whether to go on. With 0 valid
// and 2 invalid there is nobody to send to, so it reports an error and returns false.
bool MailPagesController::leaveOutInvalid(const mail::RecipientSplit& split)
{
    if (split.invalid.isEmpty())
        return true;
    if (split.valid.isEmpty()) {
        Prompts::error(m_window, failureText,
                       u"Keine Empfängeradresse ist gültig (\"%1\"); es wurde nichts gesendet."_s.arg(
                           split.invalid.join(u"\", \""_s)));
        return false;
    }
    return Prompts::confirm(m_window, mail::invalidRecipientsQuestion(split.invalid));
}

void MailPagesController::Button17Click()
{
    if (!hasExam())
        return;
    // Posting first gives a new exam its id, which the address query needs, and makes the mail
    // match the stored record.
    postPendingEdits();
    // Checked before any question, so the user doesn't confirm a mail whose files are missing.
    if (!attachmentsReady(participantMail(false).attachments))
        return;
    QComboBox* choice = m_ui->DBLookupComboBox1;
    const bool chosen = !choice->currentText().isEmpty();
    // Without a choice no query runs and the split is made from an empty list.
    const mail::RecipientSplit recipients =
        mail::splitRecipients(chosen ? participantAddresses(choice->currentData()) : QStringList());
    // Asked even when no recipient is chosen, then without a count; the message about the missing
    // recipient follows only after a yes.
    if (!Prompts::confirm(m_window, sendQuestion, chosen ? mail::recipientCountText(recipients.valid) : QString()))
        return;
    if (!chosen) {
        Prompts::information(m_window, u"Kein Empfänger ausgewählt !"_s);
        m_state->checkliste();
        return;
    }
    if (!leaveOutInvalid(recipients)) {
        m_state->checkliste();
        return;
    }
    mail::OutgoingMail mail = participantMail(false);
    // Only the valid addresses go into the mail, and as hidden recipients.
    mail.hiddenRecipients = recipients.valid;
    const bool sent = sendWithFeedback(m_window, mail::accountFromSettings(), mail, u"Mail wurde versendet."_s,
                                       failureText);
    // The first successful invitation mail keeps its date.
    if (sent && m_exams->text(u"tmaildate"_s).isEmpty()) {
        // Posted at once, so the date doesn't linger as an open edit. Since a date already present
        // is never replaced, a second invitation leaves the first one's date.
        m_exams->edit();
        m_exams->setValue(u"tmaildate"_s, app::todayShortText());
        m_exams->post();
    }
    m_state->checkliste();
}

// A test mail needs no recipient choice and asks no question. It also leaves the mail date alone,
// so it can be repeated without marking the invitation as sent.
void MailPagesController::Button18Click()
{
    if (!hasExam())
        return;
    postPendingEdits();
    const mail::OutgoingMail mail = participantMail(true);
    if (attachmentsReady(mail.attachments))
        sendWithFeedback(m_window, mail::accountFromSettings(), mail, testSentText, failureText);
}

// Follows the same chain as Button17Click, with two differences: the exam is posted only when a
// recipient is chosen, and a later successful mail overwrites the date.
void MailPagesController::Button19Click()
{
    if (!hasExam())
        return;
    QComboBox* box = m_ui->ComboBox1;
    const bool chosen = !box->currentText().isEmpty();
    // With a recipient chosen the exam is stored first (which rebuilds the list and keeps the
    // text), so the question counts the addresses the mail really goes to.
    if (chosen)
        postPendingEdits();
    if (!attachmentsReady(judgeGroupMail(false).attachments))
        return;
    // The addresses come from the items of the box, so they have to be read after the post above,
    // which rebuilds those items.
    const mail::RecipientSplit recipients = mail::splitRecipients(chosen ? judgeGroupAddresses() : QStringList());
    if (!Prompts::confirm(m_window, sendQuestion, chosen ? mail::recipientCountText(recipients.valid) : QString()))
        return;
    if (!chosen) {
        Prompts::information(m_window, u"Kein Empfänger ausgewählt"_s);
        m_state->checkliste();
        return;
    }
    if (!leaveOutInvalid(recipients)) {
        m_state->checkliste();
        return;
    }
    // Built after the questions, from the record as it stands now and with the attachment files
    // already checked.
    mail::OutgoingMail mail = judgeGroupMail(false);
    mail.hiddenRecipients = recipients.valid;
    const bool sent = sendWithFeedback(m_window, mail::accountFromSettings(), mail, u"Mail wurde gesendet"_s,
                                       failureText);
    // Every successful judge group mail records its date.
    if (sent) {
        m_exams->edit();
        m_exams->setValue(u"rmaildate"_s, app::todayShortText());
        m_exams->post();
    }
    // Reached whether or not sending worked, so the checklist is brought up to date in both cases.
    m_state->checkliste();
}

void MailPagesController::Button20Click()
{
    if (!hasExam())
        return;
    postPendingEdits();
    const mail::OutgoingMail mail = judgeGroupMail(true);
    if (attachmentsReady(mail.attachments))
        sendWithFeedback(m_window, mail::accountFromSettings(), mail, testSentText, failureText);
}

// Shared by both extra attachment fields. A cancelled dialog or a path that is no regular file
// leaves the field as it was.
void MailPagesController::chooseAttachment(QLineEdit* field)
{
    const QString path = Prompts::openFileName(m_window, m_dialogFolder, u"PDF|*.pdf"_s, QString());
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile())
        return;
    // The folder is kept in a member, so the next PDF dialog starts here, including the one in
    // attachmentsReady.
    m_dialogFolder = file.absolutePath();
    // Setting the text fires textChanged, which refreshes the attachment lists without a call
    // here.
    field->setText(QDir::toNativeSeparators(file.absoluteFilePath()));
    field->setFocus(Qt::OtherFocusReason);
}

// Returns true when every file is present or was supplied by the user on the way. If the second of
// three files is a missing program document and the user picks one, it is copied into place and
// the loop goes on to the third. The first file that stays missing ends the loop with false, but
// copies made before it remain.
bool MailPagesController::attachmentsReady(const QStringList& paths)
{
    bool ready = true;
    // The states are taken once, before the loop. A copied file is not looked up again; success of
    // copyIntoPlace counts as found.
    for (const mail::AttachmentState& file : mail::attachmentStates(paths)) {
        if (file.found)
            continue;
        const QString text = mail::missingAttachmentText(file);
        // Only documents of the program folder can be supplied here. A missing file of another
        // kind, such as a mistyped extra attachment, ends the check with an error.
        if (!mail::isProgramDocument(app::programFolder(), file.path)) {
            Prompts::error(m_window, text);
            ready = false;
            break;
        }
        if (!Prompts::offer(m_window, text,
                            u"Mit „Datei auswählen …“ wird eine Datei unter dem Namen „%1“ in diesen Ordner kopiert."_s.arg(
                                file.name),
                            u"Datei auswählen …"_s)) {
            ready = false;
            break;
        }
        const QString source = Prompts::openFileName(m_window, m_dialogFolder, u"PDF|*.pdf"_s, QString(),
                                                     u"%1 auswählen"_s.arg(file.name));
        if (source.isEmpty() || !QFileInfo(source).isFile()) {
            ready = false;
            break;
        }
        m_dialogFolder = QFileInfo(source).absolutePath();
        // Copies to the expected path, whatever the chosen file is called. An empty result means
        // success, otherwise it is the message to show.
        const QString failed = mail::copyIntoPlace(source, file.path);
        if (!failed.isEmpty()) {
            Prompts::error(m_window, failed);
            ready = false;
            break;
        }
    }
    // The loop leaves by break instead of return, so the lists are refreshed on failure too and
    // show files copied so far.
    refreshAttachmentLists();
    return ready;
}

void MailPagesController::Button24Click()
{
    chooseAttachment(m_ui->Edit2);
}

void MailPagesController::Button23Click()
{
    chooseAttachment(m_ui->Edit1);
}

} // namespace qenta::ui
