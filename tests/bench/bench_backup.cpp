// Backup and restore on a large database (2,000 exams with 30 KB map pictures, 20 entries each):
// the daily copy that every first start of a day makes, a backup by hand, the checks of a file to
// restore and preparing a restore, each beside a plain file copy of the same file. Run:
// bench_backup [exams]

#include "store/backup.h"
#include "store/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Creates the schema through the store's own function, then writes the rows over a second, named
// connection. With 2,000 exams the pictures alone come to about 60 MB, since each is a blob of
// 30,000 random bytes.
void fill(const QString& path, int exams)
{
    qenta::store::createDatabaseIfMissing(path);
    {
        // The inner block ends the handle and both queries before removeDatabase() below, because
        // Qt warns about a connection still in use if one of them is left alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(path);
        db.open();
        // One transaction for all rows. Without it SQLite would commit each of the 42,000 inserts
        // (2,000 exams, 40,000 entries) on its own.
        db.transaction();
        QSqlQuery exam(db);
        exam.prepare(QStringLiteral("insert into PRUEFUNGEN (pruefung, datum, karte) values (?, ?, randomblob(30000))"));
        QSqlQuery entry(db);
        entry.prepare(QStringLiteral("insert into MELDUNGEN (pruefung, name, reihenfolge) values (?, ?, ?)"));
        for (int i = 0; i < exams; ++i) {
            exam.addBindValue(QStringLiteral("Prüfung %1").arg(i));
            exam.addBindValue(QStringLiteral("01.01.2020"));
            exam.exec();
            // The new row's id links the 20 entries to their exam, so it is read before the next
            // exam is inserted.
            const QVariant id = exam.lastInsertId();
            for (int e = 0; e < 20; ++e) {
                entry.addBindValue(id);
                entry.addBindValue(QStringLiteral("Hund %1").arg(e));
                entry.addBindValue(e + 1);
                entry.exec();
            }
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
}

template <class F>
double ms(F&& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // An argument that is not a number gives 0, and the times are then those of a database without
    // exams.
    const int exams = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000;
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("verein.db"));
    fill(db, exams);
    std::printf("database: %d exams, %.1f MB\n", exams, double(QFileInfo(db).size()) / 1e6);

    std::printf("plain file copy:          %8.1f ms\n",
                ms([&] { QFile::copy(db, dir.filePath(QStringLiteral("kopie.db"))); }));
    std::printf("daily copy (VACUUM INTO): %8.1f ms\n",
                ms([&] { qenta::store::makeDailyBackup(db, QDate(2026, 12, 15)); }));
    // The same date as in the call before, so this one meets the copy of that day; another date
    // would time a second full copy.
    std::printf("daily copy, made already: %8.1f ms\n",
                ms([&] { qenta::store::makeDailyBackup(db, QDate(2026, 12, 15)); }));
    // This file is also the input of the check and of the prepared restore below, so the backup
    // has to be written first.
    const QString backup = dir.filePath(QStringLiteral("QENTA_Sicherung.db"));
    std::printf("backup by hand:           %8.1f ms\n", ms([&] { qenta::store::writeBackup(db, backup); }));
    std::printf("check of a file:          %8.1f ms\n", ms([&] { qenta::store::checkBackupFile(backup); }));
    qenta::store::PreparedRestore prepared;
    std::printf("prepare restore:          %8.1f ms\n",
                ms([&] { prepared = qenta::store::prepareRestore(backup, db); }));
    // The restore is only prepared and then given up, not carried out on the database.
    qenta::store::discardRestore(prepared);
    return 0;
}
