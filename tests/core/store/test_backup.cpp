/*
 * Checks database backups and the restore against SQLite files in a temporary folder. The helpers
 * before the class build the difficult files: an older version, damaged pages, an index that
 * disagrees with its table, and an interrupted write with its journal beside it. The tests then
 * write copies, check a chosen file, or run the restore in its two steps: prepareRestore makes a
 * checked copy next to the database, then replaceDatabase moves it over the original or
 * discardRestore drops it. Many tests compare the bytes of files before and after, since sources
 * must stay as they were.
 */
#include "app/error.h"
#include "store/backup.h"
#include "store/database.h"
#include "store/schema.h"
#include "store/sqlitefile.h"
#include "hostfiles.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace qenta;
using namespace Qt::StringLiterals;

namespace {

using testsupport::fileBytes;
using testsupport::writeFile;

// Runs statements on a connection of the test's own; values of the last statement's rows.
QVariantList run(const QString& path, const QStringList& statements)
{
    QVariantList values;
    {
        // The inner block ends before removeDatabase: the query and the handle must be gone by
        // then, or Qt warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"backup-test"_s);
        db.setDatabaseName(path);
        // qFatal, because QVERIFY returns without a value and cannot stand in a function that
        // returns one.
        if (!db.open())
            qFatal("cannot open %s", qPrintable(path));
        QSqlQuery q(db);
        for (const QString& s : statements) {
            // Emptied per statement, so only the rows of the last one are returned, and of each
            // row only the first column.
            values.clear();
            if (!q.exec(s))
                qFatal("%s: %s", qPrintable(s), qPrintable(q.lastError().text()));
            while (q.isSelect() && q.next())
                values << q.value(0);
        }
    }
    QSqlDatabase::removeDatabase(u"backup-test"_s);
    return values;
}


void makeV001(const QString& path)
{
    // The tables come from the program's own list, created with the second argument true and then
    // marked 0.0.1. The one exam sets only title and date, so a later upgrade has an old row to
    // fill.
    QStringList statements;
    for (const store::Table& t : store::tables())
        statements << store::createStatement(t, true);
    statements << u"insert into VERSION (dbversion) values ('0.0.1')"_s
               << u"insert into PRUEFUNGEN (pruefung, datum) values ('Alt', '01.01.2020')"_s;
    run(path, statements);
}

// A database of this program with enough exams to fill many pages, then pages past the first
// overwritten: the header and the schema stay readable, the table is not.
void makeCorrupt(const QString& path)
{
    store::createDatabaseIfMissing(path);
    QStringList inserts{u"begin"_s};
    for (int i = 0; i < 1000; ++i)
        inserts << u"insert into PRUEFUNGEN (pruefung, mitteilung) values ('P%1', randomblob(400))"_s.arg(i);
    run(path, inserts << u"commit"_s);
    QByteArray content = fileBytes(path);
    // The 1000 blobs of 400 bytes need about 400000 bytes. More than 40 * 4096 = 163840 are
    // required so that the range overwritten below, pages 8 to 29 counted from 0, lies inside the
    // file.
    QVERIFY(content.size() > 40 * 4096);
    for (qsizetype i = 8 * 4096; i < 30 * 4096; ++i)
        content[i] = char(i * 7 % 251);
    writeFile(path, content);
}

// A database of this program whose every page reads well, but one index does not hold what its
// definition says: the definition was rewritten in the schema after the index was filled, as a
// tool editing the schema by hand leaves it. Only the full integrity check finds it ("row 1
// missing from index ...").
void makeIndexOutOfStep(const QString& path)
{
    store::createDatabaseIfMissing(path);
    // The index is filled with the titles. The later statements rewrite only its text in
    // sqlite_master to name port, without touching its entries.
    run(path, {u"insert into PRUEFUNGEN (pruefung, port) values ('Frühjahr', 'Rendsburg')"_s,
               u"insert into PRUEFUNGEN (pruefung, port) values ('Herbst', 'Kiel')"_s,
               u"create index PRUEFUNGEN_ORT on PRUEFUNGEN (pruefung)"_s,
               u"PRAGMA writable_schema = ON"_s,
               u"update sqlite_master set sql = 'CREATE INDEX PRUEFUNGEN_ORT on PRUEFUNGEN (port)' "
               u"where name = 'PRUEFUNGEN_ORT'"_s,
               u"PRAGMA writable_schema = OFF"_s});
    // run opens a new connection, which reads the schema anew; that is what makes the check
    // compare the stored titles with the column port.
    const QVariantList findings = run(path, {u"PRAGMA integrity_check"_s});
    QVERIFY2(!findings.isEmpty() && findings.first().toString().contains(u"missing from index PRUEFUNGEN_ORT"_s),
             qPrintable(findings.value(0).toString()));
}

// The files a writer leaves when it is killed in the middle of a transaction: target holds a
// database of 300 exams "alt" with pages of an uncommitted change to "neu" already written, and
// target-journal the pages as they were. The writer's small cache makes it write pages early.
void makeInterruptedWrite(const QString& target)
{
    // The writer works on a database of its own in the same folder, and the half-written state is
    // copied from it. The writer can then end in good order while the copies stay as a kill would
    // leave them.
    const QString source = QFileInfo(target).absolutePath() + u"/schreiber.db"_s;
    store::createDatabaseIfMissing(source);
    QStringList inserts{u"begin"_s};
    for (int i = 0; i < 300; ++i)
        inserts << u"insert into PRUEFUNGEN (pruefung, mitteilung) values ('alt', randomblob(400))"_s;
    run(source, inserts << u"commit"_s);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"writer"_s);
        db.setDatabaseName(source);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // Ten pages of cache cannot hold the change to 300 rows of 400 bytes, about 120000 bytes,
        // so SQLite writes changed pages into the database file before a commit.
        QVERIFY(q.exec(u"PRAGMA cache_size = 10"_s));
        QVERIFY(q.exec(u"begin"_s));
        QVERIFY(q.exec(u"update PRUEFUNGEN set pruefung = 'neu', mitteilung = randomblob(400)"_s));
        QVERIFY(QFileInfo(source + u"-journal"_s).size() > 0);
        // Copied while the transaction is open. The journal has to carry the target's name plus
        // -journal, because that is how SQLite finds it at the next opening.
        QVERIFY(QFile::copy(source, target) && QFile::copy(source + u"-journal"_s, target + u"-journal"_s));
        // The writer's own file goes back to 'alt' here, so the comparison below sets committed
        // content against half-written content.
        QVERIFY(q.exec(u"rollback"_s));
    }
    QSqlDatabase::removeDatabase(u"writer"_s);
    // The uncommitted change is in the file itself, as after the kill.
    QVERIFY(fileBytes(target) != fileBytes(source));
}

// What SQLite itself shows of target after the crash: a copy opened the usual way.
QVariantList committedTitles(const QString& target)
{
    // Opening the copy rolls its journal back and removes it. It is done on a copy so that the
    // files under test keep the journal the tests still need.
    QTemporaryDir dir;
    const QString copy = dir.filePath(u"kopie.db"_s);
    QFile::copy(target, copy);
    QFile::copy(target + u"-journal"_s, copy + u"-journal"_s);
    return run(copy, {u"select distinct pruefung from PRUEFUNGEN"_s});
}

} // namespace

// Each test function, and each row of its data, gets an empty folder of its own from init, so
// files left by one case do not reach the next one's file lists.
class TestBackup final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // The counter gives case1, case2 and so on, all inside the one temporary folder that lives
        // as long as the test object.
        m_folder = m_dir.filePath(u"case%1"_s.arg(++m_case));
        QVERIFY(QDir().mkpath(m_folder));
        m_db = m_folder + u"/verein.db"_s;
    }

    void names()
    {
#ifdef Q_OS_WIN
        // On Windows a path without a drive is not absolute, so the expected names need one.
        const QString daten = u"C:/daten"_s;
#else
        const QString daten = u"/daten"_s;
#endif
        // The seconds are cut off, not rounded: 07:04:59 gives 0704.
        QCOMPARE(store::backupFileName(QDateTime(QDate(2026, 12, 5), QTime(7, 4, 59))),
                 u"QENTA_Sicherung_2026-12-05_0704.db"_s);
        QCOMPARE(store::dailyBackupName(daten + u"/verein.db"_s, QDate(2026, 1, 2)), u"verein_2026-01-02.db"_s);
        QCOMPARE(store::backupFolder(daten + u"/verein.db"_s), daten + u"/Sicherung"_s);
        // This name keeps the seconds, so restores at different seconds of one minute get
        // different files.
        QCOMPARE(store::preRestorePath(daten + u"/verein.db"_s, QDateTime(QDate(2026, 12, 5), QTime(7, 4, 9))),
                 daten + u"/Sicherung/verein_vor_Wiederherstellung_2026-12-05_070409.db"_s);
        QCOMPARE(store::preRestorePath(daten + u"/verein.db"_s, QDateTime(QDate(2026, 12, 5), QTime(7, 4, 9)), true),
                 daten + u"/Sicherung/verein_beschädigt_vor_Wiederherstellung_2026-12-05_070409.db"_s);
    }

    void pruningKeepsTheNewestDailyCopiesOfThisDatabase_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("removed");
        QStringList sixteen;
        for (int day = 1; day <= 16; ++day)
            sixteen << u"verein_2026-03-%1.db"_s.arg(day, 2, 10, QChar(u'0'));
        // With 14 kept, the copies of days 2 and 1 go; the result lists them from newer to older.
        QTest::newRow("16 copies") << sixteen << QStringList{u"verein_2026-03-02.db"_s, u"verein_2026-03-01.db"_s};
        QTest::newRow("14 copies") << sixteen.mid(2) << QStringList{};
        QTest::newRow("order of the list does not matter")
            << QStringList{sixteen.mid(8) + sixteen.mid(0, 8)}
            << QStringList{u"verein_2026-03-02.db"_s, u"verein_2026-03-01.db"_s};
        // Order goes by the whole date: 14 copies from March 2026 and one from each neighbouring
        // year make 16. The one of 2027 counts as newest and pushes out 3 March.
        QTest::newRow("year boundary")
            << (sixteen.mid(2) + QStringList{u"verein_2025-12-31.db"_s, u"verein_2027-01-01.db"_s})
            << QStringList{u"verein_2026-03-03.db"_s, u"verein_2025-12-31.db"_s};
        // Near misses: a manual backup, a copy made before a restore, another database's copy, a
        // further suffix and a date without leading zeros.
        QTest::newRow("other files are never removed")
            << (sixteen + QStringList{u"QENTA_Sicherung_2020-01-01_0800.db"_s, u"verein_vor_Wiederherstellung_2020-01-01_080000.db"_s,
                                      u"andere_2020-01-01.db"_s, u"verein_2020-01-01.db.txt"_s, u"verein_2020-1-1.db"_s})
            << QStringList{u"verein_2026-03-02.db"_s, u"verein_2026-03-01.db"_s};
    }
    void pruningKeepsTheNewestDailyCopiesOfThisDatabase()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, removed);
        QCOMPARE(store::dailyBackupsToRemove(u"/daten/verein.db"_s, names, store::dailyBackupsKept), removed);
    }

    // The copy holds what is committed, also while another connection holds an open result set
    // and an unfinished transaction; the file in use is not changed.
    void backupOfADatabaseInUse()
    {
        store::createDatabaseIfMissing(m_db);
        run(m_db, {u"insert into PRUEFUNGEN (pruefung) values ('Frühjahr')"_s,
                   u"insert into PRUEFUNGEN (pruefung) values ('Herbst')"_s});
        // busy is declared outside the block and the queries inside it, so the queries end before
        // the connection is closed and removed.
        QSqlDatabase busy = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"busy"_s);
        {
            busy.setDatabaseName(m_db);
            QVERIFY(busy.open());
            QSqlQuery open(busy);
            QVERIFY(open.exec(u"select pruefung from PRUEFUNGEN"_s));
            // One row is fetched and the other is outstanding: the statement stays active and
            // keeps its read lock while the backup runs.
            QVERIFY(open.next());
            QSqlQuery pending(busy);
            QVERIFY(busy.transaction());
            QVERIFY(pending.exec(u"insert into PRUEFUNGEN (pruefung) values ('nicht gespeichert')"_s));

            const QString target = m_folder + u"/QENTA_Sicherung_2026-12-05_0704.db"_s;
            // The target already exists with other content, so the backup has to replace it.
            writeFile(target, "alter Inhalt");
            store::writeBackup(m_db, target);
            QCOMPARE(store::checkBackupFile(target), u"0.0.2"_s);
            QCOMPARE(run(target, {u"select pruefung from PRUEFUNGEN order by id"_s}),
                     (QVariantList{u"Frühjahr"_s, u"Herbst"_s}));
            QVERIFY(busy.rollback());
        }
        busy.close();
        // The handle is emptied because removeDatabase wants no copy of it left.
        busy = {};
        QSqlDatabase::removeDatabase(u"busy"_s);
        // Two files: the database and the backup. Hidden files are listed too, since working
        // copies carry a leading dot.
        QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden).size(), 2); // nothing left beside
    }

    void backupFailuresNameTheCause_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("cause");
        QTest::newRow("no database") << u"fehlt.db"_s << u"s.db"_s << u"existiert nicht"_s;
        QTest::newRow("no folder") << u"verein.db"_s << u"fehlt/s.db"_s << u"existiert nicht"_s;
        QTest::newRow("onto itself") << u"verein.db"_s << u"verein.db"_s << u"Datenbank selbst"_s;
    }
    void backupFailuresNameTheCause()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, cause);
        store::createDatabaseIfMissing(m_db);
        // Matters above all for the backup onto itself, which must fail before it writes to the
        // database.
        const QByteArray before = fileBytes(m_db);
        try {
            store::writeBackup(m_folder + u'/' + source, m_folder + u'/' + target);
            QFAIL("no error");
        } catch (const Error& e) {
            QVERIFY2(e.text().startsWith(u"Die Datensicherung \""_s) && e.text().contains(cause), qPrintable(e.text()));
        }
        QCOMPARE(fileBytes(m_db), before);
    }

    void dailyCopyOncePerDayKeepingFourteen()
    {
        store::createDatabaseIfMissing(m_db);
        const QString folder = store::backupFolder(m_db);
        QVERIFY(QDir().mkpath(folder));
        // Neither this name nor the next is that of a daily copy of verein.db, so both files must
        // outlive the pruning.
        writeFile(folder + u"/eigene_Notiz.txt"_s, "bleibt");
        writeFile(folder + u"/QENTA_Sicherung_2020-01-01_0800.db"_s, "bleibt");
        const QDate first(2026, 2, 20);
        // Sixteen days, 20 February to 7 March 2026. With 14 kept, the first two copies are gone
        // at the end, so the expected list starts at i = 2, 22 February.
        for (int i = 0; i < 16; ++i) {
            const QDate day = first.addDays(i);
            QCOMPARE(store::makeDailyBackup(m_db, day), folder + u'/' + store::dailyBackupName(m_db, day));
            QCOMPARE(store::makeDailyBackup(m_db, day), QString()); // the second start of the day
        }
        QStringList expected{u"QENTA_Sicherung_2020-01-01_0800.db"_s, u"eigene_Notiz.txt"_s};
        for (int i = 2; i < 16; ++i)
            expected << store::dailyBackupName(m_db, first.addDays(i));
        expected.sort();
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
        // v sorts after Q and e, so the last name is the newest daily copy, verein_2026-03-07.db.
        QCOMPARE(store::checkBackupFile(folder + u'/' + expected.last()), u"0.0.2"_s);

        // Without a database, or with a file that is none, the result is an empty path and not an
        // exception.
        QCOMPARE(store::makeDailyBackup(m_folder + u"/fehlt.db"_s, first), QString());
        QVERIFY(!QFileInfo::exists(m_folder + u"/Sicherung/fehlt_2026-02-20.db"_s));
        writeFile(m_folder + u"/text.db"_s, "keine Datenbank");
        QCOMPARE(store::makeDailyBackup(m_folder + u"/text.db"_s, first), QString());
    }

    void checksOfAFileToRestore_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("result"); // the version, or a part of the error text
        QTest::newRow("current") << u"current"_s << u"0.0.2"_s;
        QTest::newRow("previous") << u"previous"_s << u"0.0.1"_s;
        QTest::newRow("WAL mode, nothing left beside it") << u"wal"_s << u"0.0.2"_s;
        // These characters have a meaning in SQLite's file: URIs, so a path put into one unescaped
        // would lead to another file.
        QTest::newRow("folder name with # ? %") << u"odd folder"_s << u"0.0.2"_s;
        QTest::newRow("text file") << u"text"_s << u"ist keine SQLite-Datenbank"_s;
        QTest::newRow("empty file") << u"empty"_s << u"ist keine SQLite-Datenbank"_s;
        QTest::newRow("other program") << u"other"_s << u"keine Datenbank dieses Programms: die Tabelle VERSION fehlt"_s;
        QTest::newRow("no version row") << u"norow"_s << u"nennt keine Version"_s;
        QTest::newRow("unknown version") << u"unknown"_s << u"Datenbankversion \"0.0.9\""_s;
        QTest::newRow("tables missing") << u"versiononly"_s << u"keine Datenbank dieses Programms: die Tabelle HUNDE fehlt."_s;
        QTest::newRow("column missing") << u"nocolumn"_s
                                        << u"keine Datenbank dieses Programms: in der Tabelle PRUEFUNGEN fehlt die Spalte karte."_s;
        QTest::newRow("corrupt") << u"corrupt"_s << u"ist beschädigt"_s;
        QTest::newRow("index out of step with its table")
            << u"index"_s << u"ist beschädigt: die Prüfung der Datenbank hat Fehler gefunden."_s;
        QTest::newRow("missing") << u"missing"_s << u"existiert nicht"_s;
    }
    void checksOfAFileToRestore()
    {
        QFETCH(QString, kind);
        QFETCH(QString, result);
        QString file = m_folder + u"/wahl.db"_s;
        if (kind == u"odd folder") {
#ifdef Q_OS_WIN
            file = m_folder + u"/Stand #2 neu 100%/wahl.db"_s; // "?" cannot stand in a Windows name
#else
            file = m_folder + u"/Stand #2 ?neu 100%/wahl.db"_s;
#endif
            QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        }
        if (kind == u"current" || kind == u"odd folder")
            store::createDatabaseIfMissing(file);
        else if (kind == u"wal") {
            store::createDatabaseIfMissing(file);
            // The mode is stored in the file itself. When run closes the last connection, SQLite
            // folds the log back in and removes it, so the file stands alone but is still in WAL
            // mode.
            run(file, {u"PRAGMA journal_mode = WAL"_s});
            QVERIFY(!QFile::exists(file + u"-wal"_s));
        }
        else if (kind == u"previous")
            makeV001(file);
        else if (kind == u"text")
            writeFile(file, "Dies ist keine Datenbank.\n");
        else if (kind == u"empty")
            writeFile(file, {});
        else if (kind == u"other")
            run(file, {u"create table kunden (id integer, name text)"_s});
        else if (kind == u"norow" || kind == u"unknown") {
            // Both kinds start from a complete database: norow empties VERSION, and unknown then
            // adds a version this program does not know.
            store::createDatabaseIfMissing(file);
            run(file, {u"delete from VERSION"_s});
            if (kind == u"unknown")
                run(file, {u"insert into VERSION values ('0.0.9')"_s});
        } else if (kind == u"versiononly")
            run(file, {u"create table VERSION (dbversion VARCHAR(10))"_s, u"insert into VERSION values ('0.0.2')"_s});
        else if (kind == u"nocolumn") {
            store::createDatabaseIfMissing(file);
            run(file, {u"alter table PRUEFUNGEN drop column karte"_s});
        } else if (kind == u"corrupt")
            makeCorrupt(file);
        else if (kind == u"index")
            makeIndexOutOfStep(file);

        // The kind missing has matched no branch, so its file does not exist here.
        const QByteArray before = fileBytes(file);
        QString outcome;
        try {
            outcome = store::checkBackupFile(file);
        } catch (const Error& e) {
            QVERIFY2(e.text().contains(QDir::toNativeSeparators(file)), qPrintable(e.text()));
            outcome = e.text();
        }
        // Versions have five characters and must match exactly; longer expectations are parts of
        // an error text. Without the size test, an error that merely mentions 0.0.2 would pass for
        // a row expecting that version.
        QVERIFY2(outcome == result || (result.size() > 5 && outcome.contains(result)), qPrintable(outcome));
        // German only: none of SQLite's English words in what the user reads.
        for (const char* english : {"no such", "malformed", "not a database", "***", "Page "})
            QVERIFY2(!outcome.contains(QLatin1String(english)), qPrintable(outcome));
        QCOMPARE(fileBytes(file), before); // only read
        // Reading a WAL database the usual way creates these two files beside it, which the check
        // must not leave in the user's folder.
        QVERIFY(!QFile::exists(file + u"-wal"_s) && !QFile::exists(file + u"-shm"_s));
    }

    // A chosen file with the journal of an interrupted write beside it is read as SQLite reads it
    // after the crash: the uncommitted change is rolled back, in a copy; the user's files stay.
    void aFileWithAnInterruptedWriteIsReadAsCommitted()
    {
        const QString chosen = m_folder + u"/wahl.db"_s;
        makeInterruptedWrite(chosen);
        // SQLite's own answer is established first, on a copy, so the expectation does not rest on
        // the code under test.
        QCOMPARE(committedTitles(chosen), QVariantList{u"alt"_s});
        const QByteArray file = fileBytes(chosen);
        const QByteArray journal = fileBytes(chosen + u"-journal"_s);

        QCOMPARE(store::checkBackupFile(chosen), u"0.0.2"_s);
        store::createDatabaseIfMissing(m_db);
        const store::PreparedRestore prepared = store::prepareRestore(chosen, m_db);
        QCOMPARE(run(prepared.copyPath, {u"select distinct pruefung from PRUEFUNGEN"_s}), QVariantList{u"alt"_s});
        // The count shows that the rollback lost no rows: all 300 are there, and the line before
        // found only the title alt among them.
        QCOMPARE(run(prepared.copyPath, {u"select count(*) from PRUEFUNGEN"_s}), QVariantList{300});
        store::discardRestore(prepared);

        // Opening the chosen file directly would have rolled its journal back and deleted it, so
        // both files must still hold the same bytes.
        QCOMPARE(fileBytes(chosen), file);
        QCOMPARE(fileBytes(chosen + u"-journal"_s), journal);
        QVERIFY(!QFile::exists(chosen + u"-wal"_s) && !QFile::exists(chosen + u"-shm"_s));
    }

    // The first start after a crash: the journal is rolled back as the opening would, then the
    // day's copy is made of the committed state.
    void dailyCopyAfterAnInterruptedWrite()
    {
        makeInterruptedWrite(m_db);
        const QString copy = store::makeDailyBackup(m_db, QDate(2026, 12, 15));
        QCOMPARE(copy, store::backupFolder(m_db) + u"/verein_2026-12-15.db"_s);
        // Checked before run opens m_db below, because that opening would itself roll the journal
        // back and remove it.
        QVERIFY(!QFile::exists(m_db + u"-journal"_s));
        QCOMPARE(run(copy, {u"select distinct pruefung from PRUEFUNGEN"_s}), QVariantList{u"alt"_s});
        QCOMPARE(run(m_db, {u"select distinct pruefung from PRUEFUNGEN"_s}), QVariantList{u"alt"_s});
    }

    // Before a restore the database is saved: copied by SQLite when it can be read, byte for byte
    // under a name that says so when SQLite finds it damaged.
    void savedBeforeRestore_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("sound") << false;
        QTest::newRow("damaged") << true;
    }
    void savedBeforeRestore()
    {
        QFETCH(bool, damaged);
        if (damaged)
            makeCorrupt(m_db);
        else
            store::createDatabaseIfMissing(m_db);
        const QByteArray before = fileBytes(m_db);
        const QDateTime at(QDate(2026, 12, 15), QTime(7, 31, 5));
        const store::SavedDatabase saved = store::saveBeforeRestore(m_db, at);
        QCOMPARE(saved.damaged, damaged);
        QCOMPARE(saved.path, store::preRestorePath(m_db, at, damaged));
        // checkBackupFile would reject the damaged copy, so its bytes are compared instead. The
        // copy of a sound database is written by SQLite and need not be equal byte for byte.
        if (damaged)
            QCOMPARE(fileBytes(saved.path), before);
        else
            QCOMPARE(store::checkBackupFile(saved.path), u"0.0.2"_s);
        QCOMPARE(fileBytes(m_db), before);
        // With no database there is nothing to save: an empty path, not an error.
        QCOMPARE(store::saveBeforeRestore(m_folder + u"/fehlt.db"_s, at).path, QString());
    }

    // The chosen file is copied beside the database and a "0.0.1" copy upgraded there; the
    // database itself changes only by the rename.
    // A restore or backup killed half-way leaves its hidden copy; the next one removes copies
    // nobody touched for a minute (a fresh one may belong to a running operation).
    void straysOfInterruptedCopiesRemoved()
    {
        store::createDatabaseIfMissing(m_db);
        const QString chosen = m_folder + u"/wahl.db"_s;
        store::createDatabaseIfMissing(chosen);
        // old and fresh carry the name of this database and differ in age; other is as old as old
        // but belongs to anderes.db. Only old meets both conditions for removal.
        const QString old = m_folder + u"/.verein.db.neu-0123456789ab"_s;
        const QString fresh = m_folder + u"/.verein.db.neu-ba9876543210"_s;
        const QString other = m_folder + u"/.anderes.db.neu-0123456789ab"_s;
        for (const QString& f : {old, fresh, other})
            writeFile(f, "halb");
        for (const QString& f : {old, other}) {
            QFile file(f);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // 120 seconds back lies past the one-minute limit; fresh keeps its time of writing.
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFileDevice::FileModificationTime));
        }
        // Preparing a restore is what clears the strays; discarding it right away leaves only that
        // effect to look at.
        const store::PreparedRestore prepared = store::prepareRestore(chosen, m_db);
        store::discardRestore(prepared);
        QVERIFY(!QFile::exists(old));
        QVERIFY(QFile::exists(fresh) && QFile::exists(other));
    }

    void restoreOfAPreviousVersion()
    {
        store::createDatabaseIfMissing(m_db);
        run(m_db, {u"insert into PRUEFUNGEN (pruefung) values ('Aktuell')"_s});
        const QByteArray before = fileBytes(m_db);
        const QString chosen = m_folder + u"/alt.db"_s;
        makeV001(chosen);
        const QByteArray chosenBefore = fileBytes(chosen);

        const store::PreparedRestore prepared = store::prepareRestore(chosen, m_db);
        QCOMPARE(prepared.version, u"0.0.1"_s);
        QVERIFY(prepared.upgraded);
        // The copy must lie in the folder of the database, so that the later replacement is a
        // rename within one file system and not a copy that could stop half-way.
        QCOMPARE(QFileInfo(prepared.copyPath).absolutePath(), QFileInfo(m_db).absolutePath());
        QCOMPARE(fileBytes(m_db), before);
        QCOMPARE(fileBytes(chosen), chosenBefore);

        store::replaceDatabase(prepared.copyPath, m_db);
        QVERIFY(!QFileInfo::exists(prepared.copyPath));
        QCOMPARE(run(m_db, {u"select dbversion from VERSION"_s}), QVariantList{u"0.0.2"_s});
        // In SQL, joining with NULL gives NULL, so Alt/N also proves that the upgrade filled zposp
        // in the old row.
        QCOMPARE(run(m_db, {u"select pruefung || '/' || zposp from PRUEFUNGEN"_s}), QVariantList{u"Alt/N"_s});
    }

    // The restore closes this program's connections to the database before it replaces the file.
    void restoreClosesTheConnectionsFirst()
    {
        store::createDatabaseIfMissing(m_db);
        const QString chosen = m_folder + u"/sicherung.db"_s;
        store::createDatabaseIfMissing(chosen);
        run(chosen, {u"insert into PRUEFUNGEN (pruefung) values ('Gesichert')"_s});
        {
            QSqlDatabase open = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"offen"_s);
            open.setDatabaseName(m_db);
            QVERIFY(open.open());
            const store::PreparedRestore prepared = store::prepareRestore(chosen, m_db);
            store::replaceDatabase(prepared.copyPath, m_db);
            // Handles of one name share the connection, so its closing by replaceDatabase shows
            // through this handle, which was open until then.
            QVERIFY(!open.isOpen());
        }
        QSqlDatabase::removeDatabase(u"offen"_s);
        QCOMPARE(run(m_db, {u"select pruefung from PRUEFUNGEN"_s}), QVariantList{u"Gesichert"_s});
    }

    // Another program holding the database (a second instance): Windows refuses the move; the
    // user reads why, and the database is unchanged.
    void databaseHeldByAnotherProgram()
    {
#ifndef Q_OS_WIN
        QSKIP("Only Windows refuses to replace a file another program holds open.");
#endif
        store::createDatabaseIfMissing(m_db);
        const QByteArray before = fileBytes(m_db);
        const QString chosen = m_folder + u"/sicherung.db"_s;
        store::createDatabaseIfMissing(chosen);
        // Prepared before the file is held, since only the replacement is meant to fail.
        const store::PreparedRestore prepared = store::prepareRestore(chosen, m_db);
        QFile held(m_db);
        QVERIFY(held.open(QIODevice::ReadOnly));
        try {
            store::replaceDatabase(prepared.copyPath, m_db);
            QFAIL("replaced a file held open");
        } catch (const Error& e) {
            QVERIFY2(e.text().contains(u"in einem anderen Programm geöffnet"_s), qPrintable(e.text()));
        }
        held.close();
        store::discardRestore(prepared);
        QCOMPARE(fileBytes(m_db), before);
    }

    // A database file that is merely read-only is refused by Windows with the code of a file held
    // open: the user reads that it is read-only, not that another program has it.
    void readOnlyDatabaseIsNotBlamedOnAnotherProgram()
    {
#ifndef Q_OS_WIN
        QSKIP("Only Windows refuses to replace a read-only file.");
#endif
        if (testsupport::underWine())
            QSKIP("Wine replaces a read-only file where Windows refuses to.");
        store::createDatabaseIfMissing(m_db);
        const QString copy = m_folder + u"/neu.db"_s;
        store::createDatabaseIfMissing(copy);
        QVERIFY(QFile::setPermissions(m_db, QFile::ReadOwner | QFile::ReadUser));
        QString why;
        const bool renamed = store::renameOver(copy, m_db, &why);
        // Made writable again before the checks: a failed check returns at once, and Windows would
        // then refuse to delete the read-only file with the temporary folder.
        QFile::setPermissions(m_db, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(!renamed);
        QCOMPARE(why, u"Die Datei \"%1\" ist schreibgeschützt. Bitte in ihren Eigenschaften den Schreibschutz "
                      u"aufheben und es noch einmal versuchen."_s.arg(QDir::toNativeSeparators(m_db)));
    }

    void failedRestoreLeavesNothingBehind()
    {
        store::createDatabaseIfMissing(m_db);
        const QString chosen = m_folder + u"/kaputt.db"_s;
        makeCorrupt(chosen);
        // Taken after makeCorrupt, so the damaged file is in both lists. Hidden files are included
        // because a leftover working copy would be one.
        const QStringList filesBefore = QDir(m_folder).entryList(QDir::Files | QDir::Hidden);
        QVERIFY_THROWS_EXCEPTION(Error, store::prepareRestore(chosen, m_db));
        QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden), filesBefore);
    }

private:
    QTemporaryDir m_dir;
    QString m_folder;
    // init only sets this path; a test creates the file itself or leaves it absent.
    QString m_db;
    int m_case = 0;
};

QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
