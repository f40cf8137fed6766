/*
 * Sends one mail per entry of the current exam and keeps the wording of each mail kind per exam.
 * Dataset signals and tab changes lead to a refresh, which changes the text when the exam or the
 * kind has changed and then refills the grid and the recipient box. An edited text is stored under
 * the exam and kind it was loaded for, before another one replaces it. A send run builds its mails
 * in the window's thread, passes them to a worker thread and waits in a nested event loop, while
 * m_running keeps refreshes and further sends out.
 */
#include "confirmmailcontroller.h"

#include "tform1ui.h"

#include "pagebuilder.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/error.h"
#include "common/guarded.h"
#include "common/prompts.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "exam/examrules.h"
#include "mail/smtpsender.h"
#include "store/confirmstore.h"

#include <QEventLoop>
#include <QHeaderView>
#include <QPointer>
#include <QProgressDialog>
#include <QSignalBlocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <atomic>

using namespace Qt::StringLiterals;

namespace qenta::ui {

namespace {

// The false stops Qt from opening a closed connection as a side effect. The handle is fetched for
// each use, not kept.
QSqlDatabase mainDb()
{
    return QSqlDatabase::database(QLatin1String(mainConnectionName), false);
}

// refillEntries fills the cells by position, so its list must keep this order. wirePage finds the
// stretching column by the text "Mailadressen", so a new heading must be changed there too.
const QStringList entryColumns{u"Nr."_s, u"Hund"_s, u"ZB-Nr."_s, u"Eigentümer"_s, u"Mailadressen"_s,
                               u"Zahlung"_s, u"Meldebestätigung"_s, u"Zahlungserinnerung"_s};

} // namespace

ConfirmMailController::ConfirmMailController(Ui::TForm1* ui, PageBuilder* pages, Dataset* exams, Dataset* entries,
                                             QWidget* window)
    : QObject(window)
    , m_ui(ui)
    , m_pages(pages)
    , m_exams(exams)
    , m_entries(entries)
    , m_window(window)
{
    // A reset may mean another exam, so it also checks the text; changes of single rows only need
    // the grid and the recipient box filled again.
    connect(m_entries, &Dataset::reset, this, &ConfirmMailController::refresh);
    connect(m_entries, &Dataset::rowInserted, this, &ConfirmMailController::refillEntries);
    connect(m_entries, &Dataset::rowRemoved, this, &ConfirmMailController::refillEntries);
    connect(m_entries, &Dataset::rowChanged, this, &ConfirmMailController::refillEntries);
    connect(m_ui->PageControl1, &QTabWidget::currentChanged, this, &ConfirmMailController::refresh);
    m_pages->whenBuilt(m_ui->TabSheet16, [this] { wirePage(); });
}

void ConfirmMailController::wirePage()
{
    const auto run = [this](void (ConfirmMailController::*handler)()) {
        return guardedSlot(m_window, this, handler);
    };
    connect(m_ui->ConfirmSendButton, &QPushButton::clicked, this, run(&ConfirmMailController::sendClick));
    connect(m_ui->ConfirmTestButton, &QPushButton::clicked, this, run(&ConfirmMailController::testClick));
    connect(m_ui->ConfirmKind, &QComboBox::activated, this, run(&ConfirmMailController::kindChange));
    connect(m_ui->ConfirmPlaceholders, &QListWidget::itemDoubleClicked, this,
            [this] { insertPlaceholder(); });
    // textChanged also fires when loadText fills the box; m_loading keeps that from counting as an
    // edit by the user.
    connect(m_ui->ConfirmText, &QPlainTextEdit::textChanged, this, [this] { m_edited = m_edited || !m_loading; });

    for (const mail::Placeholder& p : mail::placeholders()) {
        auto* item = new QListWidgetItem(p.token + u" – "_s + p.description, m_ui->ConfirmPlaceholders);
        // The visible line also holds the description, so the bare token is kept apart for
        // insertPlaceholder.
        item->setData(Qt::UserRole, p.token);
    }
    QTableWidget* grid = m_ui->ConfirmEntries;
    grid->setColumnCount(int(entryColumns.size()));
    grid->setHorizontalHeaderLabels(entryColumns);
    grid->verticalHeader()->setVisible(false);
    // Every column as wide as its longest text, so that no dog's name is cut; the addresses take
    // what is left and the list scrolls sideways where the room is too small.
    grid->horizontalHeader()->setStretchLastSection(false);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setSectionResizeMode(int(entryColumns.indexOf(u"Mailadressen"_s)), QHeaderView::Stretch);
    // Setting the index in code does not emit activated, so kindChange does not run here; the
    // refresh at the end loads the text.
    if (m_ui->ConfirmKind->currentIndex() < 0)
        m_ui->ConfirmKind->setCurrentIndex(0);

    connect(m_ui->PageControl5, &QTabWidget::currentChanged, this, &ConfirmMailController::refresh);
    refresh();
}

// A row whose id is still null counts as no exam, because texts, entries and send dates are all
// looked up by that id.
bool ConfirmMailController::hasExam() const
{
    return m_exams->isActive() && !m_exams->isEmpty() && !m_exams->value(u"id"_s).isNull();
}

// -1 stands for "no exam", the same value m_loadedExam starts with, so the two can be compared
// directly.
qint64 ConfirmMailController::examId() const
{
    return hasExam() ? m_exams->value(u"id"_s).toLongLong() : -1;
}

// Only index 1 is the reminder; every other index, also -1 for no choice, gives the confirmation.
mail::ConfirmKind ConfirmMailController::kind() const
{
    return m_ui->ConfirmKind->currentIndex() == 1 ? mail::ConfirmKind::Reminder : mail::ConfirmKind::Confirmation;
}

// Takes the kind as an argument because storeText needs the key of the loaded kind while the box
// may already show the other one.
QString ConfirmMailController::kindKey(mail::ConfirmKind k) const
{
    return QString::fromLatin1(k == mail::ConfirmKind::Reminder ? store::reminderKindKey : store::confirmKindKey);
}

mail::ConfirmExam ConfirmMailController::exam() const
{
    mail::ConfirmExam e;
    if (!hasExam())
        return e;
    const auto t = [this](const char* column) { return m_exams->text(QString::fromLatin1(column)); };
    e.title = t("pruefung");
    e.type = t("pruefungart");
    e.place = t("port");
    e.date = t("datum");
    e.time = t("puhrzeit");
    e.latitude = t("platitude");
    e.longitude = t("plongitude");
    // Uses type, place and date from the fields filled above, so this line has to come after them.
    e.office = {t("mvorname"), t("mname"), t("miban"), e.type, e.place, e.date};
    return e;
}

// Reads the table itself, not the entries dataset, so the dataset's current row stays where it is
// and values not yet posted are not seen. A failed query throws, so callers cannot mistake it for
// an exam without entries.
QList<mail::ConfirmEntry> ConfirmMailController::entries() const
{
    QList<mail::ConfirmEntry> list;
    if (!hasExam())
        return list;
    QSqlQuery q(mainDb());
    // The values are read by position below, so a new column belongs at the end or all later
    // indexes shift. The id as second sort key gives entries with the same order number a fixed
    // sequence.
    q.prepare(u"select id, name, zbnr, reihenfolge, bvorname, bname, fvorname, fname, wieeigentuemer, femail, "
              "bemail, zahlung, betragdatum, preis from MELDUNGEN where pruefung = ? order by reihenfolge, id"_s);
    q.addBindValue(examId());
    if (!q.exec())
        throw Error(u"Die Meldungen können nicht gelesen werden: "_s + q.lastError().text());
    while (q.next()) {
        mail::ConfirmEntry e;
        e.id = q.value(0).toLongLong();
        e.dog = q.value(1).toString();
        e.zbnr = q.value(2).toString();
        e.runningNumber = q.value(3).toString();
        e.ownerFirstName = q.value(4).toString();
        e.ownerName = q.value(5).toString();
        e.handlerFirstName = q.value(6).toString();
        e.handlerName = q.value(7).toString();
        e.addresses = {q.value(8).toString(), q.value(9).toString(), q.value(10).toString()};
        // Only an exact "Y" counts as paid; null or any other value leaves the fee open.
        e.paid = q.value(11).toString() == QLatin1String("Y");
        e.paidDate = q.value(12).toString();
        e.fee = q.value(13).toString();
        list << e;
    }
    return list;
}

QStringList ConfirmMailController::attachments() const
{
    if (!m_ui->ConfirmAttachInvitation->isChecked() || !hasExam())
        return {};
    const QString stem = exam::examFileStem(m_exams->text(u"pruefungart"_s), m_exams->text(u"port"_s),
                                            m_exams->text(u"datum"_s));
    // The stem comes from the same three columns as the one DocumentsController uses for its PDFs.
    // mid(0, 1) keeps at most the first file and gives an empty list when there is none.
    return mail::participantAttachments(app::programFolder(), stem, false, false, QString()).mid(0, 1);
}

// Notes which exam and kind the box now holds; storeText writes back under this pair, whatever is
// selected by then.
void ConfirmMailController::loadText()
{
    m_loadedExam = examId();
    m_loadedKind = kind();
    QString text = m_loadedExam >= 0 ? store::confirmText(mainDb(), m_loadedExam, kindKey(m_loadedKind)) : QString();
    // Tests for null, not for empty: an empty text that is not null is shown as it is, and only a
    // null one gives way to the default.
    if (text.isNull())
        text = m_loadedExam >= 0 ? mail::defaultConfirmText(m_loadedKind) : QString();
    m_loading = true;
    m_ui->ConfirmText->setPlainText(text);
    m_loading = false;
    m_edited = false;
    m_ui->ConfirmText->setEnabled(m_loadedExam >= 0);
}

// True also when there was nothing to store. The senders go on whatever the result, since they
// take the text from the box.
bool ConfirmMailController::storeText()
{
    if (m_loadedExam < 0 || !m_edited)
        return true;
    try {
        store::storeConfirmText(mainDb(), m_loadedExam, kindKey(m_loadedKind), m_ui->ConfirmText->toPlainText());
        m_edited = false;
        return true;
    } catch (const Error& e) {
        // A read-only file: said once; the mails still go with the text as it stands.
        if (!m_readOnlyTold)
            Prompts::error(m_window, e.text());
        m_readOnlyTold = true;
        // m_edited stays set, so the next call tries to store the text again.
        return false;
    }
}

// The box already shows the new kind here. Going from confirmation to reminder, storeText still
// saves under the confirmation held in m_loadedKind, and only then does loadText move on; the
// other order would overwrite the edit.
void ConfirmMailController::kindChange()
{
    storeText();
    loadText();
}

void ConfirmMailController::refresh()
{
    // Nothing to show or keep before the page is built; building it loads the text.
    if (m_running || !m_pages->isBuilt(m_ui->TabSheet16))
        return;
    // With the same exam and kind the box is left alone, so a half-typed text survives a change of
    // tab or a reload of the entries.
    if (examId() != m_loadedExam || kind() != m_loadedKind) {
        storeText();
        loadText();
    }
    refillEntries();
}

void ConfirmMailController::refillEntries()
{
    // Row signals that arrive during a send run are dropped here; sendClick refills once at the
    // end.
    if (m_running || !m_pages->isBuilt(m_ui->TabSheet16))
        return;
    const QList<mail::ConfirmEntry> list = entries();
    // Keyed by entry id; an entry missing from the hash gets a default SentDates in the cells
    // below.
    const QHash<qint64, store::SentDates> dates = hasExam() ? store::confirmSentDates(mainDb(), examId())
                                                             : QHash<qint64, store::SentDates>();
    QTableWidget* grid = m_ui->ConfirmEntries;
    grid->setRowCount(int(list.size()));
    for (int row = 0; row < list.size(); ++row) {
        const mail::ConfirmEntry& e = list.at(row);
        const QStringList cells{e.runningNumber,
                                e.dog,
                                e.zbnr,
                                mail::personName(e.ownerFirstName, e.ownerName),
                                mail::confirmRecipients(e).join(u", "_s),
                                mail::feeStatusText(e),
                                dates.value(e.id).confirmation,
                                dates.value(e.id).reminder};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells.at(column));
            item->setData(Qt::UserRole, e.id);
            // The grid takes ownership of the item and deletes the one that was in the cell
            // before.
            grid->setItem(row, column, item);
        }
    }

    QComboBox* box = m_ui->ConfirmRecipient;
    // The choice is remembered by entry id, not by position. If "42" was chosen and its row moved
    // from 3 to 5, findData finds it again; if the entry is gone, findData gives -1 and the box
    // returns to "alle" at index 0.
    const QVariant chosen = box->currentIndex() >= 0 ? box->currentData() : QVariant(allEntriesKey());
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItem(u"alle"_s, allEntriesKey());
    for (const mail::ConfirmEntry& e : list)
        box->addItem(e.dog, QString::number(e.id));
    const int index = box->findData(chosen);
    box->setCurrentIndex(index >= 0 ? index : 0);
}

void ConfirmMailController::insertPlaceholder()
{
    const QListWidgetItem* item = m_ui->ConfirmPlaceholders->currentItem();
    if (!item)
        return;
    // Goes in at the cursor, replacing a selection, and fires textChanged, so it counts as an
    // edit.
    m_ui->ConfirmText->insertPlainText(item->data(Qt::UserRole).toString());
    m_ui->ConfirmText->setFocus(Qt::OtherFocusReason);
}

void ConfirmMailController::testClick()
{
    if (!hasExam() || m_running)
        return;
    storeText();
    const QList<mail::ConfirmEntry> list = entries();
    if (list.isEmpty()) {
        Prompts::information(m_window, u"Für diese Prüfung gibt es keine Meldung."_s);
        return;
    }
    // Uses the first entry in running order, whatever recipient is chosen; the final true marks
    // the mail as a test.
    const mail::OutgoingMail mail =
        mail::confirmMail(kind(), exam(), list.first(), m_ui->ConfirmText->toPlainText(), attachments(), true);
    const mail::SendResult result = mail::sendMail(mail::accountFromSettings(), mail);
    if (result.ok())
        Prompts::information(m_window, u"Testmail wurde gesendet"_s);
    else
        Prompts::error(m_window, u"Fehler beim Mailversand"_s, result.errorText);
}

void ConfirmMailController::sendClick()
{
    if (!hasExam() || m_running)
        return;
    storeText();
    const mail::ConfirmKind k = kind();
    const QString chosen = m_ui->ConfirmRecipient->currentData().toString();
    // 0 means all entries: "-1" and an empty choice both become 0, while "42" becomes the id 42.
    const qint64 only = chosen.isEmpty() || chosen == allEntriesKey() ? 0 : chosen.toLongLong();
    const QList<mail::ConfirmEntry> list = mail::entriesToSend(k, entries(), only);
    if (list.isEmpty()) {
        Prompts::information(m_window, k == mail::ConfirmKind::Reminder
                                           ? u"Keine Meldung mit offenem Meldegeld."_s
                                           : u"Für diese Prüfung gibt es keine Meldung."_s);
        return;
    }
    if (!Prompts::confirm(m_window, mail::confirmSendQuestion(int(list.size()))))
        return;
    const mail::MailAccount account = mail::accountFromSettings();
    // Checked before the progress window and the thread exist, so a bad port is reported once and
    // no mail has gone out.
    const std::optional<mail::SmtpEndpoint> endpoint = mail::endpointFor(account);
    if (!endpoint) {
        Prompts::error(m_window, mail::invalidPortText(account.port));
        return;
    }
    const mail::ConfirmExam e = exam();
    const QString text = m_ui->ConfirmText->toPlainText();
    const QStringList files = attachments();
    QList<mail::ConfirmJob> jobs;
    // Every mail is finished here, because the worker must not touch widgets or the database
    // connection. Later changes on the page do not reach this run.
    for (const mail::ConfirmEntry& entry : list)
        jobs << mail::ConfirmJob{entry, mail::confirmMail(k, e, entry, text, files)};

    // Exam, kind and date are fixed before the event loop starts, so each send date of the run is
    // stored under the same exam and day, even past midnight.
    const qint64 examKey = examId();
    const QString kindText = kindKey(k);
    const QString today = app::todayShortText();
    const int total = int(jobs.size());
    auto* progress = new QProgressDialog(mail::confirmProgressText(0, total), u"Abbrechen"_s, 0, total, m_window);
    progress->setObjectName(u"ConfirmProgress"_s);
    progress->setWindowTitle(mail::confirmKindName(k));
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    // Without these two the dialog would reset and hide itself on reaching total; it is to stay
    // until it is deleted below.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setValue(0);
    progress->show();

    // Set in the window's thread and read in the worker, hence atomic.
    std::atomic<bool> cancelled{false};
    connect(progress, &QProgressDialog::canceled, this, [&cancelled] { cancelled = true; });
    QPointer<QProgressDialog> guard(progress);
    mail::ConfirmRunSummary summary;
    QString dateNotStored; // why the first send date could not be stored
    // The mails go from a thread of their own; the window keeps drawing and answering, and the
    // progress and the dates come back to it as queued calls.
    QThread* worker = QThread::create([&, endpoint = *endpoint] {
        // Created inside the worker, so the session lives and ends in the thread that uses it.
        mail::SmtpSession session(endpoint, account);
        summary = mail::runConfirmations(
            session, jobs, [&](int) { return !cancelled.load(); },
            [&](int index, const mail::SendResult& result) {
                const qint64 entryId = jobs.at(index).entry.id;
                const bool ok = result.ok();
                // Qt allows a database connection only in the thread that created it, and widgets
                // only in the GUI thread, so both are handled in a call queued to this object.
                QMetaObject::invokeMethod(
                    this,
                    [&, index, entryId, ok] {
                        if (ok) {
                            try {
                                // Stored after each mail, not at the end, so a cancelled run keeps
                                // the dates of the mails already sent. The error is caught here
                                // because an exception must not escape into Qt's event loop.
                                store::storeConfirmSent(mainDb(), examKey, entryId, kindText, today);
                            } catch (const Error& e) {
                                if (dateNotStored.isEmpty())
                                    dateNotStored = e.text();
                            }
                        }
                        if (guard) {
                            // The index counts from 0, so after the first of 5 mails the bar shows
                            // 1 of 5.
                            guard->setValue(index + 1);
                            guard->setLabelText(mail::confirmProgressText(index + 1, total));
                        }
                    },
                    Qt::QueuedConnection);
            });
    });
    QEventLoop loop;
    // Connected before the start; a worker that finished earlier would otherwise leave the loop
    // waiting forever.
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    m_running = true;
    worker->start();
    loop.exec();
    // finished is emitted shortly before the thread really ends, and a running QThread must not be
    // deleted. From here on summary can be read, as the worker no longer writes it.
    worker->wait();
    delete worker;
    // These calls hold references to local variables, so they have to run before the function
    // returns, and before refillEntries reads the dates.
    QCoreApplication::sendPostedEvents(this); // the last progress and date calls
    m_running = false;
    // The pointer is null if the dialog has already been destroyed, and deleting null does
    // nothing.
    delete guard.data();

    refillEntries();
    QString details = mail::confirmSummaryDetails(summary);
    if (!dateNotStored.isEmpty())
        details += (details.isEmpty() ? QString() : u"\n"_s) + dateNotStored;
    // Only failed mails make this an error box; a date that could not be stored just adds its
    // reason to the details.
    if (summary.failed.isEmpty())
        Prompts::information(m_window, mail::confirmSummaryText(summary), details);
    else
        Prompts::error(m_window, mail::confirmSummaryText(summary), details);
}

} // namespace qenta::ui
