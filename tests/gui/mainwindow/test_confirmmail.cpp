/*
 * Sends mails from a real main window to a local SMTP peer and compares three views of each run:
 * the prompts shown, the envelopes and mails the peer received, and the dates stored in the
 * database. One peer serves all tests and keeps collecting, so each test remembers how many
 * envelopes were there before and looks only at later ones. Each test gets a fresh host, adds its
 * exam and entries, and only then calls startWindow(), which points the mail settings at the peer,
 * shows the exam and empties the prompt log.
 */
#include "../../core/mail/smtppeer.h"
#include "mainwindowhost.h"

#include "app/clock.h"
#include "mainwindow/confirmmailcontroller.h"
#include "store/confirmstore.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace testhost;
using qenta::ui::PromptAnswer;

namespace {

// Serves as the peer's login, the program's mail user and the sender. The sender is also a
// recipient of every mail, so it comes first in the expected recipient lists.
const QString senderAddress = u"versand@lg-test.de"_s;
const QString refused = u"abgelehnt@lg-test.de"_s;

} // namespace

// The page "Meldebestätigung": one mail per entry through the real window, against the loopback
// SMTP peer.
class TestConfirmMail final : public QObject
{
    Q_OBJECT

private:
    SmtpPeer m_peer;
    std::unique_ptr<Host> m_host;
    // Number of envelopes the peer held before the run being checked; received() and subjects()
    // skip that many.
    int m_seen = 0;
    QStringList m_progressSeen; // texts of the progress window while a run was going on

    qint64 addEntry(qint64 exam, const QString& dog, const QString& ownerMail, const QString& handlerMail,
                    bool paid, const QString& fee = u"45 €"_s)
    {
        // The handler's address goes into femail and the owner's into bemail, so the values are
        // bound in another order than the parameters. Every entry gets running number 1; a test
        // that needs an order sets it afterwards.
        return sql(u"insert into MELDUNGEN (pruefung, name, zbnr, reihenfolge, wieeigentuemer, femail, bemail, zahlung, "
                   "preis, bvorname, bname) values (?, ?, ?, 1, 'N', ?, ?, ?, ?, 'Jürgen', 'Weiß')"_s,
                   {exam, dog, u"DD 1/21"_s, handlerMail, ownerMail, paid ? u"Y"_s : u"N"_s, fee})
            .toLongLong();
    }

    qint64 addConfirmExam()
    {
        // Kind, place and date return in the expected subjects, as in "JP Groß Süstedt
        // 12.04.2025".
        return addExam({{u"pruefung"_s, u"Frühjahrsprüfung"_s},
                        {u"datum"_s, u"12.04.2025"_s},
                        {u"pruefungart"_s, u"JP"_s},
                        {u"port"_s, u"Groß Süstedt"_s},
                        {u"mvorname"_s, u"Maria"_s},
                        {u"mname"_s, u"Müller"_s},
                        {u"miban"_s, u"DE89 3704 0044 0532 0130 00"_s}});
    }

    void startWindow(qint64 exam)
    {
        qenta::store::prepareDatabase(m_host->dbPath);
        m_host->start();
        // A reference to the program's live settings: the changes take effect in memory, on the
        // window already started.
        qenta::store::Settings& s = qenta::store::settings();
        s.server = SmtpPeer::host();
        s.port = QString::number(m_peer.port());
        s.user = senderAddress;
        s.password = u"geheim"_s;
        s.sender = senderAddress;
        s.senderName = u"Landesgruppe Süd"_s;
        // Only questions are accepted. Messages are merely logged, and any other prompt counts as
        // cancelled.
        Prompts::setHook([](const PromptRequest& r) {
            PromptAnswer a;
            a.accepted = r.kind == PromptRequest::Kind::Confirm;
            return a;
        });
        m_host->goToExam(exam);
        // Rereads the page for the chosen exam. The log is emptied after it, so the first prompt a
        // test sees is its own.
        m_host->form->confirmMail()->refresh();
        Prompts::clearLog();
    }

    void choose(const char* box, const QString& text)
    {
        QComboBox* combo = m_host->child<QComboBox>(box);
        const int index = combo->findText(text);
        // A failed check leaves only this helper, not the calling test, which then runs on with
        // the old choice.
        QVERIFY2(index >= 0, qPrintable(text));
        combo->setCurrentIndex(index);
        // Qt emits activated() only for a choice made by the user, not for setCurrentIndex(), so
        // it is emitted by hand.
        emit combo->activated(index);
    }

    // Clicks "Senden" and watches the progress window while the mails go out.
    void send()
    {
        m_progressSeen.clear();
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [this] {
            // The timer fires while the click below is still being handled, whenever the sending
            // code lets events run. The window is looked up anew each time because it may not
            // exist yet or be gone already. A text that stands for less than a tick can be missed,
            // so tests should not rely on a complete list.
            if (auto* p = m_host->form->findChild<QProgressDialog*>(u"ConfirmProgress"_s))
                if (p->isVisible() && !m_progressSeen.contains(p->labelText()))
                    m_progressSeen << p->labelText();
        });
        watch.start(1);
        m_host->child<QPushButton>("ConfirmSendButton")->click();
    }

    QList<QJsonObject> received() const { return m_peer.envelopes().mid(m_seen); }

    QStringList subjects() const
    {
        QStringList list;
        // Mail files are numbered from 1, while the envelope list counts from 0: with 2 envelopes
        // seen and 4 there, this reads files 3 and 4.
        for (int n = m_seen + 1; n <= m_peer.envelopes().size(); ++n)
            list << SmtpPeer::summarize(m_peer.emlPath(n)).value(u"subject"_s).toString();
        return list;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFile::exists(SmtpPeer::caDir() + u"ca.pem"_s));
        // The variable has to be set before reloadDeployment(), which reads the deployment values
        // again; set later, it would come too late for the peer's certificate.
        qputenv("QENTA_EXTRA_CA", (SmtpPeer::caDir() + u"ca.pem"_s).toUtf8());
        qenta::app::reloadDeployment();
        SmtpPeer::Options o;
        o.mode = u"starttls"_s;
        o.user = senderAddress;
        // The peer turns down this one recipient, which lets a single entry fail while the others
        // go out.
        o.refuse = {refused};
        QVERIFY(m_peer.start(o));
    }

    void init()
    {
        m_host = std::make_unique<Host>();
        // The peer outlives the tests, so its present count is the starting point for this one.
        m_seen = int(m_peer.envelopes().size());
        // A fixed day makes the stored sending date predictable: 01.03.2025.
        qenta::app::setToday(QDate(2025, 3, 1));
    }

    void cleanup()
    {
        // The window goes first, while the fixed day still holds; the null date then removes it
        // for whatever runs next.
        m_host.reset();
        qenta::app::setToday({});
    }

    // All entries: one mail each, an entry without address listed as skipped, a refused address
    // failing its entry alone; the progress window counts, the dates are stored and shown.
    void confirmationsToAll()
    {
        const qint64 exam = addConfirmExam();
        // Four cases: Asta with two addresses, Bero with none, Cäsar with only the refused one,
        // and Dörte with one that works.
        const qint64 asta = addEntry(exam, u"Asta"_s, u"a@x.de"_s, u"f@x.de"_s, true);
        addEntry(exam, u"Bero"_s, QString(), QString(), false);
        addEntry(exam, u"Cäsar"_s, refused, QString(), false);
        const qint64 dora = addEntry(exam, u"Dörte vom Höllental"_s, u"d@x.de"_s, QString(), false);
        startWindow(exam);
        auto* tabs = m_host->child<QTabWidget>("PageControl5");
        QCOMPARE(tabs->tabText(tabs->indexOf(m_host->child<QWidget>("TabSheetBestaetigung"))), u"Meldebestätigung"_s);
        QCOMPARE(m_host->child<QPlainTextEdit>("ConfirmText")->toPlainText(),
                 qenta::mail::defaultConfirmText(qenta::mail::ConfirmKind::Confirmation));

        send();
        const QList<PromptRequest>& log = Prompts::log();
        QCOMPARE(log.size(), 2);
        // The question counts all four entries, Bero included; only the result tells them apart: 2
        // sent, 1 skipped, 1 failed.
        QCOMPARE(log[0].text, u"4 Mails senden?"_s);
        // One failure turns the closing message into an error, with the refused address in its
        // details.
        QCOMPARE(log[1].kind, PromptRequest::Kind::Error);
        QCOMPARE(log[1].text, u"Gesendet: 2\nÜbersprungen (keine Mailadresse): 1 (Bero)\nFehlgeschlagen: 1"_s);
        QVERIFY2(log[1].details.startsWith(u"Fehlgeschlagen – Cäsar: "_s) && log[1].details.contains(refused),
                 qPrintable(log[1].details));
        QVERIFY2(!m_progressSeen.isEmpty() && m_progressSeen.last().endsWith(u" von 4 gesendet"_s),
                 qPrintable(m_progressSeen.join(u'|')));

        const QList<QJsonObject> mails = received();
        QCOMPARE(mails.size(), 2);
        // Owner and handler share one mail, so Asta's two addresses make one envelope and not two.
        QCOMPARE(SmtpPeer::rcpts(mails[0]), QStringList({senderAddress, u"a@x.de"_s, u"f@x.de"_s}));
        QCOMPARE(subjects(), QStringList({u"Meldebestätigung JP Groß Süstedt 12.04.2025: Asta"_s,
                                          u"Meldebestätigung JP Groß Süstedt 12.04.2025: Dörte vom Höllental"_s}));

        const QSqlDatabase db = QSqlDatabase::database(QLatin1String(qenta::ui::mainConnectionName));
        const QHash<qint64, qenta::store::SentDates> dates = qenta::store::confirmSentDates(db, exam);
        // Only the two entries whose mail went out have a date; the skipped and the failed one get
        // no record, so they still count as not confirmed.
        QCOMPARE(dates.size(), 2);
        QCOMPARE(dates.value(asta).confirmation, u"01.03.2025"_s);
        QCOMPARE(dates.value(dora).confirmation, u"01.03.2025"_s);
        auto* grid = m_host->child<QTableWidget>("ConfirmEntries");
        QCOMPARE(grid->rowCount(), 4);
        QCOMPARE(grid->item(0, 1)->text(), u"Asta"_s);
        QCOMPARE(grid->item(0, 6)->text(), u"01.03.2025"_s);
        // Bero stays in the list with an empty date cell.
        QCOMPARE(grid->item(1, 6)->text(), QString());
    }

    // The list in running order, whatever order the entries came in, with every dog's name whole.
    void listInRunningOrderReadable()
    {
        const qint64 exam = addConfirmExam();
        const QStringList dogs{u"Asta vom Hirschberger Wald"_s, u"Bero"_s, u"Cäsar aus dem Werratal am Meißner"_s};
        // Sorted as text these numbers would stay 1, 24, 3; only a numeric order gives 1, 3, 24,
        // so the second dog must move to the end.
        const QList<int> order{1, 24, 3};
        for (int i = 0; i < dogs.size(); ++i)
            sql(u"update MELDUNGEN set reihenfolge = ? where id = ?"_s,
                {order[i], addEntry(exam, dogs[i], u"eigner%1@x.de"_s.arg(i), QString(), i != 1)});
        startWindow(exam);
        m_host->showWindow();
        // The page must really be shown, and pending events handled, before its column widths mean
        // anything.
        m_host->child<QTabWidget>("PageControl1")->setCurrentWidget(m_host->child<QWidget>("TabSheet16"));
        m_host->child<QTabWidget>("PageControl5")->setCurrentWidget(m_host->child<QWidget>("TabSheetBestaetigung"));
        QCoreApplication::processEvents();
        auto* grid = m_host->child<QTableWidget>("ConfirmEntries");
        QCOMPARE(grid->rowCount(), 3);
        QStringList rows;
        for (int row = 0; row < grid->rowCount(); ++row)
            rows << grid->item(row, 0)->text() + u' ' + grid->item(row, 1)->text();
        QCOMPARE(rows, (QStringList{u"1 "_s + dogs[0], u"3 "_s + dogs[2], u"24 "_s + dogs[1]}));
        // Each column of names and numbers holds its longest text (the cell's margins aside).
        const QFontMetrics metrics(grid->font());
        for (int column : {0, 1, 2, 3, 5})
            for (int row = 0; row < grid->rowCount(); ++row) {
                // The 6 pixels come on top of the bare text width. The name of a column that is
                // too narrow appears in the failure text with its width.
                const QString text = grid->item(row, column)->text();
                QVERIFY2(grid->columnWidth(column) >= metrics.horizontalAdvance(text) + 6,
                         qPrintable(u"%1: %2 px"_s.arg(text).arg(grid->columnWidth(column))));
            }
        // The choice of one entry lists them in the same order.
        auto* box = m_host->child<QComboBox>("ConfirmRecipient");
        // Entries start at index 1, since index 0 is not one of them.
        QCOMPARE(box->itemText(1), dogs[0]);
        QCOMPARE(box->itemText(2), dogs[2]);
    }

    // Reminders go to the unpaid entries only; one chosen entry gets its mail alone; the edited
    // text is kept with the exam and used with every placeholder filled.
    void remindersAndOneEntry()
    {
        const qint64 exam = addConfirmExam();
        // Asta has paid, so of three entries only two are due a reminder.
        addEntry(exam, u"Asta"_s, u"a@x.de"_s, QString(), true);
        addEntry(exam, u"Bero"_s, u"b@x.de"_s, QString(), false, u"45,00 EUR"_s);
        addEntry(exam, u"Cora"_s, u"c@x.de"_s, QString(), false);
        startWindow(exam);
        choose("ConfirmKind", u"Zahlungserinnerung"_s);
        auto* text = m_host->child<QPlainTextEdit>("ConfirmText");
        QCOMPARE(text->toPlainText(), qenta::mail::defaultConfirmText(qenta::mail::ConfirmKind::Reminder));
        // The text is edited after the kind was chosen, because choosing the kind fills in that
        // kind's text.
        text->setPlainText(u"{Hund}: {Betrag}, {Zahlung}"_s);
        send();
        QCOMPARE(Prompts::log().first().text, u"2 Mails senden?"_s);
        QCOMPARE(Prompts::log().last().text, u"Gesendet: 2"_s);
        QCOMPARE(subjects(), QStringList({u"Zahlungserinnerung JP Groß Süstedt 12.04.2025: Bero"_s,
                                          u"Zahlungserinnerung JP Groß Süstedt 12.04.2025: Cora"_s}));
        const QJsonObject bero = SmtpPeer::summarize(m_peer.emlPath(m_seen + 1));
        const QJsonObject related = bero.value(u"parts"_s).toArray().first().toObject();
        QCOMPARE(related.value(u"type"_s).toString(), u"multipart/related"_s);
        const QSqlDatabase db = QSqlDatabase::database(QLatin1String(qenta::ui::mainConnectionName));
        // The edited text is stored for this exam under the reminder's own key, without a separate
        // click to save it.
        QCOMPARE(qenta::store::confirmText(db, exam, QString::fromLatin1(qenta::store::reminderKindKey)),
                 u"{Hund}: {Betrag}, {Zahlung}"_s);

        // A second run in the same test: the starting point moves past the reminders and the log
        // is emptied, so the checks below see only the new mail.
        m_seen = int(m_peer.envelopes().size());
        Prompts::clearLog();
        choose("ConfirmKind", u"Meldebestätigung"_s);
        // Choosing a recipient narrows the run to that entry; the question then uses the singular.
        choose("ConfirmRecipient", u"Cora"_s);
        send();
        QCOMPARE(Prompts::log().first().text, u"1 Mail senden?"_s);
        QCOMPARE(subjects(), QStringList{u"Meldebestätigung JP Groß Süstedt 12.04.2025: Cora"_s});
        QCOMPARE(SmtpPeer::rcpts(received().first()), QStringList({senderAddress, u"c@x.de"_s}));
    }

    // The test mail: the first entry's mail to the sender alone.
    void testMail()
    {
        const qint64 exam = addConfirmExam();
        addEntry(exam, u"Ärwin"_s, u"a@x.de"_s, u"f@x.de"_s, false);
        addEntry(exam, u"Bero"_s, u"b@x.de"_s, QString(), false);
        startWindow(exam);
        m_host->child<QPushButton>("ConfirmTestButton")->click();
        // The success message is the only prompt: a test mail goes out without a question first.
        QCOMPARE(Prompts::loggedTexts(), QStringList{u"Testmail wurde gesendet"_s});
        QCOMPARE(received().size(), 1);
        // Ärwin's two addresses are left out although the mail is made from that entry, so no
        // participant receives a test.
        QCOMPARE(SmtpPeer::rcpts(received().first()), QStringList{senderAddress});
        QCOMPARE(subjects(), QStringList{u"Testmail ! Meldebestätigung JP Groß Süstedt 12.04.2025: Ärwin"_s});
    }
};

QTEST_MAIN(TestConfirmMail)
#include "test_confirmmail.moc"
