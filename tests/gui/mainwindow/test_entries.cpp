/*
 * Drives the main window's entry list and detail pages through their widgets, then checks both
 * what the window shows and what has reached the MELDUNGEN table. Each test creates a Host, seeds
 * exams and entries, and only then calls start(), so the window loads rows that already exist.
 * Widgets are fetched by name and type, so renaming one in the form breaks the lookup here. Tests
 * that need focus, page changes or real sizes also call showWindow().
 */
#include "mainwindowhost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>

using namespace Qt::StringLiterals;
using testhost::addEntry;
using testhost::addExam;
using testhost::Dataset;
using testhost::Host;
using testhost::scalar;

// Qt Test runs the private slots in declaration order. Table-wide counts in these tests, such as
// one row after one insert, hold only if each Host starts with an empty MELDUNGEN table.
class TestEntries : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so the tile setup is in place before a window
    // is created.
    void initTestCase() { testhost::useLoopbackTiles(); }

    void newEntryIsStoredWithDefaults();
    void orderChoicesFollowTheCount();
    void chosenOrderNumberResorts_data();
    void chosenOrderNumberResorts();
    void unnumberedEntryComesFirst();
    void handlerPanelFollowsTheCheckBox();
    void pendingEntryIsStoredForItsOwnExam();
    void unsavedExamHasNoEntries();
    void resultsPageRebuildsChoices();
    void borderToTheDetailsIsRemembered();
};

namespace {

// Returns the texts in display order, so one comparison checks number, content and sequence. An
// empty box gives an empty list.
QStringList items(QComboBox* box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// Reads by row index without moveTo() or next(), so a test can check the list's order and
// afterwards still ask which entry is current.
QStringList listedNames(testhost::Dataset* entries)
{
    QStringList names;
    for (int row = 0; row < entries->recordCount(); ++row)
        names << entries->valueAt(row, u"name"_s).toString();
    return names;
}

} // namespace

void TestEntries::newEntryIsStoredWithDefaults()
{
    Host host;
    const qint64 exam = addExam({{u"pruefung"_s, u"Leer"_s}});
    host.start();
    auto* details = host.child<QTabWidget>("PageControl3");
    // isHidden() reports the widget's own state. isVisible() would also be false merely because
    // this test never shows the window.
    QVERIFY(details->isHidden());
    QVERIFY(items(host.child<QComboBox>("DBComboBox3")).isEmpty());

    host.child<DbNavigator>("DBNavigator2")->button(DbNavigator::Button::Insert)->click();

    QCOMPARE(host.entries->state(), Dataset::State::Browse); // stored at once
    // With exactly one row in the table, the following selects need no where clause.
    QCOMPARE(scalar(u"select count(*) from MELDUNGEN"_s).toInt(), 1);
    QCOMPARE(scalar(u"select pruefung from MELDUNGEN"_s).toLongLong(), exam);
    QCOMPARE(scalar(u"select wieeigentuemer from MELDUNGEN"_s).toString(), u"Y"_s);
    QCOMPARE(scalar(u"select zahlung from MELDUNGEN"_s).toString(), u"N"_s);
    // The order number stays null although "1" is now on offer, because the choices come from the
    // number of entries. That is why the box shows no text below.
    QVERIFY(scalar(u"select reihenfolge from MELDUNGEN"_s).isNull());
    QVERIFY(host.child<QCheckBox>("DBCheckBox1")->isChecked());
    QVERIFY(!host.child<QCheckBox>("DBCheckBox4")->isChecked());
    QVERIFY(host.child<QFrame>("Panel3")->isHidden());
    QCOMPARE(items(host.child<QComboBox>("DBComboBox3")), QStringList{u"1"_s});
    QCOMPARE(host.child<QComboBox>("DBComboBox3")->currentText(), QString());
    QVERIFY(!details->isHidden());
    QVERIFY(testhost::Prompts::log().isEmpty());
}

// The choices run from 1 to the number of entries of the current exam. "Fremd" belongs to another
// exam, so a count over the whole table would offer 5 instead of 4.
void TestEntries::orderChoicesFollowTheCount()
{
    Host host;
    const qint64 exam = addExam({{u"datum"_s, u"01.01.2024"_s}});
    const qint64 other = addExam({{u"datum"_s, u"01.01.2023"_s}});
    for (int n = 1; n <= 4; ++n)
        addEntry(exam, u"Hund %1"_s.arg(n), n);
    addEntry(other, u"Fremd"_s, 1);
    host.start();
    auto* order = host.child<QComboBox>("DBComboBox3");
    QCOMPARE(items(order), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    QCOMPARE(order->currentText(), u"1"_s);

    host.entries->moveTo(1); // "Hund 2"
    host.child<DbNavigator>("DBNavigator2")->button(DbNavigator::Button::Delete)->click();
    // The count drops from 4 to 3, so "4" is no longer offered although "Hund 4" still carries it.
    // The box must be able to show a number missing from its list.
    QCOMPARE(items(order), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    QCOMPARE(listedNames(host.entries), (QStringList{u"Hund 1"_s, u"Hund 3"_s, u"Hund 4"_s}));
    // The remaining entries keep their numbers, and the box still shows the current entry's.
    QCOMPARE(scalar(u"select group_concat(reihenfolge) from MELDUNGEN where pruefung = ?"_s, {exam}).toString(),
             u"1,3,4"_s);
    QCOMPARE(order->currentText(), host.entries->text(u"reihenfolge"_s));
    QCOMPARE(host.entries->state(), Dataset::State::Browse);

    host.goToExam(other);
    QCOMPARE(items(order), QStringList{u"1"_s});
    QVERIFY(!host.child<QTabWidget>("PageControl3")->isHidden());

    // Deleting the only entry hides the detail pages and empties the choices.
    host.child<DbNavigator>("DBNavigator2")->button(DbNavigator::Button::Delete)->click();
    QVERIFY(items(order).isEmpty());
    QVERIFY(host.child<QTabWidget>("PageControl3")->isHidden());
}

// Qt Test pairs this with chosenOrderNumberResorts by the _data suffix and runs that test once for
// each row.
void TestEntries::chosenOrderNumberResorts_data()
{
    QTest::addColumn<bool>("typed");
    QTest::newRow("picked") << false;
    QTest::newRow("typed") << true;
}

void TestEntries::chosenOrderNumberResorts()
{
    QFETCH(bool, typed);
    Host host;
    const qint64 exam = addExam({{u"pruefung"_s, u"Reihe"_s}});
    addEntry(exam, u"Asta"_s, 1);
    addEntry(exam, u"Bella"_s, 2);
    const qint64 cora = addEntry(exam, u"Cora"_s, 3);
    // An entry of the exam stored without its exam id would not be listed; prove the id is written.
    testhost::sql(u"update MELDUNGEN set pruefung = ? where id = ?"_s, {exam, cora});
    host.start();
    // Key clicks and focus need a visible widget, so the window is shown and the pages are brought
    // to the front first.
    host.showWindow();
    host.child<QTabWidget>("PageControl1")->setCurrentWidget(host.child<QWidget>("TabSheet9"));
    host.child<QTabWidget>("PageControl3")->setCurrentWidget(host.child<QWidget>("TabSheet13"));
    // Rows count from 0, so 2 is the third entry, "Cora". The id check makes sure the right one
    // gets renumbered.
    host.entries->moveTo(2);
    QCOMPARE(host.entries->value(u"id"_s).toLongLong(), cora);

    auto* order = host.child<QComboBox>("DBComboBox3");
    if (typed) {
        order->lineEdit()->setFocus();
        // The box starts with "3". End and Backspace empty it, the "x" is rejected and "1"
        // remains, which Return then commits.
        QTest::keyClick(order->lineEdit(), Qt::Key_End);
        QTest::keyClick(order->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(order->lineEdit(), u"x1"_s); // digits only
        QCOMPARE(order->currentText(), u"1"_s);
        QTest::keyClick(order->lineEdit(), Qt::Key_Return);
    } else {
        // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user,
        // so the signal is emitted by hand.
        order->setCurrentIndex(0);
        emit order->activated(0);
    }

    QCOMPARE(host.entries->state(), Dataset::State::Browse);
    QCOMPARE(host.entries->value(u"id"_s).toLongLong(), cora); // still current
    // Only Cora's number changes, from 3 to 1. She now shares 1 with Asta while Bella keeps 2, so
    // duplicates are accepted and nobody is shifted. Cora moves from row 2 to row 1, so the
    // current entry must be found again by its id, not its row.
    QCOMPARE(listedNames(host.entries), (QStringList{u"Asta"_s, u"Cora"_s, u"Bella"_s}));
    QCOMPARE(scalar(u"select reihenfolge from MELDUNGEN where id = ?"_s, {cora}).toInt(), 1);
    QCOMPARE(scalar(u"select count(*) from MELDUNGEN where reihenfolge = 1 and pruefung = ?"_s, {exam}).toInt(), 2);
    QCOMPARE(order->currentText(), u"1"_s);
    QVERIFY(testhost::Prompts::log().isEmpty());

    // Leaving the box afterwards changes nothing more.
    host.child<QWidget>("DBEdit107")->setFocus();
    QCOMPARE(listedNames(host.entries), (QStringList{u"Asta"_s, u"Cora"_s, u"Bella"_s}));
}

// The entries are added as 2, 1 and no number, so insertion order cannot pass for the sorted one.
// The null comes first through the plain "order by", with no special case in the query.
void TestEntries::unnumberedEntryComesFirst()
{
    Host host;
    const qint64 exam = addExam({{u"pruefung"_s, u"X"_s}});
    addEntry(exam, u"Zwei"_s, 2);
    addEntry(exam, u"Eins"_s, 1);
    addEntry(exam, u"Ohne"_s);
    host.start();
    QCOMPARE(listedNames(host.entries), (QStringList{u"Ohne"_s, u"Eins"_s, u"Zwei"_s}));
    QCOMPARE(host.entries->sql(), u"Select * from MELDUNGEN where pruefung = ? order by reihenfolge"_s);
}

void TestEntries::handlerPanelFollowsTheCheckBox()
{
    Host host;
    const qint64 exam = addExam({{u"pruefung"_s, u"X"_s}});
    const qint64 own = addEntry(exam, u"Eigen"_s, 1);
    const qint64 other = addEntry(exam, u"Fremd"_s, 2);
    // Written before start(), so the window loads "Fremd" with the box unticked and both names
    // filled.
    testhost::sql(u"update MELDUNGEN set wieeigentuemer = 'N', fname = 'Führer', bname = 'Besitzer' where id = ?"_s,
                  {other});
    host.start();
    auto* panel = host.child<QFrame>("Panel3");
    auto* same = host.child<QCheckBox>("DBCheckBox1");
    QVERIFY(panel->isHidden());
    host.entries->next();
    QVERIFY(!panel->isHidden());
    QCOMPARE(host.child<QLineEdit>("DBEdit100")->text().isEmpty(), false);

    same->click(); // ticked: hidden, nothing copied or cleared
    QVERIFY(panel->isHidden());
    // The click only changes the record being edited. It has to be posted before the select can
    // show that the names survived.
    host.entries->post();
    QCOMPARE(scalar(u"select fname || '/' || bname from MELDUNGEN where id = ?"_s, {other}).toString(),
             u"Führer/Besitzer"_s);
    same->click();
    QVERIFY(!panel->isHidden());
    // "Fremd" has just been unticked and shows the panel. Moving to "Eigen" hides it without a
    // click, so the panel follows the current row too.
    host.entries->first();
    QCOMPARE(host.entries->value(u"id"_s).toLongLong(), own);
    QVERIFY(panel->isHidden());
}

// Changing the exam has to store the open edit first, and under the exam it was loaded for. Taking
// the id from the newly selected exam would move the entry to the second one.
void TestEntries::pendingEntryIsStoredForItsOwnExam()
{
    Host host;
    const qint64 first = addExam({{u"datum"_s, u"01.01.2024"_s}});
    const qint64 second = addExam({{u"datum"_s, u"01.01.2023"_s}});
    const qint64 entry = addEntry(first, u"Alt"_s, 1);
    host.start();
    host.child<QLineEdit>("DBEdit83")->setText(u"Neu"_s);
    QCOMPARE(host.entries->state(), Dataset::State::Edit);

    host.goToExam(second);
    QCOMPARE(scalar(u"select name from MELDUNGEN where id = ?"_s, {entry}).toString(), u"Neu"_s);
    QCOMPARE(scalar(u"select pruefung from MELDUNGEN where id = ?"_s, {entry}).toLongLong(), first);
    QVERIFY(host.entries->isEmpty());
    QCOMPARE(host.entriesController->loadedExamId().toLongLong(), second);
}

void TestEntries::unsavedExamHasNoEntries()
{
    Host host;
    const qint64 exam = addExam({{u"datum"_s, u"01.01.2024"_s}});
    addEntry(exam, u"Hund"_s, 1);
    host.start();
    QCOMPARE(host.entries->recordCount(), 1);

    // The new exam is not stored yet. The entries dataset stays open but lists nothing, instead of
    // keeping the previous exam's "Hund".
    host.exams->insert();
    QVERIFY(host.child<QLineEdit>("DBEdit81")->text().isEmpty());
    QVERIFY(host.entries->isActive());
    QVERIFY(host.entries->isEmpty());
    QVERIFY(host.child<QTabWidget>("PageControl3")->isHidden());
    QVERIFY(items(host.child<QComboBox>("DBComboBox3")).isEmpty());

    // An entry cannot be stored without its exam: refused with a message, nothing written.
    host.child<DbNavigator>("DBNavigator2")->button(DbNavigator::Button::Insert)->click();
    // QCOMPARE ends the test on a mismatch, so first() below is not reached with an empty log.
    QCOMPARE(testhost::Prompts::log().size(), 1);
    QCOMPARE(testhost::Prompts::log().first().kind, testhost::PromptRequest::Kind::Error);
    QVERIFY(host.entries->isEmpty());
    QCOMPARE(scalar(u"select count(*) from MELDUNGEN"_s).toInt(), 1);

    // Once stored, the exam takes entries.
    host.exams->setValue(u"pruefung"_s, u"Neu"_s);
    host.exams->post();
    host.child<DbNavigator>("DBNavigator2")->button(DbNavigator::Button::Insert)->click();
    QCOMPARE(scalar(u"select count(*) from MELDUNGEN where pruefung = ?"_s, {host.exams->value(u"id"_s)}).toInt(), 1);
}

void TestEntries::resultsPageRebuildsChoices()
{
    Host host;
    const qint64 exam = addExam({{u"pruefung"_s, u"X"_s}});
    addEntry(exam, u"A"_s, 1);
    host.start();
    host.showWindow();
    auto* order = host.child<QComboBox>("DBComboBox3");
    QCOMPARE(items(order), QStringList{u"1"_s});
    addEntry(exam, u"B"_s); // behind the window's back
    host.child<QTabWidget>("PageControl1")->setCurrentWidget(host.child<QWidget>("TabSheet9"));
    host.child<QTabWidget>("PageControl3")->setCurrentWidget(host.child<QWidget>("TabSheet10"));
    QCOMPARE(items(order), QStringList{u"1"_s});
    // Returning to this page rebuilds the choices; switching to TabSheet10 did not. "B" has no
    // number but still counts, so "2" appears.
    host.child<QTabWidget>("PageControl3")->setCurrentWidget(host.child<QWidget>("TabSheet13"));
    QCOMPARE(items(order), (QStringList{u"1"_s, u"2"_s}));
    QCOMPARE(order->currentText(), u"1"_s);
    // Refilling the box must not be taken for a user's choice, which would put the entry into edit
    // state.
    QCOMPARE(host.entries->state(), Dataset::State::Browse);
}

namespace {

// A drag of the splitter's handle with the mouse, as the window system delivers it.
void drag(QWidget* handle, int dy)
{
    const QPoint from = handle->rect().center();
    const QPoint to = from + QPoint(0, dy);
    QMouseEvent press(QEvent::MouseButtonPress, from, handle->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(handle, &press);
    // A move reports no button of its own. The held left button goes into the buttons argument,
    // which is how Qt tells a drag from a plain hover.
    QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(handle, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, handle->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(handle, &release);
}

} // namespace

// The user drags the border between the list and the entry's pages; it stays where it was put
// when the window is resized, and the next start shows it there again.
void TestEntries::borderToTheDetailsIsRemembered()
{
    Host host;
    const qint64 exam = addExam({{u"pruefung"_s, u"Herbst"_s}});
    addEntry(exam, u"Asta"_s, 1);
    // Used for both starts, so the two heights are measured in the same situation. processEvents()
    // lets the layout settle before the sizes are read.
    const auto open = [&] {
        host.start();
        host.showWindow();
        host.goToExam(exam);
        host.child<QTabWidget>("PageControl1")->setCurrentWidget(host.child<QWidget>("TabSheet9"));
        QCoreApplication::processEvents();
        return host.child<QSplitter>("splitMeldungen");
    };
    QSplitter* split = open();
    const int before = split->sizes().value(1);
    QVERIFY(before > 0);
    // Handle 1 lies between pane 0, the list, and pane 1, the pages.
    drag(split->handle(1), 60); // down: the list gets more rows
    const int dragged = split->sizes().value(1);
    // The drag is 60 pixels and the check asks for at least 50, which leaves some slack: 300 may
    // become 240 or 250, but not 251.
    QVERIFY2(dragged <= before - 50, qPrintable(u"%1 -> %2"_s.arg(before).arg(dragged)));
    // Retries while events are processed, so the height may be written some time after the drag
    // ends.
    QTRY_COMPARE(qenta::store::readIniValue("Hauptfenster", "HoeheMeldungsseiten"), QString::number(dragged));
    // Leaves a maximized state so that the resize takes effect. The list alone has to give up the
    // 30 pixels.
    host.form->showNormal();
    host.form->resize(host.form->width(), host.form->height() - 30);
    QCoreApplication::processEvents();
    QCOMPARE(split->sizes().value(1), dragged);

    // The old splitter pointer must not be used once the form is gone, so split is assigned again
    // from the second start.
    host.form.reset();
    split = open();
    QCOMPARE(split->sizes().value(1), dragged);
}

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestEntries)
#include "test_entries.moc"
