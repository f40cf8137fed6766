/*
 * Checks the life of a database file: creating it, upgrading it from 0.0.1, refusing files of
 * other origin, backup and restore, the lock against a second program, and the mail table. Each
 * test gets an unused path from init(), brings a file into a certain state with
 * createDatabaseIfMissing() or makeV001() plus run(), calls the store function under test, and
 * then looks into the file with columnsIn() and column(). These helpers use plain SQLite
 * connections of their own, so the result is judged apart from the store's code. Connections must
 * be gone before their names are removed, hence the many inner blocks.
 */
#include "app/error.h"
#include "store/backup.h"
#include "store/confirmstore.h"
#include "store/database.h"
#include "store/databaselock.h"
#include "store/schema.h"
#include "store/sqlitefile.h"
#include "testfiles.h"
#include "unprivileged.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>

#include <unistd.h>

using namespace qenta;

namespace {

// The column lists as the data model documents them ("name TYPE [DEFAULT x]"), written out here
// rather than taken from the program's own schema table.
QStringList slot(const QString& p, const QString& anrede, const QString& number)
{
    // One person's twelve columns, with p as the prefix of each name. The salutation's type and
    // the name of the number column differ between persons and are passed in: slot("r2",
    // "VARCHAR(20)", "richternummer") starts with "r2anrede VARCHAR(20)" and ends with
    // "r2richternummer VARCHAR(50)".
    return {p + QStringLiteral("anrede ") + anrede, p + "name VARCHAR(50)", p + "vorname VARCHAR(50)",
            p + "strasse VARCHAR(50)", p + "plz VARCHAR(10)", p + "ort VARCHAR(50)", p + "telefon VARCHAR(50)",
            p + "email VARCHAR(50)", p + "bank VARCHAR(50)", p + "iban VARCHAR(50)", p + "verein VARCHAR(50)",
            p + number + " VARCHAR(50)"};
}

QStringList expectedPruefungen()
{
    // Order counts, because the list is compared with the table's columns position by position. 3
    // columns here, 5 times 12 from slot() and 43 below make the 106 that
    // freshDatabaseHasDocumentedTables() expects.
    QStringList c{"id INTEGER", "pruefung VARCHAR(30)", "datum VARCHAR(15)"};
    c << slot("pl", "VARCHAR(20)", "richternr") << slot("ro", "VARCHAR(20)", "richternr")
      << slot("r2", "VARCHAR(20)", "richternummer") << slot("r3", "VARCHAR(20)", "richternr")
      << slot("ra", "VARCHAR(10)", "richternr");
    c << "port VARCHAR(50)" << "puhrzeit VARCHAR(10)" << "platitude VARCHAR(10)" << "plongitude VARCHAR(10)"
      << "karte BLOB" << "pruefungart VARCHAR(10)" << "rowsnr VARCHAR(50)" << "r2wsnr VARCHAR(50)"
      << "rawsnr VARCHAR(50)" << "manrede VARCHAR(10)" << "mname VARCHAR(50)" << "mvorname VARCHAR(50)"
      << "mstrasse VARCHAR(50)" << "mplz VARCHAR(10)" << "mort VARCHAR(50)" << "mtelefon VARCHAR(50)"
      << "memail VARCHAR(50)" << "mbank VARCHAR(50)" << "miban VARCHAR(50)" << "mitteilung BLOB"
      << "gemeldet VARCHAR(2)" << "erschienen VARCHAR(2)" << "durchgeprueft VARCHAR(2)" << "bestanden VARCHAR(2)"
      << "vorkommnisse VARCHAR(150)" << "witterung VARCHAR(200)" << "wasser VARCHAR(200)"
      << "revier VARCHAR(200)" << "wildbesatz VARCHAR(50)" << "tmailtext BLOB" << "tmailzpo BOOLEAN DEFAULT 'N'"
      << "tmailfci BOOLEAN DEFAULT 'N'" << "tmaildate VARCHAR(15)" << "tmailtest BOOLEAN DEFAULT 'N'"
      << "sendmail VARCHAR(100)" << "rmailzpo BOOLEAN DEFAULT 'N'" << "rmailfci BOOLEAN DEFAULT 'N'"
      << "rmaildate VARCHAR(15)" << "rmailtext BLOB" << "rmailtest BOOLEAN DEFAULT 'N'"
      << "rmailpo BOOLEAN DEFAULT 'N'" << "rmailpl BOOLEAN DEFAULT 'N'" << "zposp BOOLEAN DEFAULT 'N'";
    return c;
}

QStringList dogAndOwner()
{
    // The 16 columns that HUNDE and MELDUNGEN have in common, in the same order in both.
    return {"name VARCHAR(100)", "zbnr VARCHAR(20)", "verein VARCHAR(100)", "wtag VARCHAR(20)", "chip VARCHAR(50)",
            "rh VARCHAR(1)", "mutter VARCHAR(100)", "vater VARCHAR(100)", "banrede VARCHAR(20)",
            "bname VARCHAR(100)", "bvorname VARCHAR(100)", "bstrasse VARCHAR(100)", "bplz VARCHAR(10)",
            "bort VARCHAR(100)", "btelefon VARCHAR(30)", "bemail VARCHAR(100)"};
}

QStringList expectedMeldungen()
{
    QStringList c{"id INTEGER"};
    c << dogAndOwner();
    // The blank in "VARCHAR (20)" of wttermin belongs to the declared type. Types are compared as
    // text, so it must stay. With id and the 16 shared columns, these 23 make 40.
    c << "fanrede VARCHAR(20)" << "fname VARCHAR(100)" << "fvorname VARCHAR(100)" << "fstrasse VARCHAR(100)"
      << "fplz VARCHAR(10)" << "fort VARCHAR(100)" << "ftelefon VARCHAR(30)" << "femail VARCHAR(100)"
      << "pruefung INTEGER" << "wieeigentuemer BOOLEAN DEFAULT 'Y'" << "reihenfolge INTEGER"
      << "zahlung BOOLEAN DEFAULT 'N'" << "betragdatum VARCHAR(20)" << "preis VARCHAR(10)" << "punkte VARCHAR(10)"
      << "wtbestanden BOOLEAN DEFAULT 'N'" << "wttermin VARCHAR (20)" << "laut VARCHAR(20)" << "fw VARCHAR(10)"
      << "wh VARCHAR(10)" << "bu VARCHAR(10)" << "haar VARCHAR(20)" << "gebiss VARCHAR(50)";
    return c;
}

QStringList expectedColumns(const QString& table)
{
    if (table == "PRUEFUNGEN")
        return expectedPruefungen();
    if (table == "MELDUNGEN")
        return expectedMeldungen();
    if (table == "HUNDE")
        return QStringList{"id INTEGER"} + dogAndOwner();
    if (table == "MELDESTELLE")
        return {"id INTEGER", "name VARCHAR(30)", "vorname VARCHAR(40)", "telefon VARCHAR(30)", "email VARCHAR(100)",
                "strasse VARCHAR(100)", "plz VARCHAR(10)", "ort VARCHAR(100)", "anrede VARCHAR(20)",
                "bank VARCHAR(50)", "iban VARCHAR(30)"};
    if (table == "RICHTER")
        return {"id INTEGER", "name VARCHAR(50)", "vorname VARCHAR(50)", "strasse VARCHAR(50)", "plz VARCHAR(10)",
                "ort VARCHAR(100)", "telefon VARCHAR(20)", "email VARCHAR(100)", "anrede VARCHAR(20)",
                "bank VARCHAR(100)", "iban VARCHAR(30)", "verein VARCHAR(20)", "richternummer VARCHAR(20)",
                "bp BOOLEAN DEFAULT 'N'", "sw BOOLEAN DEFAULT 'N'", "hinweis TEXT", "ws BOOLEAN DEFAULT 'N'",
                "zs BOOLEAN DEFAULT 'N'", "wsnr VARCHAR(10)"};
    // Reached for VERSION, and also for a table name not listed above, so a new table needs a
    // branch of its own.
    return {"dbversion VARCHAR(10)"};
}

// Columns of a table in the file as "name TYPE [DEFAULT x]".
QStringList columnsIn(const QString& path, const QString& table)
{
    QStringList cols;
    {
        // db and q live in this block so that they are destroyed before removeDatabase(); Qt warns
        // about a connection still in use otherwise, and its queries stop working.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "inspect");
        db.setDatabaseName(path);
        if (!db.open())
            return {};
        QSqlQuery q(db);
        q.exec("PRAGMA table_info(" + table + ")");
        while (q.next()) {
            QString c = q.value("name").toString() + ' ' + q.value("type").toString();
            // The default comes back as SQL text with its quotes, so a column reads "zposp BOOLEAN
            // DEFAULT 'N'", just as in the expected lists.
            if (!q.value("dflt_value").isNull())
                c += " DEFAULT " + q.value("dflt_value").toString();
            cols << c;
        }
    }
    QSqlDatabase::removeDatabase("inspect");
    return cols;
}

QVariantList column(const QString& path, const QString& sql)
{
    // Returns the first column of each row. A statement that fails gives the single value "ERROR",
    // so a missing table cannot pass for an empty result.
    QVariantList values;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "inspect");
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        if (!q.exec(sql))
            values << QStringLiteral("ERROR");
        while (q.next())
            values << q.value(0);
    }
    QSqlDatabase::removeDatabase("inspect");
    return values;
}

// Runs the statements one by one, each committed by itself, and closes the file again before the
// store functions open it. A failing QVERIFY leaves only this helper: the test is marked as
// failed, but its function carries on after the call.
void run(const QString& path, const QStringList& statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "setup");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString& s : statements)
            QVERIFY2(q.exec(s), qPrintable(s));
    }
    QSqlDatabase::removeDatabase("setup");
}

// A database as the previous release wrote it, with one exam and one entry.
// What turns a new file into one of an earlier program: without the mail table and its triggers.
const QStringList withoutMailTable{"drop trigger MAILVERSAND_PRUEFUNG_GELOESCHT", "drop trigger MAILVERSAND_MELDUNG_GELOESCHT", "drop table MAILVERSAND"};

// Builds a file of version 0.0.1: the tables in their old form, without the index and the mail
// table, then the version row, one exam and one entry. The exam is the first row of its table and
// gets id 1, which is the exam the entry refers to. Statements in extra run last and can spoil the
// finished file, for instance to make the upgrade fail.
void makeV001(const QString& path, const QStringList& extra = {})
{
    QStringList statements;
    for (const store::Table& t : store::tables())
        statements << store::createStatement(t, true);
    statements << "insert into VERSION (dbversion) values ('0.0.1')"
               << "insert into PRUEFUNGEN (pruefung, datum) values ('Alt', '01.01.2020')"
               << "insert into MELDUNGEN (name, pruefung) values ('Asta', 1)";
    run(path, statements + extra);
}

} // namespace

// Qt Test calls init() before each test function and, for those with a _data function, before each
// of its rows. A row therefore never sees the file another row has worked on.
class TestStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Counting up gives t1.db, t2.db and so on in one folder shared by all tests. No file exists
    // at m_path yet; tests that need one create it themselves.
    void init() { QVERIFY(m_dir.isValid()); m_path = m_dir.filePath("t" + QString::number(++m_n) + ".db"); }

    void freshDatabaseHasDocumentedTables()
    {
        // True means that a file was made; for a path that already exists the function returns
        // false, as foreignFilesAreNeverTouched() checks.
        QVERIFY(store::createDatabaseIfMissing(m_path));
        for (const QString table : {"HUNDE", "MELDESTELLE", "MELDUNGEN", "PRUEFUNGEN", "RICHTER", "VERSION"})
            QCOMPARE(columnsIn(m_path, table), expectedColumns(table));
        // Guards the hand-written lists themselves: a column lost from them would otherwise show
        // up only as a confusing difference to the table.
        QCOMPARE(expectedColumns("PRUEFUNGEN").size(), 106);
        QCOMPARE(expectedColumns("MELDUNGEN").size(), 40);
        // Ordering by rowid shows the tables in the order they were created, with the mail table
        // last. SQLite's own tables, such as the one that keeps the id counters, are filtered out.
        QCOMPARE(column(m_path, "select name from sqlite_master where type='table' and name not like 'sqlite%' order by rowid"),
                 QVariantList({"HUNDE", "MELDESTELLE", "MELDUNGEN", "PRUEFUNGEN", "RICHTER", "VERSION", "MAILVERSAND"}));
        QCOMPARE(column(m_path, "select dbversion from VERSION"), QVariantList{"0.0.2"});
        const store::VersionCheck check = store::checkAndUpgradeDatabase(m_path);
        QCOMPARE(check.foundVersion, QString("0.0.2"));
        QVERIFY(!check.upgraded);
    }

    void idsAreNeverReused()
    {
        store::createDatabaseIfMissing(m_path);
        // The rows get ids 1 and 2, then 2 is deleted. Without a lasting counter SQLite would hand
        // out the highest id plus one, so "c" would get 2 again and take over whatever still
        // refers to the deleted row. Expected is 3.
        run(m_path, {"insert into RICHTER (name) values ('a')", "insert into RICHTER (name) values ('b')",
                     "delete from RICHTER where id = 2", "insert into RICHTER (name) values ('c')"});
        QCOMPARE(column(m_path, "select id from RICHTER order by id"), QVariantList({1, 3}));
    }

    void upgradeFromPreviousVersion()
    {
        makeV001(m_path);
        const store::VersionCheck check = store::prepareDatabase(m_path);
        QVERIFY(check.upgraded);
        // After an upgrade foundVersion holds the new version, not the one the file had before;
        // callers learn from upgraded that something was changed.
        QCOMPARE(check.foundVersion, QString("0.0.2"));
        // Added columns go to the end of a table, so the upgraded file matches a new one only if
        // the new columns are also the last ones in the schema and are added in the same order.
        QCOMPARE(columnsIn(m_path, "PRUEFUNGEN"), expectedPruefungen());
        QCOMPARE(columnsIn(m_path, "MELDUNGEN"), expectedMeldungen());
        QCOMPARE(column(m_path, "select dbversion from VERSION"), QVariantList{"0.0.2"});
        // The old exam and entry must have received the defaults of the new columns. preis has no
        // default and stays NULL; coalesce() makes that visible, since joining text with NULL
        // would turn the whole value into NULL.
        QCOMPARE(column(m_path, "select zposp from PRUEFUNGEN"), QVariantList{"N"});
        QCOMPARE(column(m_path, "select wtbestanden || '|' || coalesce(preis, 'NULL') from MELDUNGEN"),
                 QVariantList{"N|NULL"});
        // A second check finds the current version and changes nothing.
        QVERIFY(!store::checkAndUpgradeDatabase(m_path).upgraded);
    }

    // The start's check on one connection finds, changes and refuses what its two steps do.
    void startCheckOnOneConnection_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no file") << "none";
        QTest::newRow("current") << "current";
        QTest::newRow("previous, upgraded") << "v001";
        QTest::newRow("newer version") << "newer";
        QTest::newRow("column missing") << "column";
        QTest::newRow("table missing") << "table";
        QTest::newRow("upgrade fails") << "failing";
    }
    void startCheckOnOneConnection()
    {
        // Each kind is built twice, once for the two separate steps and once for
        // prepareUsableDatabase(). The outcome of the first file is the expectation for the
        // second, so the test needs no messages of its own and holds the two ways to the same
        // behaviour.
        QFETCH(QString, kind);
        const auto make = [&kind](const QString& path) {
            // "failing" already has the column gebiss, which the upgrade wants to add, so its
            // ALTER TABLE stops on a duplicate name.
            if (kind == "v001" || kind == "failing")
                makeV001(path, kind == "failing" ? QStringList{"alter table MELDUNGEN add column gebiss TEXT"} : QStringList());
            else if (kind != "none")
                store::createDatabaseIfMissing(path);
            // Adds a second version row behind 0.0.2. The last row decides, so the file counts as
            // 0.1.0.
            if (kind == "newer")
                run(path, {"insert into VERSION values ('0.1.0')"});
            else if (kind == "column")
                run(path, {"alter table HUNDE rename column chip to chip_alt"});
            else if (kind == "table")
                run(path, {"drop table RICHTER"});
        };
        // Sums up a check as three texts: the version found, with " upgraded" if it was changed,
        // or else the error message; all version rows in the file; and the columns of MELDUNGEN.
        // The last two are read after the check and show what it left behind, also when it threw.
        const auto outcome = [](const std::function<store::VersionCheck()>& check, const QString& path) {
            QString said;
            try {
                const store::VersionCheck c = check();
                said = c.foundVersion + (c.upgraded ? " upgraded" : "");
            } catch (const Error& e) {
                said = e.text();
            }
            return QStringList{said, column(path, "select group_concat(dbversion) from VERSION").value(0).toString(),
                               columnsIn(path, "MELDUNGEN").join(',')};
        };
        const QString twoSteps = m_dir.filePath("zwei" + QString::number(m_n) + ".db");
        make(twoSteps);
        make(m_path);
        QStringList expected = outcome([&] {
            const store::VersionCheck c = store::prepareDatabase(twoSteps);
            // Takes the version found by the first step. If it throws, outcome() records the
            // message in place of the version.
            store::checkDatabaseUsable(twoSteps, c.foundVersion);
            return c;
        }, twoSteps);
        // Error messages name the file. The two files have different names, so the path is
        // exchanged before the texts are compared; a text without a path stays as it is.
        expected[0].replace(QDir::toNativeSeparators(twoSteps), QDir::toNativeSeparators(m_path));
        QCOMPARE(outcome([&] { return store::prepareUsableDatabase(m_path); }, m_path), expected);
    }

    void failedUpgradeLeavesPreviousVersion()
    {
        // A column the upgrade wants to add already exists: the last ALTER fails.
        makeV001(m_path, {"alter table MELDUNGEN add column gebiss TEXT"});
        QVERIFY_THROWS_EXCEPTION(Error, store::checkAndUpgradeDatabase(m_path));
        // The columns added before the failing one must be gone as well, and the version must
        // still be the old one. This holds only if the whole upgrade runs as one transaction: a
        // half-upgraded file would fail again at its first existing column on each later start.
        QCOMPARE(column(m_path, "select dbversion from VERSION"), QVariantList{"0.0.1"});
        QVERIFY(!columnsIn(m_path, "PRUEFUNGEN").join(',').contains("zposp"));
        QVERIFY(!columnsIn(m_path, "MELDUNGEN").join(',').contains("preis"));
    }

    void versionCases_data()
    {
        // rows is what VERSION holds before the check, found is the version the check must report,
        // and stored is the table's content afterwards, joined by commas.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("stored");
        // A table without a row is reported as 0.0.0 and does not get one written into it.
        QTest::newRow("no row") << QStringList{} << "0.0.0" << "";
        // The blank is not trimmed: "0.0.1 " is not "0.0.1", so the file is not upgraded and keeps
        // its text.
        QTest::newRow("trailing blank") << QStringList{"0.0.1 "} << "0.0.1 " << "0.0.1 ";
        QTest::newRow("other case") << QStringList{"0.0.2"} << "0.0.2" << "0.0.2";
        // 0.0.9 is reported although 0.0.2 comes first, and both rows stay.
        QTest::newRow("last row decides") << QStringList{"0.0.2", "0.0.9"} << "0.0.9" << "0.0.2,0.0.9";
    }
    void versionCases()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, found);
        QFETCH(QString, stored);
        store::createDatabaseIfMissing(m_path);
        // A new database already has its own version row, which has to go first so that only the
        // given rows count.
        QStringList statements{"delete from VERSION"};
        for (const QString& r : rows)
            statements << "insert into VERSION values ('" + r + "')";
        run(m_path, statements);
        const store::VersionCheck check = store::checkAndUpgradeDatabase(m_path);
        QCOMPARE(check.foundVersion, found);
        QVERIFY(!check.upgraded);
        QStringList now;
        for (const QVariant& v : column(m_path, "select dbversion from VERSION"))
            now << v.toString();
        QCOMPARE(now.join(','), stored);
        QVERIFY(!columnsIn(m_path, "PRUEFUNGEN").isEmpty());
    }

    void foreignFilesAreNeverTouched_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty file") << QByteArray() << "keine Datenbank dieses Programms";
        // Repeating the line makes the file longer than the 100 bytes of an SQLite header, so it
        // is refused for its content and not just for being too short.
        QTest::newRow("not sqlite") << QByteArray("Dies ist kein SQLite.\n").repeated(100) << "keine Datenbank dieses Programms oder sie ist beschädigt";
    }
    void foreignFilesAreNeverTouched()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        {
            // The block closes the file, so its content is on disk before the store functions look
            // at it.
            QFile f(m_path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        // An existing file is left alone whatever it holds, even one of 0 bytes, which SQLite
        // itself would take for a new, empty database.
        QVERIFY(!store::createDatabaseIfMissing(m_path));
        try {
            store::prepareDatabase(m_path);
            QFAIL("no error");
        } catch (const Error& e) {
            QVERIFY2(e.text().contains(QDir::toNativeSeparators(m_path)) && e.text().contains(message), qPrintable(e.text()));
        }
        // The content must be the same byte for byte, so the refused check may not even have
        // written an SQLite header.
        QFile f(m_path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }

    // SQLite refuses a "file:" URI with an authority: a share must stay in the path.
    void sqliteFileUris_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("uri");
        // The path's own two slashes follow the "//" of an empty authority, which makes four. With
        // only two, "server" would be read as the authority and SQLite would refuse the URI.
        QTest::newRow("share") << "//server/share/LG/QENTA.db" << "file:////server/share/LG/QENTA.db";
        // A drive path gets a slash in front of its letter. Umlauts are escaped as their UTF-8
        // bytes: "ü" is C3 BC and becomes "%C3%BC".
        QTest::newRow("drive, umlauts") << "C:/Users/Jürgen/Prüfungen/QENTA.db"
                                        << "file:///C:/Users/J%C3%BCrgen/Pr%C3%BCfungen/QENTA.db";
#ifdef Q_OS_WIN
        // Only on Windows is the backslash a separator; elsewhere it is an ordinary character of a
        // file name.
        QTest::newRow("share, backslashes") << R"(\\server\share\LG\QENTA.db)" << "file:////server/share/LG/QENTA.db";
        QTest::newRow("drive, backslashes") << R"(C:\Users\Jürgen\QENTA.db)" << "file:///C:/Users/J%C3%BCrgen/QENTA.db";
#endif
        // Unescaped, "?" would start the URI's parameters and "#" its fragment, so the name would
        // end there, and "%" would be read as the start of an escape.
        QTest::newRow("unix, # ? % and space") << "/home/a b/x#1?%.db" << "file:///home/a%20b/x%231%3F%25.db";
    }
    void sqliteFileUris()
    {
        QFETCH(QString, path);
        QFETCH(QString, uri);
        QCOMPARE(store::sqliteFileUri(path), uri);
    }

    // A file chosen by the user is opened through its URI, also under a name with umlauts, "#" and "%".
    void foreignFileOpensThroughItsUri()
    {
        // "%20" is meant literally here. If the "%" were not escaped to "%25", SQLite would decode
        // it to a blank and look for another folder.
        const QString folder = m_dir.filePath("Prüfungen #1 %20");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/Sicherung ü.db";
        run(path, {"create table t (x integer)", "insert into t values (7)"});
        store::ScopedConnection c(path, store::ScopedConnection::Access::ForeignFile);
        // Declared after c, so db and q are destroyed before the scoped connection they belong to.
        QSqlDatabase db = c.db();
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        QVERIFY(q.exec("select x from t") && q.next());
        QCOMPARE(q.value(0).toInt(), 7);
    }

    void otherProgramsDatabaseIsRefused()
    {
        run(m_path, {"create table kunden (id integer)"});
        try {
            store::prepareDatabase(m_path);
            QFAIL("no error");
        } catch (const Error& e) {
            // A valid SQLite file is recognised as foreign by its lack of a VERSION table, and the
            // message names that table.
            QVERIFY2(e.text().contains("VERSION"), qPrintable(e.text()));
        }
        // Still just the one table: neither the program's tables nor its index may have been added
        // before the refusal.
        QCOMPARE(column(m_path, "select count(*) from sqlite_master"), QVariantList{1});
    }

    void missingFolderIsReported()
    {
        // The folder "fehlt" does not exist. Creating a database must not create the folder too,
        // but name the path and the reason.
        const QString path = m_dir.filePath("fehlt/QENTA.db");
        try {
            store::createDatabaseIfMissing(path);
            QFAIL("no error");
        } catch (const Error& e) {
            QVERIFY2(e.text().contains(QDir::toNativeSeparators(path)) && e.text().contains("existiert nicht"), qPrintable(e.text()));
        }
        QVERIFY(!QFile::exists(path));
    }

    // A first start ended at any moment while the database is being made (a crash, a power cut, the
    // user ending the process) leaves either no file of that name or a complete database: the next
    // start can create or open it. The child creates databases one after another until killed.
    void interruptedCreationLeavesNoHalfFile()
    {
        // The test starts its own executable again as the child. The child has this variable set,
        // enters the same function and stays in the endless loop; the parent finds it empty and
        // goes on below.
        const QByteArray childFolder = qgetenv("QENTA_CREATE_LOOP_DIR");
        if (!childFolder.isEmpty()) {
            for (int i = 0;; ++i)
                store::createDatabaseIfMissing(QString::fromLocal8Bit(childFolder) + "/db" + QString::number(i) + ".db");
        }

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        int killedDuringWork = 0;
        for (int round = 0; round < 12; ++round) {
            // Empties the folder, because the child starts counting at db0.db again in each round
            // and files of the round before would be taken for its own.
            QDir(folder.path()).removeRecursively();
            QDir().mkpath(folder.path());
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("QENTA_CREATE_LOOP_DIR", folder.path());
            child.setProcessEnvironment(env);
            // Naming the function makes the child run this one test only.
            child.start(QCoreApplication::applicationFilePath(), {"interruptedCreationLeavesNoHalfFile"});
            QVERIFY(child.waitForStarted());
            // Let it come into its loop, then end it at an unpredictable point.
            QElapsedTimer waited;
            waited.start();
            // Waits for the first file to appear, hidden ones included, as a database in the
            // making has a name starting with a dot. After 10 seconds it goes on regardless, so a
            // child that creates nothing cannot hang the test.
            while (QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty() && waited.elapsed() < 10000)
                QThread::usleep(200);
            // A pause of 0.5 to about 40.5 milliseconds, so the kill hits a different step of the
            // creation each time.
            QThread::usleep(500 + QRandomGenerator::global()->bounded(40000));
            child.kill();
            QVERIFY(child.waitForFinished());
            QCOMPARE(child.exitStatus(), QProcess::CrashExit); // killed, not ended by itself

            // What bears its final name must be complete: each of these files has to pass the
            // check with the current version.
            const QStringList databases = QDir(folder.path()).entryList({"*.db"}, QDir::Files);
            // A file left under its working name (".*.neu-*") proves that the child was killed in
            // the middle of a creation and not between two.
            killedDuringWork += QDir(folder.path()).entryList({".*.neu-*"}, QDir::Files | QDir::Hidden).isEmpty() ? 0 : 1;
            for (const QString& name : databases) {
                const auto check = store::checkAndUpgradeDatabase(folder.filePath(name));
                QCOMPARE(check.foundVersion, QString::fromLatin1(store::currentDbVersion));
            }
            // The next start creates the database it did not finish.
            const QString next = folder.filePath("db" + QString::number(databases.size()) + ".db");
            QVERIFY(!QFileInfo::exists(next));
            QVERIFY(store::createDatabaseIfMissing(next));
            QCOMPARE(store::checkAndUpgradeDatabase(next).foundVersion, QString::fromLatin1(store::currentDbVersion));
        }
        qInfo("killed in the middle of a creation in %d of 12 rounds", killedDuringWork);
        // Creating is most of the child's time; rounds that all missed it would prove nothing.
        QVERIFY(killedDuringWork > 0);
    }

    void statusTexts()
    {
        // The blanks at the end belong to the text and are compared too.
        QCOMPARE(store::versionStatusText("0.0.1.6", "0.0.2"), QString("Version: 0.0.1.6 DB-Version: 0.0.2     "));
        QCOMPARE(store::upgradeDoneText(), QString("DB-Version: 0.0.2 Update Datenbank erledigt !"));
    }

    // The index on the entries' exam: made with a new database, added to one that lacks it (an
    // older program's, a restored backup, an upgraded one), never written into a file of another
    // version; a file without it still passes every check.
    void entriesIndex_data()
    {
        // kind says how the file is built, and added whether the index must be there after
        // prepareDatabase(). For "new" it is there from the start.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("added");
        QTest::newRow("new database") << "new" << true;
        QTest::newRow("current version without it") << "without" << true;
        QTest::newRow("upgraded from 0.0.1") << "v001" << true;
        QTest::newRow("newer version") << "newer" << false;
        QTest::newRow("unknown version text") << "odd" << false;
    }
    void entriesIndex()
    {
        QFETCH(QString, kind);
        QFETCH(bool, added);
        const QString indexQuery = "select count(*) from sqlite_master where type = 'index' and name = 'MELDUNGEN_pruefung'";
        if (kind == "v001") {
            // makeV001() creates only the tables, so the index is missing here without being
            // dropped.
            makeV001(m_path);
        } else {
            store::createDatabaseIfMissing(m_path);
            if (kind != "new")
                run(m_path, {"drop index MELDUNGEN_pruefung"});
            if (kind == "newer")
                run(m_path, {"update VERSION set dbversion = '9.9.9'"});
            else if (kind == "odd")
                run(m_path, {"update VERSION set dbversion = 'test'"});
        }
        if (kind != "new") {
            // Makes sure of the starting point, as otherwise an index that was there all along
            // would pass for one that was added.
            QCOMPARE(column(m_path, indexQuery), QVariantList{0});
            // A backup without the index is accepted for a restore.
            if (kind == "without" || kind == "v001")
                QVERIFY(!store::checkBackupFile(m_path).isEmpty());
        }
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared at the end for files of another version, which must not change by a single
        // byte.
        const QByteArray before = file.readAll();
        file.close();

        const store::VersionCheck check = store::prepareDatabase(m_path);
        QCOMPARE(column(m_path, indexQuery), QVariantList{added ? 1 : 0});
        if (added) {
            // Throws if the file is not usable, which would end the test as failed; the same check
            // therefore has to accept the file with its new index.
            store::checkDatabaseUsable(m_path, check.foundVersion);
            // SQLite keeps the statement as it was written, so this fixes the index's table,
            // column and quoting.
            QCOMPARE(column(m_path, "select sql from sqlite_master where name = 'MELDUNGEN_pruefung'"),
                     QVariantList{"CREATE INDEX \"MELDUNGEN_pruefung\" ON \"MELDUNGEN\" (\"pruefung\")"});
            QCOMPARE(store::checkBackupFile(m_path), QString::fromLatin1(store::currentDbVersion));
            // A second start finds it and writes nothing.
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Equal bytes show that the second start did not write at all; even a transaction
            // without visible effect could change the counter in the file's header.
            const QByteArray made = file.readAll();
            file.close();
            store::prepareDatabase(m_path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll() == made);
            file.close();
        } else {
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll() == before);
        }
    }

    void entriesIndexNotMadeInReadOnlyFile()
    {
        // Root may write to a file whatever its permissions say, so the read-only state below has
        // an effect only for an ordinary user.
        QENTA_UNPRIVILEGED_WHEN_ROOT();
        store::createDatabaseIfMissing(m_path);
        run(m_path, {"drop index MELDUNGEN_pruefung"});
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ReadUser);
        // Must get along without the index: an exception here would fail the test, as a read-only
        // database should still open.
        store::prepareDatabase(m_path);
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(column(m_path, "select count(*) from sqlite_master where type = 'index' and name = 'MELDUNGEN_pruefung'"),
                 QVariantList{0});
    }

    // The program's own mail table: made on an old file, on one of the current version without it
    // and on a new one, never in a file of another version; the club's tables stay as they are.
    void confirmTable_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("added");
        QTest::newRow("new database") << "new" << true;
        QTest::newRow("current version without it") << "without" << true;
        QTest::newRow("upgraded from 0.0.1") << "v001" << true;
        QTest::newRow("newer version") << "newer" << false;
    }
    void confirmTable()
    {
        QFETCH(QString, kind);
        QFETCH(bool, added);
        if (kind == "v001") {
            makeV001(m_path);
        } else {
            store::createDatabaseIfMissing(m_path);
            if (kind == "newer")
                run(m_path, {"update VERSION set dbversion = '9.9.9'"});
        }
        // Counts the table and its two triggers, whose names all start with MAILVERSAND: 3 when
        // complete, 0 when there is none.
        const QString tableQuery = "select count(*) from sqlite_master where name like 'MAILVERSAND%'";
        if (kind == "without")
            run(m_path, withoutMailTable); // a file of an earlier program, triggers gone with it
        // A new file has it from the start.
        QCOMPARE(column(m_path, tableQuery), QVariantList{kind == "new" ? 3 : kind == "newer" ? 3 : 0});
        store::prepareDatabase(m_path);
        if (!added) {
            // Never added to a file of another version.
            run(m_path, withoutMailTable);
            store::prepareDatabase(m_path);
            QCOMPARE(column(m_path, tableQuery), QVariantList{0});
            return;
        }
        QCOMPARE(column(m_path, tableQuery), QVariantList{3});
        // Adding the mail table must not alter the club's tables, and below, the version stays
        // 0.0.2: the table is no reason for a new version number.
        for (const QString table : {"HUNDE", "MELDESTELLE", "MELDUNGEN", "PRUEFUNGEN", "RICHTER", "VERSION"})
            QCOMPARE(columnsIn(m_path, table), expectedColumns(table));
        QCOMPARE(column(m_path, "select dbversion from VERSION"), QVariantList{"0.0.2"});
        QCOMPARE(columnsIn(m_path, "MAILVERSAND"),
                 QStringList({"id INTEGER", "pruefung INTEGER", "meldung INTEGER DEFAULT 0", "art VARCHAR(20)",
                              "text TEXT", "gesendet VARCHAR(20)"}));
        store::checkDatabaseUsable(m_path, QStringLiteral("0.0.2"));
        QCOMPARE(store::checkBackupFile(m_path), QStringLiteral("0.0.2"));
    }

    // Texts and dates are stored by exam, entry and kind; deleting an exam or an entry, however
    // it is done, removes their rows; a backup and its restore carry them.
    void confirmRowsFollowTheirExamAndEntry()
    {
        store::createDatabaseIfMissing(m_path);
        // Ids follow the order of insertion: exams A = 1 and B = 2, entries Asta = 1, Bero = 2 and
        // Cora = 3. Asta and Bero belong to exam 1, Cora to exam 2.
        run(m_path, {"insert into PRUEFUNGEN (pruefung) values ('A')", "insert into PRUEFUNGEN (pruefung) values ('B')",
                     "insert into MELDUNGEN (name, pruefung) values ('Asta', 1)",
                     "insert into MELDUNGEN (name, pruefung) values ('Bero', 1)",
                     "insert into MELDUNGEN (name, pruefung) values ('Cora', 2)"});
        store::prepareDatabase(m_path);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "confirm");
            db.setDatabaseName(m_path);
            QVERIFY(db.open());
            // Null means that no text has been stored yet for this exam and kind.
            QVERIFY(store::confirmText(db, 1, store::confirmKindKey).isNull());
            store::storeConfirmText(db, 1, store::confirmKindKey, QStringLiteral("Text für {Hund} – ä"));
            // Storing the same exam and kind again replaces the text instead of adding a row; the
            // two confirmation dates for entry 1 below do the same.
            store::storeConfirmText(db, 1, store::confirmKindKey, QStringLiteral("Neuer Text für {Hund}"));
            store::storeConfirmText(db, 1, store::reminderKindKey, QStringLiteral("Erinnerung"));
            store::storeConfirmText(db, 2, store::confirmKindKey, QStringLiteral("B"));
            store::storeConfirmSent(db, 1, 1, store::confirmKindKey, QStringLiteral("01.03.2027"));
            store::storeConfirmSent(db, 1, 1, store::confirmKindKey, QStringLiteral("02.03.2027"));
            store::storeConfirmSent(db, 1, 1, store::reminderKindKey, QStringLiteral("05.03.2027"));
            store::storeConfirmSent(db, 1, 2, store::confirmKindKey, QStringLiteral("03.03.2027"));
            store::storeConfirmSent(db, 2, 3, store::confirmKindKey, QStringLiteral("04.03.2027"));
            QCOMPARE(store::confirmText(db, 1, store::confirmKindKey), QStringLiteral("Neuer Text für {Hund}"));
            // Keyed by the entry's id. Exam 1 yields entries 1 and 2 only; Cora's date belongs to
            // exam 2 and must not appear.
            const QHash<qint64, store::SentDates> dates = store::confirmSentDates(db, 1);
            QCOMPARE(dates.size(), 2);
            QCOMPARE(dates.value(1).confirmation, QStringLiteral("02.03.2027"));
            QCOMPARE(dates.value(1).reminder, QStringLiteral("05.03.2027"));
            QCOMPARE(dates.value(2).confirmation, QStringLiteral("03.03.2027"));
        }
        QSqlDatabase::removeDatabase("confirm");
        // Nine calls leave seven rows, as two of them replaced an earlier value: three texts (exam
        // 1 with two kinds, exam 2 with one) and four dates.
        QCOMPARE(column(m_path, "select count(*) from MAILVERSAND"), QVariantList{7});

        // Backup and restore carry the table with its triggers.
        const QString backup = m_dir.filePath("backup_" + QString::number(m_n) + ".db");
        store::writeBackup(m_path, backup);
        QCOMPARE(column(backup, "select count(*) from MAILVERSAND"), QVariantList{7});
        // Emptied after the backup, so the seven rows found after the restore can only come from
        // the backup file.
        run(m_path, {"delete from MAILVERSAND"});
        // The restore has two steps: a copy is prepared from the backup, and that copy then takes
        // the database's place. All connections to m_path are closed at this point.
        const store::PreparedRestore prepared = store::prepareRestore(backup, m_path);
        store::replaceDatabase(prepared.copyPath, m_path);
        QCOMPARE(column(m_path, "select count(*) from MAILVERSAND"), QVariantList{7});
        // Rows alone would not do: without the triggers, later deletions would leave their texts
        // and dates behind. The deletions below rely on them.
        QCOMPARE(column(m_path, "select count(*) from sqlite_master where type = 'trigger'"), QVariantList{2});

        // Plain SQL on a separate connection, so it is the triggers in the file that clean up and
        // not the program. Bero had one date, which leaves 6 rows.
        run(m_path, {"delete from MELDUNGEN where id = 2"});
        QCOMPARE(column(m_path, "select count(*) from MAILVERSAND where meldung = 2"), QVariantList{0});
        QCOMPARE(column(m_path, "select count(*) from MAILVERSAND"), QVariantList{6});
        // Deleting Asta removes her two dates and deleting exam 1 its two texts, 6 - 4 = 2. Left
        // are exam 2's text, stored with entry 0 because it belongs to no single entry, and Cora's
        // date.
        run(m_path, {"delete from MELDUNGEN where pruefung = 1", "delete from PRUEFUNGEN where id = 1"});
        QCOMPARE(column(m_path, "select pruefung || '/' || meldung from MAILVERSAND order by id"),
                 QVariantList({"2/0", "2/3"}));
    }

    void confirmTableNotMadeInReadOnlyFile()
    {
        QENTA_UNPRIVILEGED_WHEN_ROOT();
        store::createDatabaseIfMissing(m_path);
        run(m_path, withoutMailTable); // a file of an earlier program
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ReadUser);
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Taken after the table was dropped and before the start's check, to show at the end that
        // neither the check nor the failed storing has written anything.
        const QByteArray before = file.readAll();
        file.close();
        store::prepareDatabase(m_path);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "confirm");
            db.setDatabaseName(m_path);
            QVERIFY(db.open());
            // Reading without the table gives empty results instead of an error, so a read-only
            // database stays usable; only storing is refused.
            QVERIFY(store::confirmSentDates(db, 1).isEmpty());
            QVERIFY(store::confirmText(db, 1, store::confirmKindKey).isNull());
            try {
                store::storeConfirmText(db, 1, store::confirmKindKey, QStringLiteral("x"));
                QFAIL("stored into a read-only file");
            } catch (const Error& e) {
                // The message has to name the write protection as the reason and not just report a
                // missing table.
                QCOMPARE(e.text(), store::confirmTableMissingText());
                QVERIFY(e.text().startsWith(QStringLiteral("Die Datenbank ist schreibgeschützt")));
            }
        }
        QSqlDatabase::removeDatabase("confirm");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == before);
        file.close();
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    }

    // One program at a time on a database: a second is refused in German while the first holds it,
    // and may have it once the first has let go of it or has crashed.
    void oneProgramAtATimeOnADatabase()
    {
        store::createDatabaseIfMissing(m_path);
        // The lock file lies in the same folder as the database, so programs on different
        // computers that share the folder meet at the same file.
        const QString lockPath = store::DatabaseLock::lockFilePath(m_path);
        {
            // The block ends the first lock's life; it is released by its destructor, which also
            // removes the file, as checked after the block.
            const store::DatabaseLock first(m_path);
            QVERIFY(first.isHeld());
            QVERIFY(QFile::exists(lockPath));
            QCOMPARE(QFileInfo(lockPath).absolutePath(), QFileInfo(m_path).absolutePath());
            try {
                // The same process asks a second time, and that must be refused as well.
                const store::DatabaseLock second(m_path);
                QFAIL("a second lock on an open database");
            } catch (const Error& e) {
                QCOMPARE(e.text(), QStringLiteral("Die Datenbank \"%1\" ist schon in QENTA-Prüfungen geöffnet: das "
                                                  "Programm läuft bereits mit dieser Datenbank. Bitte dort "
                                                  "weiterarbeiten, oder das andere Programm beenden und es noch "
                                                  "einmal versuchen.")
                                       .arg(QDir::toNativeSeparators(QFileInfo(m_path).absoluteFilePath())));
            }
            // A long-running first program keeps it (Windows keeps the held file from being touched).
            QFile held(lockPath);
            // Sets the lock file's time back by an hour. QLockFile by default regards a lock older
            // than 30 seconds as stale, so this shows that age alone does not cost a running
            // program its lock. Where the file cannot be opened or its time not set, the step is
            // left out.
            if (held.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)
                && held.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime)) {
                held.close();
                QVERIFY_THROWS_EXCEPTION(Error, (void)store::DatabaseLock(m_path));
            }
        }
        QVERIFY(!QFile::exists(lockPath));
        // The unnamed lock lives only to the end of this line, so the path is free again for the
        // steps below.
        QVERIFY(store::DatabaseLock(m_path).isHeld());

        // The lock file of a program that crashed: its process has ended.
        QByteArray content;
        {
            // Lets QLockFile write a genuine lock file and copies its content while the lock is
            // held, as it is deleted on release.
            QLockFile lock(lockPath);
            QVERIFY(lock.tryLock(0));
            content = testsupport::fileBytes(lockPath);
        }
        QProcess ended;
        // With "-functions" the test program only lists its tests and ends. That gives the id of a
        // process that really existed on this machine and is gone.
        ended.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-functions")});
        QVERIFY(ended.waitForStarted());
        const qint64 pid = ended.processId();
        QVERIFY(ended.waitForFinished());
        // The first line of the lock file is the process id. It is replaced by that of the ended
        // process and the rest is kept from the first line break on, so the file looks as if its
        // owner had crashed.
        testsupport::writeFile(lockPath, QByteArray::number(pid) + content.mid(content.indexOf('\n')));
        const store::DatabaseLock afterCrash(m_path);
        QVERIFY(afterCrash.isHeld());
    }

    // Another program writing to the file keeps a send date from being stored: said as what it is,
    // not as a read-only database.
    void sendDateOfABusyDatabase_data()
    {
        QTest::addColumn<QString>("held");
        // "begin immediate" takes the write lock at once while others may still read; "begin
        // exclusive" shuts out readers too. The second case can therefore fail as early as the
        // first read, and must give the same message.
        QTest::newRow("another program writes") << QStringLiteral("begin immediate");
        QTest::newRow("another program holds it whole") << QStringLiteral("begin exclusive");
    }
    void sendDateOfABusyDatabase()
    {
        QFETCH(QString, held);
        store::createDatabaseIfMissing(m_path);
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
            other.setDatabaseName(m_path);
            QVERIFY(other.open());
            QSqlQuery hold(other);
            // The transaction stays open until the rollback below and holds the lock during the
            // attempt to store.
            QVERIFY(hold.exec(held));
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "confirm");
            db.setDatabaseName(m_path);
            // Gives up after 50 milliseconds; with Qt's default of 5 seconds each row of this test
            // would wait that long.
            db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=50");
            QVERIFY(db.open());
            try {
                store::storeConfirmSent(db, 1, 2, store::confirmKindKey, QStringLiteral("03.03.2027"));
                QFAIL("stored beside another writer");
            } catch (const Error& e) {
                // The expected text is put together by the store's own function from SQLite's
                // message "database is locked", so the test checks that this cause is recognised,
                // whatever its wording.
                QCOMPARE(e.text(), QStringLiteral("Die Mail-Daten konnten nicht gespeichert werden. ")
                                       + store::knownDatabaseProblemText(m_path, QStringLiteral("database is locked")));
                QVERIFY(e.text().contains(QDir::toNativeSeparators(m_path)));
            }
            // Closed before the other connection ends its transaction; both are out of use when
            // their names are removed after the block.
            db.close();
            QVERIFY(hold.exec("rollback"));
        }
        QSqlDatabase::removeDatabase("confirm");
        QSqlDatabase::removeDatabase("other");
    }

    void widthsComeFromTheSchema()
    {
        // The width is the number in the declared type: VARCHAR(30) gives 30. It is also found
        // with a lower-case table name and in "VARCHAR (20)" with its blank.
        QCOMPARE(store::columnWidth("PRUEFUNGEN", "pruefung"), 30);
        QCOMPARE(store::columnWidth("meldungen", "wttermin"), 20);
        // 0 stands for no width: a BLOB has none, and an unknown column gives the same answer
        // instead of an error.
        QCOMPARE(store::columnWidth("PRUEFUNGEN", "karte"), 0);
        QCOMPARE(store::columnWidth("PRUEFUNGEN", "gibtsnicht"), 0);
    }

private:
    // One folder for the whole run, deleted together with the test object; init() checks that it
    // could be created.
    QTemporaryDir m_dir;
    QString m_path;
    // Number of the current test file. Tests that need a second file, such as "zwei" or "backup_",
    // add it to the name so that rows do not share one.
    int m_n = 0;
};

QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
