// Opening the exam list through the dataset on 2,000 exams with a map picture each, beside a bare
// QSqlQuery over the same statement, and moving through 100 exams reading each picture.
// Run: bench_dataset (prints the times; not part of the test run).

#include "data/connection.h"
#include "data/dataset.h"
#include "store/database.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace qenta;
using qenta::ui::Dataset;

namespace {

// Looks the connection up by name on each call, so the class keeps no handle that would outlive
// closeConnection() in cleanup().
QSqlDatabase db()
{
    return QSqlDatabase::database(QLatin1String(ui::mainConnectionName));
}

} // namespace

class BenchDataset : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    // Qt Test calls this before each test function and skips that function when the check in here
    // fails.
    void init()
    {
        QVERIFY(m_dir.isValid());
        const QString path = m_dir.filePath("bench.db");
        store::createDatabaseIfMissing(path);
        ui::openConnection(path);
    }
    void cleanup() { ui::closeConnection(); }

    void examListOpening()
    {
        const int exams = 2000;
        // Fills the picture with a repeating pattern: 0, 131, 6 (262 - 256) and so on. As 131 is
        // odd, all 256 byte values occur before it repeats. Every exam gets the same picture, so
        // the comparison further down holds whatever order the list has.
        QByteArray picture(30 * 1024, '\0');
        for (int i = 0; i < picture.size(); ++i)
            picture[i] = char((i * 131) & 0xff);
        {
            QSqlDatabase d = db();
            QVERIFY(d.transaction());
            QSqlQuery q(d);
            q.prepare("insert into PRUEFUNGEN (pruefung, datum, port, karte, mitteilung) values (?, ?, ?, ?, ?)");
            for (int i = 0; i < exams; ++i) {
                q.addBindValue(QString("Prüfung %1").arg(i));
                // Row 30 gets "03.07.2005": day 1 + 30 % 28, month 1 + 30 % 12, year 2000 + 30 %
                // 25. Days end at 28 to be valid in every month, and the zero padding keeps the
                // parts at the fixed positions the sort below cuts out.
                q.addBindValue(QString("%1.%2.%3")
                                   .arg(1 + i % 28, 2, 10, QChar('0'))
                                   .arg(1 + i % 12, 2, 10, QChar('0'))
                                   .arg(2000 + i % 25));
                q.addBindValue(QString("Ort %1").arg(i));
                q.addBindValue(picture);
                q.addBindValue(QString("Einladung %1").arg(i).toUtf8());
                QVERIFY(q.exec());
            }
            QVERIFY(d.commit());
        }
        // Turns "03.07.2005" into "2005-07-03", the form SQLite's DATE() understands, so the rows
        // sort by time and not by the day's digits.
        const QString sql = "Select * from PRUEFUNGEN order by "
                            "DATE(substr(datum,7,4)||'-'||substr(datum,4,2)||'-'||substr(datum,1,2)) desc";

        QElapsedTimer timer;
        qint64 bytes = 0;
        qint64 bare = 0;
        // Both bytes and bare are set anew in each round, so the printed values are those of the
        // second.
        for (int round = 0; round < 2; ++round) { // the second round runs on a warm page cache
            timer.start();
            bytes = 0;
            QSqlQuery q(db());
            q.setForwardOnly(true);
            QVERIFY(q.exec(sql));
            const int n = q.record().count();
            // Every column is converted to bytes, so the baseline really fetches the pictures and
            // does not just step over the rows.
            while (q.next())
                for (int i = 0; i < n; ++i)
                    bytes += q.value(i).toByteArray().size();
            bare = timer.elapsed();
        }

        Dataset ds;
        ds.setSql(sql);
        ds.setTable("PRUEFUNGEN");
        timer.restart();
        ds.open();
        const qint64 dataset = timer.elapsed();
        QCOMPARE(ds.recordCount(), exams);
        timer.restart();
        // The time includes comparing each picture with the original, besides the move and the
        // read.
        for (int i = 0; i < 100; ++i) {
            ds.moveTo(i);
            QCOMPARE(ds.value("karte").toByteArray(), picture);
        }
        const qint64 pictures = timer.elapsed();
        qInfo("Opening the exam list, %d exams with a %d KB picture each (%lld MB): "
              "bare QSqlQuery over all columns %lld ms, Dataset::open %lld ms; "
              "moving through 100 exams reading each picture %lld ms",
              exams, int(picture.size() / 1024), bytes / (1024 * 1024), bare, dataset, pictures);
    }
};

QTEST_GUILESS_MAIN(BenchDataset)
#include "bench_dataset.moc"
