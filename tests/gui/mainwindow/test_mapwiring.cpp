/*
 * Drives the main window through its widgets, looked up by object name, and checks what reaches
 * the map, the prompts and the PRUEFUNGEN and MELDUNGEN tables. Each test builds its own Host,
 * inserts its rows and only then calls start(), so the window opens on existing data. Tests that
 * depend on focus, layout or painting also call showWindow(). Leaving a field is the central
 * event: typeInto takes the focus from the field before it, and a Tab, a click or setFocus ends
 * the edit. Results are read from the widgets, the Prompts log and scalar() queries.
 */
#include "mainwindowhost.h"

#include "map/mappicture.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

using namespace Qt::StringLiterals;
using testhost::addEntry;
using testhost::addExam;
using testhost::Dataset;
using testhost::Host;
using testhost::Prompts;
using testhost::scalar;

class TestMapWiring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testhost::useLoopbackTiles(); }

    void zoomButtons();
    void leavingACoordinateFieldMovesTheMap();
    void takeMapStoresPicture();
    void offlineMapIsExplainedAndNotTakenUnasked();
    // Qt Test pairs a _data slot with the slot of the same name, which then runs once for each row
    // of the table, here with a fresh Host each time.
    void fieldLeftWithInvalidText_data();
    void fieldLeftWithInvalidText();
    void fieldLeftByClickIntoExamList();
    void shortDateCompletedOnLeaving_data();
    void shortDateCompletedOnLeaving();
    void examAtTheSamePlaceLeavesThePageUnpainted();
};

namespace {

// Replaces the text of a field by key presses. Unlike setText(), these make a line edit emit
// textEdited, as a user's typing does. The field must be on a shown page of a shown window, or it
// never gets the focus.
void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    // Window activation can arrive late, so the focus is waited for before keys are sent.
    QTRY_VERIFY(field->hasFocus());
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

// Counts the paint events of some widgets.
class PaintCount : public QObject
{
public:
    explicit PaintCount(const QList<QWidget*>& widgets)
    {
        for (QWidget* w : widgets)
            w->installEventFilter(this);
    }
    // A widget that was not painted has no entry, and value() then returns 0.
    int of(QWidget* w) const { return m_count.value(w); }
    void clear() { m_count.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_count[watched];
        // False passes the event on, so the watched widget still paints and counting changes
        // nothing on screen.
        return false;
    }

private:
    QHash<QObject*, int> m_count;
};

} // namespace

void TestMapWiring::zoomButtons()
{
    Host host;
    addExam({{u"platitude"_s, u"51.0"_s}, {u"plongitude"_s, u"9.0"_s}});
    host.start();
    auto* map = host.child<MapView>("MapView1");
    QCOMPARE(map->zoom(), MapView::kInitialZoom);
    host.child<QPushButton>("Button21")->click();
    QCOMPARE(map->zoom(), MapView::kInitialZoom + 1);
    // Two clicks go from one above the initial zoom to one below it. Ending away from the initial
    // value matters for the check after checkliste(): a reset to kInitialZoom would show.
    host.child<QPushButton>("Button22")->click();
    host.child<QPushButton>("Button22")->click();
    QCOMPARE(map->zoom(), MapView::kInitialZoom - 1);
    // checkliste keeps the zoom.
    host.state->checkliste();
    QCOMPARE(map->zoom(), MapView::kInitialZoom - 1);
}

void TestMapWiring::leavingACoordinateFieldMovesTheMap()
{
    Host host;
    addExam({{u"platitude"_s, u"50.0"_s}, {u"plongitude"_s, u"8.0"_s}});
    host.start();
    host.showWindow();
    // A field on a hidden page cannot take the focus, so its page comes to the front first.
    host.child<QTabWidget>("PageControl1")->setCurrentWidget(host.child<QWidget>("TabSheet1"));
    auto* map = host.child<MapView>("MapView1");
    auto* latitude = host.child<QLineEdit>("DBEdit66");
    auto* longitude = host.child<QLineEdit>("DBEdit65");
    QCOMPARE(map->centerLatitude(), 50.0);

    typeInto(latitude, u"51.2345"_s);
    QCOMPARE(map->centerLatitude(), 50.0); // typing alone does not move the map
    typeInto(longitude, u"9.8765"_s);      // leaving the latitude field
    QCOMPARE(map->centerLatitude(), 51.2345);
    // The longitude field already holds 9.8765 but still has the focus, so the map keeps 8.0 until
    // that field is left too.
    QCOMPARE(map->centerLongitude(), 8.0);
    host.child<QLineEdit>("DBEdit64")->setFocus(); // leaving the longitude field
    QCOMPARE(map->centerLongitude(), 9.8765);

    typeInto(latitude, u"51,5"_s);
    host.child<QLineEdit>("DBEdit64")->setFocus();
    // With a decimal comma the text does not count as a number: the latitude becomes 0.0, while
    // the longitude keeps its last value, 9.8765.
    QCOMPARE(map->centerLatitude(), 0.0);
    QCOMPARE(map->centerLongitude(), 9.8765);
    // After three moves there is still one point, so a move replaces the meeting point instead of
    // adding another.
    const QList<MapView::Point> points = map->points(1);
    QCOMPARE(points.size(), 1);
    QCOMPARE(points[0].name, u"Treffpunkt"_s);
    QCOMPARE(points[0].longitude, 9.8765);
    QCOMPARE(points[0].latitude, 0.0);
    // The fields were only left, not stored.
    QCOMPARE(scalar(u"select platitude from PRUEFUNGEN"_s).toString(), u"50.0"_s);
}

void TestMapWiring::takeMapStoresPicture()
{
    Host host;
    const qint64 exam = addExam({{u"pruefung"_s, u"Karte"_s}, {u"platitude"_s, u"51.2345"_s}, {u"plongitude"_s, u"9.8765"_s}});
    host.start();
    host.showWindow(); // the map has its size once the window is laid out
    auto* picture = host.child<QLabel>("DBImage1");
    // Empty before the click, so the picture found at the end must come from it.
    QVERIFY(picture->pixmap().isNull());

    host.child<QPushButton>("Button11")->click();

    // No tile server answers here: the map is incomplete, and the user is asked first.
    QCOMPARE(Prompts::loggedTexts(), QStringList{u"Die Karte ist noch nicht vollständig geladen. Trotzdem übernehmen?"_s});
    // Browse shows that the click also posted the record and left no edit open.
    QCOMPARE(host.exams->state(), Dataset::State::Browse);
    const QByteArray stored = scalar(u"select karte from PRUEFUNGEN where id = ?"_s, {exam}).toByteArray();
    // The length is given because the literal contains zero bytes, at which a plain C string would
    // end: 4 bytes, 4 letters and 2 bytes make 10.
    QVERIFY(stored.startsWith(QByteArray("\x04\x00\x00\x00jpeg\xff\xd8", 10)));
    const QImage image = qenta::map::readMapPicture(stored);
    QCOMPARE(image.size(), host.child<MapView>("MapView1")->size());
    QVERIFY(!picture->pixmap().isNull());
}

void TestMapWiring::offlineMapIsExplainedAndNotTakenUnasked()
{
    Host host;
    const qint64 exam = addExam({{u"pruefung"_s, u"Karte"_s}, {u"platitude"_s, u"51.2345"_s}, {u"plongitude"_s, u"9.8765"_s}});
    host.start();
    host.showWindow();
    host.child<QTabWidget>("PageControl1")->setCurrentWidget(host.child<QWidget>("TabSheet1"));
    auto* map = host.child<MapView>("MapView1");
    // The failed connection is reported asynchronously, so the hint is polled for up to ten
    // seconds.
    QTRY_COMPARE_WITH_TIMEOUT(map->unavailableHint(),
                              u"Die Karte kann nicht geladen werden: keine Verbindung zum Kartenserver."_s, 10000);
    QVERIFY(!map->isViewComplete());

    // Confirm prompts are declined, and other kinds are accepted.
    Prompts::setHook([](const qenta::ui::PromptRequest& r) {
        qenta::ui::PromptAnswer a;
        a.accepted = r.kind != qenta::ui::PromptRequest::Kind::Confirm; // "Nein"
        return a;
    });
    // Drops what was logged during start-up, so that the list compared below holds only the
    // prompts of the click.
    Prompts::clearLog();
    host.child<QPushButton>("Button11")->click();
    QCOMPARE(Prompts::loggedTexts(), QStringList{u"Die Karte ist noch nicht vollständig geladen. Trotzdem übernehmen?"_s});
    QVERIFY(scalar(u"select karte from PRUEFUNGEN where id = ?"_s, {exam}).isNull());
    QCOMPARE(host.exams->state(), Dataset::State::Browse);
}

void TestMapWiring::fieldLeftWithInvalidText_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString mail = u"Mailadresse ist nicht gültig !"_s;
    const QString iban = u"IBAN ist nicht gültig !"_s;
    QTest::newRow("judge address") << u"DBEdit7"_s << u"TabSheet2"_s << u"plemail"_s << u"Paul@Verein.DE"_s << mail;
    // Blanks do not pass as an empty field: they bring the warning, and the same three blanks are
    // expected in the column afterwards.
    QTest::newRow("office IBAN blanks") << u"DBEdit79"_s << u"TabSheet3"_s << u"miban"_s << u"   "_s << iban;
    QTest::newRow("exam date not a real date") << u"DBEdit62"_s << u"TabSheet1"_s << u"datum"_s << u"31.02.2025"_s
                                               << u"Datum ist nicht gültig (TT.MM.JJJJ) !"_s;
    QTest::newRow("exam date not of the form") << u"DBEdit62"_s << u"TabSheet1"_s << u"datum"_s << u"1"_s
                                               << u"Datum ist nicht gültig (TT.MM.JJJJ) !"_s;
    QTest::newRow("owner address blanks") << u"DBEdit98"_s << u"TabSheet9"_s << u"bemail"_s << u"  "_s << mail;
}

void TestMapWiring::fieldLeftWithInvalidText()
{
    QFETCH(QString, field);
    QFETCH(QString, page);
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QString, message);

    Host host;
    const qint64 exam = addExam({{u"pruefung"_s, u"Prüfung"_s}});
    // bemail is a column of MELDUNGEN, so the owner address row needs an entry to edit.
    addEntry(exam, u"Hund"_s, 1);
    host.start();
    host.showWindow();
    host.child<QTabWidget>("PageControl1")->setCurrentWidget(host.form->findChild<QWidget*>(page));
    // The owner's field lies on a page inside a page, and both levels must be in front before it
    // can take the focus.
    if (page == u"TabSheet9"_s)
        host.child<QTabWidget>("PageControl3")->setCurrentWidget(host.child<QWidget>("TabSheet11"));
    auto* edit = host.form->findChild<QLineEdit*>(field);
    QVERIFY(edit);
    typeInto(edit, text);
    Prompts::clearLog();
    QTest::keyClick(edit, Qt::Key_Tab);

    QTRY_COMPARE(Prompts::loggedTexts(), QStringList{message});
    // After the warning the focus is back in the field, and the wrong text is left for the user to
    // correct.
    QTRY_VERIFY(edit->hasFocus());
    QCOMPARE(edit->text(), text);

    Dataset* dataset = column == u"bemail"_s ? host.entries : host.exams;
    // The warning does not block storing: post() writes the text as typed.
    dataset->post();
    const QString table = dataset == host.entries ? u"MELDUNGEN"_s : u"PRUEFUNGEN"_s;
    // No where clause is needed, as each table holds a single row here.
    QCOMPARE(scalar(u"select %1 from %2"_s.arg(column, table)).toString(), text);
}

void TestMapWiring::fieldLeftByClickIntoExamList()
{
    Host host;
    const qint64 newer = addExam({{u"pruefung"_s, u"Herbst"_s}, {u"datum"_s, u"01.10.2025"_s}});
    const qint64 older = addExam({{u"pruefung"_s, u"Frühjahr"_s}, {u"datum"_s, u"01.04.2025"_s}});
    host.start();
    host.showWindow();
    QCOMPARE(host.exams->value(u"id"_s).toLongLong(), newer);

    // The warning must come while the exam that was typed into is still current.
    QList<qint64> currentAtWarning;
    // The hook runs while the prompt is being answered, so it records which exam is current at
    // that very moment.
    Prompts::setHook([&](const qenta::ui::PromptRequest&) {
        currentAtWarning << host.exams->value(u"id"_s).toLongLong();
        return qenta::ui::PromptAnswer{};
    });
    host.child<QTabWidget>("PageControl1")->setCurrentWidget(host.child<QWidget>("TabSheet3"));
    auto* edit = host.child<QLineEdit>("DBEdit77");
    typeInto(edit, u"stelle@Verein.de"_s);
    Prompts::clearLog();

    auto* grid = host.child<QTableView>("DBGrid1");
    // Row 0 is the current exam; only a click on row 1 changes the exam and leaves the field in
    // one step.
    const QRect second = grid->visualRect(grid->model()->index(1, 1));
    QVERIFY(second.isValid());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, second.center());

    QCOMPARE(Prompts::loggedTexts(), QStringList{u"Mailadresse ist nicht gültig !"_s});
    // One element means one warning. Had the list moved on first, it would hold the id of the
    // older exam.
    QCOMPARE(currentAtWarning, QList<qint64>{newer});
    // Storing is never blocked: the text went with its own exam.
    QCOMPARE(scalar(u"select memail from PRUEFUNGEN where id = ?"_s, {newer}).toString(), u"stelle@Verein.de"_s);
    QCOMPARE(scalar(u"select coalesce(memail, '') from PRUEFUNGEN where id = ?"_s, {older}).toString(), QString());
}

void TestMapWiring::shortDateCompletedOnLeaving_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("messages");
    const QStringList none;
    const QStringList invalid{u"Datum ist nicht gültig (TT.MM.JJJJ) !"_s};
    QTest::newRow("short day, month and year") << u"17.4.27"_s << u"17.04.2027"_s << none;
    QTest::newRow("short day, whole year") << u"1.12.2026"_s << u"01.12.2026"_s << none;
    // Completion works on the form alone: 31.2.27 becomes 31.02.2027, and only the check after it
    // finds that there is no such day.
    QTest::newRow("completed, but no such day") << u"31.2.27"_s << u"31.02.2027"_s << invalid;
    // A year of three digits is neither short nor whole, so the text stays as typed.
    QTest::newRow("cannot be completed") << u"17.4.027"_s << u"17.4.027"_s << invalid;
}

// The exam date: a short form is completed when the field is left, then checked; the completed
// date is what is stored.
void TestMapWiring::shortDateCompletedOnLeaving()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QStringList, messages);

    Host host;
    const qint64 exam = addExam({{u"pruefung"_s, u"Prüfung"_s}, {u"datum"_s, u"01.01.2026"_s}});
    host.start();
    host.showWindow();
    host.child<QTabWidget>("PageControl1")->setCurrentWidget(host.child<QWidget>("TabSheet1"));
    auto* edit = host.child<QLineEdit>("DBEdit62");
    typeInto(edit, typed);
    Prompts::clearLog();
    QTest::keyClick(edit, Qt::Key_Tab);

    // Compared without waiting: completion and warning are done when keyClick returns.
    QCOMPARE(edit->text(), shown);
    QCOMPARE(Prompts::loggedTexts(), messages);
    host.exams->post();
    QCOMPARE(scalar(u"select datum from PRUEFUNGEN where id = ?"_s, {exam}).toString(), shown);
}

void TestMapWiring::examAtTheSamePlaceLeavesThePageUnpainted()
{
    Host host;
    // The two exams differ only in their title, so switching between them gives the map no reason
    // to change.
    for (const QString& title : {u"Frühjahr"_s, u"Herbst"_s})
        addExam({{u"pruefung"_s, title}, {u"port"_s, u"Wald"_s}, {u"platitude"_s, u"51.0"_s}, {u"plongitude"_s, u"9.0"_s}});
    host.start();
    host.showWindow();
    auto* map = host.child<MapView>("MapView1");
    auto* title = host.child<QLineEdit>("DBEdit61");
    auto* takeMap = host.child<QPushButton>("Button11");
    // A tile request that ends late could repaint the map and spoil the count, so loading must be
    // over first.
    QTRY_VERIFY(!map->isLoading());
    // Lets paint events still in the queue run before counting starts.
    QTest::qWait(20);
    PaintCount painted({map, title, takeMap});

    // Moves to the other of the two rows, whichever is current: 0 becomes 1, and 1 becomes 0.
    host.exams->moveTo(1 - host.exams->currentRow());
    QTest::qWait(20);
    // Shows that the switch has reached the screen; without it the zero counts below would prove
    // nothing.
    QVERIFY(painted.of(title) > 0);
    // Same place, same pages: neither the map nor the rest of the page is drawn again.
    QCOMPARE(painted.of(map), 0);
    QCOMPARE(painted.of(takeMap), 0);

    // The counterpart: with a new latitude in the field, checkliste() does move and repaint the
    // map, which also shows that the counter sees its paint events.
    host.child<QLineEdit>("DBEdit66")->setText(u"52.0"_s);
    host.state->checkliste();
    QTest::qWait(20);
    QVERIFY(painted.of(map) > 0);
    QCOMPARE(map->centerLatitude(), 52.0);
}

// The moc output is included after this because the Q_OBJECT class is defined in a source file,
// not in a header.
QTEST_MAIN(TestMapWiring)
#include "test_mapwiring.moc"
