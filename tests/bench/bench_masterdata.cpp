// The master data windows on a large database (500 judges, 5,000 dogs), each figure beside the
// bare SQL of the same statement in the same run. Run: bench_masterdata (headless by default).

#include "offline.h"
#include "app/appcontext.h"
#include "common/prompts.h"
#include "data/dataset.h"
#include "mainwindow/startup.h"
#include "mainwindow/tform1.h"
#include "masterdata/tformhunde.h"
#include "masterdata/tformrichter.h"
#include "store/database.h"
#include "store/settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <iterator>

namespace {

constexpr int judgeCount = 500;
constexpr int dogCount = 5000;

// Inserts judges, dogs and one exam in a single transaction, which spares a commit for each row,
// and closes its connection before the program opens the file.
void fill(const QString& path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
    db.setDatabaseName(path);
    db.open();
    db.transaction();
    QSqlQuery judge(db);
    judge.prepare(QStringLiteral("insert into RICHTER (anrede, name, vorname, strasse, plz, ort, telefon, email, bank,"
                                 " iban, verein, richternummer, bp, sw, hinweis, ws, zs, wsnr)"
                                 " values ('Herr', ?, ?, 'Weg 1', '12345', 'Dorf', '0170', ?, 'Bank',"
                                 " 'DE02120300000000202051', 'KK', ?, ?, 'N', 'Hinweis', ?, 'N', 'WS-1')"));
    for (int i = 0; i < judgeCount; ++i) {
        // 97 surnames are shared among 500 judges, so a name occurs five or six times, while first
        // names and numbers are unique.
        judge.addBindValue(QStringLiteral("Name %1").arg(i % 97));
        judge.addBindValue(QStringLiteral("Vorname %1").arg(i));
        judge.addBindValue(QStringLiteral("richter%1@example.org").arg(i));
        judge.addBindValue(QStringLiteral("R-%1").arg(i));
        // The two flags vary independently: bp is Y for odd i, ws is Y for i divisible by 3.
        judge.addBindValue(i % 2 ? QStringLiteral("Y") : QStringLiteral("N"));
        judge.addBindValue(i % 3 ? QStringLiteral("N") : QStringLiteral("Y"));
        judge.exec();
    }
    QSqlQuery dog(db);
    dog.prepare(QStringLiteral("insert into HUNDE (name, zbnr, verein, wtag, chip, rh, mutter, vater, banrede, bname,"
                               " bvorname, bstrasse, bplz, bort, btelefon, bemail)"
                               " values (?, ?, 'Verein', '01.01.2020', '276000000000000', 'R', 'Mutter', 'Vater',"
                               " 'Herr', ?, 'Vorname', 'Straße 1', '12345', 'Ort', '0170', 'halter@example.org')"));
    for (int i = 0; i < dogCount; ++i) {
        dog.addBindValue(QStringLiteral("Hund %1 vom Walde").arg(i));
        // Numbers rise in steps of 7 from 10000 to 44993, so typing more digits leaves fewer rows:
        // i = 300 gives "DK 12100/10", which matches "12" but not "12/".
        dog.addBindValue(QStringLiteral("DK %1/%2").arg(10000 + i * 7).arg(10 + i % 15));
        dog.addBindValue(QStringLiteral("Halter %1").arg(i));
        dog.exec();
    }
    QSqlQuery exam(db);
    // The take-over part needs a current exam to store the judge in, and this is the only one in
    // the database.
    exam.exec(QStringLiteral("insert into PRUEFUNGEN (pruefung, datum, pruefungart) values ('VJP', '01.05.2024', 'JP')"));
    db.commit();
    db.close();
}

// Mean milliseconds of one run, with preparing, binding and reading all columns of the result. It
// uses the program's own connection, so it works only after the windows have been made. The
// columns are counted before the loop, because record() builds a new object at each call.
double bareSql(const QString& sql, const QVariantList& values, int repeat)
{
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("ZConnection1")));
    QElapsedTimer t;
    t.start();
    for (int r = 0; r < repeat; ++r) {
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        q.exec();
        const int columns = q.record().count();
        while (q.next()) {
            for (int c = 0; c < columns; ++c)
                (void)q.value(c);
        }
    }
    return double(t.nsecsElapsed()) / 1e6 / repeat;
}

// Sends the events straight to the widget, so the call returns after the key has been handled and
// the repaint done. A caller that times it gets the whole keystroke. The line edit inserts the
// text, while Backspace works by its key code and passes an empty text.
void key(QWidget* w, Qt::Key k, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
    QCoreApplication::processEvents(); // the list repainted
}

} // namespace

int main(int argc, char* argv[])
{
    useOfflineEnvironment();
    QApplication app(argc, argv);
    qenta::app::reloadDeployment();
    QTemporaryDir dir;
    // Comes before the settings are written, so that their path lies in the temporary folder.
    useProgramFolderIn(dir.path());

    const QString path = dir.filePath(QStringLiteral("stamm.db"));
    qenta::store::createDatabaseIfMissing(path);
    fill(path);
    std::printf("database: %d judges, %d dogs\n", judgeCount, dogCount);
    qenta::store::Settings s;
    s.dbPath = path;
    s.user = QStringLiteral("bench");
    qenta::store::writeSettingsFile(qenta::store::settingsFilePath(), s, qenta::app::deployment().passphrase);

    auto w = qenta::ui::createProgramWindows();
    w->show();
    // The windows open the database on their own, and this status text shows that it is done.
    // Timing before that would mix start-up work into the first figure.
    while (!w->statusPanel(0)->text().startsWith(QStringLiteral("Datenbank: ")))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();

    // Showing the dogs window: the list opened and painted.
    auto* dogs = static_cast<TFormHunde*>(w->dogsWindow());
    constexpr int shows = 10;
    double showMs = 0;
    QElapsedTimer t;
    for (int i = 0; i < shows; ++i) {
        // The clock covers show() and the painting. Closing comes after the reading, and its
        // events are handled before the next round so that they do not count there.
        t.restart();
        dogs->show();
        QCoreApplication::processEvents();
        showMs += double(t.nsecsElapsed()) / 1e6;
        dogs->reject();
        QCoreApplication::processEvents();
    }
    std::printf("show the dogs window (open %d dogs, list painted): %.1f ms\n", dogCount, showMs / shows);
    std::printf("  bare SQL \"%s\": %.1f ms\n", qPrintable(dogs->query()->sql()),
                bareSql(dogs->query()->sql(), {}, shows));

    // One keystroke in "Filter ZB-Nr.:": typing "1", "2", "/" and deleting them again.
    dogs->show();
    QCoreApplication::processEvents();
    auto* filter = dogs->findChild<QLineEdit*>(QStringLiteral("Edit1"));
    filter->setFocus();
    // The six keys type "12/" and take it away again, so a round starts and ends with an empty
    // filter and all dogs listed.
    const struct
    {
        Qt::Key key;
        const char* text;
    } keys[] = {{Qt::Key_1, "1"}, {Qt::Key_2, "2"}, {Qt::Key_Slash, "/"}, {Qt::Key_Backspace, ""},
                {Qt::Key_Backspace, ""}, {Qt::Key_Backspace, ""}};
    constexpr int rounds = 20;
    constexpr int keyCount = int(std::size(keys));
    double perKey[keyCount] = {};
    double worst = 0;
    double total = 0;
    // Runs 21 rounds and drops round 0, so the divisions by 20 below fit the rounds that are
    // counted.
    for (int r = 0; r <= rounds; ++r)
        for (int i = 0; i < keyCount; ++i) {
            t.restart();
            key(filter, keys[i].key, QString::fromLatin1(keys[i].text));
            const double ms = double(t.nsecsElapsed()) / 1e6;
            if (r == 0)
                continue; // the first round warms up fonts and caches
            // Adding a twentieth of each time yields the mean for this key without a second pass.
            // The worst value stays a single keystroke, not a mean.
            perKey[i] += ms / rounds;
            total += ms;
            worst = std::max(worst, ms);
        }
    std::printf("one keystroke in the dogs filter (rows filtered, list painted): %.2f ms on average, %.2f ms at worst"
                " (goal: under 16 ms)\n",
                total / (rounds * keyCount), worst);
    std::printf("  by key: \"1\" %.2f, \"12\" %.2f, \"12/\" %.2f, back to \"12\" %.2f, \"1\" %.2f, empty (all %d dogs) %.2f ms\n",
                perKey[0], perKey[1], perKey[2], perKey[3], perKey[4], dogCount, perKey[5]);
    // Comparable with the moment when "12" stands in the filter, the second and fourth key of a
    // round.
    std::printf("  bare SQL of the same filter as a statement (zbnr GLOB '*12*', order by name): %.2f ms\n",
                bareSql(QStringLiteral("Select * from HUNDE where zbnr GLOB ? order by name"), {QStringLiteral("*12*")},
                        rounds));
    dogs->reject();
    QCoreApplication::processEvents();

    // One take-over: from the click on "übernehmen" to the stored exam.
    auto* judges = static_cast<TFormRichter*>(w->judgesWindow());
    w->findChild<QTabWidget*>(QStringLiteral("PageControl1"))
        ->setCurrentWidget(w->findChild<QWidget*>(QStringLiteral("TabSheet2"))); // where "Auswahl" is
    constexpr int takeOvers = 20;
    double takeMs = 0;
    for (int i = 0; i < takeOvers; ++i) {
        QElapsedTimer clicked;
        // Queued before Button2 is clicked, because that click does not return until the judges
        // window has closed. The timer fires in the event loop of that window and presses its
        // button. The lambda takes i and clicked by reference, which holds since it runs within
        // the same pass of the loop.
        QTimer::singleShot(0, judges, [&] {
            // Steps of 37 spread the choice over the list: records 0, 37, 74 and so on, wrapping
            // from 481 to 18. No judge is picked twice in 20 rounds. The move comes before the
            // clock starts.
            judges->query()->moveTo((i * 37) % judges->query()->recordCount());
            clicked.start();
            judges->findChild<QPushButton*>(QStringLiteral("Button3"))->click();
        });
        w->findChild<QPushButton*>(QStringLiteral("Button2"))->click();
        // Read after the outer click has returned, so the time also covers closing the window and
        // storing the judge in the exam.
        takeMs += double(clicked.nsecsElapsed()) / 1e6;
    }
    std::printf("one take-over, click on \"übernehmen\" to the stored exam (judge into slot ro): %.2f ms\n",
                takeMs / takeOvers);
    const QVariant examId = w->ZQuery1()->value(QStringLiteral("id"));
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("ZConnection1"));
    // One clock spans both statements, so the time returned by bareSql() is dropped.
    t.restart();
    for (int i = 0; i < takeOvers; ++i) {
        bareSql(QStringLiteral("Select * from Richter where ID = ?"), {QString::number(1 + i)}, 1);
        QSqlQuery u(db);
        u.prepare(QStringLiteral("UPDATE PRUEFUNGEN SET roanrede = ?, roname = ?, rovorname = ?, rostrasse = ?,"
                                 " roplz = ?, roort = ?, rotelefon = ?, roemail = ?, robank = ?, roiban = ?,"
                                 " roverein = ?, rorichternr = ?, rowsnr = ? WHERE id = ?"));
        // Thirteen values for the thirteen columns of the slot, then the id for the where clause;
        // the bindings go by position. The text changes with i, so each update really alters the
        // row.
        for (int c = 0; c < 13; ++c)
            u.addBindValue(QStringLiteral("x%1").arg(i));
        u.addBindValue(examId);
        u.exec();
    }
    std::printf("  bare SQL of the same statements (read the judge, update the slot): %.2f ms\n",
                double(t.nsecsElapsed()) / 1e6 / takeOvers);
    return 0;
}
