#include "mailpagescontroller.h"

#include "ui_tform1.h"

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
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

namespace qenta::ui {

namespace {

const QString sendQuestion = u"Soll die Einladung gesendet werden?"_s;
const QString failureText = u"Fehler beim Mailversand"_s;
const QString testSentText = u"Testmail wurde gesendet"_s;

} // namespace

MailPagesController::MailPagesController(Ui::TForm1* ui, Dataset* exams, Dataset* single, Dataset* entries,
                                         WindowStateController* state, QWidget* window)
    : QObject(window)
    , m_ui(ui)
    , m_exams(exams)
    , m_single(single)
    , m_entries(entries)
    , m_state(state)
    , m_window(window)
{
    const auto run = [this](void (MailPagesController::*handler)()) { return guardedSlot(m_window, this, handler); };
    connect(m_ui->DBLookupComboBox1, &QComboBox::activated, this, run(&MailPagesController::DBLookupComboBox1Change));
    connect(m_ui->Button17, &QPushButton::clicked, this, run(&MailPagesController::Button17Click));
    connect(m_ui->Button18, &QPushButton::clicked, this, run(&MailPagesController::Button18Click));
    connect(m_ui->Button24, &QPushButton::clicked, this, run(&MailPagesController::Button24Click));
    connect(m_ui->Button19, &QPushButton::clicked, this, run(&MailPagesController::Button19Click));
    connect(m_ui->Button20, &QPushButton::clicked, this, run(&MailPagesController::Button20Click));
    connect(m_ui->Button23, &QPushButton::clicked, this, run(&MailPagesController::Button23Click));

    // Edit2Exit, Edit1Exit: the field check on leaving, with a file test.
    for (QLineEdit* field : {m_ui->Edit2, m_ui->Edit1}) {
        if (!field->property("inputCheck").isValid())
            field->setProperty("inputCheck", u"file"_s);
        installFieldChecks(field);
    }

    // The participants' recipient selector lists the entries list as it is loaded and edited.
    connect(m_entries, &Dataset::reset, this, &MailPagesController::refillRecipientSelector);
    connect(m_entries, &Dataset::rowInserted, this, &MailPagesController::refillRecipientSelector);
    connect(m_entries, &Dataset::rowRemoved, this, &MailPagesController::refillRecipientSelector);
    connect(m_entries, &Dataset::rowChanged, this, &MailPagesController::refillRecipientSelector);
    refillRecipientSelector();
}

bool MailPagesController::hasExam() const
{
    return m_exams->isActive() && !m_exams->isEmpty();
}

QString MailPagesController::examText(const QString& column) const
{
    return hasExam() ? m_exams->text(column) : QString();
}

bool MailPagesController::ticked(const QString& column) const
{
    return examText(column) == QLatin1String("Y");
}

QString MailPagesController::fileStem() const
{
    return exam::examFileStem(examText(u"pruefungart"_s), examText(u"port"_s), examText(u"datum"_s));
}

void MailPagesController::postPendingEdits()
{
    if (m_exams->state() == Dataset::State::Edit || m_exams->state() == Dataset::State::Insert)
        m_exams->post();
}

void MailPagesController::refillRecipientSelector()
{
    // "alle" (key "-1") above the entries' dog names, keyed by entry id. A choice stays while its
    // entry is listed; another exam's entries leave nothing chosen.
    QComboBox* box = m_ui->DBLookupComboBox1;
    const QVariant chosen = box->currentIndex() >= 0 ? box->currentData() : QVariant();
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItem(u"alle"_s, allEntriesKey());
    if (m_entries->isActive()) {
        for (int row = 0; row < m_entries->recordCount(); ++row) {
            const QVariant id = m_entries->valueAt(row, u"id"_s);
            if (!id.isNull())
                box->addItem(m_entries->valueAt(row, u"name"_s).toString(), id.toLongLong());
        }
    }
    box->setCurrentIndex(chosen.isValid() ? box->findData(chosen) : -1);
}

void MailPagesController::DBLookupComboBox1Change()
{
    m_ui->Button17->setEnabled(true);
}

QStringList MailPagesController::participantAddresses(const QVariant& key)
{
    // The entries of the exam, or the one chosen, in the order the database keeps them.
    QString sql = u"Select wieeigentuemer,femail,bemail from MELDUNGEN where pruefung = ?"_s;
    QVariantList values{m_exams->value(u"id"_s)};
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
    const mail::JudgeGroupChoices choices{ticked(u"rmailzpo"_s), ticked(u"rmailfci"_s), ticked(u"rmailpo"_s),
                                          ticked(u"rmailpl"_s), m_ui->Edit1->text()};
    mail.attachments = mail::judgeGroupAttachments(app::programFolder(), type, fileStem(), choices);
    return mail;
}

void MailPagesController::Button17Click()
{
    if (!hasExam())
        return;
    postPendingEdits();
    if (!Prompts::confirm(m_window, sendQuestion))
        return;
    QComboBox* choice = m_ui->DBLookupComboBox1;
    if (choice->currentText().isEmpty()) {
        Prompts::information(m_window, u"Kein Empfänger ausgewählt !"_s);
        m_state->checkliste();
        return;
    }
    mail::OutgoingMail mail = participantMail(false);
    mail.hiddenRecipients = participantAddresses(choice->currentData());
    const bool sent = sendWithFeedback(m_window, mail::accountFromSettings(), mail, u"Mail wurde versendet."_s,
                                       failureText);
    // The first successful invitation mail keeps its date.
    if (sent && m_exams->text(u"tmaildate"_s).isEmpty()) {
        m_exams->edit();
        m_exams->setValue(u"tmaildate"_s, app::todayShortText());
        m_exams->post();
    }
    m_state->checkliste();
}

void MailPagesController::Button18Click()
{
    if (!hasExam())
        return;
    postPendingEdits();
    sendWithFeedback(m_window, mail::accountFromSettings(), participantMail(true), testSentText, failureText);
}

void MailPagesController::Button19Click()
{
    if (!hasExam())
        return;
    if (!Prompts::confirm(m_window, sendQuestion))
        return;
    QComboBox* box = m_ui->ComboBox1;
    if (box->currentText().isEmpty()) {
        Prompts::information(m_window, u"Kein Empfänger ausgewählt"_s);
        m_state->checkliste();
        return;
    }
    postPendingEdits(); // stores the exam, which rebuilds the list and keeps the text
    const QString choice = box->currentText();
    QList<exam::GroupMember> members;
    for (int i = 1; i < box->count(); ++i)
        members << exam::GroupMember{box->itemText(i), box->itemData(i).toString()};
    mail::OutgoingMail mail = judgeGroupMail(false);
    mail.hiddenRecipients = mail::judgeGroupRecipients(choice, members);
    const bool sent = sendWithFeedback(m_window, mail::accountFromSettings(), mail, u"Mail wurde gesendet"_s,
                                       failureText);
    // Every successful judge group mail records its date.
    if (sent) {
        m_exams->edit();
        m_exams->setValue(u"rmaildate"_s, app::todayShortText());
        m_exams->post();
    }
    m_state->checkliste();
}

void MailPagesController::Button20Click()
{
    if (!hasExam())
        return;
    postPendingEdits();
    sendWithFeedback(m_window, mail::accountFromSettings(), judgeGroupMail(true), testSentText, failureText);
}

void MailPagesController::chooseAttachment(QLineEdit* field)
{
    const QString path = Prompts::openFileName(m_window, m_dialogFolder, u"PDF|*.pdf"_s, QString());
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile())
        return;
    m_dialogFolder = file.absolutePath();
    field->setText(QDir::toNativeSeparators(file.absoluteFilePath()));
    field->setFocus(Qt::OtherFocusReason);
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
