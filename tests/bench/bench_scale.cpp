// How the program grows with its data: start, making another exam current, the master data
// windows, the dogs filter and the documents, at a size given on the command line, each beside
// the bare SQL of the same statements (and the start beside a bare Qt window with a table, started
// as a process the same way in the same run). Medians of repeated runs.
//
//   bench_scale <exams> [--dogs N] [--runs N] [--switch]
//                                                exams: e.g. 200, 2000, 20000; --switch: only
//                                                making another exam current (for a profiler)
//   bench_scale --clean                          removes the cached databases
//   bench_scale --prepare <folder/> <database>   a program folder on that database, for starting
//                                                and profiling the program by hand:
//                                                bench_scale --child <folder/>
//
// Every exam has 20 entries and a map picture of about 30 KB; 500 judges, 200 registration
// offices, and 5,000 dogs (50,000 from 20,000 exams on) unless --dogs says otherwise. Generated
// databases are kept between runs in $QENTA_BENCH_CACHE or else <temp>/qenta-bench-scale (the one
// of 20,000 exams is about 650 MB); --clean removes them.

#include "offline.h"
#include "app/appcontext.h"
#include "common/prompts.h"
#include "common/shell.h"
#include "common/translations.h"
#include "data/dataset.h"
#include "documents/report.h"
#include "mainwindow/startup.h"
#include "mainwindow/tform1.h"
#include "masterdata/tformhunde.h"
#include "masterdata/tformmeldestellen.h"
#include "masterdata/tformrichter.h"
#include "store/database.h"
#include "store/settings.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace {

constexpr int entriesPerExam = 20;
constexpr int judgeCount = 500;
constexpr int officeCount = 200;
const QString examListSql = QStringLiteral(
    "Select * from PRUEFUNGEN order by DATE(substr(datum,7,4)||'-'||substr(datum,4,2)||'-'||substr(datum,1,2)) desc");
const QString entriesSql = QStringLiteral("Select * from MELDUNGEN where pruefung = ? order by reihenfolge");
const QString countSql = QStringLiteral("Select Count(*) as anzahl from MELDUNGEN where pruefung = ?");

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// An unset and an empty variable both lead to the temporary folder. --clean removes the folder
// named here with everything in it, so the variable should point to one that holds nothing else.
QString cacheFolder()
{
    const QString env = qEnvironmentVariable("QENTA_BENCH_CACHE");
    return env.isEmpty() ? QDir(QDir::tempPath()).filePath(QStringLiteral("qenta-bench-scale")) : env;
}

// A map picture as "Karte übernehmen" stores it: the length-prefixed type text before a JPEG of
// the map view, here a drawn street pattern of about 30 KB.
QByteArray mapPicture()
{
    QImage image(760, 520, QImage::Format_RGB32);
    image.fill(QColor(242, 239, 233));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The fixed seed draws the same pattern in each run, so databases made at different times
    // carry comparable pictures.
    QRandomGenerator rng(14);
    for (int i = 0; i < 90; ++i) {
        p.setPen(QPen(QColor(int(rng.bounded(120, 255)), int(rng.bounded(120, 255)), int(rng.bounded(120, 255))),
                      rng.bounded(1, 7)));
        p.drawLine(int(rng.bounded(760)), int(rng.bounded(520)), int(rng.bounded(760)), int(rng.bounded(520)));
    }
    for (int i = 0; i < 40; ++i)
        p.drawText(int(rng.bounded(700)), int(rng.bounded(500)), QStringLiteral("Waldweg %1").arg(i));
    // The painter has to let go of the image before it is saved.
    p.end();
    QByteArray jpeg;
    // Lowers the quality in steps of 5 from 90 until the file has at most 31 KiB. The last
    // attempt, at 10, is kept whatever its size. The array is emptied before each attempt, so no
    // bytes of a larger one remain.
    for (int quality = 90; quality > 5; quality -= 5) {
        jpeg.clear();
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", quality);
        if (jpeg.size() <= 31 * 1024)
            break;
    }
    return QByteArray::fromHex("040000006a706567") + jpeg;
}

// Leaves the whole program at the first failed insert. The half-filled file then still has its
// ".making" name, so database() does not take it for a finished one.
void execOrDie(QSqlQuery& q)
{
    if (!q.exec()) {
        std::fprintf(stderr, "fill: %s\n", qPrintable(q.lastError().text()));
        std::exit(1);
    }
}

// Fills a new database with bound values in one transaction.
void fill(const QString& path, int exams, int dogs)
{
    {
        // The inner block ends the life of the connection object and its queries, which Qt
        // requires before removeDatabase() below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(path);
        db.open();
        // Neither waits for the disk nor keeps a rollback journal, which makes the fill fast but
        // means a crash can leave a broken file. That is bearable because the file gets its final
        // name only afterwards. Both settings must come before the transaction starts.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous = OFF"));
        QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode = OFF"));
        db.transaction();
        // Drawn once and bound to all exams, so making the picture does not add to the fill time
        // of each row.
        const QByteArray karte = mapPicture();
        std::printf("map picture: %lld bytes\n", qlonglong(karte.size()));
        const QStringList types{QStringLiteral("JP"), QStringLiteral("BP"), QStringLiteral("ZP"),
                                QStringLiteral("GP"), QStringLiteral("WT"), QStringLiteral("ZS"),
                                QStringLiteral("SJG"), QStringLiteral("VStP")};
        QSqlQuery exam(db);
        exam.prepare(QStringLiteral(
            "insert into PRUEFUNGEN (pruefung, datum, plname, plvorname, plemail, roname, rovorname, roemail,"
            " r2name, r2email, port, puhrzeit, platitude, plongitude, karte, pruefungart, mname, memail,"
            " mitteilung, gemeldet, witterung, tmailtext, rmailtext)"
            " values (?, ?, 'Leiter', 'Lisa', 'leitung@example.org', 'Obmann', 'Otto', 'obmann@example.org',"
            " 'Zweiter', 'r2@example.org', ?, '08:00', '51.5', '9.9', ?, ?, 'Meldestelle', 'melde@example.org',"
            " ?, '20', 'sonnig', 'Liebe Teilnehmer', 'Liebe Richter')"));
        // 53 bytes repeated 8 times make 424 bytes of text for an exam.
        const QByteArray text = QByteArray("Treffpunkt am Waldparkplatz, Anfahrt ausgeschildert. ").repeated(8);
        for (int i = 0; i < exams; ++i) {
            exam.addBindValue(QStringLiteral("Prüfung %1").arg(i));
            // The month moves on after 28 exams, and no day is above 28, so all dates exist: i =
            // 30 gives 03.02.2005.
            exam.addBindValue(QStringLiteral("%1.%2.%3")
                                  .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                  .arg(1 + (i / 28) % 12, 2, 10, QLatin1Char('0'))
                                  .arg(2000 + i % 25));
            exam.addBindValue(QStringLiteral("Ort %1").arg(i));
            exam.addBindValue(karte);
            exam.addBindValue(types[i % types.size()]);
            exam.addBindValue(text);
            execOrDie(exam);
        }
        QSqlQuery entry(db);
        entry.prepare(QStringLiteral(
            "insert into MELDUNGEN (name, zbnr, verein, wtag, chip, rh, mutter, vater, banrede, bname, bvorname,"
            " bstrasse, bplz, bort, btelefon, bemail, pruefung, reihenfolge, zahlung, preis, punkte)"
            " values (?, ?, 'Verein', '01.01.2022', '276000000000000', 'R', 'Mutter', 'Vater', 'Herr', ?, 'Vorname',"
            " 'Straße 1', '12345', 'Ort', '0170', ?, ?, ?, 'Y', 'I', '200')"));
        // Entries arrive over time, so the entries of one exam are spread over the table.
        for (int i = 0; i < exams * entriesPerExam; ++i) {
            // Relies on the new table numbering exams from 1. With 200 exams, i = 450 is the third
            // entry of exam 51. Neighbouring rows belong to different exams, so without an index a
            // statement for one exam has to search the whole table.
            const int examId = 1 + i % exams;
            entry.addBindValue(QStringLiteral("Hund %1 vom Walde").arg(i));
            entry.addBindValue(QStringLiteral("DK %1/%2").arg(10000 + i).arg(10 + i % 15));
            entry.addBindValue(QStringLiteral("Halter %1").arg(i));
            entry.addBindValue(QStringLiteral("halter%1@example.org").arg(i));
            entry.addBindValue(examId);
            entry.addBindValue(1 + i / exams);
            execOrDie(entry);
        }
        QSqlQuery judge(db);
        judge.prepare(QStringLiteral(
            "insert into RICHTER (anrede, name, vorname, strasse, plz, ort, telefon, email, bank, iban, verein,"
            " richternummer, bp, sw, hinweis, ws, zs, wsnr) values ('Herr', ?, ?, 'Weg 1', '12345', 'Dorf', '0170',"
            " ?, 'Bank', 'DE02120300000000202051', 'KK', ?, 'Y', 'N', 'Hinweis', 'N', 'N', 'WS-1')"));
        for (int i = 0; i < judgeCount; ++i) {
            judge.addBindValue(QStringLiteral("Name %1").arg(i % 97));
            judge.addBindValue(QStringLiteral("Vorname %1").arg(i));
            judge.addBindValue(QStringLiteral("richter%1@example.org").arg(i));
            judge.addBindValue(QStringLiteral("R-%1").arg(i));
            execOrDie(judge);
        }
        QSqlQuery office(db);
        office.prepare(QStringLiteral("insert into MELDESTELLE (name, vorname, telefon, email, strasse, plz, ort,"
                                      " anrede, bank, iban) values (?, 'Vorname', '0170', ?, 'Weg 2', '12345',"
                                      " 'Stadt', 'Frau', 'Bank', 'DE02120300000000202051')"));
        for (int i = 0; i < officeCount; ++i) {
            office.addBindValue(QStringLiteral("Stelle %1").arg(i));
            office.addBindValue(QStringLiteral("stelle%1@example.org").arg(i));
            execOrDie(office);
        }
        QSqlQuery dog(db);
        dog.prepare(QStringLiteral(
            "insert into HUNDE (name, zbnr, verein, wtag, chip, rh, mutter, vater, banrede, bname, bvorname,"
            " bstrasse, bplz, bort, btelefon, bemail) values (?, ?, 'Verein', '01.01.2020', '276000000000000', 'R',"
            " 'Mutter', 'Vater', 'Herr', ?, 'Vorname', 'Straße 1', '12345', 'Ort', '0170', 'halter@example.org')"));
        for (int i = 0; i < dogs; ++i) {
            dog.addBindValue(QStringLiteral("Hund %1 vom Walde").arg(i));
            // The step of 7 spreads the numbers, so the filter text "12" finds dogs all over the
            // table and not in one block.
            dog.addBindValue(QStringLiteral("DK %1/%2").arg(10000 + i * 7).arg(10 + i % 15));
            dog.addBindValue(QStringLiteral("Halter %1").arg(i));
            execOrDie(dog);
        }
        db.commit();
        db.close();
    }
    // Frees the connection name and its file handle, so that the finished file can be renamed.
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
}

// The cached database of this size, made when missing.
QString database(int exams, int dogs)
{
    QDir().mkpath(cacheFolder());
    const QString path =
        QDir(cacheFolder()).filePath(QStringLiteral("scale-%1-exams-%2-dogs.db").arg(exams).arg(dogs));
    // The name carries the number of exams and dogs and nothing else. After a change to fill() or
    // to the constants above, the old file is still used until --clean removes it.
    if (QFileInfo::exists(path)) {
        std::printf("database: %s (cached)\n", qPrintable(path));
        return path;
    }
    // Filled under a temporary name and renamed when complete, so an interrupted run leaves
    // nothing that looks like a cached database. A leftover of such a run is removed first, so
    // filling starts without old rows.
    const QString making = path + QStringLiteral(".making");
    QFile::remove(making);
    qenta::store::createDatabaseIfMissing(making);
    QElapsedTimer t;
    t.start();
    fill(making, exams, dogs);
    QFile::rename(making, path);
    std::printf("database: %s (made in %.1f s)\n", qPrintable(path), msSince(t) / 1000);
    return path;
}

// Runs the statement (with its values) and reads every column of every row; milliseconds.
double bareSql(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    // The clock includes making and preparing the query. A statement that fails is reported on
    // stderr and still returns its time.
    QElapsedTimer t;
    t.start();
    QSqlQuery q(db);
    // Must be set before exec(). Qt then does not keep the rows already read, which would add
    // copying to the bare time.
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        std::fprintf(stderr, "bare SQL failed: %s\n", qPrintable(q.lastError().text()));
    // Counted once, since record() builds a new object at each call and would slow the loop.
    const int columns = q.record().count();
    while (q.next())
        for (int c = 0; c < columns; ++c)
            (void)q.value(c);
    return msSince(t);
}

// --- start as a whole process ----------------------------------------------------------------

// Launch to the "shown" line of the child; -1 when it did not come.
double startProcess(const QString& program, const QStringList& arguments)
{
    // The child's output is read through a pipe, while its errors go straight to the terminal.
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    child.start(program, arguments);
    double shown = -1;
    QByteArray out;
    // Each wait allows 30 seconds for the next piece of output and ends early when the child
    // closes. The pieces are collected, because the word may arrive split over two reads.
    while (child.waitForReadyRead(30000)) {
        out += child.readAllStandardOutput();
        // A Windows child ends its lines with CR LF.
        if (out.contains("shown\n") || out.contains("shown\r\n")) {
            // Taken as soon as the line is there, so the shutdown of the child does not count.
            shown = msSince(t);
            break;
        }
    }
    // The child quits by itself after its first paint. One that still runs after 30 seconds is
    // killed, so that no process is left over between rounds.
    if (!child.waitForFinished(30000))
        child.kill();
    out += child.readAllStandardOutput();
    if (shown < 0)
        std::fprintf(stderr, "child gave no \"shown\": %s\n", out.constData());
    return shown;
}

// The child: the program's windows as main() makes them, in a prepared program folder. "shown"
// is the first paint of the exam list after the window is shown and the list is open on the
// configured database (FormShow has run), the same moment bench_barewindow reports.
int runProgramChild(QApplication& app, const QString& programFolder)
{
    // The folder must be set before the lines below, since the font folder and the settings are
    // looked up in it.
    qenta::app::setProgramFolder(programFolder);
    QDir::setCurrent(programFolder);
    // Nobody could answer a message box here, and the child would wait on it. The hook prints the
    // text and hands back a default answer instead.
    qenta::ui::Prompts::setHook([](const qenta::ui::PromptRequest& r) {
        std::fprintf(stderr, "prompt: %s\n", qPrintable(r.text));
        return qenta::ui::PromptAnswer{};
    });
    qenta::ui::installGermanTranslations(app);
    qenta::documents::setReportFontFolder(qenta::app::programFolder() + QStringLiteral("Reports/Schrift"));
    qenta::ui::setUpApplication();
    const auto window = qenta::ui::createProgramWindows();
    auto* grid = window->findChild<QTableView*>(QStringLiteral("DBGrid1"));
    // The list may be painted before it has its rows. The filter ignores those paints until the
    // poll below has seen the open database and sets this flag.
    bool armed = false;
    struct Filter final : QObject
    {
        bool* armed;
        explicit Filter(bool* a) : armed(a) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // Disarmed at the first hit, so that a later paint does not print a second line.
            if (*armed && event->type() == QEvent::Paint) {
                *armed = false;
                std::printf("shown\n");
                // A pipe is buffered in blocks, so without the flush the parent would get the line
                // only when the child ends, and the shutdown would be measured too.
                std::fflush(stdout);
                // The filter sees the event before the viewport does. Quitting through a timer
                // lets this paint finish first.
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            }
            return QObject::eventFilter(watched, event);
        }
    } filter(&armed);
    // A table view paints in its viewport, so the filter has to sit there and not on the view
    // itself.
    grid->viewport()->installEventFilter(&filter);
    window->showMaximized();
    QTimer poll;
    // Waits for both signs, the status text and an active exam query, since the text alone does
    // not prove that the list is filled.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!window->statusPanel(0)->text().startsWith(QStringLiteral("Datenbank: ")) ||
            !window->ZQuery1()->isActive())
            return;
        poll.stop();
        armed = true;
        // The list may be painted already with nothing more to come. This asks for one more paint,
        // which the armed filter then reports.
        grid->viewport()->update();
    });
    // An interval of 0 checks whenever the event loop has nothing else to do, so the poll adds
    // little delay to the start time.
    poll.start(0);
    return app.exec();
}

// A program folder for the children and the in-process windows: settings on the database,
// the templates and fonts of the build.
void prepareProgramFolder(const QString& folder, const QString& dbPath)
{
    // Paths are built by plain appending, so the folder has to end with "/". Making PDF also makes
    // the folder itself.
    QDir().mkpath(folder + QStringLiteral("PDF"));
    // Copied, not linked: on Windows QFile::link makes a shortcut, which the program does not follow.
    const QString reports = QStringLiteral(QENTA_REPORTS_DIR);
    QDirIterator files(reports, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        // The path below the source folder is kept, so a file in Schrift ends up in
        // Reports/Schrift, where runProgramChild() looks for the fonts.
        const QString target = folder + QStringLiteral("Reports/") + QDir(reports).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).path());
        // QFile::copy() does not overwrite, so an older copy has to go when the same folder is
        // prepared again.
        QFile::remove(target);
        if (!QFile::copy(file, target))
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(file));
    }
    // Set before the settings are written, because settingsFilePath() depends on the program
    // folder.
    qenta::app::setProgramFolder(folder);
    qenta::store::Settings s;
    s.dbPath = dbPath;
    s.user = QStringLiteral("bench");
    s.groupName = QStringLiteral("Landesgruppe Hessen-Thüringen");
    qenta::store::writeSettingsFile(qenta::store::settingsFilePath(), s, qenta::app::deployment().passphrase);
}

// Delivers press and release directly and handles the pending events before it returns, so the
// time around a call includes filtering and repainting. For Backspace the key code counts and the
// text is empty.
void key(QWidget* w, Qt::Key k, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
    QCoreApplication::processEvents(); // the list repainted
}

struct Row
{
    QString what;
    double program = 0;
    double bare = 0;
    QString bareWhat;
};

// Filled by report() in the order of the measurements and printed as a whole at the end of main().
std::vector<Row> table;

// Prints a result at once and keeps it for the closing table. The factor is program time over bare
// time: 12 ms against 4 ms is 3.00×. A bare time of 0 shows 0.00 instead of dividing by it.
void report(const QString& what, double program, double bare, const QString& bareWhat)
{
    table.push_back({what, program, bare, bareWhat});
    std::printf("%-58s %9.2f ms   %-30s %9.2f ms  (%.2f×)\n", qPrintable(what), program, qPrintable(bareWhat), bare,
                bare > 0 ? program / bare : 0.0);
    std::fflush(stdout);
}

// Making another exam current: rounds of random moves, the bare SQL of the same rows. A function
// of its own, so that a profiler can collect this part alone (callgrind --toggle-collect).
Q_NEVER_INLINE void measureSwitch(TForm1* w, const QSqlDatabase& db, int runs)
{
    // The query must be open and hold at least one exam, since the random rows are drawn below its
    // record count.
    qenta::ui::Dataset* exams_ = w->ZQuery1();
    const int n = exams_->recordCount();
    constexpr int moves = 40;
    std::vector<double> perMove, barePerMove;
    QElapsedTimer t;
    for (int r = 0; r < runs; ++r) {
        // New rows for each round, drawn before the clock starts. The bare statements then use the
        // same rows, so both figures cover the same exams.
        QList<int> rows;
        for (int i = 0; i < moves; ++i)
            rows << int(QRandomGenerator::global()->bounded(n));
        t.restart();
        for (int row : std::as_const(rows)) {
            exams_->moveTo(row);
            // Events are handled after each move. Otherwise Qt would merge the repaints of all 40
            // moves into one.
            QCoreApplication::processEvents(); // the window repainted
        }
        perMove.push_back(msSince(t) / moves);
        double bare = 0;
        for (int row : std::as_const(rows)) {
            // Three statements stand against one move: the exam row with its picture, its entries
            // and their count. Repainting has no counterpart in the bare figure.
            const QVariant id = exams_->valueAt(row, QStringLiteral("id"));
            bare += bareSql(db, QStringLiteral("Select * from PRUEFUNGEN where id = ?"), {id});
            bare += bareSql(db, entriesSql, {id});
            bare += bareSql(db, countSql, {id});
        }
        barePerMove.push_back(bare / moves);
    }
    report(QStringLiteral("make another exam current (repainted)"), median(perMove), median(barePerMove),
           QStringLiteral("exam row + entries + count"));
}

} // namespace

int main(int argc, char* argv[])
{
    // Must stand before QApplication, which picks its platform plugin from the environment.
    useOfflineEnvironment();
    QApplication app(argc, argv);
    qenta::app::reloadDeployment();
    const QStringList args = app.arguments();
    // These modes are tested before the number of exams is read. With too few words they fall
    // through, toInt() gives 0 and the usage text appears with exit code 2. The deployment is
    // loaded above because prepareProgramFolder() takes the passphrase from it.
    if (args.size() >= 4 && args[1] == QLatin1String("--prepare")) {
        prepareProgramFolder(args[2], args[3]);
        return 0;
    }
    if (args.size() >= 3 && args[1] == QLatin1String("--child"))
        return runProgramChild(app, args[2]);
    if (args.size() >= 2 && args[1] == QLatin1String("--clean")) {
        std::printf("removing %s\n", qPrintable(cacheFolder()));
        return QDir(cacheFolder()).removeRecursively() ? 0 : 1;
    }
    const int exams = args.size() >= 2 ? args[1].toInt() : 0;
    if (exams <= 0) {
        std::fprintf(stderr, "usage: bench_scale <exams> [--dogs N] [--runs N] | --clean\n");
        return 2;
    }
    // A default that follows the size: 2,000 exams get 5,000 dogs and 20,000 get 50,000. A later
    // --dogs replaces it.
    int dogs = exams >= 20000 ? 50000 : 5000;
    int runs = 7;
    bool switchOnly = false;
    // --switch is tested first because it takes no value. The other options take the next word by
    // ++i, and one standing last without a value ends the loop. Runs are raised to at least 1, so
    // a median has something to work on.
    for (int i = 2; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--switch"))
            switchOnly = true;
        else if (i + 1 >= args.size())
            break;
        else if (args[i] == QLatin1String("--dogs"))
            dogs = args[++i].toInt();
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[++i].toInt());
    }
    std::printf("%d exams with %d entries each and map pictures, %d judges, %d offices, %d dogs; medians of %d runs\n",
                exams, entriesPerExam, judgeCount, officeCount, dogs, runs);
    const QString dbPath = database(exams, dogs);
    std::printf("database size: %.1f MB\n\n", double(QFileInfo(dbPath).size()) / 1e6);

    QTemporaryDir dir;
    // The slash at the end is needed, since prepareProgramFolder() and the child append names
    // directly.
    const QString folder = dir.filePath(QStringLiteral("program/"));
    prepareProgramFolder(folder, dbPath);
    printPrompts();
    QList<QUrl> opened;
    // Records what the program wants to open and reports success, so no outside viewer starts
    // during the timing. The list is captured by reference and has to outlive the windows.
    qenta::ui::setShellOpener([&opened](const QUrl& url) { opened << url; return true; });

    // The entries statement with and without an index on MELDUNGEN (pruefung); one made here for
    // the measurement is dropped again.
    if (!switchOnly) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("index"));
        db.setDatabaseName(dbPath);
        db.open();
        QSqlQuery find(db);
        // Indexes that SQLite makes by itself have no sql text and are left out by the last
        // condition.
        find.exec(QStringLiteral("select name from sqlite_master where type = 'index' and tbl_name = 'MELDUNGEN'"
                                 " and sql is not null"));
        const QString existing = find.next() ? find.value(0).toString() : QString();
        // Ends the open read before an index is created or dropped on the same connection.
        find.finish();
        QString index = existing;
        double made = 0;
        if (existing.isEmpty()) {
            // Set only when the database has none. The name is then the sign for the drop below,
            // so an index that was present stays untouched.
            index = QStringLiteral("bench_meldungen_pruefung");
            QElapsedTimer t;
            t.start();
            QSqlQuery(db).exec(QStringLiteral("create index bench_meldungen_pruefung on MELDUNGEN (pruefung)"));
            made = msSince(t);
        }
        std::vector<double> without, with, countWithout, countWith;
        for (int r = 0; r < runs; ++r) {
            const int id = 1 + int(QRandomGenerator::global()->bounded(exams));
            // "not indexed" and "indexed by" force the choice instead of leaving it to the
            // planner. All four statements use the same id, so they look for the same rows. The
            // index name is joined into the text because a name cannot be bound as a value.
            without.push_back(bareSql(db, QStringLiteral("Select * from MELDUNGEN not indexed where pruefung = ? order by reihenfolge"), {id}));
            with.push_back(bareSql(db, QStringLiteral("Select * from MELDUNGEN indexed by ") + index +
                                           QStringLiteral(" where pruefung = ? order by reihenfolge"), {id}));
            countWithout.push_back(bareSql(db, QStringLiteral("Select Count(*) as anzahl from MELDUNGEN not indexed where pruefung = ?"), {id}));
            countWith.push_back(bareSql(db, QStringLiteral("Select Count(*) as anzahl from MELDUNGEN indexed by ") + index +
                                                QStringLiteral(" where pruefung = ?"), {id}));
        }
        // Puts the cached file back as it was, so the windows below and later runs are measured
        // without this index.
        if (existing.isEmpty())
            QSqlQuery(db).exec(QStringLiteral("drop index bench_meldungen_pruefung"));
        std::printf("index on MELDUNGEN (pruefung)%s: entries of one exam %.2f ms without, %.2f ms with;"
                    " count %.2f ms without, %.2f ms with",
                    existing.isEmpty() ? "" : qPrintable(QStringLiteral(" (\"%1\", present)").arg(existing)),
                    median(without), median(with), median(countWithout), median(countWith));
        if (made > 0)
            std::printf("; making it took %.0f ms", made);
        std::printf("\n\n");
        db.close();
    }
    // Comes after the block, where the connection object and its query no longer exist. With
    // --switch there is no such connection and the call does nothing.
    QSqlDatabase::removeDatabase(QStringLiteral("index"));

    // Start as a whole process, the program and the bare window alternately.
    if (!switchOnly) {
        const QString bareWindow = QFileInfo(args[0]).absoluteDir().filePath(QStringLiteral("bench_barewindow"));
        std::vector<double> program, bare;
        startProcess(args[0], {QStringLiteral("--child"), folder}); // warms the file cache
        startProcess(bareWindow, {dbPath});
        // Taking turns lets a slow spell of the machine hit both programs alike, instead of one
        // whole series.
        for (int r = 0; r < runs; ++r) {
            program.push_back(startProcess(args[0], {QStringLiteral("--child"), folder}));
            bare.push_back(startProcess(bareWindow, {dbPath}));
        }
        report(QStringLiteral("start, launch to the shown main window"), median(program), median(bare),
               QStringLiteral("bare window with table"));
    }

    // The program's windows in this process.
    QElapsedTimer t;
    t.start();
    auto w = qenta::ui::createProgramWindows();
    const double created = msSince(t);
    w->show();
    // Both conditions are the ones the child process waits for, so "usable" means the same in both
    // figures.
    while (!w->statusPanel(0)->text().startsWith(QStringLiteral("Datenbank: ")) || !w->ZQuery1()->isActive())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    std::printf("  in process: windows made in %.0f ms, usable after %.0f ms\n", created, msSince(t));
    // The connection the program itself opened, so the bare statements run with the same settings
    // and cache. It exists only once the windows have opened the database.
    const QSqlDatabase db = QSqlDatabase::database(QStringLiteral("ZConnection1"));
    {
        std::vector<double> list;
        for (int r = 0; r < runs; ++r)
            list.push_back(bareSql(db, examListSql, {}));
        // Same rows and same order with only three columns, so the gap to the full list is the
        // cost of reading pictures and long texts.
        std::vector<double> short_;
        for (int r = 0; r < runs; ++r)
            short_.push_back(bareSql(db, QStringLiteral("Select id, pruefung, datum from PRUEFUNGEN order by "
                                                        "DATE(substr(datum,7,4)||'-'||substr(datum,4,2)||'-'||"
                                                        "substr(datum,1,2)) desc"), {}));
        std::printf("  bare SQL of the exam list: all columns %.1f ms, id/title/date %.1f ms\n", median(list),
                    median(short_));
    }

    measureSwitch(w.get(), db, runs);
    if (switchOnly)
        return 0;

    // The master data windows: shown, list opened and painted.
    const auto showWindow = [&](QDialog* window, const QString& name) {
        // static_cast checks nothing at run time, so only windows derived from MasterDataWindow
        // may be passed in.
        auto* md = static_cast<qenta::ui::MasterDataWindow*>(window);
        std::vector<double> shown, bare;
        int rows = 0;
        // One round more than asked for, because the first one is dropped from the shown times.
        for (int r = 0; r <= runs; ++r) {
            t.restart();
            md->show();
            QCoreApplication::processEvents();
            const double ms = msSince(t);
            // Read before reject(), while the list is surely open. Closing and its events stay
            // outside the time taken above.
            rows = md->query()->recordCount();
            md->reject();
            QCoreApplication::processEvents();
            if (r > 0) // the first showing lays the window out
                shown.push_back(ms);
            bare.push_back(bareSql(db, md->query()->sql(), {}));
        }
        report(QStringLiteral("show the %1 window (%2 rows)").arg(name).arg(rows),
               median(shown), median(bare), QStringLiteral("\"%1\"").arg(md->query()->sql().left(28)));
    };
    // The master data windows are made on first use; what that costs, apart from their showing.
    std::vector<QDialog*> masterWindows;
    QStringList made;
    // The getters make a window at their first call, so this loop has to run before anything else
    // asks for one. The order judges, offices, dogs fixes the positions 0, 1 and 2 used below.
    for (const auto& [name, window] : {std::pair{QStringLiteral("judges"), &TForm1::judgesWindow},
                                       std::pair{QStringLiteral("offices"), &TForm1::officesWindow},
                                       std::pair{QStringLiteral("dogs"), &TForm1::dogsWindow}}) {
        t.restart();
        masterWindows.push_back((w.get()->*window)());
        made << QStringLiteral("%1 %2 ms").arg(name).arg(msSince(t), 0, 'f', 1);
    }
    std::printf("  made on first use: %s\n", qPrintable(made.join(QStringLiteral(", "))));
    showWindow(masterWindows[0], QStringLiteral("judges"));
    showWindow(masterWindows[1], QStringLiteral("offices"));
    showWindow(masterWindows[2], QStringLiteral("dogs"));

    // One keystroke in "Filter ZB-Nr.:".
    {
        auto* dogsWindow = static_cast<TFormHunde*>(w->dogsWindow());
        dogsWindow->show();
        QCoreApplication::processEvents();
        auto* filter = dogsWindow->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        filter->setFocus();
        // Types "12/" and deletes it again, so each round begins with the full list.
        const struct
        {
            Qt::Key key;
            const char* text;
        } keys[] = {{Qt::Key_1, "1"}, {Qt::Key_2, "2"}, {Qt::Key_Slash, "/"},
                    {Qt::Key_Backspace, ""}, {Qt::Key_Backspace, ""}, {Qt::Key_Backspace, ""}};
        std::vector<double> perKey, worst;
        for (int r = 0; r <= runs; ++r) {
            double round = 0;
            double roundWorst = 0;
            for (const auto& k : keys) {
                t.restart();
                key(filter, k.key, QString::fromLatin1(k.text));
                const double ms = msSince(t);
                round += ms;
                roundWorst = std::max(roundWorst, ms);
            }
            if (r > 0) {
                // A round yields its mean over the six keys and its slowest key. The report takes
                // the median of each, so "slowest key" is a typical worst case and not the single
                // highest time of all rounds.
                perKey.push_back(round / int(std::size(keys)));
                worst.push_back(roundWorst);
            }
        }
        std::vector<double> bare;
        for (int r = 0; r < runs; ++r)
            bare.push_back(bareSql(db, QStringLiteral("Select * from HUNDE where zbnr GLOB ? order by name"),
                                   {QStringLiteral("*12*")}));
        report(QStringLiteral("one keystroke in the dogs filter (average)"), median(perKey), median(bare),
               QStringLiteral("zbnr GLOB '*12*' as SQL"));
        report(QStringLiteral("one keystroke in the dogs filter (slowest key)"), median(worst), median(bare),
               QStringLiteral("zbnr GLOB '*12*' as SQL"));
        dogsWindow->reject();
        QCoreApplication::processEvents();
    }

    // The documents of the current exam (20 entries and a map picture).
    {
        // The middle of the list, so the documents do not depend on which exam measureSwitch()
        // left current.
        w->ZQuery1()->moveTo(w->ZQuery1()->recordCount() / 2);
        const QVariant id = w->ZQuery1()->value(QStringLiteral("id"));
        auto* invite = w->findChild<QPushButton*>(QStringLiteral("Button16"));
        auto* edv = w->findChild<QPushButton*>(QStringLiteral("Button25"));
        std::vector<double> invitation, report_, bare;
        for (int r = 0; r <= runs; ++r) {
            // The preview is closed as soon as it shows: its opening is measured by bench_documents.
            QTimer closer;
            // The click on Button16 does not return while its preview is open. The timer fires
            // inside that event loop, looks for the modal window each millisecond and rejects it.
            // It stops itself at the first hit. The cast expects the modal window to be a dialog.
            QObject::connect(&closer, &QTimer::timeout, [&] {
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    closer.stop();
                    static_cast<QDialog*>(modal)->reject();
                }
            });
            closer.start(1);
            t.restart();
            invite->click();
            const double ms = msSince(t);
            t.restart();
            // The timer is stopped by now, so this click counts on opening no modal window:
            // nothing would close it.
            edv->click();
            const double edvMs = msSince(t);
            if (r > 0) {
                invitation.push_back(ms);
                report_.push_back(edvMs);
            }
            // Sum of the two reads that both documents are compared with, so one series serves
            // both reports.
            bare.push_back(bareSql(db, QStringLiteral("Select * from PRUEFUNGEN where id = ?"), {id}) +
                           bareSql(db, entriesSql, {id}));
        }
        report(QStringLiteral("invitation + overview PDFs with preview (Button16)"), median(invitation), median(bare),
               QStringLiteral("exam row + entries"));
        report(QStringLiteral("EDV report PDF (Button25)"), median(report_), median(bare),
               QStringLiteral("exam row + entries"));
    }

    // The same figures once more as a Markdown table, ready to be copied into a text.
    std::printf("\n| %d exams | program ms | bare ms | bare |\n|---|---:|---:|---|\n", exams);
    for (const Row& r : table)
        std::printf("| %s | %.2f | %.2f | %s |\n", qPrintable(r.what), r.program, r.bare, qPrintable(r.bareWhat));
    // The windows go first, while the application, the program folder and the list used by the
    // shell opener still exist.
    w.reset();
    return 0;
}
