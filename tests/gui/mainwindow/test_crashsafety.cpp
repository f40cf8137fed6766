// The program killed (SIGKILL) at random moments while it stores exams and entries, deletes exams
// with their entries, or upgrades a "0.0.1" database. The test runs itself as the child process
// ("--child <mode> <database> <round>"); the child reports every row once the program's data
// layer has stored it, and the parent checks after each kill that the file is whole, every
// reported row is there as written, no exam lost its entries half-way, and the program opens it.

#include "app/appcontext.h"
#include "common/prompts.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "exam/copytables.h"
#include "masterdata/masterdatawindow.h"
#include "mainwindow/startup.h"
#include "mainwindow/tform1.h"
#include "store/database.h"
#include "store/schema.h"
#include "store/settings.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

using namespace Qt::StringLiterals;
using qenta::ui::Dataset;

namespace {

constexpr int entriesPerExam = 20;
const QString examListSql = u"Select * from PRUEFUNGEN order by "
                            "DATE(substr(datum,7,4)||'-'||substr(datum,4,2)||'-'||substr(datum,1,2)) desc"_s;

// What the child writes for exam (round, n) and its entry k: the parent derives the same values.
QString examTitle(int round, int n) { return u"Prüfung %1-%2"_s.arg(round).arg(n); }
QString examDate(int n) { return u"%1.%2.2025"_s.arg(n % 28 + 1, 2, 10, QChar(u'0')).arg(n % 12 + 1, 2, 10, QChar(u'0')); }
QByteArray examPicture(int round, int n)
{
    // About 24 KB, so a row spans overflow pages; content differs per exam.
    QByteArray seed = QByteArray::number(round) + '-' + QByteArray::number(n);
    QByteArray out;
    while (out.size() < 24 * 1024) {
        seed = QCryptographicHash::hash(seed, QCryptographicHash::Sha256);
        out += seed;
    }
    return out;
}
QString entryName(int round, int n, int k) { return u"Hund %1-%2-%3"_s.arg(round).arg(n).arg(k); }

// One report line, written straight to the pipe: it survives the kill once write() returned.
void report(const QByteArray& line)
{
    const QByteArray out = line + '\n';
    qsizetype done = 0;
    while (done < out.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, out.constData() + done, size_t(out.size() - done));
        if (n <= 0)
            std::_Exit(3);
        done += n;
    }
}

// --- the child --------------------------------------------------------------------------------

// Stores exams with a picture and their entries through the program's datasets, and now and then
// changes an exam stored before.
int childStore(const QString& path, int round)
{
    qenta::store::prepareDatabase(path);
    qenta::ui::openConnection(path);
    Dataset exams;
    exams.setSql(examListSql);
    exams.setTable(u"PRUEFUNGEN"_s);
    exams.open();
    Dataset entries;
    entries.setTable(u"MELDUNGEN"_s);
    report("R");
    for (int n = 0;; ++n) {
        exams.insert();
        exams.setValue(u"pruefung"_s, examTitle(round, n));
        exams.setValue(u"datum"_s, examDate(n));
        exams.setValue(u"karte"_s, examPicture(round, n));
        exams.setValue(u"mitteilung"_s, examTitle(round, n).toUtf8());
        exams.post();
        const qlonglong id = exams.value(u"id"_s).toLongLong();
        report("E " + QByteArray::number(id) + ' ' + QByteArray::number(round) + ' ' + QByteArray::number(n));

        entries.setSql(u"Select * from MELDUNGEN where pruefung = ? order by reihenfolge"_s, {id});
        entries.open();
        for (int k = 1; k <= entriesPerExam; ++k) {
            entries.insert();
            entries.setValue(u"pruefung"_s, id);
            entries.setValue(u"name"_s, entryName(round, n, k));
            entries.setValue(u"reihenfolge"_s, k);
            entries.post();
            report("M " + QByteArray::number(entries.value(u"id"_s).toLongLong()) + ' ' + QByteArray::number(id) + ' '
                   + QByteArray::number(k));
        }
        report("C " + QByteArray::number(id));

        // A change of the exam stored before: the place, with the exam's picture replaced.
        if (n > 0 && exams.recordCount() > 1) {
            exams.next();
            const qlonglong other = exams.value(u"id"_s).toLongLong();
            exams.setValue(u"port"_s, u"Ort %1"_s.arg(n));
            exams.post();
            report("U " + QByteArray::number(other) + ' ' + QByteArray::number(n));
            exams.first();
        }
    }
}

// The program's windows on the database at path, started as the program starts them (no network,
// a program folder of their own). A message box with an error ends the child: the operation failed.
std::unique_ptr<TForm1> startProgram(const QString& path)
{
    static QTemporaryDir folder;
    qputenv("QENTA_TILE_URL", "http://127.0.0.1:9/{z}/{x}/{y}.png");
    qputenv("QENTA_UPDATE_HOST", "");
    qenta::app::reloadDeployment();
    qenta::app::setProgramFolder(folder.path() + u'/');
    qenta::store::Settings s;
    s.dbPath = path;
    s.user = u"pruefer"_s;
    qenta::store::writeSettingsFile(qenta::store::settingsFilePath(), s, qenta::app::deployment().passphrase);
    qenta::ui::Prompts::setHook([](const qenta::ui::PromptRequest& r) {
        if (r.kind == qenta::ui::PromptRequest::Kind::Error) {
            std::fprintf(stderr, "error shown: %s\n", qPrintable(r.text));
            std::_Exit(4);
        }
        return qenta::ui::PromptAnswer{};
    });
    return qenta::ui::createProgramWindows();
}

// Deletes exam after exam through the main window's exam list, as the navigator's delete does.
int childDelete(const QString& path)
{
    const auto window = startProgram(path);
    Dataset* exams = window->ZQuery1();
    if (!exams->isActive())
        return 5;
    report("R");
    while (!exams->isEmpty()) {
        const qlonglong id = exams->value(u"id"_s).toLongLong();
        exams->remove();
        report("X " + QByteArray::number(id));
    }
    report("DONE");
    for (;;)
        QThread::sleep(1);
}

// Takes judges over into the "Richterobmann" slot of exam after exam through the main window's
// "Auswahl" button and the judges window, as the user does.
int childTakeOver(const QString& path, int round)
{
    const auto window = startProgram(path);
    window->createOtherWindows();
    Dataset* exams = window->ZQuery1();
    QList<qlonglong> judgeIds;
    {
        QSqlQuery q(u"select id from RICHTER order by id"_s,
                    QSqlDatabase::database(QLatin1String(qenta::ui::mainConnectionName)));
        while (q.next())
            judgeIds << q.value(0).toLongLong();
    }
    if (!exams->isActive() || exams->isEmpty() || judgeIds.isEmpty())
        return 5;
    // The user takes over on the page "Richter", which is built when it is first shown.
    window->findChild<QTabWidget*>(QStringLiteral("PageControl1"))
        ->setCurrentWidget(window->findChild<QWidget*>(QStringLiteral("TabSheet2")));
    auto* ro = window->findChild<QPushButton*>(u"Button2"_s);
    if (!ro)
        return 9;
    // Chooses the judge in the judges window once it is shown and presses "übernehmen".
    qlonglong chosen = 0;
    QTimer chooser;
    chooser.setInterval(1);
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        auto* w = qobject_cast<qenta::ui::MasterDataWindow*>(QApplication::activeModalWidget());
        if (!w || !w->query()->locateId(chosen))
            return;
        w->findChild<QPushButton*>(u"Button3"_s)->click();
    });
    chooser.start();
    report("R");
    for (int i = round;; ++i) {
        exams->moveTo(i % exams->recordCount());
        const qlonglong exam = exams->value(u"id"_s).toLongLong();
        chosen = judgeIds.at(i * 7 % judgeIds.size());
        ro->click();
        if (window->judgeSelection() != 0 || exams->text(u"roname"_s).isEmpty())
            return 8;
        report("T " + QByteArray::number(exam) + ' ' + QByteArray::number(chosen));
    }
}

// Restores the backups A and B in turn through the menu "Datei", answering the file dialog and the
// question as the user does.
int childRestore(const QString& path, const QString& backupA, const QString& backupB)
{
    const auto window = startProgram(path);
    QString chosen;
    qenta::ui::Prompts::setHook([&chosen](const qenta::ui::PromptRequest& r) {
        qenta::ui::PromptAnswer a;
        if (r.kind == qenta::ui::PromptRequest::Kind::Error) {
            std::fprintf(stderr, "error shown: %s\n", qPrintable(r.text));
            std::_Exit(4);
        }
        if (r.kind == qenta::ui::PromptRequest::Kind::OpenFile)
            a.path = chosen;
        a.accepted = true;
        return a;
    });
    auto* restore = window->findChild<QAction*>(u"MenuItemBackupRestore"_s);
    if (!restore)
        return 5;
    report("R");
    for (int i = 0;; ++i) {
        chosen = i % 2 ? backupB : backupA;
        restore->trigger();
        report(i % 2 ? "W B" : "W A");
    }
}

int childUpgrade(const QString& path)
{
    report("R");
    QElapsedTimer took;
    took.start();
    const qenta::store::VersionCheck check = qenta::store::checkAndUpgradeDatabase(path);
    const QByteArray ms = QByteArray::number(took.elapsed());
    report(check.upgraded ? "UPGRADED" : "UNCHANGED");
    report("MS " + ms);
    for (;;)
        QThread::sleep(1);
}

int runChild(const QString& mode, const QString& path, int round, const QStringList& extra)
{
    try {
        if (mode == "store"_L1)
            return childStore(path, round);
        if (mode == "delete"_L1)
            return childDelete(path);
        if (mode == "upgrade"_L1)
            return childUpgrade(path);
        if (mode == "takeover"_L1)
            return childTakeOver(path, round);
        if (mode == "restore"_L1)
            return childRestore(path, extra.value(0), extra.value(1));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "child failed: %s\n", e.what());
        return 6;
    }
    return 7;
}

// --- the parent -------------------------------------------------------------------------------

struct Killed
{
    QList<QByteArray> lines; // complete report lines
    int exitCode = 0;
    bool crashed = false;
    qint64 workedMs = 0; // from the child's "R" to the kill
};

// Starts the child, waits until it is ready, lets it work for delayMs (or until it reports
// untilLine) and kills it: SIGKILL, on Windows TerminateProcess.
Killed runAndKill(const QStringList& args, int delayMs, const QByteArray& untilLine = {})
{
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments(QStringList{u"--child"_s} + args);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start();
    Killed result;
    if (!child.waitForStarted(10000))
        return result;
    QByteArray out;
    // The Windows child ends its lines with CRLF (its stdout is in text mode): read as LF.
    const auto readMore = [&] {
        out += child.readAllStandardOutput();
        out.replace("\r\n", "\n");
    };
    QElapsedTimer ready;
    ready.start();
    while (!out.contains("R\n") && ready.elapsed() < 20000 && child.state() == QProcess::Running) {
        child.waitForReadyRead(100);
        readMore();
    }
    QElapsedTimer working;
    working.start();
    if (!untilLine.isEmpty()) {
        while (!(out.contains(untilLine) && out.endsWith('\n')) && ready.elapsed() < 20000 && child.state() == QProcess::Running) {
            child.waitForReadyRead(100);
            readMore();
        }
    } else if (delayMs > 0) {
        QThread::msleep(ulong(delayMs));
    }
    result.workedMs = working.elapsed();
    // A child that died on its own before the kill (a crash of the program under test) is not
    // one of the kills: it counts as ended by itself.
    const bool endedByItself = child.state() != QProcess::Running || child.waitForFinished(0);
    if (!endedByItself)
        child.kill(); // SIGKILL; on Windows TerminateProcess (QProcess::kill)
    child.waitForFinished(10000);
    readMore();
    result.crashed = !endedByItself && child.exitStatus() == QProcess::CrashExit;
    result.exitCode = child.exitCode();
    if (!result.crashed)
        qWarning("child ended by itself (%d): %s", result.exitCode, child.readAllStandardError().constData());
    // A line cut by the kill has no line end and was not reported.
    const qsizetype end = out.lastIndexOf('\n');
    result.lines = end < 0 ? QList<QByteArray>() : out.left(end).split('\n');
    return result;
}

class Probe
{
public:
    explicit Probe(const QString& path)
        : m_name(u"probe-"_s + QString::number(++s_count))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(path);
        db.open();
    }
    ~Probe()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QList<QVariantList> rows(const QString& sql, const QVariantList& values = {}) const
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec())
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        QList<QVariantList> out;
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            out << row;
        }
        return out;
    }
    QVariant one(const QString& sql, const QVariantList& values = {}) const
    {
        const auto r = rows(sql, values);
        return r.isEmpty() ? QVariant() : r.first().value(0);
    }

private:
    static inline int s_count = 0;
    QString m_name;
};

QStringList columns(const Probe& db, const QString& table)
{
    QStringList names;
    const auto info = db.rows(u"PRAGMA table_info(%1)"_s.arg(table));
    for (const QVariantList& row : info)
        names << row.value(1).toString();
    return names;
}

// The program opens the file: version check, main connection, the exam list.
int openInProgram(const QString& path)
{
    const qenta::store::VersionCheck check = qenta::store::prepareDatabase(path);
    if (check.foundVersion != QLatin1String(qenta::store::currentDbVersion))
        return -1;
    qenta::ui::openConnection(path);
    Dataset exams;
    exams.setSql(examListSql);
    exams.setTable(u"PRUEFUNGEN"_s);
    exams.open();
    const int n = exams.recordCount();
    exams.close();
    qenta::ui::closeConnection();
    return n;
}

} // namespace

class TestCrashSafety final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const quint32 seed = qEnvironmentVariableIsSet("QENTA_CRASH_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("QENTA_CRASH_SEED"))
                                 : QRandomGenerator::global()->generate();
        qInfo("random seed %u (QENTA_CRASH_SEED)", seed);
        m_random.seed(seed);
    }

    // The connection settings the program runs with: a rollback journal in the database's own
    // mode and synchronous FULL, so that a committed row survives a crash and a power cut.
    void connectionSettings()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"QENTA.db"_s);
        qenta::store::prepareDatabase(path);
        qenta::ui::openConnection(path);
        QSqlQuery q(QSqlDatabase::database(QLatin1String(qenta::ui::mainConnectionName)));
        QVERIFY(q.exec(u"PRAGMA journal_mode"_s) && q.next());
        QCOMPARE(q.value(0).toString(), u"delete"_s);
        QVERIFY(q.exec(u"PRAGMA synchronous"_s) && q.next());
        QCOMPARE(q.value(0).toInt(), 2); // FULL
        q.finish();
        qenta::ui::closeConnection();
    }

    void killWhileStoring()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"QENTA.db"_s);
        struct Exam
        {
            int round = 0;
            int n = 0;
            QString place;
            int reportedEntries = 0;
            bool complete = false;
            QByteArray picture;
        };
        QHash<qlonglong, Exam> reported;
        QHash<qlonglong, std::pair<qlonglong, int>> reportedEntries; // entry id -> exam id, order number
        int kills = 0;
        QElapsedTimer time;
        time.start();
        for (int round = 1; round <= 60 && time.elapsed() < 180000; ++round) {
            const Killed k = runAndKill({u"store"_s, path, QString::number(round)}, int(m_random.bounded(5, 400)));
            QVERIFY2(k.crashed, "the child was not killed");
            ++kills;
            for (const QByteArray& line : k.lines) {
                const QList<QByteArray> f = line.split(' ');
                if (f[0] == "E")
                    reported.insert(f[1].toLongLong(), {f[2].toInt(), f[3].toInt(), {}, 0, false,
                                                        examPicture(f[2].toInt(), f[3].toInt())});
                else if (f[0] == "M") {
                    reportedEntries.insert(f[1].toLongLong(), {f[2].toLongLong(), f[3].toInt()});
                    ++reported[f[2].toLongLong()].reportedEntries;
                } else if (f[0] == "C")
                    reported[f[1].toLongLong()].complete = true;
                else if (f[0] == "U")
                    reported[f[1].toLongLong()].place = u"Ort "_s + QString::fromLatin1(f[2]);
            }

            Probe db(path);
            QCOMPARE(db.one(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
            for (auto it = reported.cbegin(); it != reported.cend(); ++it) {
                const auto row = db.rows(u"select pruefung, datum, karte, mitteilung, port from PRUEFUNGEN where id = ?"_s,
                                         {it.key()});
                QVERIFY2(row.size() == 1, qPrintable(u"exam %1 lost"_s.arg(it.key())));
                QCOMPARE(row[0][0].toString(), examTitle(it->round, it->n));
                QCOMPARE(row[0][1].toString(), examDate(it->n));
                QVERIFY(row[0][2].toByteArray() == it->picture);
                QCOMPARE(row[0][3].toByteArray(), examTitle(it->round, it->n).toUtf8());
                if (!it->place.isEmpty())
                    QCOMPARE(row[0][4].toString(), it->place);
                // Entries come one by one: the ones stored are those numbered 1..n without a gap,
                // at least the ones reported, all of them once the exam was reported complete.
                const auto orders = db.rows(u"select reihenfolge, name from MELDUNGEN where pruefung = ? order by reihenfolge"_s,
                                            {it.key()});
                QVERIFY(orders.size() >= it->reportedEntries);
                if (it->complete)
                    QCOMPARE(orders.size(), entriesPerExam);
                for (int i = 0; i < orders.size(); ++i) {
                    QCOMPARE(orders[i][0].toInt(), i + 1);
                    QCOMPARE(orders[i][1].toString(), entryName(it->round, it->n, i + 1));
                }
            }
            for (auto it = reportedEntries.cbegin(); it != reportedEntries.cend(); ++it) {
                const auto row = db.rows(u"select pruefung, reihenfolge from MELDUNGEN where id = ?"_s, {it.key()});
                QVERIFY2(row.size() == 1, qPrintable(u"entry %1 lost"_s.arg(it.key())));
                QCOMPARE(row[0][0].toLongLong(), it->first);
                QCOMPARE(row[0][1].toInt(), it->second);
            }
        }
        QVERIFY2(kills >= 50, qPrintable(u"only %1 kills in the time"_s.arg(kills)));
        QVERIFY(reported.size() > 20);
        QCOMPARE(openInProgram(path), int(Probe(path).one(u"select count(*) from PRUEFUNGEN"_s).toInt()));
        qInfo("%d kills, %lld exams and %lld entries reported stored", kills, qlonglong(reported.size()),
              qlonglong(reportedEntries.size()));
    }

    // Deleting an exam takes its entries in one transaction: after any kill an exam is there with
    // all its entries or gone with all of them.
    void killWhileDeleting()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"QENTA.db"_s);
        qenta::store::prepareDatabase(path);
        const auto fill = [&] {
            Probe db(path);
            db.rows(u"begin"_s);
            for (int n = 0; n < 150; ++n) {
                db.rows(u"insert into PRUEFUNGEN (pruefung, datum, karte) values (?, ?, ?)"_s,
                        {examTitle(0, n), examDate(n), examPicture(0, n % 7)});
                const qlonglong id = db.one(u"select last_insert_rowid()"_s).toLongLong();
                for (int k = 1; k <= entriesPerExam; ++k)
                    db.rows(u"insert into MELDUNGEN (pruefung, name, reihenfolge) values (?, ?, ?)"_s,
                            {id, entryName(0, n, k), k});
            }
            db.rows(u"commit"_s);
        };
        fill();
        QSet<qlonglong> deleted;
        int kills = 0;
        for (int round = 1; round <= 15; ++round) {
            const Killed k = runAndKill({u"delete"_s, path, QString::number(round)}, int(m_random.bounded(0, 120)));
            QVERIFY2(k.crashed, "the child ended before it was killed");
            ++kills;
            for (const QByteArray& line : k.lines)
                if (line.startsWith("X "))
                    deleted.insert(line.mid(2).toLongLong());
            Probe db(path);
            QCOMPARE(db.one(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
            QCOMPARE(db.one(u"select count(*) from MELDUNGEN where pruefung not in (select id from PRUEFUNGEN)"_s).toInt(), 0);
            QCOMPARE(db.one(u"select count(*) from PRUEFUNGEN where (select count(*) from MELDUNGEN m "
                             "where m.pruefung = PRUEFUNGEN.id) <> ?"_s,
                            {entriesPerExam})
                         .toInt(),
                     0);
            for (const qlonglong id : std::as_const(deleted))
                QCOMPARE(db.one(u"select count(*) from PRUEFUNGEN where id = ?"_s, {id}).toInt(), 0);
            if (db.one(u"select count(*) from PRUEFUNGEN"_s).toInt() < 20) {
                deleted.clear();
                fill();
            }
        }
        QVERIFY(openInProgram(path) >= 0);
        qInfo("%d kills while deleting, %lld exams deleted since the last refill", kills, qlonglong(deleted.size()));
    }

    // The upgrade of a "0.0.1" database is one transaction: after a kill the file is the old
    // schema at "0.0.1" or the new one at "0.0.2", and the program opens it either way.
    void killWhileUpgrading()
    {
        QTemporaryDir dir;
        const QString original = dir.filePath(u"alt.db"_s);
        {
            Probe db(original);
            for (const qenta::store::Table& t : qenta::store::tables())
                db.rows(qenta::store::createStatement(t, true));
            db.rows(u"insert into VERSION (dbversion) values ('0.0.1')"_s);
            db.rows(u"insert into PRUEFUNGEN (pruefung, datum) values ('Alt', '01.02.2020')"_s);
            db.rows(u"insert into MELDUNGEN (pruefung, name) values (1, 'Hund')"_s);
        }
        const int oldExamColumns = int(columns(Probe(original), u"PRUEFUNGEN"_s).size());
        const int oldEntryColumns = int(columns(Probe(original), u"MELDUNGEN"_s).size());
        // How long an upgrade takes here; the kills fall before, into and after that time.
        const QString calibration = dir.filePath(u"probe.db"_s);
        QVERIFY(QFile::copy(original, calibration));
        const Killed measured = runAndKill({u"upgrade"_s, calibration, u"0"_s}, 0, "MS");
        QVERIFY(measured.lines.contains("UPGRADED") && measured.lines.last().startsWith("MS "));
        const int span = std::max(4, 2 * measured.lines.last().mid(3).toInt());
        int upgradedSeen = 0;
        for (int round = 1; round <= 15; ++round) {
            const QString path = dir.filePath(u"runde%1.db"_s.arg(round));
            QVERIFY(QFile::copy(original, path));
            const Killed k = runAndKill({u"upgrade"_s, path, QString::number(round)}, int(m_random.bounded(0, span)));
            QVERIFY(k.crashed);
            const bool reportedDone = k.lines.contains("UPGRADED");
            {
                Probe db(path);
                QCOMPARE(db.one(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
                const QString version = db.one(u"select dbversion from VERSION"_s).toString();
                const int examColumns = int(columns(db, u"PRUEFUNGEN"_s).size());
                const int entryColumns = int(columns(db, u"MELDUNGEN"_s).size());
                if (version == u"0.0.1"_s) {
                    QVERIFY(!reportedDone);
                    QCOMPARE(examColumns, oldExamColumns);
                    QCOMPARE(entryColumns, oldEntryColumns);
                } else {
                    QCOMPARE(version, u"0.0.2"_s);
                    QCOMPARE(examColumns, oldExamColumns + 1);
                    QCOMPARE(entryColumns, oldEntryColumns + 10);
                    ++upgradedSeen;
                }
                QCOMPARE(db.one(u"select count(*) from MELDUNGEN"_s).toInt(), 1);
            }
            QCOMPARE(openInProgram(path), 1);
        }
        qInfo("15 kills while upgrading within %d ms, %d after the upgrade was stored", span, upgradedSeen);
    }

    // A take-over stores the whole slot in one statement: after any kill the "Richterobmann" slot
    // of every exam is empty or holds one judge whole, and a reported take-over is there.
    void killWhileTakingOver()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"QENTA.db"_s);
        qenta::store::prepareDatabase(path);
        const QList<qenta::exam::ColumnCopy> copy = qenta::exam::judgeCopyTable(qenta::exam::JudgeSlot::Ro);
        {
            Probe db(path);
            db.rows(u"begin"_s);
            for (int n = 0; n < 30; ++n)
                db.rows(u"insert into PRUEFUNGEN (pruefung, datum, karte) values (?, ?, ?)"_s,
                        {examTitle(0, n), examDate(n), examPicture(0, n % 5)});
            for (int j = 0; j < 9; ++j) {
                QStringList names;
                QVariantList values;
                for (const auto& c : copy) {
                    names << c.source;
                    values << (c.source == u"plz"_s ? QVariant(u"%1"_s.arg(10000 + j)) : QVariant(u"%1 %2"_s.arg(c.source).arg(j)));
                }
                db.rows(u"insert into RICHTER (%1) values (%2)"_s.arg(names.join(u','), QStringList(names.size(), u"?"_s).join(u',')),
                        values);
            }
            db.rows(u"commit"_s);
        }
        QStringList targets;
        for (const auto& c : copy)
            targets << c.target;
        const QString judgeColumns = [&] {
            QStringList names;
            for (const auto& c : copy)
                names << c.source;
            return names.join(u',');
        }();
        int kills = 0;
        int reported = 0;
        for (int round = 1; round <= 15; ++round) {
            const Killed k = runAndKill({u"takeover"_s, path, QString::number(round)}, int(m_random.bounded(0, 400)));
            QVERIFY2(k.crashed, "the child ended before it was killed");
            ++kills;
            Probe db(path);
            QCOMPARE(db.one(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
            QSet<QString> wholeJudges;
            for (const QVariantList& judge : db.rows(u"select %1 from RICHTER"_s.arg(judgeColumns))) {
                QStringList texts;
                for (const QVariant& v : judge)
                    texts << v.toString();
                wholeJudges.insert(texts.join(u'|'));
            }
            for (const QVariantList& slot : db.rows(u"select %1 from PRUEFUNGEN"_s.arg(targets.join(u',')))) {
                QStringList texts;
                bool empty = true;
                for (const QVariant& v : slot) {
                    texts << v.toString();
                    empty = empty && v.isNull();
                }
                QVERIFY2(empty || wholeJudges.contains(texts.join(u'|')), qPrintable(texts.join(u'|')));
            }
            for (const QByteArray& line : k.lines) {
                if (!line.startsWith("T "))
                    continue;
                ++reported;
                const qlonglong exam = line.split(' ').value(1).toLongLong();
                QVERIFY(!db.one(u"select roname from PRUEFUNGEN where id = ?"_s, {exam}).toString().isEmpty());
            }
        }
        QCOMPARE(openInProgram(path), 30);
        qInfo("%d kills while taking judges over, %d take-overs reported", kills, reported);
    }

    // A restore replaces the database by a rename: after any kill the database is whole and is the
    // previous one, backup A or backup B, never a mixture, and the program opens it.
    void killWhileRestoring()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"QENTA.db"_s);
        // Each state: exams titled after it, with their entries.
        const auto make = [&](const QString& file, const QString& name, int exams) {
            qenta::store::prepareDatabase(file);
            Probe db(file);
            db.rows(u"begin"_s);
            for (int n = 0; n < exams; ++n) {
                db.rows(u"insert into PRUEFUNGEN (pruefung, datum, karte) values (?, ?, ?)"_s,
                        {u"Stand %1"_s.arg(name), examDate(n), examPicture(exams, n)});
                const qlonglong id = db.one(u"select last_insert_rowid()"_s).toLongLong();
                for (int k = 1; k <= entriesPerExam; ++k)
                    db.rows(u"insert into MELDUNGEN (pruefung, name, reihenfolge) values (?, ?, ?)"_s,
                            {id, entryName(exams, n, k), k});
            }
            db.rows(u"commit"_s);
        };
        make(path, u"0"_s, 3);
        const QString backupA = dir.filePath(u"Sicherung_A.db"_s);
        const QString backupB = dir.filePath(u"Sicherung_B.db"_s);
        make(backupA, u"A"_s, 20);
        make(backupB, u"B"_s, 35);
        const QHash<QString, int> examsOf{{u"Stand 0"_s, 3}, {u"Stand A"_s, 20}, {u"Stand B"_s, 35}};
        // How long two restores take here (Wine is slower by far): the kills fall into the first,
        // the second and the ones after.
        const QString calibration = dir.filePath(u"probe.db"_s);
        QVERIFY(QFile::copy(path, calibration));
        const Killed measured = runAndKill({u"restore"_s, calibration, u"0"_s, backupA, backupB}, 0, "W B");
        QVERIFY(measured.lines.contains("W B"));
        const int span = int(std::max<qint64>(600, measured.workedMs * 3 / 2));
        int kills = 0;
        int restored = 0;
        QSet<QString> seen;
        // Each child restores A, B, A, … from the state the last one left.
        QString previous = u"Stand 0"_s;
        for (int round = 1; round <= 15; ++round) {
            const Killed k = runAndKill({u"restore"_s, path, QString::number(round), backupA, backupB},
                                        int(m_random.bounded(0, span)));
            QVERIFY2(k.crashed, "the child ended before it was killed");
            ++kills;
            // The last restore reported whole, and the one under way when the kill came.
            QString reported = previous;
            QString underWay = u"Stand A"_s;
            for (const QByteArray& line : k.lines) {
                if (!line.startsWith("W "))
                    continue;
                ++restored;
                reported = u"Stand "_s + QString::fromLatin1(line.mid(2));
                underWay = reported == u"Stand A"_s ? u"Stand B"_s : u"Stand A"_s;
            }
            QString state;
            {
                Probe db(path);
                QCOMPARE(db.one(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
                const auto titles = db.rows(u"select distinct pruefung from PRUEFUNGEN"_s);
                QCOMPARE(titles.size(), 1);
                state = titles.first().value(0).toString();
                QVERIFY2(state == reported || state == underWay,
                         qPrintable(u"%1 after a kill; last reported %2, under way %3"_s.arg(state, reported, underWay)));
                seen.insert(state);
                previous = state;
                QCOMPARE(db.one(u"select count(*) from PRUEFUNGEN"_s).toInt(), examsOf.value(state));
                QCOMPARE(db.one(u"select count(*) from MELDUNGEN"_s).toInt(), examsOf.value(state) * entriesPerExam);
            }
            QCOMPARE(openInProgram(path), examsOf.value(state));
            // The backups themselves are only read.
            QCOMPARE(Probe(backupA).one(u"select count(*) from PRUEFUNGEN"_s).toInt(), 20);
            QCOMPARE(Probe(backupB).one(u"select count(*) from PRUEFUNGEN"_s).toInt(), 35);
        }
        qInfo("%d kills while restoring, %d restores reported, states seen: %s", kills, restored,
              qPrintable(QStringList(seen.begin(), seen.end()).join(u", "_s)));
        QVERIFY2(seen.contains(u"Stand A"_s) && seen.contains(u"Stand B"_s), "the kills never fell between restores");
    }

private:
    QRandomGenerator m_random;
};

int main(int argc, char** argv)
{
    if (argc >= 5 && qstrcmp(argv[1], "--child") == 0) {
        QApplication app(argc, argv);
        QStringList extra;
        for (int i = 5; i < argc; ++i)
            extra << QString::fromLocal8Bit(argv[i]);
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]), extra);
    }
    QApplication app(argc, argv);
    TestCrashSafety test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_crashsafety.moc"
