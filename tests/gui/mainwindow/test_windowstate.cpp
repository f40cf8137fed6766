/*
 * Checks that the main window follows the exam record in its tabs, check boxes, labels, recipient
 * list and map. Each test builds its own Host, stores exams with addExam, calls start() and then
 * reads widgets by object name. The window is brought up to date in one of three ways: by posting
 * the dataset, by moving to another exam, or by calling checkliste() directly where a test changes
 * something outside the record or checks that repeated runs do no harm.
 */
#include "mainwindowhost.h"

#include "exam/examrules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

using namespace Qt::StringLiterals;
using testhost::addExam;
using testhost::Host;

// Qt Test runs the private slots as tests. A slot ending in _data supplies the rows for the slot
// it is named after, so the two names must be changed together.
class TestWindowState : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testhost::useLoopbackTiles(); }

    void typeState_data();
    void typeState();
    void indicators();
    void invitationPdfComesAndGoes();
    void sentNotices_data();
    void sentNotices();
    void judgeGroupRecipients();
    void mapFollowsCoordinates_data();
    void mapFollowsCoordinates();
    void judgePageOpensOnFirstSlot();
};

namespace {

// Gives object names in tab order rather than captions, because captions change with the exam type
// while object names stay fixed.
QStringList visibleTabs(QTabWidget* tabs)
{
    QStringList names;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i))
            names << tabs->widget(i)->objectName();
    return names;
}

// A page that is not found gives index -1 and so an empty text, which makes the caller's
// comparison fail instead of crashing.
QString tabText(QTabWidget* tabs, const char* page)
{
    return tabs->tabText(tabs->indexOf(tabs->findChild<QWidget*>(QString::fromLatin1(page))));
}

} // namespace

// Each row starts from another type than the one it ends with, so the window has to undo the
// earlier state as well as set the new one.
void TestWindowState::typeState_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("captions"); // slots 2, 3, 5
    QTest::addColumn<bool>("judge3");
    QTest::addColumn<QString>("resultPage");

    const QStringList plain{u"Richterobmann"_s, u"Richter 2"_s, u"Richteranwärter"_s};
    QTest::newRow("JP to WT") << u"JP"_s << u"WT"_s << QStringList{u"WS 1"_s, u"WS 2"_s, u"WS Anwärter"_s} << false
                              << u"TabSheet19"_s;
    QTest::newRow("WT back to JP") << u"WT"_s << u"JP"_s << plain << true << u"TabSheet15"_s;
    // BP shares captions and result page with JP but has no third judge, so these must not be
    // derived from one another.
    QTest::newRow("BP") << u"WT"_s << u"BP"_s << plain << false << u"TabSheet15"_s;
    QTest::newRow("ZS") << u"JP"_s << u"ZS"_s
                        << QStringList{u"Ringschreiber"_s, u"ZS Richter"_s, u"Richteranwärter"_s} << false
                        << u"TabSheet20"_s;
    // ZS differs from the expected state in captions, third judge and result page, so anything
    // left over from it would show here.
    QTest::newRow("empty like JP") << u"ZS"_s << QString() << plain << true << u"TabSheet15"_s;
    // Types are matched by case: "wt" falls back to the JP look even though the exam was a WT
    // before.
    QTest::newRow("lower case is no type") << u"WT"_s << u"wt"_s << plain << true << u"TabSheet15"_s;
}

void TestWindowState::typeState()
{
    QFETCH(QString, before);
    QFETCH(QString, type);
    QFETCH(QStringList, captions);
    QFETCH(bool, judge3);
    QFETCH(QString, resultPage);

    Host host;
    addExam({{u"pruefung"_s, u"Herbst"_s}, {u"pruefungart"_s, before}});
    host.start();
    auto* indicator = host.child<QCheckBox>("CheckBox4");
    // Bold is set beforehand to show that striking out changes the existing font and does not
    // replace it with a fresh one.
    QFont bold = indicator->font();
    bold.setBold(true);
    indicator->setFont(bold);

    // Storing the exam adapts the window.
    host.exams->setValue(u"pruefungart"_s, type);
    // No checkliste() call follows, so the post alone has to trigger the update.
    host.exams->post();

    auto* judges = host.child<QTabWidget>("PageControl2");
    QCOMPARE(tabText(judges, "TabSheet5"), captions[0]);
    QCOMPARE(tabText(judges, "TabSheet6"), captions[1]);
    QCOMPARE(tabText(judges, "TabSheet8"), captions[2]);
    QCOMPARE(host.child<QCheckBox>("CheckBox2")->text(), captions[0]);
    QCOMPARE(host.child<QCheckBox>("CheckBox3")->text(), captions[1]);
    QCOMPARE(host.child<QCheckBox>("CheckBox5")->text(), captions[2]);
    QCOMPARE(visibleTabs(judges).contains(u"TabSheet7"_s), judge3);
    // The count catches a wrong page being hidden: of five judge pages only TabSheet7 may go.
    QCOMPARE(visibleTabs(judges).size(), judge3 ? 5 : 4);
    // The check box of the unused slot is struck out and keeps its caption, unlike the tab, which
    // disappears.
    QCOMPARE(indicator->font().strikeOut(), !judge3);
    QVERIFY(indicator->font().bold()); // the other font style stays
    QCOMPARE(indicator->text(), u"Richter 3"_s);

    auto* results = host.child<QTabWidget>("PageControl4");
    QCOMPARE(visibleTabs(results), QStringList{resultPage});
    QCOMPARE(results->currentWidget()->objectName(), resultPage);
}

void TestWindowState::indicators()
{
    Host host;
    addExam({{u"plname"_s, u"Meier"_s}, {u"r3name"_s, u"Kunz"_s}, {u"port"_s, u" "_s}, {u"puhrzeit"_s, QString()}});
    host.start();
    const QMap<QString, bool> expected{
        {u"CheckBox1"_s, true},  {u"CheckBox2"_s, false}, {u"CheckBox3"_s, false}, {u"CheckBox4"_s, true},
        {u"CheckBox5"_s, false}, {u"CheckBox6"_s, false}, {u"CheckBox7"_s, true}, // a blank is not empty
        {u"CheckBox8"_s, false}, {u"CheckBox9"_s, false},
    };
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(host.form->findChild<QCheckBox*>(it.key())->isChecked() == it.value(), qPrintable(it.key()));

    // Filled in and stored: the indicators follow.
    host.exams->setValue(u"mname"_s, u"Schulz"_s);
    // One field is filled and another emptied in the same post, so a single update has to switch
    // indicators both on and off.
    host.exams->setValue(u"plname"_s, QString());
    host.exams->post();
    QVERIFY(host.child<QCheckBox>("CheckBox6")->isChecked());
    QVERIFY(!host.child<QCheckBox>("CheckBox1")->isChecked());
}

void TestWindowState::invitationPdfComesAndGoes()
{
    Host host;
    addExam({{u"pruefungart"_s, u"VStP"_s}, {u"port"_s, u"Bad Hersfeld"_s}, {u"datum"_s, u"05.03.2024"_s}});
    host.start();
    auto* mailTab = host.child<QTabWidget>("PageControl1");
    const auto mailShown = [&] { return visibleTabs(mailTab).contains(u"TabSheet16"_s); };
    QVERIFY(!mailShown());
    // isHidden() reads the widget's own hide flag, so the result does not depend on whether the
    // page around the button is in front.
    QVERIFY(host.child<QPushButton>("Button14")->isHidden());
    QVERIFY(!host.child<QCheckBox>("CheckBox9")->isChecked());

    // The name joins type, place and date, with blanks and dots turned into underscores: "Bad
    // Hersfeld" gives Bad_Hersfeld and "05.03.2024" gives 05_03_2024.
    QFile pdf(host.folder + u"PDF/Einladung_VStP_Bad_Hersfeld_05_03_2024.pdf"_s);
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4\n");
    pdf.close();
    // Writing a file changes no record, so the check has to be run by hand.
    host.state->checkliste();
    QVERIFY(mailShown());
    QVERIFY(!host.child<QPushButton>("Button14")->isHidden());
    QVERIFY(host.child<QCheckBox>("CheckBox9")->isChecked());

    QVERIFY(pdf.remove());
    host.state->checkliste();
    QVERIFY(!mailShown());
    QVERIFY(host.child<QPushButton>("Button14")->isHidden());
    QVERIFY(!host.child<QCheckBox>("CheckBox9")->isChecked());
}

void TestWindowState::sentNotices_data()
{
    QTest::addColumn<QString>("tmaildate");
    QTest::addColumn<QString>("rmaildate");
    QTest::newRow("participants sent") << u"12.04.2024"_s << QString();
    QTest::newRow("judges sent") << QString() << u"01.02.2025"_s;
    QTest::newRow("none") << QString() << QString();
}

void TestWindowState::sentNotices()
{
    QFETCH(QString, tmaildate);
    QFETCH(QString, rmaildate);
    Host host;
    // A former exam with both notices comes first, so hiding is checked after showing.
    const qint64 sent = addExam({{u"datum"_s, u"01.01.2020"_s}, {u"tmaildate"_s, u"x"_s}, {u"rmaildate"_s, u"y"_s}});
    const qint64 exam = addExam({{u"datum"_s, u"01.01.2021"_s}, {u"tmaildate"_s, tmaildate}, {u"rmaildate"_s, rmaildate}});
    host.start();
    host.goToExam(sent);
    host.goToExam(exam);
    const QList<std::pair<const char*, QString>> labels{{"Label119", tmaildate}, {"Label123", rmaildate}};
    for (const auto& [name, date] : labels) {
        auto* label = host.child<QLabel>(name);
        // Both labels are checked in each row, so a date in one field must not bring up the other
        // notice.
        QCOMPARE(label->isHidden(), date.isEmpty());
        if (!date.isEmpty())
            QCOMPARE(label->text(), u"Einladung wurde am "_s + date + u" versendet !!!"_s);
    }
}

void TestWindowState::judgeGroupRecipients()
{
    Host host;
    addExam({{u"mvorname"_s, u"Ute"_s},
             {u"mname"_s, u"Amt"_s},
             {u"memail"_s, u"ba@verein.de"_s},
             {u"plvorname"_s, u"Paul"_s},
             {u"plname"_s, u"Leiter"_s},
             {u"plemail"_s, u"ba@verein.de"_s}, // same as the office
             {u"rovorname"_s, u"Rolf"_s},
             {u"roname"_s, u"Obmann"_s},
             {u"roemail"_s, u"a@verein.de"_s}, // tail of the office's address
             {u"r2vorname"_s, u"Rita"_s},
             {u"r2name"_s, u"Zwei"_s},
             {u"r2email"_s, u"rita@verein.de"_s},
             {u"r3vorname"_s, u"Ohne"_s},
             {u"r3name"_s, u"Adresse"_s}});
    host.start();
    auto* box = host.child<QComboBox>("ComboBox1");
    // Of five people two remain besides "alle": Paul repeats the office's address, Rolf's address
    // is contained in it, and the third judge has none.
    const QStringList expected{u"alle"_s, u"Ute Amt (ba@verein.de)"_s, u"Rita Zwei (rita@verein.de)"_s};
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    QCOMPARE(items, expected);

    // Running again rebuilds the list instead of appending, and keeps the chosen recipient.
    box->setEditText(expected[2]);
    host.state->checkliste();
    QCOMPARE(box->count(), expected.size());
    QCOMPARE(box->currentText(), expected[2]);
}

void TestWindowState::mapFollowsCoordinates_data()
{
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("longitude");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::newRow("plain") << u"51.2345"_s << u"9.8765"_s << 51.2345 << 9.8765;
    // A comma makes the number unreadable and gives 0, while the longitude is still read on its
    // own.
    QTest::newRow("decimal comma") << u"51,2345"_s << u"9.8765"_s << 0.0 << 9.8765;
    // The latitude must survive with all ten characters; the longitude shows that a leading blank
    // and an exponent are accepted, " 1e1" being 10.
    QTest::newRow("ten characters") << u"-51.234567"_s << u" 1e1"_s << -51.234567 << 10.0;
    QTest::newRow("empty") << QString() << QString() << 0.0 << 0.0;
}

void TestWindowState::mapFollowsCoordinates()
{
    QFETCH(QString, latitude);
    QFETCH(QString, longitude);
    QFETCH(double, lat);
    QFETCH(double, lon);
    Host host;
    addExam({{u"platitude"_s, latitude}, {u"plongitude"_s, longitude}});
    host.start();
    auto* map = host.child<MapView>("MapView1");
    // A zoom chosen by the user must outlast the updates, which may only move the centre.
    map->setZoom(9);
    // Repeated runs must replace the meeting point; if they appended it, the size check below
    // would find more than one.
    for (int run = 0; run < 3; ++run)
        host.state->checkliste();
    QCOMPARE(map->centerLatitude(), lat);
    QCOMPARE(map->centerLongitude(), lon);
    QCOMPARE(map->zoom(), 9);
    const QList<MapView::Point> points = map->points(1);
    QCOMPARE(points.size(), 1);
    QCOMPARE(points[0].name, u"Treffpunkt"_s);
    QCOMPARE(points[0].latitude, lat);
    QCOMPARE(points[0].longitude, lon);
    QCOMPARE(host.exams->text(u"platitude"_s), latitude); // stored whole
}

void TestWindowState::judgePageOpensOnFirstSlot()
{
    Host host;
    addExam({{u"pruefung"_s, u"A"_s}});
    host.start();
    auto* pages = host.child<QTabWidget>("PageControl1");
    auto* judges = host.child<QTabWidget>("PageControl2");
    pages->setCurrentWidget(host.child<QWidget>("TabSheet2"));
    judges->setCurrentWidget(host.child<QWidget>("TabSheet6"));
    // The page has to be left first, since selecting the page that is already current causes no
    // page change and so no reset.
    pages->setCurrentWidget(host.child<QWidget>("TabSheet1"));
    QCOMPARE(judges->currentWidget()->objectName(), u"TabSheet6"_s); // only showing the page resets it
    pages->setCurrentWidget(host.child<QWidget>("TabSheet2"));
    QCOMPARE(judges->currentWidget()->objectName(), u"TabSheet4"_s);
}

// The Q_OBJECT class is defined in a .cpp file, so its generated moc code has to be included after
// it.
QTEST_MAIN(TestWindowState)
#include "test_windowstate.moc"
