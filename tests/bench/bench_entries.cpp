// Making another exam current in the main window on a database of 2,000 exams (two of them with
// 60 entries), beside the same SQL statements alone.
// Run: bench_entries (prints the times; not part of the test run).

#include "mainwindowhost.h"

#include <QElapsedTimer>

using namespace Qt::StringLiterals;
using testhost::addEntry;
using testhost::addExam;
using testhost::Host;

class BenchEntries : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testhost::useLoopbackTiles(); }
    void examSwitch();
};

// Making another exam current on a database of 2,000 exams: checkliste, the entries reload and
// updateItems together, beside the same SQL statements alone.
void BenchEntries::examSwitch()
{
    // The block below already uses the main connection, so the host has to exist first; start()
    // follows only when all rows are committed.
    Host host;
    QList<qint64> big;
    {
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(qenta::ui::mainConnectionName));
        db.transaction();
        const QByteArray karte(30 * 1024, 'k');
        for (int i = 0; i < 2000; ++i) {
            // Exam 1999 gets "12.08.2019": day 1 + 1999 % 28, month 1 + 1999 % 12, year 2000 +
            // 1999 / 100.
            const qint64 id = addExam({{u"pruefung"_s, u"Prüfung %1"_s.arg(i)},
                                       {u"datum"_s, u"%1.%2.%3"_s.arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                                        .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                                        .arg(2000 + i / 100)},
                                       {u"pruefungart"_s, i % 2 ? u"WT"_s : u"JP"_s},
                                       {u"plvorname"_s, u"Paul"_s},
                                       {u"plname"_s, u"Leiter"_s},
                                       {u"plemail"_s, u"paul@verein.de"_s},
                                       {u"karte"_s, karte}});
            // Only the first two exams get 60 entries, the others 20, which makes 40,080 entries
            // in the table. The ids of the two are kept because the exam list need not show them
            // in the order of insertion.
            const int count = i < 2 ? 60 : 20;
            if (i < 2)
                big << id;
            for (int n = 1; n <= count; ++n)
                addEntry(id, u"Hund %1"_s.arg(n), n);
        }
        db.commit();
    }
    host.start();
    QCOMPARE(host.exams->recordCount(), 2000);
    QList<int> rows;
    for (int row = 0; row < host.exams->recordCount(); ++row)
        if (big.contains(host.exams->valueAt(row, u"id"_s).toLongLong()))
            rows << row;
    QCOMPARE(rows.size(), 2);
    // Starts on the first big exam, since the timed loop begins with rows[1]. That way each of the
    // 20 moves changes the exam; 20 being even, the last one ends on rows[0] again.
    host.exams->moveTo(rows[0]);
    QCOMPARE(host.entries->recordCount(), 60);

    const int rounds = 20;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        host.exams->moveTo(rows[(i + 1) % 2]);
    const double windowMs = double(timer.nsecsElapsed()) / 1e6 / rounds;
    QCOMPARE(host.entries->recordCount(), 60);

    QSqlDatabase db = QSqlDatabase::database(QLatin1String(qenta::ui::mainConnectionName));
    timer.restart();
    // Switches between the same two exams, here by id. Both statements are prepared anew in each
    // round, so preparing them is part of the bare time.
    for (int i = 0; i < rounds; ++i) {
        const QVariant id = big[(i + 1) % 2];
        QSqlQuery list(db);
        list.prepare(qenta::ui::EntriesController::entriesSql());
        list.addBindValue(id);
        list.exec();
        // Counts the entries read and hides the outer list of the same name inside this loop.
        int rows = 0;
        // SQLite delivers rows step by step, so the list is walked to its end to time the whole
        // read and not just its first row.
        while (list.next())
            ++rows;
        QSqlQuery count(db);
        count.prepare(u"Select Count(*) as anzahl from MELDUNGEN where pruefung = ?"_s);
        count.addBindValue(id);
        count.exec();
        count.next();
        QCOMPARE(rows, 60);
    }
    const double sqlMs = double(timer.nsecsElapsed()) / 1e6 / rounds;
    qInfo("another exam current (checkliste + entries reload + updateItems): %.2f ms; bare SQL: %.2f ms",
          windowMs, sqlMs);
}

// The host runs the main window, so the test needs an application object with GUI support, not the
// GUI-less variant.
QTEST_MAIN(BenchEntries)
#include "bench_entries.moc"
