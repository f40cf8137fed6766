/*
 * Drives the two mail pages of the main window and checks which prompts appear, what reaches an
 * SMTP peer and which date lands in the database. One peer serves the whole run while each test
 * gets a new Host, so m_seen separates a test's messages from those of earlier tests. A test first
 * writes exam rows, entries and PDF files, then calls startWindow(), goes to the exam, and only
 * then picks recipients and clicks. The dialogs are answered by a hook that reads member flags, so
 * a test steers them by setting the flags before the click.
 */
#include "../../core/mail/smtppeer.h"
#include "mainwindowhost.h"

#include "app/clock.h"
#include "exam/examrules.h"
#include "mainwindow/mailpagescontroller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace Qt::StringLiterals;
using namespace testhost;
using qenta::ui::PromptAnswer;

namespace {

// Serves as the peer's login, the account's user and the sender. The mails are addressed to the
// sender itself and everybody else is a blind copy, so the envelope checks expect this address
// first.
const QString senderAddress = u"versand@lg-test.de"_s;
// The peer is told to turn this address down. It is well formed, so it passes the check made
// before sending and fails only at the server.
const QString refused = u"abgelehnt@lg-test.de"_s;
// The prompt hook compares against this text to tell the send question from other Confirm prompts.
// If the wording differs from the window's, m_leaveOut answers the question instead of m_confirm.
const QString question = u"Soll die Einladung gesendet werden?"_s;

// Keeps the order of the message parts, so comparing the result with a list also checks the order
// of the attachments.
QStringList fileNames(const QJsonObject& summary)
{
    QStringList names;
    // The text part is skipped because its filename is a JSON null. A part without the key at all
    // would not be skipped: QJsonValue then is Undefined, isNull() is false, and an empty name
    // would be added.
    for (const QJsonValue& p : summary.value(u"parts"_s).toArray())
        if (!p.toObject().value(u"filename"_s).isNull())
            names << p.toObject().value(u"filename"_s).toString();
    return names;
}

} // namespace

// Qt Test runs all functions on one object: initTestCase() once, init() and cleanup() around each
// test function and each of its data rows. Members therefore keep their values between tests
// unless init() resets them.
class TestMailPages final : public QObject
{
    Q_OBJECT

private:
    // Started once and not restarted, so its list of envelopes grows over the whole run.
    SmtpPeer m_peer;
    // Owns the window and gives the folder for the test files. It is null outside init() to
    // cleanup(), so the helpers that use it may only be called from a test.
    std::unique_ptr<Host> m_host;
    bool m_confirm = true;      // the send question
    bool m_leaveOut = true;     // the question about invalid addresses
    bool m_choose = false;      // "Datei auswählen …" for a missing file
    // The path returned for a file dialog. Empty means that the user cancelled.
    QString m_nextPath;
    int m_seen = 0; // messages of the peer before the current test

    // The exam of the test, with its invitation and overview PDFs in place.
    qint64 addMailExam(const QString& type = u"JP"_s, const QList<std::pair<QString, QVariant>>& more = {})
    {
        // The pairs in more are appended, not merged, so a column already set here must not be
        // passed again: it would be in the list twice.
        QList<std::pair<QString, QVariant>> columns{{u"pruefung"_s, u"Frühjahrsprüfung"_s},
                                                    {u"datum"_s, u"12.04.2025"_s},
                                                    {u"pruefungart"_s, type},
                                                    {u"port"_s, u"Groß Süstedt"_s},
                                                    {u"tmailtext"_s, u"Liebe Teilnehmer,\nbis bald."_s},
                                                    {u"rmailtext"_s, u"Liebe Richter"_s}};
        columns << more;
        const qint64 id = addExam(columns);
        // The stem must come from the same type, place and date as the row. For JP it is
        // JP_Groß_Süstedt_12_04_2025, and the invitation is then
        // Einladung_JP_Groß_Süstedt_12_04_2025.pdf. A test that changes only the row would leave
        // the PDFs under a name that no longer fits.
        const QString stem = qenta::exam::examFileStem(type, u"Groß Süstedt"_s, u"12.04.2025"_s);
        writeFile(qenta::exam::invitationPdfPath(m_host->folder, stem), "%PDF-1.4 Einladung");
        writeFile(qenta::exam::overviewPdfPath(m_host->folder, stem), "%PDF-1.4 Aufstellung");
        return id;
    }

    // handlerIsOwner is the stored text "Y" or "N". With "Y" the tests expect only ownerMail among
    // the recipients, even if handlerMail is set; with "N" both are used where present. The result
    // is the id of the new entry, which the selector carries as item data.
    qint64 addMailEntry(qint64 exam, const QString& dog, int order, const QString& handlerIsOwner,
                        const QString& handlerMail, const QString& ownerMail)
    {
        return sql(u"insert into MELDUNGEN (pruefung, name, reihenfolge, wieeigentuemer, femail, bemail) "
                   "values (?, ?, ?, ?, ?, ?)"_s,
                   {exam, dog, order, handlerIsOwner, handlerMail, ownerMail})
            .toLongLong();
    }

    static void writeFile(const QString& path, const QByteArray& data)
    {
        // The target folder may not exist yet, as with System/ or Downloads/, and QFile does not
        // create folders.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // A short write counts as a failure too. qFatal ends the run, whereas a QVERIFY here would
        // only leave this helper and let the test go on without its file. The QFile destructor
        // closes the file, so the data is written out when the helper returns.
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            qFatal("cannot write %s", qPrintable(path));
    }

    // The content holds the file's own name, which makes each file different. The path is put
    // together by plain concatenation, so the folder must end with a slash.
    void writeSystemFiles(const QStringList& names)
    {
        for (const QString& name : names)
            writeFile(m_host->folder + u"System/"_s + name, "%PDF-1.4 " + name.toUtf8());
    }

    // Starts the window on what the database holds; the mail account points at the peer.
    void startWindow()
    {
        m_host->start();
        // Held by reference: the assignments change the shared settings in place, after the window
        // has started, and the next send uses them.
        qenta::store::Settings& s = qenta::store::settings();
        s.server = SmtpPeer::host();
        s.port = QString::number(m_peer.port()); // not 465: STARTTLS
        s.user = senderAddress;
        // participantsFailure() checks that this text does not turn up in the details of an error.
        s.password = u"geheim"_s;
        s.sender = senderAddress;
        s.senderName = u"Landesgruppe Süd"_s;
        // The flags are read when a prompt comes up, not when the hook is set, so a test can
        // change an answer between two clicks without calling startWindow() again.
        Prompts::setHook([this](const PromptRequest& r) {
            PromptAnswer a;
            // Every Confirm prompt other than the send question gets the answer of m_leaveOut, so
            // a new kind of question in the window would be answered by that flag as well.
            if (r.kind == PromptRequest::Kind::Confirm)
                a.accepted = r.text == question ? m_confirm : m_leaveOut;
            if (r.kind == PromptRequest::Kind::Offer)
                a.accepted = m_choose;
            // The path and the acceptance go together, so an empty m_nextPath acts as a cancelled
            // dialog. The existence of the file is not looked at here; that check belongs to the
            // window.
            if (r.kind == PromptRequest::Kind::OpenFile) {
                a.path = m_nextPath;
                a.accepted = !m_nextPath.isEmpty();
            }
            return a;
        });
        // Drops whatever the start has logged, so that index 0 of the log is the first prompt
        // caused by the test.
        Prompts::clearLog();
    }

    QComboBox* participants() const { return m_host->child<QComboBox>("DBLookupComboBox1"); }
    // This box is editable: tests type free text with setEditText() as well as selecting items,
    // while the participants' selector is used only through its items.
    QComboBox* judgeGroup() const { return m_host->child<QComboBox>("ComboBox1"); }

    // The user picks a line of the participants' recipient selector.
    void chooseParticipant(const QString& text)
    {
        QComboBox* box = participants();
        const int index = box->findText(text);
        // On failure this returns from the helper only. The test is marked as failed, but the
        // caller carries on with no recipient chosen.
        QVERIFY2(index >= 0, qPrintable(text));
        box->setCurrentIndex(index);
        // setCurrentIndex() does not emit activated(), which Qt reserves for a choice made by the
        // user. The signal is sent by hand so that code listening for a user's choice runs as
        // well.
        emit box->activated(index);
    }

    // QPushButton::click() does nothing on a disabled button. A test that needs the handler in
    // that state has to call it directly, as participantsWithoutChoice() does.
    void click(const char* button) { m_host->child<QPushButton>(button)->click(); }

    // Reads the database and not the widgets, so it shows what was really stored. The column name
    // is inserted into the statement because SQL cannot bind identifiers; only the id is bound. A
    // NULL comes back as an empty string and equals QString().
    QString examColumn(qint64 id, const QString& column) const
    {
        return scalar(u"select %1 from PRUEFUNGEN where id = ?"_s.arg(column), {id}).toString();
    }

    // The messages the peer accepted since the test began.
    QList<QJsonObject> received() const { return m_peer.envelopes().mid(m_seen); }
    // The peer numbers its messages from 1 over the whole run, so the count of all envelopes is
    // the number of the latest one. received().size() would pick a message of an earlier test.
    QString lastEml() const { return m_peer.emlPath(m_peer.envelopes().size()); }

    // The prompts since the log was last cleared: kinds and texts, in order.
    void expectPrompts(const QList<std::pair<PromptRequest::Kind, QString>>& expected)
    {
        const QList<PromptRequest>& log = Prompts::log();
        // The sizes are compared first, because the loop below indexes the log by the expected
        // count. A failing QCOMPARE leaves only this helper, so the test itself continues.
        QCOMPARE(Prompts::loggedTexts().size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            // Printed before the comparison, which returns on a mismatch. The details often hold
            // the cause, for example the reason for a failed send that came up instead of the
            // expected message.
            if (log[i].text != expected[i].second)
                qWarning("%s: %s", qPrintable(log[i].text), qPrintable(log[i].details));
            QCOMPARE(log[i].text, expected[i].second);
            QCOMPARE(log[i].kind, expected[i].first);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFile::exists(SmtpPeer::caDir() + u"ca.pem"_s));
        // Must be set before reloadDeployment() is called, which can only see a variable that is
        // already in the environment.
        qputenv("QENTA_EXTRA_CA", (SmtpPeer::caDir() + u"ca.pem"_s).toUtf8());
        qenta::app::reloadDeployment();
        SmtpPeer::Options o;
        o.mode = u"starttls"_s;
        o.user = senderAddress;
        // This address is refused singly; the peer still accepts other recipients of the same
        // mail.
        o.refuse = {refused};
        // A failure in initTestCase() makes Qt Test skip all the tests, so none of them runs
        // without a peer.
        QVERIFY(m_peer.start(o));
    }

    void init()
    {
        m_host = std::make_unique<Host>();
        // Back to the defaults, because tests change these flags on the one shared object and a
        // failed test leaves them as they were at that moment.
        m_confirm = true;
        m_leaveOut = true;
        m_choose = false;
        m_nextPath.clear();
        // Everything the peer holds by now belongs to earlier tests. With 7 envelopes here,
        // received() starts with the eighth.
        m_seen = int(m_peer.envelopes().size());
        // The fixed day is the source of the expected 01.03.2025 in the date columns and notices.
        qenta::app::setToday(QDate(2025, 3, 1));
    }

    void cleanup()
    {
        // The window goes first, while the fixed day still holds. The invalid date passed
        // afterwards keeps a day set by this test from reaching the next one.
        m_host.reset();
        qenta::app::setToday({});
    }

    // The selector: "alle" keyed "-1", then the dog names in running order; another exam empties
    // the choice and disables the send button until the user chooses again.
    void recipientSelectorFollowsExam()
    {
        const qint64 first = addMailExam();
        const qint64 second = addExam({{u"pruefung"_s, u"Herbst"_s}, {u"datum"_s, u"01.01.2020"_s}});
        // Bello, second in running order, goes in before Asta, who is first. The list can show
        // Asta above Bello only if it is sorted by running order and not by id.
        const qint64 b = addMailEntry(first, u"Bello"_s, 2, u"Y"_s, {}, {});
        const qint64 a = addMailEntry(first, u"Asta"_s, 1, u"Y"_s, {}, {});
        addMailEntry(second, u"Cäsar"_s, 1, u"Y"_s, {}, {});
        startWindow();
        m_host->goToExam(first);
        // The same pointer is used after the change of exam, so the test also relies on the box
        // being refilled and not replaced.
        QComboBox* box = participants();
        QCOMPARE(box->count(), 3);
        QCOMPARE(box->itemText(0), u"alle"_s);
        QCOMPARE(box->itemData(0).toString(), u"-1"_s);
        QCOMPARE(box->itemText(1), u"Asta"_s);
        QCOMPARE(box->itemData(1).toLongLong(), a);
        QCOMPARE(box->itemText(2), u"Bello"_s);
        QCOMPARE(box->itemData(2).toLongLong(), b);
        QCOMPARE(box->currentText(), QString());
        QVERIFY(!m_host->child<QPushButton>("Button17")->isEnabled());

        chooseParticipant(u"Bello"_s);
        QVERIFY(m_host->child<QPushButton>("Button17")->isEnabled());
        // Gives the judge group a text, so that the check after the change of exam proves it was
        // emptied and not just empty from the start.
        judgeGroup()->setEditText(u"alle"_s);
        // a new entry of the same exam keeps the choice
        m_host->entries->insert();
        QCOMPARE(box->currentText(), u"Bello"_s);
        // Four lines: "alle", the two dogs and the new entry.
        QCOMPARE(box->count(), 4);

        m_host->goToExam(second);
        QCOMPARE(box->currentText(), QString());
        // Index -1 means no choice at all, which is not the same as index 0, the line "alle".
        QCOMPARE(box->currentIndex(), -1);
        // "alle" and the one dog of the second exam; no lines of the first exam are left.
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->itemText(1), u"Cäsar"_s);
        QVERIFY(!m_host->child<QPushButton>("Button17")->isEnabled());
        QCOMPARE(judgeGroup()->currentText(), QString());
    }

    // "alle": owners and handlers in the database's order, whatever the running order.
    void participantsAll()
    {
        // Both files are required by the ticks set in the exam below. Without them the click would
        // end in the offer for a missing file.
        writeSystemFiles({u"ZSO.pdf"_s, u"FCI_339.pdf"_s});
        const qint64 exam = addMailExam(u"JP"_s, {{u"tmailzpo"_s, u"Y"_s}, {u"tmailfci"_s, u"Y"_s}});
        // The running order falls from 5 to 1 while the rows go in from Asta to Gero. The
        // recipients are expected in the order of insertion, so sorting by running order would
        // fail the test.
        addMailEntry(exam, u"Asta"_s, 5, u"Y"_s, u"fuehrer-a@x.de"_s, u"eigner-a@x.de"_s); // handler is owner
        addMailEntry(exam, u"Bello"_s, 4, u"N"_s, u"fuehrer-b@x.de"_s, u"eigner-b@x.de"_s); // both
        addMailEntry(exam, u"Cita"_s, 3, u"N"_s, u"fuehrer-c@x.de"_s, QString());          // no owner address
        addMailEntry(exam, u"Dino"_s, 2, u"N"_s, QString(), QString());                    // nobody
        for (const QString& dog : {u"Emil"_s, u"Fanny"_s, u"Gero"_s})
            addMailEntry(exam, dog, 1, u"Y"_s, QString(), u"zuechter@x.de"_s);            // one owner, three dogs
        const QString extra = m_host->folder + u"Anfahrt Süd.pdf"_s;
        writeFile(extra, "%PDF-1.4 Anfahrt");
        startWindow();
        m_host->goToExam(exam);
        // Typing the path into the field is enough to attach the file; the file dialog is not
        // involved.
        m_host->child<QLineEdit>("Edit2")->setText(extra);
        chooseParticipant(u"alle"_s);

        click("Button17");
        expectPrompts({{PromptRequest::Kind::Confirm, question},
                       {PromptRequest::Kind::Information, u"Mail wurde versendet."_s}});
        // Five counts different addresses: two owners, two handlers and the owner shared by three
        // dogs. Asta's handler address is left out because the handler is the owner, and Dino adds
        // nothing.
        QCOMPARE(Prompts::log().first().informative,
                 u"Die Mail geht an 5 Empfänger; keiner sieht die Adressen der anderen (Blindkopie)."_s);
        QCOMPARE(received().size(), 1);
        // The envelope is not reduced to different addresses: the shared owner comes once for each
        // of the three dogs. That makes the sender plus seven, although the question spoke of five
        // recipients.
        QCOMPARE(SmtpPeer::rcpts(received().first()),
                 (QStringList{senderAddress, u"eigner-a@x.de"_s, u"eigner-b@x.de"_s, u"fuehrer-b@x.de"_s, u"fuehrer-c@x.de"_s,
                              u"zuechter@x.de"_s, u"zuechter@x.de"_s, u"zuechter@x.de"_s}));
        const QJsonObject summary = SmtpPeer::summarize(lastEml());
        QCOMPARE(summary.value(u"subject"_s).toString(), u"Einladung JP in Groß Süstedt am 12.04.2025"_s);
        QCOMPARE(summary.value(u"to"_s).toString().contains(senderAddress), true);
        // No Bcc header line (the random Message-ID may well hold the letters "bcc").
        QVERIFY(!summary.value(u"raw_headers"_s)
                     .toString()
                     .contains(QRegularExpression(u"(^|\n)bcc:"_s, QRegularExpression::CaseInsensitiveOption)));
        // The order is part of the check: the invitation, the ticked documents, then the extra
        // file.
        QCOMPARE(fileNames(summary), (QStringList{u"Einladung_JP_Groß_Süstedt_12_04_2025.pdf"_s, u"ZSO.pdf"_s,
                                                   u"FCI_339.pdf"_s, u"Anfahrt Süd.pdf"_s}));
        const QJsonObject text = summary.value(u"parts"_s).toArray().first().toObject();
        // The line break is stored as a bare LF and arrives as CRLF, the line ending used in mail.
        QCOMPARE(text.value(u"text"_s).toString(), u"Liebe Teilnehmer,\r\nbis bald."_s);

        QCOMPARE(examColumn(exam, u"tmaildate"_s), u"01.03.2025"_s);
        auto* notice = m_host->child<QLabel>("Label119");
        // isHidden() and not isVisible(): the window is not shown in this test, so isVisible()
        // would be false for every widget.
        QVERIFY(!notice->isHidden());
        QCOMPARE(notice->text(), u"Einladung wurde am 01.03.2025 versendet !!!"_s);
    }

    // One chosen entry: its owner and its own handler; then the test mail goes to the sender alone,
    // and a second invitation keeps the first date.
    void participantsOneEntryThenTestMailThenSecondSend()
    {
        const qint64 exam = addMailExam();
        addMailEntry(exam, u"Asta"_s, 1, u"N"_s, u"fuehrer-a@x.de"_s, u"eigner-a@x.de"_s);
        addMailEntry(exam, u"Bello"_s, 2, u"N"_s, u"fuehrer-b@x.de"_s, u"eigner-b@x.de"_s);
        startWindow();
        m_host->goToExam(exam);
        chooseParticipant(u"Bello"_s);
        click("Button17");
        QCOMPARE(received().size(), 1);
        // Bello has a separate handler, so owner and handler both get the mail. Asta's two
        // addresses must not appear.
        QCOMPARE(SmtpPeer::rcpts(received().at(0)), (QStringList{senderAddress, u"eigner-b@x.de"_s, u"fuehrer-b@x.de"_s}));
        QCOMPARE(examColumn(exam, u"tmaildate"_s), u"01.03.2025"_s);

        Prompts::clearLog();
        // Moved on by eight days, so that a date written by the test mail or by the second
        // invitation would differ from the first one.
        qenta::app::setToday(QDate(2025, 3, 9));
        click("Button18");
        // The test mail asks no question; the success message is the only prompt.
        expectPrompts({{PromptRequest::Kind::Information, u"Testmail wurde gesendet"_s}});
        QCOMPARE(received().size(), 2);
        QCOMPARE(SmtpPeer::rcpts(received().at(1)), QStringList{senderAddress});
        const QJsonObject summary = SmtpPeer::summarize(lastEml());
        QCOMPARE(summary.value(u"subject"_s).toString(), u"Testmail ! Einladung JP in Groß Süstedt am 12.04.2025"_s);
        QCOMPARE(fileNames(summary), QStringList{u"Einladung_JP_Groß_Süstedt_12_04_2025.pdf"_s});

        chooseParticipant(u"alle"_s);
        click("Button17");
        QCOMPARE(received().size(), 3);
        // The second invitation was sent on the 9th, yet the column still holds the 1st. The
        // judges' page behaves differently, see judgeGroupAll().
        QCOMPARE(examColumn(exam, u"tmaildate"_s), u"01.03.2025"_s);
        QCOMPARE(m_host->child<QLabel>("Label119")->text(), u"Einladung wurde am 01.03.2025 versendet !!!"_s);
    }

    // Edits typed into the exam are stored before the question, and the mail carries them.
    void participantsNoEntriesStoresEditsFirst()
    {
        const qint64 exam = addMailExam();
        startWindow();
        m_host->goToExam(exam);
        m_host->child<QPlainTextEdit>("DBMemo2")->setPlainText(u"Neuer Text"_s);
        // Typing has only opened the record for editing; nothing is in the database yet.
        QCOMPARE(m_host->exams->state(), Dataset::State::Edit);
        m_confirm = false;
        chooseParticipant(u"alle"_s);
        click("Button17");
        expectPrompts({{PromptRequest::Kind::Confirm, question}}); // No: nothing else
        // The text is stored although the answer was No, so the edit is saved before the question
        // is put. The judges' page saves later, see judgeGroupQuestionFirst().
        QCOMPARE(examColumn(exam, u"tmailtext"_s), u"Neuer Text"_s);
        QCOMPARE(received().size(), 0);

        m_confirm = true;
        click("Button17");
        QCOMPARE(received().size(), 1);
        // With no entries "alle" stands for nobody, and the mail goes to the sender alone. It
        // still counts as sent and sets the date.
        QCOMPARE(SmtpPeer::rcpts(received().first()), QStringList{senderAddress});
        QCOMPARE(examColumn(exam, u"tmaildate"_s), u"01.03.2025"_s);
        const QJsonObject text = SmtpPeer::summarize(lastEml()).value(u"parts"_s).toArray().first().toObject();
        QCOMPARE(text.value(u"text"_s).toString(), u"Neuer Text"_s);
    }

    void participantsWithoutChoice()
    {
        const qint64 exam = addMailExam();
        addMailEntry(exam, u"Asta"_s, 1, u"Y"_s, {}, u"eigner-a@x.de"_s);
        startWindow();
        m_host->goToExam(exam);
        QVERIFY(!m_host->child<QPushButton>("Button17")->isEnabled());
        m_host->form->mailPages()->Button17Click(); // as if the button were enabled
        // The send question comes before the check for a recipient, so both prompts are expected.
        // The text ends in " !" here, unlike the one on the judges' page.
        expectPrompts({{PromptRequest::Kind::Confirm, question},
                       {PromptRequest::Kind::Information, u"Kein Empfänger ausgewählt !"_s}});
        QCOMPARE(received().size(), 0);
    }

    // A failure keeps "Fehler beim Mailversand" and tells the cause in the details; no date.
    void participantsFailure_data()
    {
        QTest::addColumn<QString>("ownerMail");
        QTest::addColumn<bool>("zso");
        QTest::addColumn<QString>("cause");
        QTest::newRow("refused address") << refused << false << refused;
    }

    void participantsFailure()
    {
        QFETCH(QString, ownerMail);
        QFETCH(bool, zso);
        QFETCH(QString, cause);
        const qint64 exam = addMailExam(u"JP"_s, {{u"tmailzpo"_s, zso ? u"Y"_s : u"N"_s}});
        // The owner is the only recipient besides the sender. With a second, accepted address the
        // same refusal would end in a success message that names the refused one, as
        // invalidAndRefusedAddresses() shows.
        addMailEntry(exam, u"Asta"_s, 1, u"Y"_s, {}, ownerMail);
        startWindow();
        m_host->goToExam(exam);
        chooseParticipant(u"alle"_s);
        click("Button17");
        // The send question and the error. Checked first, so that at(1) below has an entry to
        // read.
        QCOMPARE(Prompts::log().size(), 2);
        const PromptRequest& failure = Prompts::log().at(1);
        QCOMPARE(failure.kind, PromptRequest::Kind::Error);
        QCOMPARE(failure.text, u"Fehler beim Mailversand"_s);
        QVERIFY2(failure.details.contains(cause), qPrintable(failure.details));
        QVERIFY(!failure.details.contains(u"geheim"_s));
        QCOMPARE(received().size(), 0);
        QCOMPARE(examColumn(exam, u"tmaildate"_s), QString());
        QVERIFY(m_host->child<QLabel>("Label119")->isHidden());
        // After a failed send the window must accept input again, so that the user can correct the
        // address and retry.
        QVERIFY(m_host->form->isEnabled());
    }

    // An invalid address is named before the mailing and left out; one the server refuses stops
    // nobody else and is named after it. Both pages, through their buttons.
    void invalidAndRefusedAddresses_data()
    {
        QTest::addColumn<bool>("judges");
        QTest::newRow("participants") << false;
        QTest::newRow("judge group") << true;
    }

    void invalidAndRefusedAddresses()
    {
        QFETCH(bool, judges);
        writeSystemFiles({u"Reisekostenabrechnung.pdf"_s, u"JP_A4_zum_falten.pdf"_s});
        // Three recipients for the judges' page: one good address, one without a domain and one
        // that the server refuses. The entries below repeat the three kinds for the participants,
        // so both data rows can share the same expectations.
        const qint64 exam = addMailExam(u"JP"_s, {{u"plvorname"_s, u"Paul"_s}, {u"plemail"_s, u"leiter@x.de"_s},
                                                  {u"rovorname"_s, u"Lars"_s}, {u"roemail"_s, u"lars.jensen@"_s},
                                                  {u"r2vorname"_s, u"Rita"_s}, {u"r2email"_s, refused}});
        addMailEntry(exam, u"Asta"_s, 1, u"Y"_s, {}, u"eigner@x.de"_s);
        addMailEntry(exam, u"Bello"_s, 2, u"Y"_s, {}, u"lars.jensen@"_s);
        addMailEntry(exam, u"Cita"_s, 3, u"Y"_s, {}, refused);
        startWindow();
        m_host->goToExam(exam);
        const char* send = judges ? "Button19" : "Button17";
        const QString column = judges ? u"rmaildate"_s : u"tmaildate"_s;
        const QString good = judges ? u"leiter@x.de"_s : u"eigner@x.de"_s;
        const QString sentText = judges ? u"Mail wurde gesendet"_s : u"Mail wurde versendet."_s;
        // Only the malformed address is named at this point. The refused one is well formed, and
        // the refusal is known only once the server has answered.
        const QString leaveOut =
            u"Diese Adressen sind ungültig und werden ausgelassen: „lars.jensen@“. Trotzdem an die übrigen senden?"_s;
        if (judges)
            judgeGroup()->setEditText(u"alle"_s);
        else
            chooseParticipant(u"alle"_s);

        m_leaveOut = false; // "Nein": nothing is sent
        click(send);
        expectPrompts({{PromptRequest::Kind::Confirm, question}, {PromptRequest::Kind::Confirm, leaveOut}});
        // Two of the three: the good address and the one to be refused later. The malformed one is
        // already left out of the count in the first question, before the user has agreed to leave
        // it out.
        QCOMPARE(Prompts::log().first().informative,
                 u"Die Mail geht an 2 Empfänger; keiner sieht die Adressen der anderen (Blindkopie)."_s);
        QCOMPARE(received().size(), 0);
        QCOMPARE(examColumn(exam, column), QString());

        Prompts::clearLog();
        m_leaveOut = true;
        click(send);
        expectPrompts({{PromptRequest::Kind::Confirm, question},
                       {PromptRequest::Kind::Confirm, leaveOut},
                       {PromptRequest::Kind::Information,
                        sentText + u"\n\nDer Mail-Server hat diese Adressen abgelehnt, sie haben die Mail nicht "
                                   u"erhalten: "_s + refused}});
        QCOMPARE(received().size(), 1);
        // The envelope lists only accepted recipients, so the refused address is absent here and
        // appears only in the message to the user.
        QCOMPARE(SmtpPeer::rcpts(received().first()), (QStringList{senderAddress, good}));
        // A mailing that reached part of its recipients counts as sent and stores the date.
        QCOMPARE(examColumn(exam, column), u"01.03.2025"_s);
    }

    // Only invalid addresses: nothing to send, the failure as it was.
    void onlyInvalidAddresses()
    {
        const qint64 exam = addMailExam();
        addMailEntry(exam, u"Bello"_s, 1, u"Y"_s, {}, u"lars.jensen@"_s);
        startWindow();
        m_host->goToExam(exam);
        chooseParticipant(u"alle"_s);
        click("Button17");
        // There is no question about leaving out addresses, since nobody would remain to send to.
        // The error follows the send question directly.
        expectPrompts({{PromptRequest::Kind::Confirm, question},
                       {PromptRequest::Kind::Error, u"Fehler beim Mailversand"_s}});
        QCOMPARE(Prompts::log().first().informative,
                 u"Die Mail geht an keinen Empfänger, nur an die Absenderadresse."_s);
        // The details quote the address with plain quotation marks, while the prompt about invalid
        // addresses uses German ones.
        QVERIFY(Prompts::log().last().details.contains(u"\"lars.jensen@\""_s));
        QCOMPARE(received().size(), 0);
        QCOMPARE(examColumn(exam, u"tmaildate"_s), QString());
    }

    // Before sending, each page lists the files its mail will carry, missing ones marked, and
    // follows the ticks, the extra file, the exam and the files on disk.
    void attachmentListsFollowChoices()
    {
        const qint64 first = addMailExam(u"JP"_s);
        const qint64 second = addMailExam(u"WT"_s);
        const QString extra = m_host->folder + u"Anfahrt.pdf"_s;
        writeFile(extra, "%PDF-1.4 Anfahrt");
        startWindow();
        m_host->showWindow();
        m_host->goToExam(first);
        auto* participantsList = m_host->child<QListWidget>("ListBox1");
        auto* judgesList = m_host->child<QListWidget>("ListBox2");
        // Returns the texts of a list and checks the colour along the way. If the "fehlt" mark and
        // the red colour disagree, a remark is added to the text, so the comparison fails and
        // shows the line concerned.
        const auto lines = [](QListWidget* list) {
            QStringList texts;
            for (int i = 0; i < list->count(); ++i) {
                texts << list->item(i)->text();
                // missing ones are marked in colour too
                if (texts.last().endsWith(u" – fehlt"_s) != (list->item(i)->foreground().color() == QColor(0xc0, 0, 0)))
                    texts.last() += u" (Farbe falsch)"_s;
            }
            return texts;
        };
        const QString jp = u"JP_Groß_Süstedt_12_04_2025.pdf"_s;
        QCOMPARE(lines(participantsList), QStringList{u"Einladung_"_s + jp});
        // For this type the judges' mail carries four files without a single tick, while the
        // participants' mail has only the invitation.
        QCOMPARE(lines(judgesList), (QStringList{u"Einladung_"_s + jp, u"Aufstellung_"_s + jp,
                                                 u"JP_A4_zum_falten.pdf – fehlt"_s,
                                                 u"Reisekostenabrechnung.pdf – fehlt"_s}));

        m_host->child<QCheckBox>("DBCheckBox2")->click(); // ZSO
        m_host->child<QLineEdit>("Edit2")->setText(extra);
        // The list follows the tick and the typed path at once, with no save in between. The extra
        // file stays last.
        QCOMPARE(lines(participantsList),
                 (QStringList{u"Einladung_"_s + jp, u"ZSO.pdf – fehlt"_s, u"Anfahrt.pdf"_s}));
        m_host->child<QCheckBox>("DBCheckBox8")->click(); // regulation
        m_host->child<QLineEdit>("Edit1")->setText(m_host->folder + u"weg.pdf"_s);
        // The ticked regulation takes its place after the overview and not at the end, and a typed
        // path to a file that does not exist is listed as missing too.
        QCOMPARE(lines(judgesList), (QStringList{u"Einladung_"_s + jp, u"Aufstellung_"_s + jp, u"PO.pdf – fehlt"_s,
                                                 u"JP_A4_zum_falten.pdf – fehlt"_s,
                                                 u"Reisekostenabrechnung.pdf – fehlt"_s, u"weg.pdf – fehlt"_s}));

        // files put in place are found when the user comes to the mail pages
        writeSystemFiles({u"PO.pdf"_s, u"JP_A4_zum_falten.pdf"_s, u"Reisekostenabrechnung.pdf"_s});
        auto* tabs = m_host->child<QTabWidget>("PageControl1");
        // Coming to this page is the step after which the new files must be found. Only weg.pdf
        // keeps its mark, because it was not written.
        tabs->setCurrentWidget(m_host->child<QWidget>("TabSheet16"));
        QCOMPARE(lines(judgesList), (QStringList{u"Einladung_"_s + jp, u"Aufstellung_"_s + jp, u"PO.pdf"_s,
                                                 u"JP_A4_zum_falten.pdf"_s, u"Reisekostenabrechnung.pdf"_s,
                                                 u"weg.pdf – fehlt"_s}));

        // another exam: its own files, ticks and type
        m_host->goToExam(second);
        const QString wt = u"WT_Groß_Süstedt_12_04_2025.pdf"_s;
        // The tick for ZSO.pdf belongs to the first exam and is gone, while the typed extra file
        // belongs to the page and stays.
        QCOMPARE(lines(participantsList), (QStringList{u"Einladung_"_s + wt, u"Anfahrt.pdf"_s}));
        // This type has no leaflet for folding, and the regulation was ticked only for the first
        // exam. The travel expense form and the extra file remain.
        QCOMPARE(lines(judgesList), (QStringList{u"Einladung_"_s + wt, u"Aufstellung_"_s + wt,
                                                 u"Reisekostenabrechnung.pdf"_s, u"weg.pdf – fehlt"_s}));
    }

    // The judge group list with a shared address: once in the list, once among the recipients;
    // the date is replaced by every later send.
    void judgeGroupAll()
    {
        writeSystemFiles({u"Reisekostenabrechnung.pdf"_s, u"JP_A4_zum_falten.pdf"_s});
        // Three of the four people have the same address, so the list and the envelope can show
        // whether it is taken once or three times.
        const qint64 exam = addMailExam(u"JP"_s, {{u"mvorname"_s, u"Maria"_s}, {u"mname"_s, u"Stelle"_s},
                                                  {u"memail"_s, u"gemeinsam@x.de"_s},
                                                  {u"plvorname"_s, u"Paul"_s}, {u"plname"_s, u"Leiter"_s},
                                                  {u"plemail"_s, u"leiter@x.de"_s},
                                                  {u"rovorname"_s, u"Otto"_s}, {u"roname"_s, u"Obmann"_s},
                                                  {u"roemail"_s, u"gemeinsam@x.de"_s},
                                                  {u"r2vorname"_s, u"Rita"_s}, {u"r2name"_s, u"Zwei"_s},
                                                  {u"r2email"_s, u"gemeinsam@x.de"_s}});
        startWindow();
        m_host->goToExam(exam);
        // Three lines: "alle", the shared address once and the one other address.
        QCOMPARE(judgeGroup()->count(), 3);
        judgeGroup()->setEditText(u"alle"_s);
        click("Button19");
        expectPrompts({{PromptRequest::Kind::Confirm, question},
                       {PromptRequest::Kind::Information, u"Mail wurde gesendet"_s}});
        QCOMPARE(received().size(), 1);
        // The shared address gets one delivery, unlike on the participants' page, where an address
        // is repeated for each entry.
        QCOMPARE(SmtpPeer::rcpts(received().first()), (QStringList{senderAddress, u"gemeinsam@x.de"_s, u"leiter@x.de"_s}));
        const QJsonObject summary = SmtpPeer::summarize(lastEml());
        QCOMPARE(summary.value(u"subject"_s).toString(), u"Einladung Richter JP in Groß Süstedt am 12.04.2025"_s);
        QCOMPARE(examColumn(exam, u"rmaildate"_s), u"01.03.2025"_s);
        QCOMPARE(m_host->child<QLabel>("Label123")->text(), u"Einladung wurde am 01.03.2025 versendet !!!"_s);
        QCOMPARE(judgeGroup()->currentText(), u"alle"_s);

        // another day, one member: the date is replaced
        qenta::app::setToday(QDate(2025, 3, 20));
        Prompts::clearLog();
        // An item reads first name, last name and the address in parentheses. findText() needs the
        // exact text; a miss gives -1 and would clear the choice.
        judgeGroup()->setCurrentIndex(judgeGroup()->findText(u"Paul Leiter (leiter@x.de)"_s));
        click("Button19");
        QCOMPARE(received().size(), 2);
        QCOMPARE(SmtpPeer::rcpts(received().at(1)), (QStringList{senderAddress, u"leiter@x.de"_s}));
        // The later date replaces the first, whereas the participants' page keeps the date of its
        // first invitation.
        QCOMPARE(examColumn(exam, u"rmaildate"_s), u"20.03.2025"_s);
        QCOMPARE(m_host->child<QLabel>("Label123")->text(), u"Einladung wurde am 20.03.2025 versendet !!!"_s);

        // the test mail reaches the sender alone and stores nothing
        qenta::app::setToday(QDate(2025, 3, 25));
        Prompts::clearLog();
        click("Button20");
        expectPrompts({{PromptRequest::Kind::Information, u"Testmail wurde gesendet"_s}});
        QCOMPARE(SmtpPeer::rcpts(received().at(2)), QStringList{senderAddress});
        QCOMPARE(SmtpPeer::summarize(lastEml()).value(u"subject"_s).toString(),
                 u"Testmail ! Einladung Richter JP in Groß Süstedt am 12.04.2025"_s);
        QCOMPARE(examColumn(exam, u"rmaildate"_s), u"20.03.2025"_s);
    }

    // An item whose first name holds a remark in parentheses mails the address of its person.
    void judgeGroupRemarkInParentheses()
    {
        writeSystemFiles({u"Reisekostenabrechnung.pdf"_s, u"JP_A4_zum_falten.pdf"_s});
        const qint64 exam = addMailExam(u"JP"_s, {{u"plvorname"_s, u"Hans (sen.)"_s}, {u"plname"_s, u"Meier"_s},
                                                  {u"plemail"_s, u"hans@x.de"_s}});
        startWindow();
        m_host->goToExam(exam);
        // The item holds two pairs of parentheses, and taking the first pair would mail to "sen.".
        // The second round goes through "alle", which must arrive at the same address.
        for (const QString& choice : {u"Hans (sen.) Meier (hans@x.de)"_s, u"alle"_s}) {
            judgeGroup()->setEditText(choice);
            click("Button19");
            // Guards last(), which must not be called on an empty list.
            QVERIFY(!received().isEmpty());
            QCOMPARE(SmtpPeer::rcpts(received().last()), (QStringList{senderAddress, u"hans@x.de"_s}));
        }
        QCOMPARE(received().size(), 2);
    }

    // Typed texts that are no item: the address between the parentheses, or none (the send fails).
    void judgeGroupTypedText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("address"); // empty: the send fails
        // Differs from "alle" only in its first letter. It is not taken for the whole group and
        // holds no address, so the send fails.
        QTest::newRow("Alle") << u"Alle"_s << QString();
        // The guest is not a member of this exam's group; the address between the parentheses is
        // enough.
        QTest::newRow("name and address") << u"Gast (gast@x.de)"_s << u"gast@x.de"_s;
    }

    void judgeGroupTypedText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, address);
        writeSystemFiles({u"Reisekostenabrechnung.pdf"_s, u"JP_A4_zum_falten.pdf"_s});
        // The exam does have a member with an address. If "Alle" were read as "alle", the mail
        // would go out and the failing row would notice it.
        const qint64 exam = addMailExam(u"JP"_s, {{u"plemail"_s, u"leiter@x.de"_s}});
        startWindow();
        m_host->goToExam(exam);
        judgeGroup()->setEditText(typed);
        click("Button19");
        QCOMPARE(Prompts::log().size(), 2);
        if (address.isEmpty()) {
            QCOMPARE(Prompts::log().at(1).text, u"Fehler beim Mailversand"_s);
            // The details quote the address that was tried, and for this text there is nothing
            // between the quotation marks.
            QVERIFY2(Prompts::log().at(1).details.contains(u"\"\""_s), qPrintable(Prompts::log().at(1).details));
            QCOMPARE(received().size(), 0);
            QCOMPARE(examColumn(exam, u"rmaildate"_s), QString());
            QVERIFY(m_host->child<QLabel>("Label123")->isHidden());
        } else {
            QCOMPARE(SmtpPeer::rcpts(received().first()), (QStringList{senderAddress, address}));
        }
    }

    void judgeGroupQuestionFirst()
    {
        writeSystemFiles({u"Reisekostenabrechnung.pdf"_s, u"JP_A4_zum_falten.pdf"_s});
        const qint64 exam = addMailExam();
        startWindow();
        m_host->goToExam(exam);
        m_confirm = false;
        // Nothing is chosen, yet the click has an effect: this button stays enabled without a
        // recipient, unlike Button17.
        click("Button19");
        expectPrompts({{PromptRequest::Kind::Confirm, question}});
        m_confirm = true;
        Prompts::clearLog();
        m_host->child<QPlainTextEdit>("DBMemo3")->setPlainText(u"ungespeichert"_s);
        click("Button19");
        // The question comes first here too, and the check for a recipient follows it. The text
        // has no " !" at the end.
        expectPrompts({{PromptRequest::Kind::Confirm, question},
                       {PromptRequest::Kind::Information, u"Kein Empfänger ausgewählt"_s}});
        QCOMPARE(m_host->exams->state(), Dataset::State::Edit); // stored only after the recipient check
        QCOMPARE(received().size(), 0);
    }

    // A file the mail must carry is missing: said before anything is asked or sent, with the
    // folder it belongs in; a document of System/ can be chosen and is copied there under its name.
    void missingFileSaidFirst_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("choose");
        QTest::newRow("judge group, cancelled") << u"Button19"_s << false;
        QTest::newRow("judge group test mail, cancelled") << u"Button20"_s << false;
        QTest::newRow("participants' ZSO, cancelled") << u"Button17"_s << false;
        QTest::newRow("judge group, files chosen") << u"Button19"_s << true;
        QTest::newRow("participants test mail, file chosen") << u"Button18"_s << true;
    }

    void missingFileSaidFirst()
    {
        QFETCH(QString, button);
        QFETCH(bool, choose);
        const bool judges = button == u"Button19"_s || button == u"Button20"_s;
        // The tick makes ZSO.pdf necessary for the participants. The judges' mail for JP needs its
        // leaflet and the travel expense form without any tick, and none of the three is written
        // here.
        const qint64 exam = addMailExam(u"JP"_s, {{u"tmailzpo"_s, u"Y"_s}, {u"plemail"_s, u"leiter@x.de"_s}});
        addMailEntry(exam, u"Asta"_s, 1, u"Y"_s, {}, u"eigner@x.de"_s);
        // Lies outside System/ and has a name of its own, so the test can tell that the copy gets
        // the required name and not the chosen one.
        const QString chosen = m_host->folder + u"Downloads/Faltblatt JP.pdf"_s;
        writeFile(chosen, "%PDF-1.4 gewählt");
        startWindow();
        m_host->goToExam(exam);
        judgeGroup()->setEditText(u"alle"_s);
        chooseParticipant(u"alle"_s);
        m_choose = choose;
        m_nextPath = chosen;
        Prompts::clearLog();
        click(button.toLatin1().constData());

        // absolutePath() of a file in System/ gives the folder without a slash at the end, in the
        // form the prompt shows. The name x is arbitrary; the file need not exist.
        const QString system = QDir::toNativeSeparators(QFileInfo(m_host->folder + u"System/x"_s).absolutePath());
        // In the order in which the files are offered, which the comparison of the prompts depends
        // on.
        const QStringList missing = judges ? QStringList{u"JP_A4_zum_falten.pdf"_s, u"Reisekostenabrechnung.pdf"_s}
                                           : QStringList{u"ZSO.pdf"_s};
        const auto offerFor = [&](const QString& name) {
            return u"Die Datei „%1“ fehlt im Ordner „%2“. Sie muss mit dieser Mail versendet werden; ohne sie wird "
                   u"die Mail nicht gesendet."_s.arg(name, system);
        };
        const QList<PromptRequest>& log = Prompts::log();
        QVERIFY(!log.isEmpty());
        QCOMPARE(log[0].kind, PromptRequest::Kind::Offer);
        QCOMPARE(log[0].text, offerFor(missing[0]));
        QCOMPARE(log[0].action, u"Datei auswählen …"_s);
        if (!choose) {
            QCOMPARE(log.size(), 1); // no question, no connection
            QCOMPARE(received().size(), 0);
            // Cancelling must not leave a file behind under the required name.
            QVERIFY(!QFile::exists(m_host->folder + u"System/"_s + missing[0]));
            return;
        }
        QList<std::pair<PromptRequest::Kind, QString>> expected;
        // Each missing file brings its own offer and file dialog. Button19 with two missing files
        // gives four prompts, then the question and the message, six in all; Button18 with one
        // gives three.
        for (const QString& name : missing)
            expected << std::pair{PromptRequest::Kind::Offer, offerFor(name)}
                     << std::pair{PromptRequest::Kind::OpenFile, name + u" auswählen"_s};
        if (button == u"Button19"_s)
            expected << std::pair{PromptRequest::Kind::Confirm, question}
                     << std::pair{PromptRequest::Kind::Information, u"Mail wurde gesendet"_s};
        else
            expected << std::pair{PromptRequest::Kind::Information, u"Testmail wurde gesendet"_s};
        expectPrompts(expected);
        QCOMPARE(received().size(), 1);
        const QStringList names = fileNames(SmtpPeer::summarize(lastEml()));
        for (const QString& name : missing) {
            QVERIFY2(names.contains(name), qPrintable(names.join(u", "_s)));
            QFile copy(m_host->folder + u"System/"_s + name);
            QVERIFY(copy.open(QIODevice::ReadOnly));
            // The hook returns the same path for each dialog, so the copies have the same content
            // although their names differ.
            QCOMPARE(copy.readAll(), QByteArray("%PDF-1.4 gewählt"));
        }
        // The chosen file is copied, not moved.
        QVERIFY(QFile::exists(chosen));
        // The list shows them as found.
        const auto* list = m_host->child<QListWidget>(judges ? "ListBox2" : "ListBox1");
        for (int i = 0; i < list->count(); ++i)
            QVERIFY2(!list->item(i)->text().endsWith(u" – fehlt"_s), qPrintable(list->item(i)->text()));
    }

    // A missing file outside System/ (the invitation not made yet) is named with its folder; nothing is sent.
    void missingInvitationSaidFirst()
    {
        const qint64 exam = addMailExam(u"JP"_s);
        addMailEntry(exam, u"Asta"_s, 1, u"Y"_s, {}, u"eigner@x.de"_s);
        const QString pdf = qenta::exam::invitationPdfPath(
            m_host->folder, qenta::exam::examFileStem(u"JP"_s, u"Groß Süstedt"_s, u"12.04.2025"_s));
        // addMailExam() has just written this file. The check on remove() also proves that the
        // path built here is the one used there.
        QVERIFY(QFile::remove(pdf));
        startWindow();
        m_host->goToExam(exam);
        chooseParticipant(u"alle"_s);
        click("Button17");
        // An error and not an offer: only documents in System/ can be replaced by a chosen file.
        // It is the single prompt, so the send question was not reached.
        expectPrompts({{PromptRequest::Kind::Error,
                        u"Die Datei „%1“ fehlt im Ordner „%2“. Sie muss mit dieser Mail versendet werden; ohne sie "
                        u"wird die Mail nicht gesendet."_s.arg(QFileInfo(pdf).fileName(),
                                                               QDir::toNativeSeparators(QFileInfo(pdf).absolutePath()))}});
        QCOMPARE(received().size(), 0);
    }

    // Attachments by exam type, every box ticked.
    void judgeGroupAttachments_data()
    {
        QTest::addColumn<QString>("type");
        // The documents that depend on the type. In the mail they stand between Merkblatt_PL.pdf
        // and the travel expense form, so their order within a row counts.
        QTest::addColumn<QStringList>("system");
        // With the same ticks the types differ: SJG and VStP each get a document of their own and
        // no PO.pdf, GP gets PO.pdf and a leaflet, and WT gets PO.pdf alone.
        QTest::newRow("SJG") << u"SJG"_s << QStringList{u"LZ-SJG.pdf"_s};
        QTest::newRow("VStP") << u"VStP"_s << QStringList{u"VStPO.pdf"_s};
        QTest::newRow("GP") << u"GP"_s << QStringList{u"PO.pdf"_s, u"GP_A4_zum_falten.pdf"_s};
        QTest::newRow("WT") << u"WT"_s << QStringList{u"PO.pdf"_s};
    }

    void judgeGroupAttachments()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, system);
        // Only the expected documents are put in place. If the window asked for another one, the
        // offer would be declined by m_choose and no mail would arrive.
        writeSystemFiles(QStringList{u"ZSO.pdf"_s, u"FCI_339.pdf"_s, u"Merkblatt_PL.pdf"_s,
                                     u"Reisekostenabrechnung.pdf"_s}
                         + system);
        const qint64 exam = addMailExam(type, {{u"rmailzpo"_s, u"Y"_s}, {u"rmailfci"_s, u"Y"_s},
                                               {u"rmailpo"_s, u"Y"_s}, {u"rmailpl"_s, u"Y"_s},
                                               {u"memail"_s, u"stelle@x.de"_s}});
        startWindow();
        m_host->goToExam(exam);
        judgeGroup()->setEditText(u"alle"_s);
        click("Button19");
        QCOMPARE(received().size(), 1);
        const QString stem = qenta::exam::examFileStem(type, u"Groß Süstedt"_s, u"12.04.2025"_s);
        const QStringList expected = QStringList{u"Einladung_"_s + stem + u".pdf"_s, u"Aufstellung_"_s + stem + u".pdf"_s,
                                                 u"ZSO.pdf"_s, u"FCI_339.pdf"_s, u"Merkblatt_PL.pdf"_s}
                                     + system + QStringList{u"Reisekostenabrechnung.pdf"_s};
        QCOMPARE(fileNames(SmtpPeer::summarize(lastEml())), expected);
    }

    // "Datei wählen" and the check on leaving, on both pages.
    void extraAttachmentField_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("page");
        QTest::newRow("participants") << u"Edit2"_s << u"Button24"_s << u"TabSheet17"_s;
        QTest::newRow("judge group") << u"Edit1"_s << u"Button23"_s << u"TabSheet18"_s;
    }

    void extraAttachmentField()
    {
        QFETCH(QString, edit);
        QFETCH(QString, button);
        QFETCH(QString, page);
        addMailExam();
        startWindow();
        // A widget takes the keyboard focus only when it is visible. This test follows the focus,
        // so the window has to be shown and both tab widgets turned to the page of the field.
        m_host->showWindow();
        auto* tabs = m_host->child<QTabWidget>("PageControl1");
        tabs->setCurrentWidget(m_host->child<QWidget>("TabSheet16"));
        m_host->child<QTabWidget>("PageControl5")->setCurrentWidget(m_host->form->findChild<QWidget*>(page));
        auto* field = m_host->form->findChild<QLineEdit*>(edit);
        auto* choose = m_host->form->findChild<QPushButton*>(button);
        const QString file = m_host->folder + u"Anhang.pdf"_s;
        writeFile(file, "%PDF-1.4");

        // The hook accepts this path because it is not empty, so it is the window itself that must
        // notice the missing file and leave the field alone.
        m_nextPath = m_host->folder + u"fehlt.pdf"_s; // not there: nothing changes
        choose->click();
        QCOMPARE(Prompts::log().last().kind, PromptRequest::Kind::OpenFile);
        QCOMPARE(Prompts::log().last().filter, u"PDF|*.pdf"_s);
        QCOMPARE(field->text(), QString());
        m_nextPath = file;
        choose->click();
        QCOMPARE(field->text(), QDir::toNativeSeparators(file));
        // The focus can change with a delay through the event loop, so the check is repeated until
        // it holds or times out.
        QTRY_VERIFY(field->hasFocus());

        Prompts::clearLog();
        field->setText(u"C:/gibt/es/nicht.pdf"_s);
        // Setting the text alone does not start the check; leaving the field does. The focus goes
        // to the button beside it as if by the Tab key.
        choose->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(Prompts::loggedTexts(), QStringList{u"Datei nicht vorhanden !"_s});
        QTRY_VERIFY(field->hasFocus());
        // The wrong path stays in the field, with the focus back on it, so that the user can
        // correct it.
        QCOMPARE(field->text(), u"C:/gibt/es/nicht.pdf"_s);
    }
};

// Supplies main() with a QApplication, which widgets need. The class with Q_OBJECT is declared in
// a source file and not in a header, so the moc output has to be included below it.
QTEST_MAIN(TestMailPages)
#include "test_mailpages.moc"
