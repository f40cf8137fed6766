// Taking judges, registration offices and dogs into the exam with "Auswahl", and "Löschen", driven
// through the real main window and master data windows (answered while they are shown modally).

#include "mainwindowhost.h"

#include "exam/copytables.h"
#include "mainwindow/takeovercontroller.h"
#include "masterdata/masterdatawindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>
#include <QToolButton>
#include <QPushButton>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;
using namespace testhost;
using qenta::exam::JudgeSlot;
using qenta::ui::MasterDataWindow;

namespace {

// Reads one column of the stored exam straight from the database, so a change that is only pending
// in the window would not be seen here. The column name is pasted into the statement because a
// placeholder can bind only a value; the id is bound.
QVariant examValue(qint64 exam, const QString& column)
{
    return scalar(u"select %1 from PRUEFUNGEN where id = ?"_s.arg(column), {exam});
}

// Runs action on the master data window once it is shown modally.
std::shared_ptr<bool> whenShown(QObject* owner, std::function<void(MasterDataWindow*)> action)
{
    // The flag is shared between the caller and the timer's lambda: the action runs later, while
    // the caller is still inside the click that opened the window, and the caller reads the flag
    // after that click has returned.
    auto seen = std::make_shared<bool>(false);
    auto* timer = new QTimer(owner);
    // A modal window holds up the click that opens it, so the action has to be armed before the
    // click. The timer keeps firing in the window's own event loop and looks every 10 ms for an
    // active master data window; ticks that find none, or some other window, are skipped.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action, seen] {
        auto* w = qobject_cast<MasterDataWindow*>(QApplication::activeModalWidget());
        if (!w)
            return;
        *seen = true;
        // Stopped before the action runs, because the action can open a further event loop, such
        // as a prompt, in which another tick would start it a second time. The timer is deleted
        // later since its own signal is still being handled.
        timer->stop();
        timer->deleteLater();
        action(w);
    });
    timer->start(10);
    return seen;
}

QAbstractButton* button(QWidget* w, const QString& name)
{
    // Callers use the result at once, so a missing button ends the run with its name instead of
    // handing back a null pointer.
    auto* b = w->findChild<QAbstractButton*>(name);
    if (!b)
        qFatal("no button %s", qPrintable(name));
    return b;
}

// Chooses the row with that id and presses "übernehmen".
std::function<void(MasterDataWindow*)> choose(qint64 id)
{
    // The id is captured by value because the action runs after this function has returned.
    // QVERIFY leaves only the lambda when it fails, which is why the action returns nothing.
    return [id](MasterDataWindow* w) {
        QVERIFY(w->query()->locateId(id));
        // The dog window has its "übernehmen" on Button2, the judge and office windows on Button3.
        const QString take = w->inherits("TFormHunde") ? u"Button2"_s : u"Button3"_s;
        QVERIFY(button(w, take)->isVisible());
        button(w, take)->click();
    };
}

const QString longMail = QString(58, u'a') + u"@example.org"_s; // 70 characters, roemail holds 50

// Inserts a judge with a value in each listed column, so that a column left out of the take-over
// shows up as a difference. The IBAN is a QVariant so that a test can pass QVariant() and get a
// judge with no value there. Returns the new row's id.
qint64 addFullJudge(const QVariant& iban = u"DE02120300000000202051"_s)
{
    return sql(u"insert into RICHTER (anrede, name, vorname, strasse, plz, ort, telefon, email, bank, iban, verein,"
               " richternummer, bp, sw, hinweis, ws, zs, wsnr) values ('Herr', 'Müller', 'Hans', 'Weg 1', '12345',"
               " 'Dorf', '0170', ?, 'Bank', ?, 'KK', 'R-9', 'Y', 'Y', 'Hinweis', 'Y', 'Y', 'WS-7')"_s,
               {longMail, iban})
        .toLongLong();
}

} // namespace

// The tests share one pattern: insert rows by SQL, start the window, go to the exam, arm an action
// with whenShown, click the button that opens the modal window, then compare the stored row with
// its source. The flag is checked after each such click, since without it a window that never
// opened could pass for one that changed nothing.
class TestTakeOver : public QObject
{
    Q_OBJECT

    std::unique_ptr<Host> m_host;

    // Tests that go to an exam insert it before calling this.
    void start()
    {
        m_host->start();
        m_host->form->createOtherWindows();
    }
    void click(const char* name) { m_host->child<QPushButton>(name)->click(); }

private slots:
    // QtTest calls init and cleanup around each data row too, so the five slots of judgeIntoSlot
    // each start with a fresh host.
    void init() { m_host = std::make_unique<Host>(); }
    void cleanup() { m_host.reset(); }

    // Pairs each judge slot with its "Auswahl" button. The slot travels as int, a type QtTest
    // columns take without registration.
    void judgeIntoSlot_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("pick");
        QTest::newRow("pl") << int(JudgeSlot::Pl) << u"Button1"_s;
        QTest::newRow("ro") << int(JudgeSlot::Ro) << u"Button2"_s;
        QTest::newRow("r2") << int(JudgeSlot::R2) << u"Button3"_s;
        QTest::newRow("r3") << int(JudgeSlot::R3) << u"Button4"_s;
        QTest::newRow("ra") << int(JudgeSlot::Ra) << u"Button5"_s;
    }
    // Every column of the copy table, the WS number only into ro, r2 and ra, nothing else touched;
    // an empty source value empties the target; twice gives what once gives.
    void judgeIntoSlot()
    {
        QFETCH(int, slot);
        QFETCH(QString, pick);
        const auto s = JudgeSlot(slot);
        const QString prefix = qenta::exam::slotPrefix(s);
        const qint64 judge = addFullJudge(QVariant()); // no IBAN
        // A second exam, so that the target is not the only row and goToExam has to find it.
        addExam({{u"pruefung"_s, u"Andere"_s}, {u"datum"_s, u"01.01.2020"_s}});
        // The old values tell three outcomes apart: "ALT" has to be emptied by the judge's missing
        // IBAN, "WS-alt" may change only where the copy table names rowsnr, and the office name
        // must stay.
        const qint64 exam = addExam({{u"pruefung"_s, u"VJP"_s},
                                     {u"datum"_s, u"01.05.2024"_s},
                                     {prefix + u"iban"_s, u"ALT"_s},
                                     {u"rowsnr"_s, u"WS-alt"_s},
                                     {u"mname"_s, u"Meldestelle"_s}});
        start();
        m_host->goToExam(exam);
        // The second round takes the same judge into a slot that is already filled and has to end
        // in the same state.
        for (int round = 0; round < 2; ++round) {
            const auto seen = whenShown(this, choose(judge));
            m_host->child<QPushButton>(qPrintable(pick))->click();
            QVERIFY(*seen);
            QCOMPARE(m_host->form->judgeSelection(), 0);
        }
        // Browse means the take-over has stored its change itself and leaves no edit open on the
        // exam.
        QCOMPARE(m_host->exams->state(), Dataset::State::Browse);

        QStringList filled;
        // Walks the copy table of the slot, so a pair added there is covered without a change
        // here. The targets are collected for the check on rowsnr below.
        for (const auto& c : qenta::exam::judgeCopyTable(s)) {
            const QVariant actual = examValue(exam, c.target);
            if (c.source == u"iban"_s)
                QVERIFY(actual.isNull()); // the empty source value empties the slot's IBAN
            else
                QCOMPARE(actual.toString(), scalar(u"select %1 from RICHTER"_s.arg(c.source)).toString());
            filled << c.target;
        }
        // Nothing else of the exam changed.
        QCOMPARE(examValue(exam, u"pruefung"_s).toString(), u"VJP"_s);
        QCOMPARE(examValue(exam, u"mname"_s).toString(), u"Meldestelle"_s);
        // With slot ro the table writes rowsnr, so the loop above has already compared it with
        // "WS-7". With the other slots it must still read "WS-alt".
        if (!filled.contains(u"rowsnr"_s))
            QCOMPARE(examValue(exam, u"rowsnr"_s).toString(), u"WS-alt"_s);
        for (JudgeSlot other : qenta::exam::allJudgeSlots)
            if (other != s)
                QVERIFY(examValue(exam, qenta::exam::slotPrefix(other) + u"name"_s).isNull());
        // The window adapted to the stored exam.
        const QString indicator = u"CheckBox%1"_s.arg(slot + 1);
        // The indicators count from 1 and the slots from 0: ro has the value 1 and belongs to
        // CheckBox2.
        QVERIFY(m_host->child<QCheckBox>(qPrintable(indicator))->isChecked());
    }

    // "Löschen" empties the slot's twelve person columns (no value) and leaves its WS number.
    void clearSlotAndOffice()
    {
        // Judge and office both carry a value in each copied column, so a column that is empty
        // after "Löschen" was really emptied.
        const qint64 judge = addFullJudge();
        const qint64 office = sql(u"insert into MELDESTELLE (anrede, name, vorname, strasse, plz, ort, telefon, email,"
                                  " bank, iban) values ('Frau', 'Schulz', 'Eva', 'Gasse 2', '54321', 'Stadt', '0171',"
                                  " 'ms@example.org', 'Sparkasse', 'DE89370400440532013000')"_s)
                                  .toLongLong();
        const qint64 exam = addExam({{u"pruefung"_s, u"HZP"_s}, {u"datum"_s, u"01.09.2024"_s}});
        start();
        m_host->goToExam(exam);
        auto seen = whenShown(this, choose(judge));
        // Takes the judge into slot ro, the one whose WS number lies in rowsnr; Button13 below
        // does the same for the registration office.
        click("Button2");
        QVERIFY(*seen);
        seen = whenShown(this, choose(office));
        click("Button13");
        QVERIFY(*seen);
        QCOMPARE(m_host->form->officeSelection(), 0);
        for (const auto& c : qenta::exam::officeCopyTable())
            QCOMPARE(examValue(exam, c.target).toString(), scalar(u"select %1 from MELDESTELLE"_s.arg(c.source)).toString());
        QCOMPARE(examValue(exam, u"rowsnr"_s).toString(), u"WS-7"_s);
        QVERIFY(m_host->child<QCheckBox>("CheckBox6")->isChecked());

        // Button7 is "Löschen" for slot ro. The columns checked come from judgeSlotColumns, which
        // does not cover the WS number; that one is checked separately and must still be "WS-7".
        click("Button7");
        for (const QString& column : qenta::exam::judgeSlotColumns(JudgeSlot::Ro))
            QVERIFY2(examValue(exam, column).isNull(), qPrintable(column));
        QCOMPARE(examValue(exam, u"rowsnr"_s).toString(), u"WS-7"_s);
        QVERIFY(!m_host->child<QCheckBox>("CheckBox2")->isChecked());
        QCOMPARE(m_host->child<QLineEdit>("DBEdit14")->text(), QString());

        // "Löschen" of the office must empty its own columns only, so the exam's name is read
        // again afterwards.
        click("Button12");
        for (const QString& column : qenta::exam::officeColumns())
            QVERIFY2(examValue(exam, column).isNull(), qPrintable(column));
        QCOMPARE(examValue(exam, u"pruefung"_s).toString(), u"HZP"_s);
        QVERIFY(!m_host->child<QCheckBox>("CheckBox6")->isChecked());
        QCOMPARE(m_host->exams->state(), Dataset::State::Browse);
    }

    // The dog and its owner replace the entry's; handler, "wie Eigentümer", fee, order and results stay.
    void dogIntoEntry()
    {
        const qint64 dog = sql(u"insert into HUNDE (name, zbnr, verein, wtag, chip, rh, mutter, vater, banrede, bname,"
                               " bvorname, bstrasse, bplz, bort, btelefon, bemail) values ('Asta', 'DK 1', 'VDD',"
                               " '01.02.2022', '276', 'H', 'Mutti', 'Vati', 'Frau', 'Halter', 'Hanna', 'Allee 3',"
                               " '11111', 'Ort', '0172', 'halter@example.org')"_s)
                               .toLongLong();
        const qint64 exam = addExam({{u"pruefung"_s, u"VJP"_s}, {u"datum"_s, u"01.05.2024"_s}});
        // The entry starts with another dog and owner, which have to be replaced, and with a
        // handler, payment and results, which have to survive.
        const qint64 entry =
            sql(u"insert into MELDUNGEN (pruefung, name, bname, fname, fvorname, wieeigentuemer, zahlung, betragdatum,"
                " reihenfolge, preis, punkte, laut) values (?, 'Alt', 'Altbesitzer', 'Führer', 'Fritz', 'N', 'Y',"
                " '30 € 1.5.', 3, 'I', '88', 'sil')"_s,
                {exam})
                .toLongLong();
        start();
        m_host->goToExam(exam);
        // The entry list has followed the exam, so the single entry is the current one and becomes
        // the target of the take-over.
        QCOMPARE(m_host->entries->recordCount(), 1);
        const auto seen = whenShown(this, choose(dog));
        click("Button15");
        QVERIFY(*seen);
        QCOMPARE(m_host->form->dogSelection(), 0);
        const auto entryValue = [entry](const QString& column) {
            return scalar(u"select %1 from MELDUNGEN where id = ?"_s.arg(column), {entry});
        };
        // Compared as text, so a column without a value and one with an empty text count as equal.
        for (const auto& c : qenta::exam::dogCopyTable())
            QCOMPARE(entryValue(c.target).toString(), scalar(u"select %1 from HUNDE"_s.arg(c.source)).toString());
        // The values are compared as text, so the numbers match whether the driver returns them as
        // integers or as strings.
        const QList<std::pair<QString, QVariant>> kept{
            {u"pruefung"_s, exam},        {u"fname"_s, u"Führer"_s}, {u"fvorname"_s, u"Fritz"_s},
            {u"wieeigentuemer"_s, u"N"_s}, {u"zahlung"_s, u"Y"_s},   {u"betragdatum"_s, u"30 € 1.5."_s},
            {u"reihenfolge"_s, 3},         {u"preis"_s, u"I"_s},      {u"punkte"_s, u"88"_s},
            {u"laut"_s, u"sil"_s}};
        for (const auto& [column, value] : kept)
            QCOMPARE(entryValue(column).toString(), value.toString());
        // The window has to show the new dog without being reloaded.
        QCOMPARE(m_host->child<QLineEdit>("DBEdit83")->text(), u"Asta"_s);
    }

    // Closing without "übernehmen" (after picking another row) or "übernehmen" on an empty list
    // changes nothing.
    void noChoiceChangesNothing()
    {
        const qint64 exam = addExam({{u"pruefung"_s, u"VJP"_s}, {u"datum"_s, u"01.05.2024"_s}});
        start();
        m_host->goToExam(exam);
        // Empty list.
        auto seen = whenShown(this, [](MasterDataWindow* w) { button(w, u"Button3"_s)->click(); });
        // The click returns only after the modal window has closed, so "übernehmen" has to close
        // it even when there is no row to take.
        click("Button1");
        QVERIFY(*seen);
        QVERIFY(examValue(exam, u"plname"_s).isNull());
        QCOMPARE(m_host->exams->state(), Dataset::State::Browse);

        // Inserted while the main window is already running: the judge window has to load its list
        // when it opens, or locateId below would not find the row.
        addFullJudge();
        const qint64 other = sql(u"insert into RICHTER (name) values ('Zander')"_s).toLongLong();
        seen = whenShown(this, [other](MasterDataWindow* w) {
            QVERIFY(w->query()->locateId(other));
            button(w, u"Button1"_s)->click(); // "schließen"
        });
        // Moving to "Zander" in the list is not a choice; only "übernehmen" makes one, so the slot
        // stays empty and no selection is left over.
        click("Button1");
        QVERIFY(*seen);
        QVERIFY(examValue(exam, u"plname"_s).isNull());
        QCOMPARE(m_host->form->judgeSelection(), 0);
        QCOMPARE(m_host->exams->state(), Dataset::State::Browse);
    }

    // With no exam in the list a new one is started; an exam being inserted is the target.
    void newExamAsTarget()
    {
        const qint64 judge = addFullJudge();
        start();
        QVERIFY(m_host->exams->isEmpty());
        auto seen = whenShown(this, choose(judge));
        click("Button1");
        QVERIFY(*seen);
        // The take-over has created and stored the exam on its own. It holds the judge but no
        // name, and no WS number, since slot pl does not write rowsnr.
        QCOMPARE(scalar(u"select count(*) from PRUEFUNGEN"_s).toInt(), 1);
        const qint64 exam = scalar(u"select id from PRUEFUNGEN"_s).toLongLong();
        QCOMPARE(examValue(exam, u"plname"_s).toString(), u"Müller"_s);
        QVERIFY(examValue(exam, u"pruefung"_s).isNull());
        QVERIFY(examValue(exam, u"rowsnr"_s).isNull());

        // This exam is not stored yet when the judge is chosen. The take-over has to fill the
        // pending row and store it with the typed name, giving two exams in all; starting another
        // one would give three.
        m_host->exams->insert();
        m_host->exams->setValue(u"pruefung"_s, u"Neu"_s);
        seen = whenShown(this, choose(judge));
        click("Button3");
        QVERIFY(*seen);
        QCOMPARE(scalar(u"select count(*) from PRUEFUNGEN"_s).toInt(), 2);
        // The new id is not known to the test, so the row is found by the name typed above.
        const qint64 created = scalar(u"select id from PRUEFUNGEN where pruefung = 'Neu'"_s).toLongLong();
        QCOMPARE(examValue(created, u"r2name"_s).toString(), u"Müller"_s);
        QCOMPARE(examValue(created, u"r2wsnr"_s).toString(), u"WS-7"_s);
    }

    // A value longer than the target column is stored whole and stays whole when the exam is
    // edited and stored again.
    void longValueStaysWhole()
    {
        const qint64 judge = addFullJudge();
        const qint64 exam = addExam({{u"pruefung"_s, u"VJP"_s}, {u"datum"_s, u"01.05.2024"_s}});
        start();
        // Unlike the other tests this one types with the keyboard, which needs a shown and active
        // window.
        m_host->showWindow();
        m_host->goToExam(exam);
        const auto seen = whenShown(this, choose(judge));
        click("Button2");
        QVERIFY(*seen);
        QCOMPARE(examValue(exam, u"roemail"_s).toString(), longMail);
        auto* field = m_host->child<QLineEdit>("DBEdit20");
        QCOMPARE(field->text(), longMail);

        m_host->form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_host->form.get()));
        auto* title = m_host->child<QLineEdit>("DBEdit61");
        // A field can take the focus only on the page in front, so the page with the title comes
        // first.
        m_host->child<QTabWidget>("PageControl1")->setCurrentWidget(m_host->child<QWidget>("TabSheet1"));
        title->setFocus();
        QTest::keyClicks(title, u"X"_s);
        // Posting after an unrelated change is the moment at which a mail address shortened by its
        // field would be written back to the exam.
        m_host->exams->post();
        QCOMPARE(examValue(exam, u"pruefung"_s).toString(), u"VJPX"_s);
        QCOMPARE(examValue(exam, u"roemail"_s).toString(), longMail);
        QCOMPARE(field->text(), longMail);
    }

    // Deleting a judge leaves the exams filled from it as they are; from the menu the window shows
    // no "übernehmen".
    void deletingJudgeKeepsExam()
    {
        const qint64 judge = addFullJudge();
        const qint64 exam = addExam({{u"pruefung"_s, u"VJP"_s}, {u"datum"_s, u"01.05.2024"_s}});
        start();
        m_host->goToExam(exam);
        auto seen = whenShown(this, choose(judge));
        click("Button1");
        QVERIFY(*seen);
        // Opened from the menu there is no slot to fill. The action deletes the current judge
        // through the navigator and then closes the window, because the menu call below returns
        // only after that.
        seen = whenShown(this, [](MasterDataWindow* w) {
            QVERIFY(button(w, u"Button3"_s)->isHidden());
            w->findChild<DbNavigator*>(u"DBNavigator1"_s)->button(DbNavigator::Button::Delete)->click();
            button(w, u"Button1"_s)->click();
        });
        m_host->form->MenuItem7Click();
        QVERIFY(*seen);
        QCOMPARE(scalar(u"select count(*) from RICHTER"_s).toInt(), 0);
        QCOMPARE(Prompts::log().last().informative, u"Richter: Hans Müller"_s);
        // The exam holds copies of the judge's values rather than a reference, so they outlive the
        // deleted row.
        QCOMPARE(examValue(exam, u"plname"_s).toString(), u"Müller"_s);
        QCOMPARE(examValue(exam, u"plemail"_s).toString(), longMail);
    }

    // Emptied columns hold no value, typed-away ones an empty text: the window shows both alike,
    // as an empty slot.
    void emptyTextAndNoValueAlike()
    {
        const qint64 none = addExam({{u"pruefung"_s, u"A"_s}, {u"datum"_s, u"01.05.2024"_s}});
        const qint64 empty = addExam({{u"pruefung"_s, u"B"_s},
                                      {u"datum"_s, u"02.05.2024"_s},
                                      {u"plname"_s, u""_s},
                                      {u"plvorname"_s, u""_s},
                                      {u"plemail"_s, u""_s},
                                      {u"mname"_s, u""_s},
                                      {u"memail"_s, u""_s}});
        start();
        // Collects for both exams what the window shows: the recipients, the two indicators and
        // the judge's name.
        QStringList shown[2];
        for (int i = 0; i < 2; ++i) {
            m_host->goToExam(i == 0 ? none : empty);
            auto* recipients = m_host->child<QComboBox>("ComboBox1");
            for (int item = 0; item < recipients->count(); ++item)
                shown[i] << recipients->itemText(item);
            shown[i] << (m_host->child<QCheckBox>("CheckBox1")->isChecked() ? u"pl"_s : u"-"_s)
                     << (m_host->child<QCheckBox>("CheckBox6")->isChecked() ? u"m"_s : u"-"_s)
                     << m_host->child<QLineEdit>("DBEdit1")->text();
        }
        // Both show what an exam without judge and office shows: "alle" as the only recipient,
        // no indicator ticked, the judge's name empty.
        const QStringList expected{u"alle"_s, u"-"_s, u"-"_s, QString()};
        // Both are held against a fixed list, because comparing them only with each other would
        // also pass if both were wrong in the same way.
        QCOMPARE(shown[0], expected);
        QCOMPARE(shown[1], expected);
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so its moc output has to be included after
// it.
QTEST_MAIN(TestTakeOver)
#include "test_takeover.moc"
