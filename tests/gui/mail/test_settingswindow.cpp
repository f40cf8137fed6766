/*
 * Drives the settings window as a user would, by typing, moving the focus, clicking and closing,
 * and checks the fields, the prompts and store::settings() afterwards. Each test and data row
 * starts with default settings, an empty prompt log and a new window. Values travel both ways: a
 * test changes store::settings() and calls reshow() to bring them into the fields, then saves or
 * closes and looks at what came back. Prompts are answered by answer(), which takes its replies
 * from m_nextPath and m_closeChoice, so these must be set before the action that triggers the
 * prompt. Test mails go to a local SMTP peer.
 */
#include "../../core/mail/smtppeer.h"

#include "app/appcontext.h"
#include "common/prompts.h"
#include "mail/smtpsender.h"
#include "mail/tformeinstellungen.h"
#include "store/settings.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace qenta;
using namespace qenta::ui;

namespace {

const QString gmailHintText = QStringLiteral("Um Gmail verwenden zu können, melden Sie sich bei Gmail an und erstellen "
                                         "ein APP-Kenwort !");
const QString senderAddress = QStringLiteral("versand@lg-test.de");

} // namespace

class TestSettingsWindow final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    // Created in init() and destroyed in cleanup(), so no typed text or extra list item passes
    // from one test to the next.
    std::unique_ptr<TFormEinstellungen> m_form;
    // Reply to the next file dialog; empty means the user cancelled it.
    QString m_nextPath;
    Prompts::Choice m_closeChoice = Prompts::Choice::No; // "Änderungen speichern?"

    // Finds a control by its object name and type. A missing control ends the whole run through
    // qFatal(), so callers can use the pointer without a check.
    template <typename T>
    T* child(const char* name)
    {
        T* w = m_form->findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }

    QLineEdit* edit(const char* name) { return child<QLineEdit>(name); }

    // Shows the window afresh, as the main window does each time.
    void reshow()
    {
        // Calling show() on a visible window does nothing, so it is hidden first. The fields take
        // over the current settings when the window is shown, which also discards unsaved text. A
        // failed QVERIFY here leaves only this helper: the test is marked as failed, but its
        // caller goes on.
        m_form->hide();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

    // Leaves a field the way the user does: the focus goes on to another one.
    void leave(QLineEdit* field, QWidget* next)
    {
        // Events are processed after each focus change, and once more at the end, so that whatever
        // the window does on leaving the field, including setting the focus back, has happened
        // before the caller checks it.
        field->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        next->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Turns the test's members into a reply. For the question about saving, Yes gives accepted,
    // Cancel gives cancelled, and No is the case where both stay false. Other kinds, such as
    // messages, get the default answer.
    PromptAnswer answer(const PromptRequest& r) const
    {
        PromptAnswer a;
        if (r.kind == PromptRequest::Kind::OpenFile) {
            a.path = m_nextPath;
            a.accepted = !m_nextPath.isEmpty();
        }
        if (r.kind == PromptRequest::Kind::ConfirmOrCancel) {
            a.accepted = m_closeChoice == Prompts::Choice::Yes;
            a.cancelled = m_closeChoice == Prompts::Choice::Cancel;
        }
        return a;
    }

    // Counts the prompts whose whole text equals the given one; a partial match does not count.
    int count(const QString& text) { return int(Prompts::loggedTexts().count(text)); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        app::setProgramFolder(m_folder.path());
        // The variable is set before reloadDeployment() so that the reloaded deployment can pick
        // it up.
        qputenv("QENTA_EXTRA_CA", (SmtpPeer::caDir() + QStringLiteral("ca.pem")).toUtf8());
        app::reloadDeployment();
        Prompts::setHook([this](const PromptRequest& r) { return answer(r); });
    }

    void init()
    {
        m_closeChoice = Prompts::Choice::No;
        // Reset before the window is built, so that it starts from default values and not from
        // what the previous test saved.
        store::settings() = store::Settings{};
        Prompts::clearLog();
        m_form = std::make_unique<TFormEinstellungen>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

    void cleanup() { m_form.reset(); }

    void firstStartDefaults()
    {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Einstellungen"));
        QCOMPARE(edit("Edit1")->text(), QStringLiteral("QENTA.db"));
        QCOMPARE(edit("Edit2")->text(), QStringLiteral("LG-"));
        auto* port = child<QComboBox>("ComboBox1");
        QCOMPARE(port->currentText(), QStringLiteral("465"));
        QCOMPARE(port->count(), 2);
        QVERIFY(!port->isEditable());
        for (const char* name : {"Edit3", "Edit5", "Edit6", "Edit7", "Edit8"})
            QVERIFY2(edit(name)->text().isEmpty(), name);
        QCOMPARE(edit("Edit6")->echoMode(), QLineEdit::Password);
        const QStringList labels{QStringLiteral("Datenbank Pfad :"), QStringLiteral("Landesgruppe :"),
                                 QStringLiteral("Mail-Server :"),    QStringLiteral("Mail-Port :"),
                                 QStringLiteral("Mail-Benutzer :"),  QStringLiteral("Mail-Passwort :"),
                                 QStringLiteral("Mail-Absender :"),  QStringLiteral("Absender Name :")};
        // The labels count from 1 and the list from 0, so labels[0] belongs to Label1 and
        // labels[7] to Label8.
        for (int i = 0; i < labels.size(); ++i)
            QCOMPARE(child<QLabel>(qPrintable(QStringLiteral("Label%1").arg(i + 1)))->text(), labels[i]);
        QCOMPARE(child<QPushButton>("Button1")->text(), QStringLiteral("Datenbank wählen"));
        QCOMPARE(child<QPushButton>("Button2")->text(), QStringLiteral("speichern und schließen"));
        QCOMPARE(child<QPushButton>("Button3")->text(), QStringLiteral("Testmail senden"));
    }

    void gmailHint_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("hints");
        QTest::newRow("Gmail host") << app::deployment().gmailHost << 1;
        // The host is compared exactly as typed: capitals or a leading blank are enough to
        // suppress the hint.
        QTest::newRow("other letter case") << app::deployment().gmailHost.toUpper() << 0;
        QTest::newRow("leading blank") << QLatin1Char(' ') + app::deployment().gmailHost << 0;
        QTest::newRow("other host") << QStringLiteral("mail.example.org") << 0;
    }

    void gmailHint()
    {
        QFETCH(QString, server);
        QFETCH(int, hints);
        edit("Edit3")->setText(server);
        leave(edit("Edit3"), edit("Edit5"));
        QCOMPARE(count(gmailHintText), hints);
        // With the line above, this rules out any other prompt: for hints = 0 the log must be
        // empty.
        QCOMPARE(Prompts::log().size(), hints);
        QCOMPARE(edit("Edit3")->text(), server);
        QVERIFY(edit("Edit5")->hasFocus());
        // The log is not cleared in between, so the total doubles: 1 becomes 2 for the Gmail host,
        // and 0 stays 0 for the others.
        leave(edit("Edit3"), edit("Edit5")); // once per leaving
        QCOMPARE(count(gmailHintText), 2 * hints);
    }

    void senderCheckOnLeaving()
    {
        edit("Edit7")->setText(QStringLiteral("Versand@LG"));
        leave(edit("Edit7"), edit("Edit8"));
        QCOMPARE(Prompts::loggedTexts(), QStringList{QStringLiteral("Mailadresse ist nicht gültig !")});
        // The focus was moved to Edit8, so finding it in Edit7 shows that the warning sent the
        // user back. The wrong text stays there to be corrected.
        QVERIFY(edit("Edit7")->hasFocus());
        QCOMPARE(edit("Edit7")->text(), QStringLiteral("Versand@LG"));

        Prompts::clearLog();
        // An empty sender counts as no entry, not as a wrong one: leaving the field gives no
        // warning, and it can be saved.
        edit("Edit7")->clear();
        leave(edit("Edit7"), edit("Edit8"));
        QVERIFY(Prompts::log().isEmpty());
        child<QPushButton>("Button2")->click();
        QCOMPARE(store::settings().sender, QString());
    }

    // The save button takes the focus with the mouse press: the warning comes while the window is
    // still open, and saving goes on with the text as typed.
    void senderCheckBeforeSaveButtonCloses()
    {
        bool openAtWarning = false;
        // Records whether the window was still visible when the prompt came. The flag starts as
        // false, so the check on it also fails if there was no prompt at all.
        Prompts::setHook([&](const PromptRequest& r) {
            openAtWarning = m_form->isVisible();
            return answer(r);
        });
        edit("Edit7")->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(edit("Edit7")->hasFocus());
        QTest::keyClicks(edit("Edit7"), QStringLiteral("Versand@LG"));
        auto* save = child<QPushButton>("Button2");
        // A real mouse click is needed here: click() would press the button without moving the
        // focus out of Edit7, and the check on leaving the field would not be exercised.
        QTest::mouseClick(save, Qt::LeftButton);
        Prompts::setHook([this](const PromptRequest& r) { return answer(r); });

        QCOMPARE(Prompts::loggedTexts(), QStringList{QStringLiteral("Mailadresse ist nicht gültig !")});
        QVERIFY(openAtWarning);
        QCOMPARE(store::settings().sender, QStringLiteral("Versand@LG"));
    }

    void storedPortIsShownAndKept_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("items");
        QTest::newRow("587") << "587" << 2;
        // A port outside the fixed list gets an item of its own, so the box holds 3 items. An
        // empty port adds none: the box keeps its 2 items and shows an empty text.
        QTest::newRow("hand-edited 2525") << "2525" << 3;
        QTest::newRow("empty") << "" << 2;
    }

    void storedPortIsShownAndKept()
    {
        QFETCH(QString, stored);
        QFETCH(int, items);
        store::settings().port = stored;
        reshow();
        auto* port = child<QComboBox>("ComboBox1");
        QCOMPARE(port->count(), items);
        QCOMPARE(port->currentText(), stored);
        child<QPushButton>("Button2")->click();
        // Saving without touching the box must not replace an unusual or empty port with one of
        // the fixed ones.
        QCOMPARE(store::settings().port, stored);
        // the extra item belongs to that stored value only
        store::settings().port = QStringLiteral("465");
        // The same window is shown again, so an item left over from 2525 would make the count 3.
        reshow();
        QCOMPARE(port->count(), 2);
    }

    void saveWritesBackAndCloseBoxDoesNot()
    {
        // A copy, not a reference: it stays as the expected state while the window writes to the
        // real settings.
        store::Settings before = store::settings();
        before.server = QStringLiteral("smtp.example.org");
        before.password = QStringLiteral("alt");
        store::settings() = before;
        reshow();
        child<QPushButton>("Button2")->click();
        QCOMPARE(m_form->result(), int(QDialog::Accepted));
        // Compares the complete settings, so a field that loads or saves its value in a changed
        // form is noticed as well.
        QCOMPARE(store::settings(), before); // unchanged fields write back the same values

        reshow();
        edit("Edit1")->setText(QStringLiteral("/daten/lg.db"));
        edit("Edit2")->setText(QStringLiteral("LG-Süd"));
        edit("Edit3")->setText(QStringLiteral("mail.example.org"));
        // Index 1 is the port 587, as the check after saving shows; the default 465 is the other
        // item.
        child<QComboBox>("ComboBox1")->setCurrentIndex(1);
        edit("Edit5")->setText(QStringLiteral("benutzer"));
        edit("Edit6")->setText(QStringLiteral("neu"));
        edit("Edit7")->setText(QStringLiteral("lg@example.org"));
        edit("Edit8")->setText(QStringLiteral("Landesgruppe Süd"));
        m_form->close(); // close box, "Nein" to saving
        // The log still covers the whole test, so this also shows that the earlier save with
        // Button2 asked nothing.
        QCOMPARE(Prompts::loggedTexts(), QStringList{QStringLiteral("Änderungen speichern?")});
        QCOMPARE(store::settings(), before);

        reshow();
        QCOMPARE(edit("Edit6")->text(), QStringLiteral("alt")); // unsaved edits are discarded
        // Everything is entered again because reshow() has put the stored values back into the
        // fields.
        edit("Edit1")->setText(QStringLiteral("/daten/lg.db"));
        edit("Edit2")->setText(QStringLiteral("LG-Süd"));
        edit("Edit3")->setText(QStringLiteral("mail.example.org"));
        child<QComboBox>("ComboBox1")->setCurrentIndex(1);
        edit("Edit5")->setText(QStringLiteral("benutzer"));
        edit("Edit6")->setText(QStringLiteral("neu"));
        edit("Edit7")->setText(QStringLiteral("lg@example.org"));
        edit("Edit8")->setText(QStringLiteral("Landesgruppe Süd"));
        child<QPushButton>("Button2")->click();
        const store::Settings& s = store::settings();
        QCOMPARE(s.dbPath, QStringLiteral("/daten/lg.db"));
        QCOMPARE(s.groupName, QStringLiteral("LG-Süd"));
        QCOMPARE(s.server, QStringLiteral("mail.example.org"));
        QCOMPARE(s.port, QStringLiteral("587"));
        QCOMPARE(s.user, QStringLiteral("benutzer"));
        QCOMPARE(s.password, QStringLiteral("neu"));
        QCOMPARE(s.sender, QStringLiteral("lg@example.org"));
        QCOMPARE(s.senderName, QStringLiteral("Landesgruppe Süd"));
        QVERIFY(m_form->isHidden());
    }

    // Closing with the close box or Escape after a change asks whether to save it.
    void closingAsksAboutChanges_data()
    {
        QTest::addColumn<bool>("change");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<int>("choice"); // Prompts::Choice
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("open");
        // The choices travel through the data table as int and are cast back to Prompts::Choice in
        // the test.
        const int yes = int(Prompts::Choice::Yes), no = int(Prompts::Choice::No), cancel = int(Prompts::Choice::Cancel);
        QTest::newRow("Ja: saved and closed") << true << false << yes << true << false;
        QTest::newRow("Nein: discarded and closed") << true << false << no << false << false;
        QTest::newRow("Abbrechen: stays open") << true << false << cancel << false << true;
        QTest::newRow("Escape, Nein") << true << true << no << false << false;
        QTest::newRow("Escape, Abbrechen") << true << true << cancel << false << true;
        // The reply is set to Cancel on purpose: if the question came up although nothing was
        // changed, the window would stay open and the row would fail.
        QTest::newRow("nothing changed: no question") << false << false << cancel << false << false;
    }
    void closingAsksAboutChanges()
    {
        QFETCH(bool, change);
        QFETCH(bool, escape);
        QFETCH(int, choice);
        QFETCH(bool, saved);
        QFETCH(bool, open);
        store::settings().senderName = QStringLiteral("Landesgruppe");
        reshow();
        if (change) {
            // Without the tab reason used in leave(), QLineEdit does not select its text. The
            // typed " Nord" is therefore added to "Landesgruppe"; with a selection it would
            // replace it.
            edit("Edit8")->setFocus();
            QTest::keyClicks(edit("Edit8"), QStringLiteral(" Nord"));
        }
        Prompts::clearLog();
        // Set only now, because the reply must be in place when the window is closed.
        m_closeChoice = Prompts::Choice(choice);
        if (escape)
            QTest::keyClick(m_form.get(), Qt::Key_Escape);
        else
            m_form->close(); // close box
        // Back to the default before the checks, since a failing one leaves the function early.
        m_closeChoice = Prompts::Choice::No;

        QCOMPARE(Prompts::loggedTexts(), change ? QStringList{QStringLiteral("Änderungen speichern?")} : QStringList());
        if (change)
            QCOMPARE(Prompts::log().first().kind, PromptRequest::Kind::ConfirmOrCancel);
        QCOMPARE(m_form->isVisible(), open);
        QCOMPARE(store::settings().senderName,
                 saved ? QStringLiteral("Landesgruppe Nord") : QStringLiteral("Landesgruppe"));
        // After Cancel the dialog has not finished, so there is no result to check and the typed
        // text matters instead. Otherwise the result tells the two endings apart: Accepted after
        // saving, Rejected after discarding or when nothing was changed.
        if (open)
            QCOMPARE(edit("Edit8")->text(), QStringLiteral("Landesgruppe Nord")); // nothing typed is lost
        else
            QCOMPARE(m_form->result(), int(saved ? QDialog::Accepted : QDialog::Rejected));
    }

    void chooseDatabase_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("taken");
        const QString existing = m_folder.filePath(QStringLiteral("verein.db"));
        // Opening for writing creates the empty file, and the destructor of QFile closes it. Only
        // its existence matters to the test.
        QFile f(existing);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot create %s", qPrintable(existing));
        QTest::newRow("existing file") << existing << true;
        QTest::newRow("file that does not exist") << m_folder.filePath(QStringLiteral("fehlt.db")) << false;
        QTest::newRow("cancelled") << QString() << false;
    }

    void chooseDatabase()
    {
        QFETCH(QString, answer);
        QFETCH(bool, taken);
        m_nextPath = answer;
        child<QPushButton>("Button1")->click();
        // Cleared before the checks, so that a later file dialog counts as cancelled even if one
        // of them fails.
        m_nextPath.clear();
        QCOMPARE(Prompts::log().size(), 1);
        const PromptRequest& r = Prompts::log().first();
        QCOMPARE(r.kind, PromptRequest::Kind::OpenFile);
        QCOMPARE(r.folder, app::programFolder());
        QCOMPARE(r.filter, QStringLiteral("Datenbank|*.db"));
        QCOMPARE(r.fileName, QStringLiteral("QENTA.db"));
        // A path is taken over only if the file exists. For "fehlt.db" the dialog is accepted, yet
        // Edit1 keeps "QENTA.db", just as after cancelling.
        QCOMPARE(edit("Edit1")->text(), taken ? answer : QStringLiteral("QENTA.db"));
    }

    // The test mail takes the account from the fields, saved or not.
    void testMailUsesTypedValues_data()
    {
        QTest::addColumn<QString>("typedPassword");
        QTest::addColumn<bool>("sent");
        QTest::newRow("new password, not saved") << "neu" << true;
        QTest::newRow("wrong password") << "falsch" << false;
    }

    void testMailUsesTypedValues()
    {
        QFETCH(QString, typedPassword);
        QFETCH(bool, sent);
        SmtpPeer peer;
        SmtpPeer::Options o;
        o.mode = QStringLiteral("starttls");
        // The peer expects "neu" while the settings hold "alt". A mail sent with the stored
        // password would be refused, so the first row passes only if the typed one is used.
        o.password = QStringLiteral("neu");
        QVERIFY(peer.start(o));
        store::Settings& s = store::settings();
        s.server = SmtpPeer::host();
        s.port = QString::number(peer.port()); // another port than 465: STARTTLS
        s.user = senderAddress;
        s.password = QStringLiteral("alt");
        s.sender = senderAddress;
        // Since s refers to the live settings, the state to compare with at the end has to be a
        // copy.
        const store::Settings before = s;
        reshow();
        edit("Edit6")->clear();
        QTest::keyClicks(edit("Edit6"), typedPassword);

        child<QPushButton>("Button3")->click();
        // Checked before looking at the outcome, because the window must be usable again and the
        // wait cursor gone after a failure as well as after a success.
        QVERIFY(m_form->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(Prompts::log().size(), 1);
        const PromptRequest& r = Prompts::log().first();
        if (sent) {
            QCOMPARE(r.kind, PromptRequest::Kind::Information);
            QCOMPARE(r.text, QStringLiteral("Testmail wurde gesendet"));
            QCOMPARE(peer.envelopes().size(), 1);
            // The test mail goes to the sender's own address, so no other recipient may appear in
            // the envelope.
            QCOMPARE(SmtpPeer::rcpts(peer.envelopes().first()), QStringList{senderAddress});
            const QJsonObject summary = SmtpPeer::summarize(peer.emlPath(1));
            QCOMPARE(summary.value(QStringLiteral("subject")).toString(), QStringLiteral("Testmail QENTA Prüfungsprogramm"));
            QCOMPARE(summary.value(QStringLiteral("x_mailer")).toString(), QStringLiteral("'QENTA SMTP Client'"));
        } else {
            QCOMPARE(r.kind, PromptRequest::Kind::Error);
            QVERIFY2(r.text.startsWith(QStringLiteral("Fehler beim Mailversand. Fehler : ")), qPrintable(r.text));
            // The text must point to the login as the cause, not just say that sending failed.
            QVERIFY2(r.text.contains(QStringLiteral("Anmeldung")), qPrintable(r.text));
            QCOMPARE(peer.envelopes().size(), 0);
        }
        QVERIFY(m_form->isVisible()); // the window stays open
        m_form->close(); // "Nein" to saving the typed password
        // Neither the test mail nor closing with "Nein" may store the typed password; the settings
        // still hold "alt".
        QCOMPARE(store::settings(), before);
    }

    void emptyPortSelectionSendsNothing()
    {
        // An empty stored port leaves the box without a selection. The server is filled in, so
        // that the missing port is what the error is about.
        store::settings().port.clear();
        store::settings().server = QStringLiteral("127.0.0.1");
        reshow();
        child<QPushButton>("Button3")->click();
        QCOMPARE(Prompts::log().size(), 1);
        QCOMPARE(Prompts::log().first().kind, PromptRequest::Kind::Error);
        // The expected text comes from the mail code itself, called with the same empty port, so
        // the wording is not repeated here.
        QCOMPARE(Prompts::log().first().text, mail::invalidPortText(QString()));
    }
};

QTEST_MAIN(TestSettingsWindow)
#include "test_settingswindow.moc"
