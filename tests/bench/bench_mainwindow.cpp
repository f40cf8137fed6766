// Start of the program and changing the current exam on a large database, beside the bare SQL
// time of the same statements. Run: bench_mainwindow (headless by default).

#include "offline.h"
#include "app/appcontext.h"
#include "common/prompts.h"
#include "data/dataset.h"
#include "mainwindow/startup.h"
#include "mainwindow/tform1.h"
#include "store/database.h"
#include "store/settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// 40,000 entries over 2,000 exams make 20 entries for an exam.
constexpr int examCount = 2000;
constexpr int entryCount = 40000;

// Works on a connection of its own and in a single transaction, since SQLite would otherwise
// commit each of the 42,000 inserts separately. The connection is closed before the program's
// windows open the same file.
void fill(const QString& path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
    db.setDatabaseName(path);
    db.open();
    db.transaction();
    QSqlQuery exam(db);
    exam.prepare(QStringLiteral("insert into PRUEFUNGEN (pruefung, datum, pruefungart, port, karte) values (?, ?, ?, ?, ?)"));
    // With the 10 bytes in front a picture has 30,730 bytes, about 61 MB over all exams. This
    // weight is what a statement reading all columns has to carry.
    const QByteArray karte = QByteArray::fromHex("040000006a706567ffd8") + QByteArray(30 * 1024, '\x5a');
    const QStringList types{QStringLiteral("JP"), QStringLiteral("BP"), QStringLiteral("WT"), QStringLiteral("VStP")};
    for (int i = 0; i < examCount; ++i) {
        exam.addBindValue(QStringLiteral("Prüfung %1").arg(i));
        // Day and month are padded to two digits, and the day stays at 28 or below so that it
        // exists in any month: i = 30 gives 03.07.2005.
        exam.addBindValue(QStringLiteral("%1.%2.%3").arg(1 + i % 28, 2, 10, QLatin1Char('0')).arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(2000 + i % 25));
        exam.addBindValue(types[i % types.size()]);
        exam.addBindValue(QStringLiteral("Ort %1").arg(i));
        exam.addBindValue(karte);
        exam.exec();
    }
    QSqlQuery entry(db);
    entry.prepare(QStringLiteral("insert into MELDUNGEN (pruefung, name, reihenfolge) values (?, ?, ?)"));
    for (int i = 0; i < entryCount; ++i) {
        // Counts on the new table numbering its exams from 1. Entry 4,321 goes to exam 322 with
        // order number 3.
        entry.addBindValue(1 + i % examCount);
        entry.addBindValue(QStringLiteral("Hund %1").arg(i));
        entry.addBindValue(1 + i / examCount);
        entry.exec();
    }
    db.commit();
    db.close();
}

// Gives the mean time of one run in milliseconds, preparing included, and reads all columns so
// that the pictures are really fetched. It borrows the program's connection ZConnection1, so the
// windows must have been made first, and repeat must be above 0.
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
        while (q.next()) {
            for (int c = 0; c < q.record().count(); ++c)
                (void)q.value(c);
        }
    }
    return double(t.nsecsElapsed()) / 1e6 / repeat;
}

} // namespace

int main(int argc, char* argv[])
{
    // The environment has to be set before QApplication is made, because Qt chooses its platform
    // plugin there.
    useOfflineEnvironment();
    QApplication app(argc, argv);
    qenta::app::reloadDeployment();
    QTemporaryDir dir;
    useProgramFolderIn(dir.path());

    const QString path = dir.filePath(QStringLiteral("gross.db"));
    qenta::store::createDatabaseIfMissing(path);
    QElapsedTimer t;
    t.start();
    fill(path);
    std::printf("database: %d exams with 30 KB maps, %d entries, filled in %lld ms\n", examCount, entryCount, t.elapsed());
    qenta::store::Settings s;
    s.dbPath = path;
    s.user = QStringLiteral("bench");
    // The settings name the database for the windows, so they are written first, and after
    // useProgramFolderIn(), so that they land in the temporary folder.
    qenta::store::writeSettingsFile(qenta::store::settingsFilePath(), s, qenta::app::deployment().passphrase);

    t.restart();
    auto w = qenta::ui::createProgramWindows();
    const qint64 created = t.elapsed();
    w->show();
    // The status text is the sign that the database is open. Its beginning must match what the
    // window writes, since the loop ends on nothing else.
    while (!w->statusPanel(0)->text().startsWith(QStringLiteral("Datenbank: ")))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    std::printf("start to usable main window: %lld ms (window with first opening: %lld ms)\n", t.elapsed(), created);

    const QString listSql = w->ZQuery1()->sql();
    std::printf("  bare SQL exam list (all columns read): %.1f ms\n", bareSql(listSql, {}, 3));

    constexpr int moves = 100;
    auto* rng = QRandomGenerator::global();
    // Drawn beforehand, so the random numbers are not part of the time and the bare SQL below can
    // use the same exams.
    QList<int> rows;
    for (int i = 0; i < moves; ++i)
        rows << int(rng->bounded(examCount));
    t.restart();
    // No events are handled between the moves, so repainting is left out of this figure.
    for (int row : std::as_const(rows))
        w->ZQuery1()->moveTo(row);
    const double perMove = double(t.nsecsElapsed()) / 1e6 / moves;
    std::printf("make another exam current (scroll + checkliste + entries + updateItems): %.2f ms per exam\n", perMove);

    double bare = 0;
    // The id is looked up outside the clock of bareSql(), so the sum holds the time of the two
    // statements alone.
    for (int row : std::as_const(rows)) {
        const QVariant id = w->ZQuery1()->valueAt(row, QStringLiteral("id"));
        bare += bareSql(QStringLiteral("Select * from MELDUNGEN where pruefung = ? order by reihenfolge"), {id}, 1);
        bare += bareSql(QStringLiteral("Select Count(*) as anzahl from MELDUNGEN where pruefung = ?"), {id}, 1);
    }
    std::printf("  bare SQL of the same statements (entries + count): %.2f ms per exam\n", bare / moves);
    return 0;
}
