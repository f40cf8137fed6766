/*
 * Drives the main window's exam pages through simulated keys, clicks and focus changes, then
 * checks what reached the PRUEFUNGEN and MELDUNGEN tables. A test fills a database through a
 * lambda passed to Program, which starts the window on it. User actions go to widgets looked up by
 * object name, while expected values are read back by SQL from the database file, so a value that
 * is merely shown does not pass for a stored one. The recurring question is when pending changes
 * are posted: on a row change, on picking a type, or when the focus leaves a page. Deleting,
 * copying and database failures are covered as well.
 */
#include "mainwindowfixture.h"

#include "data/dataset.h"
#include "data/dbnavigator.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

using namespace Qt::StringLiterals;
using fixture::Env;
using qenta::ui::Dataset;

namespace {

// A started program on a database prepared by fill.
struct Program
{
    // Declared first and therefore destroyed last: members go in reverse order, so the window is
    // closed while the environment it was started in still exists.
    Env env;
    QString db;
    std::unique_ptr<TForm1> w;

    // The order matters. The database has to exist before fill can insert into it, and both the
    // rows and the settings have to be in place before the window starts, because it loads its
    // data from there. Waiting for an active window is needed since focus changes and key input
    // are tested, and Qt gives keyboard focus only inside an active window. A failing QVERIFY
    // returns from this constructor alone; the test function that builds the object carries on.
    explicit Program(const std::function<void(const QString&)>& fill)
    {
        db = env.workPath(u"verein.db"_s);
        qenta::store::createDatabaseIfMissing(db);
        fill(db);
        env.writeSettings(db);
        w = fixture::start();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }

    // Looks through all descendants of the window. A misspelt name or a wrong type gives a null
    // pointer, and the callers use the result directly, so a renamed widget shows up as a crash
    // instead of a failed comparison.
    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        return w->findChild<T*>(name);
    }
    Dataset* exams() const { return w->ZQuery1(); }
    // The column name is joined into the statement because SQL cannot bind identifiers; the id is
    // bound. NULL comes back as an empty string, so a test comparing with QString() accepts an
    // unset column as well as an empty one.
    QString examText(qlonglong id, const QString& column) const
    {
        return fixture::exec(db, u"select "_s + column + u" from PRUEFUNGEN where id = ?"_s, {id}).toString();
    }
    int entriesOf(qlonglong id) const
    {
        return fixture::count(db, u"select count(*) from MELDUNGEN where pruefung = ?"_s, {id});
    }
    // Clicks the centre of the cell in column 1, as a user would, so the row change passes through
    // the grid's own selection handling. The event goes to the viewport because item views take
    // mouse input there and visualRect is in viewport coordinates. The row has to be scrolled into
    // view.
    void clickRow(int row) const
    {
        auto* grid = find<QTableView>(u"DBGrid1"_s);
        const QRect r = grid->visualRect(grid->model()->index(row, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    }
    bool selectExam(qlonglong id) const { return exams()->locateId(id); }
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table for the slot of
// the same name, which then runs once per row. Each test builds its own Program, so no test
// depends on rows or window state left by another.
class TestExamRecord final : public QObject
{
    Q_OBJECT

private slots:
    // The dates are chosen so that neither text order nor insertion order passes. As descending
    // text 17.11.2023 would lead, followed by 05.03.2024 and 01.12.2023; by calendar it is
    // 05.03.2024, 01.12.2023, 17.11.2023.
    void listNewestFirst()
    {
        Program p([](const QString& db) {
            for (const auto& date : {u"05.03.2024"_s, u"17.11.2023"_s, u"01.12.2023"_s, u"5.3.2024"_s, QString()})
                fixture::addExam(db, u"Prüfung "_s + date, date);
        });
        QStringList order;
        for (int row = 0; row < p.exams()->recordCount(); ++row)
            order << p.exams()->valueAt(row, u"datum"_s).toString();
        QCOMPARE(order.mid(0, 3), (QStringList{u"05.03.2024"_s, u"01.12.2023"_s, u"17.11.2023"_s}));
        // The empty date and 5.3.2024, which lacks the leading zeros, belong behind the dated
        // exams, although the latter names the same day as the first row. Their mutual order is
        // left open, so both are sorted before comparing; the empty string sorts first.
        QStringList rest = order.mid(3);
        rest.sort();
        QCOMPARE(rest, (QStringList{QString(), u"5.3.2024"_s}));
        QCOMPARE(p.find<QTableView>(u"DBGrid1"_s)->model()->rowCount(), 5);
    }

    void storedWhenAnotherExamBecomesCurrent()
    {
        // Filled inside the lambda, which runs during construction of Program, so the id is known
        // once p exists. The same pattern is used wherever a test needs the id of a prepared row.
        qlonglong first = 0;
        Program p([&](const QString& db) {
            first = fixture::addExam(db, u"Neu"_s, u"02.02.2024"_s);
            fixture::addExam(db, u"Alt"_s, u"01.01.2023"_s);
        });
        // The newer exam is in row 0 and current after the start, so the typing goes to it and
        // turns Neu into Neuer on screen. The next line still reads Neu from the database, which
        // shows that typing alone stores nothing.
        QTest::keyClicks(p.find<QLineEdit>(u"DBEdit61"_s), u"er"_s);
        QCOMPARE(p.examText(first, u"pruefung"_s), u"Neu"_s);
        p.clickRow(1);
        QCOMPARE(p.exams()->currentRow(), 1);
        QCOMPARE(p.examText(first, u"pruefung"_s), u"Neuer"_s);
    }

    // Picking a type stores it together with the other pending changes of the exam.
    void storedWhenTypePicked()
    {
        qlonglong id = 0;
        Program p([&](const QString& db) { id = fixture::addExam(db, u"Herbst"_s, u"02.10.2024"_s); });
        // Leaves a change pending in a different column, so that the check on port at the end
        // proves the whole record was posted and not just the picked type.
        QTest::keyClicks(p.find<QLineEdit>(u"DBEdit63"_s), u"Waldheim"_s);
        auto* type = p.find<QComboBox>(u"DBComboBox1"_s);
        type->setFocus();
        // With the list closed, the Down key moves the combo box to its next entry and counts as
        // picking it.
        QTest::keyClick(type, Qt::Key_Down);
        QCOMPARE(p.exams()->state(), Dataset::State::Browse);
        QCOMPARE(p.examText(id, u"pruefungart"_s), type->currentText());
        // Without this the comparison above would also pass if the key had picked nothing, as both
        // sides would then be empty.
        QVERIFY(!type->currentText().isEmpty());
        QCOMPARE(p.examText(id, u"port"_s), u"Waldheim"_s);
    }

    // Typing or a paste cut at the column's limit is said in the status bar while the field has
    // the focus; typing within the limit says nothing.
    void lengthLimitIsSaid_data()
    {
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("message");
        // The first 50 characters end with Zufahrt, so both rows past the limit lose the last five
        // characters, the blank and Nord.
        const QString place = u"24768 Rendsburg, Hundesportplatz am Kanal, Zufahrt Nord"_s; // 55 characters
        QTest::newRow("typed past the limit") << false << place << u"Höchstens 50 Zeichen"_s;
        QTest::newRow("pasted past the limit") << true << place << u"Höchstens 50 Zeichen"_s;
        // Exactly 50 characters must stay silent. The message belongs to the first character that
        // is refused, not to the field being full.
        QTest::newRow("typed up to the limit") << false << place.left(50) << QString();
        QTest::newRow("pasted within the limit") << true << place.left(20) << QString();
    }
    void lengthLimitIsSaid()
    {
        QFETCH(bool, paste);
        QFETCH(QString, input);
        QFETCH(QString, message);
        Program p([&](const QString& db) { fixture::addExam(db, u"Herbst"_s, u"02.10.2024"_s); });
        auto* bar = p.find<QStatusBar>(u"StatusBar1"_s);
        auto* place = p.find<QLineEdit>(u"DBEdit63"_s);
        place->setFocus();
        QTRY_VERIFY(place->hasFocus());
        if (paste) {
            // The paste takes a different route from typing: the whole text arrives at once and is
            // cut in one step, so the limit has to be noticed there too.
            QGuiApplication::clipboard()->setText(input);
            QTest::keySequence(place, QKeySequence::Paste);
        } else {
            QTest::keyClicks(place, input);
        }
        // Holds for the four rows alike: left(50) shortens the 55 characters and returns the
        // inputs of 50 and 20 characters unchanged.
        QCOMPARE(place->text(), input.left(50));
        QCOMPARE(bar->currentMessage(), message);
        // Tab moves the focus on, which has to take the message away. A status bar hides its
        // ordinary widgets while a temporary message is shown, hence the look at the panel below.
        QTest::keyClick(place, Qt::Key_Tab);
        QTRY_VERIFY(!place->hasFocus());
        QCOMPARE(bar->currentMessage(), QString());
        QCOMPARE(p.find<QLabel>(u"StatusPanel0"_s)->isVisible(), true); // the bar's own panels are back
    }

    // The line under the invitation text follows what the text brings of its own.
    void invitationTextNote()
    {
        Program p([](const QString& db) { fixture::addExam(db, u"Herbst"_s, u"01.10.2025"_s); });
        auto* tabs = p.find<QTabWidget>(u"PageControl1"_s);
        tabs->setCurrentWidget(p.find(u"TabSheet14"_s));
        auto* text = p.find<QPlainTextEdit>(u"DBMemo1"_s);
        auto* note = p.find<QLabel>(u"LabelEinladungText"_s);
        QCOMPARE(note->text(), u"Anrede, Grußformel und Unterschrift ergänzt die Vorlage"_s);
        // This text has an opening line and a closing line of its own, so the note has to reduce
        // what the template adds to the signature.
        text->setPlainText(u"Liebe Hundefreunde,\nwir laden ein.\n\nWaidmannsheil"_s);
        QCOMPARE(note->text(), u"Der Text hat eine eigene Anrede und Grußformel; die Vorlage ergänzt nur die Unterschrift"_s);
        // Going back to a text without either makes sure the note is worked out anew on each of
        // these changes and does not keep its earlier wording.
        text->setPlainText(u"wir laden ein."_s);
        QCOMPARE(note->text(), u"Anrede, Grußformel und Unterschrift ergänzt die Vorlage"_s);
    }

    // Losing the focus is treated differently by state: an edited exam is posted, while a new one
    // stays pending so that a half-filled record does not enter the table.
    void leavingThePage_data()
    {
        QTest::addColumn<bool>("inserting");
        QTest::newRow("editing an exam: stored") << false;
        QTest::newRow("inserting an exam: not stored") << true;
    }

    void leavingThePage()
    {
        QFETCH(bool, inserting);
        qlonglong id = 0;
        Program p([&](const QString& db) { id = fixture::addExam(db, u"Herbst"_s, u"02.10.2024"_s); });
        if (inserting) {
            // Puts the focus on the list before the insert, so that the later move from the time
            // field back to the list is the focus change under test.
            p.find<QWidget>(u"DBGrid1"_s)->setFocus();
            p.find<DbNavigator>(u"DBNavigator1"_s)->button(DbNavigator::Button::Insert)->click();
            QCOMPARE(p.find<QTabWidget>(u"PageControl1"_s)->currentWidget(), p.find<QWidget>(u"TabSheet1"_s));
            // A new exam has no entries yet, so the entries list must be empty and not go on
            // showing those of the exam that was current before.
            QCOMPARE(p.w->ZQuery3()->recordCount(), 0);
        }
        auto* time = p.find<QLineEdit>(u"DBEdit64"_s);
        time->setFocus();
        QTest::keyClicks(time, u"9:00"_s);
        p.find<QWidget>(u"DBGrid1"_s)->setFocus();
        // When inserting, the state stays Insert, the table still has its one row, and that row's
        // puhrzeit is still empty: the typed 9:00 belongs to the unsaved record. When editing, the
        // same steps end in Browse with 9:00 stored.
        QCOMPARE(p.exams()->state(), inserting ? Dataset::State::Insert : Dataset::State::Browse);
        QCOMPARE(fixture::count(p.db, u"select count(*) from PRUEFUNGEN"_s), 1);
        QCOMPARE(p.examText(id, u"puhrzeit"_s), inserting ? QString() : u"9:00"_s);
    }

    // Every page of the exam record stores pending changes of an existing exam when the focus
    // leaves it; moving within the page does not.
    void leavingAnyExamPage_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("within"); // another control of the same area
        QTest::addColumn<QString>("outside");
        QTest::newRow("Richter") << u"TabSheet2"_s << u"DBEdit1"_s << u"plname"_s << u"DBEdit2"_s << u"DBGrid1"_s;
        QTest::newRow("Meldestelle") << u"TabSheet3"_s << u"DBEdit71"_s << u"mname"_s << u"DBEdit77"_s << u"DBGrid1"_s;
        // An empty within skips the step that moves the focus inside the area.
        QTest::newRow("Einladung Text") << u"TabSheet14"_s << u"DBMemo1"_s << u"mitteilung"_s << QString() << u"DBGrid1"_s;
        // Here the focus goes to DBComboBox3 instead of the exam list, so leaving the area of the
        // figures is enough to store them.
        QTest::newRow("figures of the results") << u"TabSheet9"_s << u"DBEdit111"_s << u"revier"_s << u"DBEdit112"_s
                                                << u"DBComboBox3"_s;
    }

    void leavingAnyExamPage()
    {
        QFETCH(QString, page);
        QFETCH(QString, field);
        QFETCH(QString, column);
        QFETCH(QString, within);
        QFETCH(QString, outside);
        qlonglong id = 0;
        Program p([&](const QString& db) {
            id = fixture::addExam(db, u"Herbst"_s, u"02.10.2024"_s);
            // One entry is added so that the results page has something to work on; the other rows
            // of the table run with it too.
            fixture::addEntries(db, id, 1);
        });
        p.find<QTabWidget>(u"PageControl1"_s)->setCurrentWidget(p.find<QWidget>(page));
        // The fields of this page sit on a second, nested tab widget. Its tab has to be chosen as
        // well, since a widget on a hidden page cannot take the focus.
        if (page == u"TabSheet9"_s)
            p.find<QTabWidget>(u"PageControl3"_s)->setCurrentWidget(p.find<QWidget>(u"TabSheet13"_s));
        auto* edit = p.find<QWidget>(field);
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClicks(edit, u"Neu"_s);
        QCOMPARE(p.exams()->state(), Dataset::State::Edit);
        if (!within.isEmpty()) {
            p.find<QWidget>(within)->setFocus();
            // Still in Edit after a move inside the area, so the later Browse can be put down to
            // the focus leaving it.
            QCOMPARE(p.exams()->state(), Dataset::State::Edit);
        }
        p.find<QWidget>(outside)->setFocus();
        QCOMPARE(p.exams()->state(), Dataset::State::Browse);
        // Read as bytes because the memo column is stored as a BLOB while the line edits store
        // text; a byte comparison fits both.
        QVERIFY(fixture::exec(p.db, u"select "_s + column + u" from PRUEFUNGEN where id = ?"_s, {id}).toByteArray() == "Neu");
    }

    void deleteExamWithEntries_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }

    void deleteExamWithEntries()
    {
        QFETCH(bool, confirm);
        qlonglong doomed = 0, other = 0;
        Program p([&](const QString& db) {
            doomed = fixture::addExam(db, u"Weg"_s, u"02.10.2024"_s);
            other = fixture::addExam(db, u"Bleibt"_s, u"01.10.2024"_s);
            fixture::addEntries(db, doomed, 3);
            fixture::addEntries(db, other, 2);
        });
        // Sets the answer the delete question will get. It has to be in place before the click,
        // which asks the question while it is being handled.
        p.env.confirmDeleteAnswer = confirm;
        QVERIFY(p.selectExam(doomed));
        // The entries list follows the current exam: 3 for the exam to be deleted, and 2 further
        // down once the other one has become current.
        QCOMPARE(p.w->ZQuery3()->recordCount(), 3);
        p.find<DbNavigator>(u"DBNavigator1"_s)->button(DbNavigator::Button::Delete)->click();
        // The question stays as it is; below it, what goes with the exam.
        const auto& asked = fixture::Prompts::log().constLast();
        QCOMPARE(asked.kind, fixture::PromptRequest::Kind::ConfirmDelete);
        QCOMPARE(asked.text, u"Delete record?"_s);
        QCOMPARE(asked.informative, u"Die Prüfung „Weg“ vom 02.10.2024 wird mit ihren 3 Meldungen gelöscht."_s);
        QCOMPARE(p.entriesOf(doomed), confirm ? 0 : 3);
        // The other exam's entries must survive in both cases, which would reveal a delete that is
        // not limited to one exam.
        QCOMPARE(p.entriesOf(other), 2);
        QCOMPARE(fixture::count(p.db, u"select count(*) from PRUEFUNGEN"_s), confirm ? 1 : 2);
        QCOMPARE(p.exams()->recordCount(), confirm ? 1 : 2);
        QCOMPARE(p.w->ZQuery3()->recordCount(), confirm ? 2 : 3);
        // Uses the program's own connection on purpose. Were a transaction still open there, the
        // new row would stay invisible to the count, which would find one row and not two.
        QVERIFY(QSqlDatabase::database(u"ZConnection1"_s).exec(u"insert into VERSION (dbversion) values ('x')"_s).isActive());
        QCOMPARE(fixture::count(p.db, u"select count(*) from VERSION"_s), 2); // nothing left uncommitted
    }

    // The two steps stay one transaction even when an event loop runs between them (a message
    // box, say): a failing second step takes the first back.
    void deleteIsOneTransactionAcrossEventLoops_data()
    {
        QTest::addColumn<QString>("blockedTable");
        QTest::newRow("entries refused") << u"MELDUNGEN"_s;
        QTest::newRow("exam refused") << u"PRUEFUNGEN"_s;
    }

    void deleteIsOneTransactionAcrossEventLoops()
    {
        QFETCH(QString, blockedTable);
        qlonglong doomed = 0;
        Program p([&](const QString& db) {
            doomed = fixture::addExam(db, u"Weg"_s, u"02.10.2024"_s);
            fixture::addExam(db, u"Bleibt"_s, u"01.10.2024"_s);
            fixture::addEntries(db, doomed, 3);
            // The trigger makes the database itself refuse the delete, so the failure arises in
            // the middle of the work and not in an earlier check. Whichever table is blocked, the
            // end state has to be the same: the exam and its 3 entries are present.
            fixture::exec(db, u"create trigger sperre before delete on "_s + blockedTable
                                  + u" begin select raise(abort, 'gesperrt'); end"_s);
        });
        QVERIFY(p.selectExam(doomed));
        // Runs an event loop for 30 ms inside the delete. Anything that commits or closes the
        // transaction from a queued event would do so here, and the rollback would then come too
        // late.
        QObject::connect(p.exams(), &Dataset::beforeDelete, p.w.get(), [] { QTest::qWait(30); });
        // Empties the log so that the error looked up afterwards comes from this delete.
        fixture::Prompts::clearLog();
        p.find<DbNavigator>(u"DBNavigator1"_s)->button(DbNavigator::Button::Delete)->click();
        QTest::qWait(30);

        QCOMPARE(fixture::Prompts::log().constLast().kind, fixture::PromptRequest::Kind::Error);
        QVERIFY(fixture::Prompts::log().constLast().text.contains(u"gesperrt"_s));
        QCOMPARE(fixture::count(p.db, u"select count(*) from PRUEFUNGEN where id = ?"_s, {doomed}), 1);
        QCOMPARE(p.entriesOf(doomed), 3);
        QVERIFY(p.exams()->locateId(doomed));
        // Nothing is left open: a later write through the program's connection is committed.
        QVERIFY(QSqlDatabase::database(u"ZConnection1"_s).exec(u"insert into VERSION (dbversion) values ('x')"_s).isActive());
        QCOMPARE(fixture::count(p.db, u"select count(*) from VERSION"_s), 2);
    }

    void deleteOnlyExam()
    {
        qlonglong only = 0;
        Program p([&](const QString& db) {
            only = fixture::addExam(db, u"Einzig"_s, u"02.10.2024"_s);
            fixture::exec(db, u"update PRUEFUNGEN set pruefungart = 'JP', port = 'Au', plname = 'Maier', "
                              "plvorname = 'Eva', plemail = 'eva@example.org', mname = 'Stelle', tmaildate = '01.09.2024', "
                              "rmaildate = '02.09.2024' where id = ?"_s,
                          {only});
            fixture::addEntries(db, only, 2);
        });
        // The file name is made of the values set above: JP, Au and the date 02.10.2024 with
        // underscores for dots. Opening a file does not create folders, so PDF has to exist
        // already.
        QFile pdf(p.env.programFolder + u"PDF/Einladung_JP_Au_02_10_2024.pdf"_s);
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        pdf.close();
        // The columns were set before the start, but the PDF was created after it, so the exam is
        // loaded again to bring the display up to date.
        p.exams()->refresh();
        auto* tabs = p.find<QTabWidget>(u"PageControl1"_s);
        auto* mailTab = p.find<QWidget>(u"TabSheet16"_s);
        QVERIFY(tabs->isTabVisible(tabs->indexOf(mailTab)));
        // Together with the visible mail tab this confirms the starting state; otherwise the
        // checks after the delete could pass without anything having been reset.
        QVERIFY(p.find<QCheckBox>(u"CheckBox1"_s)->isChecked());

        p.find<DbNavigator>(u"DBNavigator1"_s)->button(DbNavigator::Button::Delete)->click();
        QCOMPARE(p.exams()->recordCount(), 0);
        QCOMPARE(p.w->ZQuery3()->recordCount(), 0);
        QCOMPARE(fixture::count(p.db, u"select count(*) from MELDUNGEN"_s), 0);

        // Nothing of the deleted exam stays on screen.
        QVERIFY(!tabs->isTabVisible(tabs->indexOf(mailTab)));
        // isHidden asks whether the widget itself was hidden. A check with isVisible would also be
        // met by a widget that merely lies on a page not in front.
        QVERIFY(p.find<QWidget>(u"Button14"_s)->isHidden());
        for (const char* name : {"CheckBox1", "CheckBox6", "CheckBox7", "CheckBox9"})
            QVERIFY2(!p.find<QCheckBox>(QString::fromLatin1(name))->isChecked(), name);
        QVERIFY(p.find<QWidget>(u"Label119"_s)->isHidden());
        QVERIFY(p.find<QWidget>(u"Label123"_s)->isHidden());
        QCOMPARE(p.find<QComboBox>(u"ComboBox1"_s)->count(), 0);
        QCOMPARE(p.find<QComboBox>(u"ComboBox1"_s)->currentText(), QString());
    }

    void copyKeepsEveryColumnButId()
    {
        qlonglong source = 0;
        // A value of 30010 bytes that contains zero bytes and bytes above 0x7f, so cutting it
        // short or passing it through text would show up as a difference.
        const QByteArray karte = QByteArray::fromHex("040000006a706567ffd8") + QByteArray(30000, '\xd8');
        Program p([&](const QString& db) {
            source = fixture::addExam(db, u"Sommer"_s, u"02.07.2024"_s);
            fixture::exec(db, u"update PRUEFUNGEN set pruefungart = 'VStP', port = 'Au', karte = ?, tmaildate = '01.06.2024', "
                              "rmaildate = '03.06.2024', zposp = 'Y', plname = 'Maier', mitteilung = 'Text' where id = ?"_s,
                          {karte, source});
            fixture::addEntries(db, source, 2);
            fixture::addExam(db, u"Früher"_s, u"01.01.2020"_s);
        });
        p.find<QTabWidget>(u"PageControl1"_s)->setCurrentIndex(2);
        QVERIFY(p.selectExam(source));
        p.find<QPushButton>(u"Button26"_s)->click();

        QCOMPARE(fixture::count(p.db, u"select count(*) from PRUEFUNGEN"_s), 3);
        // The copy is the row inserted last, so it has the highest id. The count of 3 above rules
        // out taking one of the two prepared exams for it.
        const qlonglong copy = fixture::exec(p.db, u"select max(id) from PRUEFUNGEN"_s).toLongLong();
        QVERIFY(copy != source);
        QCOMPARE(p.exams()->value(u"id"_s).toLongLong(), copy);
        QCOMPARE(p.exams()->currentRow(), 0); // placed before the copied exam
        QCOMPARE(p.find<QTabWidget>(u"PageControl1"_s)->currentWidget(), p.find<QWidget>(u"TabSheet1"_s));

        QSqlQuery q(fixture::side(p.db));
        // Ordering by id puts the source first, because the copy's id is the higher one. Both
        // records are taken from the same query and therefore have the same fields in the same
        // positions.
        QVERIFY(q.exec(u"select * from PRUEFUNGEN where id = %1 or id = %2 order by id"_s.arg(source).arg(copy)));
        QVERIFY(q.next());
        const QSqlRecord original = q.record();
        QVERIFY(q.next());
        const QSqlRecord copied = q.record();
        // Walks over the columns found in the table instead of a fixed list, so a column added
        // later is checked too. NULL is compared separately because NULL and an empty value both
        // give empty bytes.
        for (int i = 0; i < original.count(); ++i) {
            if (original.fieldName(i) == u"id"_s)
                continue;
            // Compared as bytes: a memo typed in by the program is stored as a BLOB.
            QVERIFY2(original.value(i).isNull() == copied.value(i).isNull()
                         && original.value(i).toByteArray() == copied.value(i).toByteArray(),
                     qPrintable(original.fieldName(i)));
        }
        // The loop only shows that both rows agree. These two checks against known values make
        // sure the source still had its data.
        QCOMPARE(copied.value(u"karte"_s).toByteArray(), karte);
        QCOMPARE(copied.value(u"rmaildate"_s).toString(), u"03.06.2024"_s);
        QCOMPARE(p.entriesOf(copy), 0);
        QCOMPARE(p.entriesOf(source), 2);
        QCOMPARE(p.w->ZQuery3()->recordCount(), 0);
    }

    // A database failing under the program ends in a message; the window stays usable.
    void databaseErrorLeavesWindowUsable()
    {
        qlonglong second = 0;
        Program p([&](const QString& db) {
            fixture::addExam(db, u"Eins"_s, u"02.10.2024"_s);
            second = fixture::addExam(db, u"Zwei"_s, u"01.10.2024"_s);
        });
        // Takes the entries table away while the window is open, so the next change of exam runs
        // into a missing table.
        fixture::exec(p.db, u"alter table MELDUNGEN rename to WEG"_s);
        p.clickRow(1);
        // Exactly one message: the start must have logged none, and the failing query must not be
        // reported twice. The move to the second exam takes effect all the same.
        QCOMPARE(fixture::Prompts::log().size(), 1);
        QCOMPARE(fixture::Prompts::log().first().kind, fixture::PromptRequest::Kind::Error);
        QCOMPARE(p.exams()->value(u"id"_s).toLongLong(), second);

        QVERIFY(p.find<QWidget>(u"DBGrid1"_s)->isEnabled());
        QTest::keyClicks(p.find<QLineEdit>(u"DBEdit61"_s), u"!"_s);
        // Editing and posting still work after the error, as PRUEFUNGEN was not touched: Zwei plus
        // the typed character is stored as Zwei!.
        p.find<DbNavigator>(u"DBNavigator1"_s)->button(DbNavigator::Button::Post)->click();
        QCOMPARE(p.examText(second, u"pruefung"_s), u"Zwei!"_s);
    }
};

// The moc output has to be included in this source because the Q_OBJECT class is defined here and
// not in a header.
QTEST_MAIN(TestExamRecord)
#include "test_examrecord.moc"
