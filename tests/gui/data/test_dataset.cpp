/*
 * Checks the Dataset class without any widgets: its cursor, its edit states, its events and what
 * it writes to a SQLite file. Tests insert rows with plain SQL, work on them through a dataset and
 * compare both what the dataset shows and what the file holds, so that a change kept only in
 * memory is told from a stored one. A later group compares datasets that read columns on demand or
 * in another thread with ones that read everything at opening. init() puts a new file behind the
 * main connection for each run, and datasets and helpers find that connection by name.
 */
#include "app/error.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "store/database.h"

#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <mutex>

using namespace qenta;
using qenta::ui::Dataset;

namespace {

// Looks the connection up at each call and keeps no handle, so it follows openConnection() when a
// test moves to another file.
QSqlDatabase db()
{
    return QSqlDatabase::database(QLatin1String(ui::mainConnectionName));
}

// One value read straight from the database, bypassing the dataset.
QVariant sqlValue(const QString& sql, const QVariantList& values = {})
{
    // A failed statement or an empty result gives "<no row>", while a stored NULL gives a null
    // QVariant. Tests with isNull() depend on that difference: the marker is not null, so a
    // missing row cannot pass for an empty column.
    QSqlQuery q(db());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return QStringLiteral("<no row>");
    return q.value(0);
}

// Stores a row with pruefung 7 and returns its id. Left out, zbnr is a null string and becomes
// NULL; an empty string "" is stored as empty text. The filter tests need both cases.
qlonglong addDog(const QString& name, const QString& zbnr = {})
{
    QSqlQuery q(db());
    q.prepare("insert into MELDUNGEN (name, zbnr, pruefung) values (?, ?, 7)");
    q.addBindValue(name);
    q.addBindValue(zbnr.isNull() ? QVariant() : QVariant(zbnr));
    if (!q.exec())
        qFatal("insert failed");
    return q.lastInsertId().toLongLong();
}

// Runs a statement on a connection of its own to the same file; the error, if any.
QString writeOnOtherConnection(const QString& sql)
{
    // The inner block ends the life of the QSqlDatabase handle and of the query before
    // removeDatabase() is called, which Qt requires. If a dataset still held a read lock on the
    // file, its error would come back from here as text.
    QString error;
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
        other.setDatabaseName(db().databaseName());
        if (other.open()) {
            QSqlQuery write(other);
            if (!write.exec(sql))
                error = write.lastError().text();
        } else {
            error = other.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase("other");
    return error;
}

// Records the events of a dataset as their names, in order.
class EventLog : public QObject
{
public:
    // note() builds one slot per signal, each of which appends its own name. With this object as
    // the context, the connections end when the log goes.
    explicit EventLog(Dataset* ds)
    {
        const auto note = [this](const char* name) { return [this, name] { names << QString::fromLatin1(name); }; };
        connect(ds, &Dataset::afterOpen, this, note("afterOpen"));
        connect(ds, &Dataset::afterScroll, this, note("afterScroll"));
        connect(ds, &Dataset::beforeInsert, this, note("beforeInsert"));
        connect(ds, &Dataset::afterInsert, this, note("afterInsert"));
        connect(ds, &Dataset::beforePost, this, note("beforePost"));
        connect(ds, &Dataset::afterPost, this, note("afterPost"));
        connect(ds, &Dataset::beforeDelete, this, note("beforeDelete"));
        connect(ds, &Dataset::afterDelete, this, note("afterDelete"));
    }
    // Hands over the names and starts afresh, so a comparison covers just the events since the
    // call before.
    QStringList take()
    {
        QStringList n = names;
        names.clear();
        return n;
    }
    QStringList names;
};

} // namespace

// QtTest calls init() and cleanup() around each test function and each of its data rows, so the
// tests do not see each other's rows.
class TestDataset : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Kept because some tests leave this file for another one and come back to it, or have it
    // replaced while the dataset exists.
    QString m_path;
    int m_n = 0;

    // Returns a closed dataset that can write to MELDUNGEN. The order by id matters: tests name
    // rows by position and expect them in the order of insertion.
    std::unique_ptr<Dataset> entries(const QString& sql = "Select * from MELDUNGEN order by id")
    {
        auto ds = std::make_unique<Dataset>();
        ds->setSql(sql);
        ds->setTable("MELDUNGEN");
        return ds;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath("d" + QString::number(++m_n) + ".db");
        store::createDatabaseIfMissing(m_path);
        ui::openConnection(m_path);
    }
    void cleanup() { ui::closeConnection(); }

    // The patterns know just "*" and "?" and are matched against the whole text, with case.
    // Characters that are special in SQL's LIKE or GLOB, such as %, _ and [ ], stand for
    // themselves here.
    void wildcards_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("match");
        QTest::newRow("contains") << "*12*"
                                  << "ZB 123" << true;
        QTest::newRow("contains, absent") << "*99*"
                                          << "ZB 123" << false;
        QTest::newRow("star matches empty") << "**"
                                            << "" << true;
        QTest::newRow("question mark one char") << "a?c"
                                                << "abc" << true;
        QTest::newRow("question mark not zero") << "a?c"
                                                << "ac" << false;
        QTest::newRow("case-sensitive") << "*ab*"
                                        << "xABx" << false;
        // The star cannot settle at its first try. With nothing taken, "aa" fits but "b" meets an
        // "a"; with one "a" taken the same happens; with two taken, the remaining "aab" fits.
        QTest::newRow("backtracking") << "*aab"
                                      << "aaaab" << true;
        QTest::newRow("quote literal") << "*O'Br*"
                                       << "Hof O'Brien" << true;
        QTest::newRow("percent literal") << "*50%*"
                                         << "50% Rabatt" << true;
        QTest::newRow("percent is no wildcard") << "5%"
                                                << "5000" << false;
        QTest::newRow("underscore is no wildcard") << "a_c"
                                                   << "abc" << false;
        QTest::newRow("brackets literal") << "[ab]"
                                          << "a" << false;
        QTest::newRow("umlaut") << "*ü*"
                                << "Rüde" << true;
    }
    void wildcards()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, match);
        QCOMPARE(ui::wildcardMatch(pattern, text), match);
    }

    void editPostCancelAndMoving()
    {
        const qlonglong a = addDog("Asta");
        addDog("Bello");
        auto ds = entries();
        ds->open();
        QCOMPARE(ds->state(), Dataset::State::Browse);
        QCOMPARE(ds->recordCount(), 2);
        QCOMPARE(ds->text("NAME"), QString("Asta")); // names are case-insensitive

        // Only what was set is written: a column changed by someone else in between survives.
        QVERIFY(ds->exec("update MELDUNGEN set zbnr = 'fremd' where id = ?", {a}) == 1);
        ds->setValue("name", "Asta vom Hof");
        QCOMPARE(ds->state(), Dataset::State::Edit);
        QVERIFY(ds->isModified());
        // setValue() changes the dataset alone; the file keeps "Asta" until post().
        QCOMPARE(sqlValue("select name from MELDUNGEN where id = ?", {a}).toString(), QString("Asta"));
        ds->post();
        QCOMPARE(ds->state(), Dataset::State::Browse);
        QCOMPARE(sqlValue("select name from MELDUNGEN where id = ?", {a}).toString(), QString("Asta vom Hof"));
        QCOMPARE(sqlValue("select zbnr from MELDUNGEN where id = ?", {a}).toString(), QString("fremd"));

        ds->setValue("name", "verworfen");
        // The row goes back to its last stored state, which is the name from the post above and
        // not the one read at opening.
        ds->cancel();
        QCOMPARE(ds->text("name"), QString("Asta vom Hof"));
        QCOMPARE(sqlValue("select name from MELDUNGEN where id = ?", {a}).toString(), QString("Asta vom Hof"));

        // Moving the cursor stores pending changes first.
        ds->setValue("chip", "276");
        ds->next();
        QCOMPARE(ds->state(), Dataset::State::Browse);
        QCOMPARE(ds->text("name"), QString("Bello"));
        QCOMPARE(sqlValue("select chip from MELDUNGEN where id = ?", {a}).toString(), QString("276"));

        // An edit that set nothing writes nothing.
        ds->edit();
        ds->prior();
        // next() had moved to row 1, so prior() leads back to row 0. The empty edit ends on the
        // way, without an error and without an UPDATE.
        QCOMPARE(ds->currentRow(), 0);
        QCOMPARE(ds->state(), Dataset::State::Browse);
    }

    // Follows new rows through the ways they can end: stored with values, dropped by a move,
    // stored untouched, and cancelled.
    void insertStartsWithDefaultsAndLearnsId()
    {
        addDog("Asta");
        const qlonglong b = addDog("Bello");
        auto ds = entries();
        ds->open();
        ds->last();
        ds->insert();
        QCOMPARE(ds->state(), Dataset::State::Insert);
        QCOMPARE(ds->recordCount(), 3);
        QCOMPARE(ds->currentRow(), 1); // before the row that was current
        // The defaults show in the new row at once, so a form displays them before anything is
        // stored. Columns without one, and the id, are null until then.
        QCOMPARE(ds->text("wieeigentuemer"), QString("Y"));
        QCOMPARE(ds->text("zahlung"), QString("N"));
        QVERIFY(ds->value("id").isNull());
        QVERIFY(ds->value("name").isNull());

        ds->setValue("name", "Cora");
        ds->post();
        // The database assigns the id, and post() brings it into the row. Without it, a later edit
        // or removal would have nothing to find the row by.
        const QVariant id = ds->value("id");
        QVERIFY(!id.isNull());
        QVERIFY(id.toLongLong() > b);
        QCOMPARE(ds->currentRow(), 1);
        // The new row took position 1, so Bello moved on to position 2.
        QCOMPARE(ds->valueAt(2, "id").toLongLong(), b);
        // Unset columns take the table defaults; nothing else was written.
        QCOMPARE(
            sqlValue("select wieeigentuemer || zahlung || wtbestanden from MELDUNGEN where id = ?", {id}).toString(),
            QString("YNN"));
        // Columns that were not set must be NULL in the table, not empty texts that the insert
        // wrote along.
        QCOMPARE(sqlValue("select count(*) from MELDUNGEN where id = ? and bname is null and reihenfolge is null", {id})
                     .toInt(),
                 1);

        // A new row nobody touched goes again when the cursor moves; one stored by hand stays.
        ds->insert();
        ds->first();
        // The row count falls back from 4 to 3, and the table was never written to.
        QCOMPARE(ds->recordCount(), 3);
        QCOMPARE(sqlValue("select count(*) from MELDUNGEN").toInt(), 3);
        ds->insert();
        ds->post();
        QCOMPARE(ds->recordCount(), 4);
        QCOMPARE(sqlValue("select count(*) from MELDUNGEN").toInt(), 4);
        QCOMPARE(ds->text("wieeigentuemer"), QString("Y")); // read back after storing
        // Cancelling a new row brings the previous row back.
        ds->insert();
        ds->cancel();
        QCOMPARE(ds->recordCount(), 4);
        // The cancelled row stood at 0, before the current one; once it is gone, the earlier row
        // is at 0 again, and its id shows that it is a stored one.
        QCOMPARE(ds->currentRow(), 0);
        QVERIFY(!ds->value("id").isNull());
    }

    void insertIntoEmptyResult()
    {
        auto ds = entries();
        ds->open();
        QVERIFY(ds->isEmpty());
        QCOMPARE(ds->currentRow(), -1);
        // Reading a column with no current row gives an invalid value and does not throw. On a
        // closed dataset the same call throws, as failuresThrowWithTheDatabaseText() checks.
        QCOMPARE(ds->value("name"), QVariant());
        ds->insert();
        ds->setValue("name", "Erste");
        ds->post();
        QCOMPARE(ds->recordCount(), 1);
        QCOMPARE(sqlValue("select name from MELDUNGEN").toString(), QString("Erste"));
    }

    // Removes rows from the middle, from the end and down to none, and looks at where the cursor
    // stands after each.
    void removeDeletesByIdOnly()
    {
        const qlonglong a = addDog("Asta");
        const qlonglong b = addDog("Bello");
        const qlonglong c = addDog("Cora");
        auto ds = entries();
        ds->open();
        ds->next();
        ds->setValue("name", "nicht gespeichert");
        // The pending name is dropped rather than stored first. The cursor stays at position 1,
        // where Cora has moved up.
        ds->remove();
        QCOMPARE(ds->state(), Dataset::State::Browse);
        QCOMPARE(ds->recordCount(), 2);
        QCOMPARE(ds->value("id").toLongLong(), c);
        // Lists the ids that are left, as in "1,3" when the three rows have 1, 2 and 3. It shows
        // that Bello's row went and no other.
        QCOMPARE(sqlValue("select group_concat(id) from MELDUNGEN order by id").toString(),
                 QString::number(a) + "," + QString::number(c));
        ds->last();
        ds->remove();
        QCOMPARE(ds->value("id").toLongLong(), a); // the last row went: the new last one is current
        ds->remove();
        QVERIFY(ds->isEmpty());
        QCOMPARE(ds->currentRow(), -1);
        Q_UNUSED(b);
    }

    // Fixes the order of the events, which handlers in windows rely on. take() empties the log at
    // each step, so an event that comes too late appears in the next comparison.
    void eventsInOrder()
    {
        addDog("Asta");
        addDog("Bello");
        auto ds = entries();
        EventLog log(ds.get());

        ds->open();
        QCOMPARE(log.take(), QStringList({"afterOpen", "afterScroll"}));
        ds->setValue("name", "x");
        ds->next();
        // The pending change is stored while its row is still current; the scroll comes
        // afterwards. A handler of beforePost thus sees the old row, one of afterScroll the new
        // one.
        QCOMPARE(log.take(), QStringList({"beforePost", "afterPost", "afterScroll"}));
        ds->next(); // at the end: nothing moves
        QCOMPARE(log.take(), QStringList());
        ds->insert();
        QCOMPARE(log.take(), QStringList({"beforeInsert", "afterInsert", "afterScroll"}));
        ds->setValue("name", "y");
        ds->post();
        // Storing alone does not move the cursor, so there is no scroll here.
        QCOMPARE(log.take(), QStringList({"beforePost", "afterPost"}));
        ds->remove();
        QCOMPARE(log.take(), QStringList({"beforeDelete", "afterDelete", "afterScroll"}));
        ds->insert();
        log.take();
        ds->cancel();
        // Cancelling a new row makes another row current, which counts as a scroll though nobody
        // moved. No delete events come, because the row was never stored.
        QCOMPARE(log.take(), QStringList({"afterScroll"}));
        ds->refresh();
        // refresh() reports a scroll even when the same row stays current, since its values may
        // have changed.
        QCOMPARE(log.take(), QStringList({"afterScroll"}));
        ds->close();
        QCOMPARE(log.take(), QStringList());

        // An empty result opens without a scroll.
        ds->setSql("Select * from MELDUNGEN where id < 0");
        ds->open();
        QCOMPARE(log.take(), QStringList({"afterOpen"}));
    }

    // The entries list stores a new row at once from afterInsert and stamps the exam id before
    // every save: both run inside the dataset's own calls.
    void handlersWorkInsideEvents()
    {
        auto ds = entries("Select * from MELDUNGEN where pruefung = ? order by reihenfolge");
        // entries() passes no values, so the statement is set again with 42 for its placeholder
        // before opening.
        ds->setSql(ds->sql(), {42});
        // The value is set while post() is already running, so it must still get into the
        // statement that post() writes.
        connect(ds.get(), &Dataset::beforePost, ds.get(), [&] { ds->setValue("pruefung", 42); });
        // The nested post() ends the insert while insert() itself has not returned. insert() must
        // cope with finding the dataset in Browse afterwards.
        connect(ds.get(), &Dataset::afterInsert, ds.get(), [&] { ds->post(); });
        EventLog log(ds.get());
        ds->open();
        ds->insert();
        QCOMPARE(ds->state(), Dataset::State::Browse);
        // The log was connected after the handler that posts. The events of the nested post
        // therefore stand before "afterInsert", although that signal was fired first.
        QCOMPARE(log.take(),
                 QStringList({"afterOpen", "beforeInsert", "beforePost", "afterPost", "afterInsert", "afterScroll"}));
        // "42Y" joins the number stamped by the handler and the default of the table, though the
        // test itself set no column.
        QCOMPARE(sqlValue("select pruefung || wieeigentuemer from MELDUNGEN").toString(), QString("42Y"));
        ds->refresh();
        QCOMPARE(ds->recordCount(), 1);

        // A handler of a before event that throws stops the operation; nothing is written.
        QObject guard;
        // Connected after the stamping handler, so it runs second. The guard object carries the
        // connection and is destroyed before the dataset.
        connect(ds.get(), &Dataset::beforePost, &guard, [] { throw Error("Abbruch"); });
        ds->setValue("name", "nie");
        QVERIFY_THROWS_EXCEPTION(Error, ds->post());
        QCOMPARE(ds->state(), Dataset::State::Edit);
        QCOMPARE(ds->text("name"), QString("nie"));
        // The row was stored without a name before, and the refused "nie" must not have reached
        // the file. The dataset stays in Edit with the typed text, so the user loses nothing.
        QVERIFY(sqlValue("select name from MELDUNGEN").isNull());
    }

    void refreshKeepsRowById()
    {
        addDog("Bello");
        const qlonglong c = addDog("Cora");
        auto ds = entries("Select * from MELDUNGEN order by name");
        ds->open();
        ds->last();
        QCOMPARE(ds->value("id").toLongLong(), c);
        addDog("Aaron");
        // Aaron sorts to the front and pushes Cora from position 1 to 2. Keeping the position
        // would leave the cursor on Bello, so the row is found again by its id.
        ds->refresh();
        QCOMPARE(ds->recordCount(), 3);
        QCOMPARE(ds->value("id").toLongLong(), c);
        QCOMPARE(ds->currentRow(), 2);
        // Bello was inserted just before Cora and has the id below hers. It is passed as text here
        // and as a number below; both forms are accepted.
        QVERIFY(ds->locateId(QString::number(c - 1)));
        QCOMPARE(ds->text("name"), QString("Bello"));
        QVERIFY(!ds->locateId(999));
    }

    // The type of the column decides how a value is stored, not the type handed in: a string goes
    // into a BLOB column as UTF-8 bytes, and bytes go into a text column as text. text() turns
    // either back into a string.
    void blobAndTextColumns()
    {
        Dataset exams;
        exams.setSql("Select * from PRUEFUNGEN");
        exams.setTable("PRUEFUNGEN");
        exams.open();
        exams.insert();
        const QString text = QString::fromUtf8("Grüße an alle Hundeführer\nÄußerst wichtig: 5 €");
        exams.setValue("mitteilung", text);
        exams.setValue("pruefung", QByteArray("Frühjahrsprüfung"));
        exams.post();
        QCOMPARE(sqlValue("select typeof(mitteilung) from PRUEFUNGEN").toString(), QString("blob"));
        QCOMPARE(sqlValue("select mitteilung from PRUEFUNGEN").toByteArray(), text.toUtf8());
        QCOMPARE(sqlValue("select typeof(pruefung) from PRUEFUNGEN").toString(), QString("text"));
        QCOMPARE(exams.text("mitteilung"), text);
        QCOMPARE(exams.value("mitteilung").toByteArray(), text.toUtf8());
        QVERIFY(exams.isBlobColumn("karte"));
        QVERIFY(!exams.isBlobColumn("pruefung"));
    }

    // "Select * from" a table with BLOB columns reads them when asked for; nothing else changes.
    void blobsReadOnDemandGiveTheSameValues()
    {
        Dataset setup;
        setup.setSql("Select * from PRUEFUNGEN");
        setup.setTable("PRUEFUNGEN");
        setup.open();
        for (const char* title : {"B", "A", "C"}) {
            setup.insert();
            setup.setValue("pruefung", title);
            setup.setValue("karte", QByteArray("bild ") + title);
            setup.setValue("mitteilung", QString("Text für ") + title);
            setup.setValue("pruefungart", QString("JP"));
        }
        // Each insert() stores the row begun before it, so just the last one needs a post() of its
        // own.
        setup.post();
        setup.exec("update PRUEFUNGEN set tmailtext = null where pruefung = 'C'");

        Dataset lazy;
        // The doubled blank and the lower-case "select" must not keep the statement from being
        // recognised as the simple form. No row is titled "X", so the bound value excludes none.
        lazy.setSql("select *  from PRUEFUNGEN where pruefung <> ? order by pruefung", {"X"});
        lazy.setTable("PRUEFUNGEN");
        Dataset eager; // not of the "Select * from T" form: everything is read at once
        eager.setSql("select p.* from PRUEFUNGEN p where pruefung <> ? order by pruefung", {"X"});
        lazy.open();
        eager.open();
        // Reading some columns later must not change their number or order.
        QCOMPARE(lazy.columnNames(), eager.columnNames());
        QCOMPARE(lazy.recordCount(), 3);
        for (int row = 0; row < 3; ++row)
            for (const QString& c : eager.columnNames())
                QCOMPARE(lazy.valueAt(row, c), eager.valueAt(row, c));
        // valueAt() read rows 0 to 2 without moving the cursor, so the current row is still the
        // first by title, "A".
        QCOMPARE(lazy.text("karte"), QString("bild A"));

        // Editing and cancelling keeps the pictures; a filter on a BLOB column sees them.
        lazy.next();
        lazy.setValue("port", "Hof");
        lazy.cancel();
        QCOMPARE(lazy.value("karte").toByteArray(), QByteArray("bild B"));
        // To test this pattern the dataset has to fetch karte for each row, also for those not
        // asked for yet. "bild C" is the one that ends in "C".
        lazy.setFilter("karte", "*C");
        QCOMPARE(lazy.recordCount(), 1);
        QCOMPARE(lazy.text("mitteilung"), QString("Text für C"));

        // A column stored after the picture is read on demand as well; changed on a row not yet
        // read whole, it is stored and the row's other values stay.
        Dataset fresh;
        fresh.setSql("Select * from PRUEFUNGEN order by pruefung");
        fresh.setTable("PRUEFUNGEN");
        fresh.open();
        fresh.last();
        QCOMPARE(fresh.text("pruefung"), QString("C"));
        fresh.setValue("pruefungart", "ZS");
        // Just pruefungart is written. If columns not yet read were taken for empty and written
        // along, the picture would be lost; the next query looks for that.
        fresh.post();
        QCOMPARE(sqlValue("select pruefungart from PRUEFUNGEN where pruefung = 'C'").toString(), QString("ZS"));
        QCOMPARE(sqlValue("select karte from PRUEFUNGEN where pruefung = 'C'").toByteArray(), QByteArray("bild C"));
        QCOMPARE(fresh.text("karte"), QString("bild C"));
        QCOMPARE(fresh.text("mitteilung"), QString("Text für C"));
    }

    // The columns read on demand are read by a statement kept between rows: it neither keeps other
    // connections from writing nor fails once the connection was closed and opened again.
    void columnsReadOnDemandAcrossWritersAndReopening()
    {
        Dataset setup;
        setup.setSql("Select * from PRUEFUNGEN");
        setup.setTable("PRUEFUNGEN");
        setup.open();
        for (const char* title : {"A", "B", "C"}) {
            setup.insert();
            setup.setValue("pruefung", title);
            setup.setValue("karte", QByteArray("bild ") + title);
        }
        setup.post();

        Dataset lazy;
        lazy.setSql("Select * from PRUEFUNGEN order by pruefung");
        lazy.setTable("PRUEFUNGEN");
        lazy.open();
        // Reading the picture runs the kept statement for the first time, so it exists when the
        // other connection writes.
        QCOMPARE(lazy.text("karte"), QString("bild A"));
        // An empty error text means that the write got through. A statement left in the middle of
        // its result would hold a read lock, and the text would say that the database is locked.
        QCOMPARE(writeOnOtherConnection("update PRUEFUNGEN set karte = 'neu B' where pruefung = 'B'"), QString());
        lazy.next();
        // The second row's picture is fetched only now, after the write, so the new value appears.
        QCOMPARE(lazy.text("karte"), QString("neu B"));

        // Closing the connection makes its prepared statements useless. The next read on demand
        // has to prepare the statement again, while the dataset itself stays open with its rows.
        db().close();
        QVERIFY(db().open());
        lazy.next();
        QCOMPARE(lazy.text("karte"), QString("bild C"));
        QCOMPARE(lazy.text("pruefung"), QString("C"));
    }

    // Opened again with other values, a statement runs as prepared before: with the rows of those
    // values, without keeping other connections from writing, and also after the connection was
    // closed and opened again (on another file too).
    void sameStatementWithOtherValues()
    {
        const qlonglong rex = addDog("Rex");
        addDog("Bello");
        Dataset entries;
        const QString sql = "Select * from MELDUNGEN where name = ? order by id";
        entries.setSql(sql, {"Rex"});
        entries.open();
        QCOMPARE(entries.recordCount(), 1);
        QCOMPARE(entries.value("id").toLongLong(), rex);
        // The text is the same and just the value differs, so the prepared statement can be used
        // again; rows or values of the first run must not show up in the second.
        entries.setSql(sql, {"Bello"});
        entries.open();
        QCOMPARE(entries.recordCount(), 1);
        QCOMPARE(entries.text("name"), QString("Bello"));

        QCOMPARE(writeOnOtherConnection("insert into MELDUNGEN (name, pruefung) values ('Rex', 7)"), QString());
        entries.setSql(sql, {"Rex"});
        entries.open();
        // The row added by the other connection counts as well, which gives two named Rex.
        QCOMPARE(entries.recordCount(), 2);

        const QString path = db().databaseName();
        QTemporaryDir dir;
        const QString copy = dir.filePath("kopie.db");
        QVERIFY(QFile::copy(path, copy));
        // Puts the main connection on the copy under the same name, so a statement prepared on the
        // old file must not be run any more.
        ui::openConnection(copy);
        QVERIFY(db().isOpen());
        // Makes the copy differ from the original: three rows are named Rex here and two there.
        // The counts that follow tell which file was read.
        QSqlQuery(db()).exec("update MELDUNGEN set name = 'Rex' where name = 'Bello'");
        entries.setSql(sql, {"Rex"});
        entries.open();
        QCOMPARE(entries.recordCount(), 3);
        ui::openConnection(path);
        entries.setSql(sql, {"Rex"});
        entries.open();
        QCOMPARE(entries.recordCount(), 2);
    }

    // With eager columns only those (and the id) are read at opening; every other column of a row
    // is read when the row is first asked for one, with the same values as reading all at once.
    void eagerColumnsReadFirstTheRestOnDemand()
    {
        // Stores the three rows out of order, so that row positions come from the sorting by title
        // and not from the ids.
        Dataset setup;
        setup.setSql("Select * from PRUEFUNGEN");
        setup.setTable("PRUEFUNGEN");
        setup.open();
        for (const char* title : {"B", "A", "C"}) {
            setup.insert();
            setup.setValue("pruefung", title);
            setup.setValue("datum", QString("01.02.2024"));
            setup.setValue("plname", QString("Leiter ") + title);
            setup.setValue("karte", QByteArray("bild ") + title);
            setup.setValue("pruefungart", QString("JP"));
        }
        setup.post();

        Dataset lazy;
        lazy.setSql("Select * from PRUEFUNGEN order by pruefung");
        lazy.setTable("PRUEFUNGEN");
        // Has to be set before open(), which reads these columns and leaves the others for later.
        lazy.setEagerColumns({"pruefung", "datum"});
        lazy.open();
        // Changed after the opening: an eager column keeps what was read, the others are read now.
        setup.exec("update PRUEFUNGEN set pruefung = 'X' || pruefung, plname = 'Neu' where pruefung = 'B'");
        QCOMPARE(lazy.valueAt(1, "pruefung").toString(), QString("B"));
        // The same row now mixes two moments: the title from the opening and the leader's name
        // from after the update.
        QCOMPARE(lazy.valueAt(1, "plname").toString(), QString("Neu"));
        // Undoes the update, since substr(…, 2) cuts the "X" off "XB" again. The other dataset
        // then reads the original values, but row 1 here keeps "Neu", which is why the comparison
        // leaves it out.
        setup.exec("update PRUEFUNGEN set pruefung = substr(pruefung, 2), plname = 'Leiter B' where pruefung = 'XB'");

        Dataset eager;
        eager.setSql("select p.* from PRUEFUNGEN p order by pruefung");
        eager.open();
        QCOMPARE(lazy.columnNames(), eager.columnNames());
        for (int row = 0; row < 3; ++row)
            for (const QString& c : eager.columnNames())
                if (row != 1)
                    QCOMPARE(lazy.valueAt(row, c), eager.valueAt(row, c));

        // A row not yet read whole is edited, cancelled, edited and stored like any other.
        lazy.last();
        lazy.setValue("port", "Hof");
        lazy.cancel();
        QCOMPARE(lazy.text("plname"), QString("Leiter C"));
        lazy.setValue("pruefungart", "ZS");
        lazy.post();
        // Just the changed column was written; the leader's name and the picture are still those
        // stored at the start.
        QCOMPARE(sqlValue("select pruefungart || plname || karte from PRUEFUNGEN where pruefung = 'C'").toString(),
                 QString("ZSLeiter Cbild C"));
        QCOMPARE(lazy.text("karte"), QString("bild C"));
        QVERIFY(lazy.locateId(eager.valueAt(0, "id")));
        QCOMPARE(lazy.text("plname"), QString("Leiter A"));
    }

    // Rows read in advance in another thread are taken only when they are what open() would read
    // now: nothing committed since, the same file, the same statement on the same path.
    void rowsReadInAdvance_data()
    {
        // The cases differ in what happens between reading in advance and opening. The last column
        // shows whether the rows were used: "Leiter A" was read in the thread, "Neu" is read from
        // the file after a later update.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("firstLeader"); // after the first row's leader changed in the file
        QTest::newRow("nothing") << "" << QStringList{"A", "B", "C"} << "Leiter A"; // taken: read before
        QTest::newRow("row added since") << "commit" << QStringList{"A", "B", "C", "D"} << "Neu";
#ifdef Q_OS_UNIX
        // Left out on other systems because the test renames a file over an existing one, which
        // POSIX allows.
        QTest::newRow("file replaced since") << "replace" << QStringList{"X", "Y"} << "Neu";
#endif
        QTest::newRow("connection on another file") << "other file" << QStringList{"X", "Y"} << "Neu";
        QTest::newRow("statement changed") << "statement" << QStringList{"C", "B", "A"} << "Neu";
    }
    void rowsReadInAdvance()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, titles);
        QFETCH(QString, firstLeader);
        // Writes to whichever file the main connection is on when it is called, so each call below
        // follows an openConnection() for its file.
        const auto fill = [](const QStringList& names) {
            Dataset setup;
            setup.setSql("Select * from PRUEFUNGEN");
            setup.setTable("PRUEFUNGEN");
            setup.open();
            for (const QString& title : names) {
                setup.insert();
                setup.setValue("pruefung", title);
                setup.setValue("plname", "Leiter " + title);
                setup.setValue("karte", QByteArray("bild ") + title.toLatin1());
            }
            setup.post();
        };
        // The second file gets other titles, "X" and "Y", so rows from the wrong file cannot be
        // mistaken for the right ones.
        const QString otherPath = m_dir.filePath("other" + QString::number(m_n) + ".db");
        store::createDatabaseIfMissing(otherPath);
        ui::openConnection(otherPath);
        fill({"Y", "X"});
        ui::openConnection(m_path);
        fill({"B", "A", "C"});

        std::mutex preparedMutex; // before the list: its thread may use them until the list goes
        QStringList prepared;
        Dataset list;
        list.setSql("Select * from PRUEFUNGEN order by pruefung");
        list.setTable("PRUEFUNGEN");
        list.setEagerColumns({"pruefung"});
        // Given the first row, read whole, once the rows are taken, in the reading thread.
        list.readInAdvance(m_path, [&](const QStringList& columns, const QVariantList& values) {
            // This runs in the reading thread while the test goes on in its own, so the list is
            // touched under the lock on both sides.
            const std::lock_guard lock(preparedMutex);
            prepared << values.value(columns.indexOf("pruefung")).toString()
                     << values.value(columns.indexOf("karte")).toString();
        });
        QTest::qWait(200); // read by then: a change below comes after it

        if (change == "commit") {
            // Commits a fourth row to the same file, which makes the rows read before out of date.
            fill({"D"});
        } else if (change == "replace") {
            // Closed before the rename, so that the connection opened afterwards reads the new
            // file. The path is the same as before; only the file behind it has changed.
            ui::closeConnection();
            QVERIFY(std::rename(QFile::encodeName(otherPath).constData(), QFile::encodeName(m_path).constData()) == 0);
            ui::openConnection(m_path);
        } else if (change == "other file") {
            ui::openConnection(otherPath);
        } else if (change == "statement") {
            // The path and the file stay as they were, but the rows read in advance are in the
            // order of the old statement.
            list.setSql("Select * from PRUEFUNGEN order by pruefung desc");
        }
        list.open();
        QStringList shown;
        for (int row = 0; row < list.recordCount(); ++row)
            shown << list.valueAt(row, "pruefung").toString();
        QCOMPARE(shown, titles);
        // Changes the first row after opening. Rows taken from the thread already hold the old
        // leader, while rows read by open() have the title alone and fetch the leader now.
        list.exec("update PRUEFUNGEN set plname = 'Neu' where pruefung = ?", {titles.first()});
        QCOMPARE(list.valueAt(0, "plname").toString(), firstLeader);
        // The second row was not updated, so it has the same leader in either case.
        QCOMPARE(list.valueAt(1, "plname").toString(), "Leiter " + titles[1]);
        QCOMPARE(list.valueAt(0, "karte").toByteArray(), "bild " + titles.first().toLatin1());
        list.close(); // waits for the reading thread
        const std::lock_guard lock(preparedMutex);
        // The callback runs only when the rows were taken. It then has the title and the picture
        // of the first row; in the other cases it must not have run.
        const QStringList expected = change.isEmpty() ? QStringList{"A", "bild A"} : QStringList();
        QCOMPARE(prepared, expected);
    }

    // Values typed into a form arrive as text. A number column has to store them as integers, or
    // sorting and comparing in SQL would go wrong.
    void integerColumnsTakeNumbersOrNothing()
    {
        addDog("Asta");
        addDog("Bello");
        addDog("Cora");
        auto ds = entries();
        ds->open();
        ds->setValue("reihenfolge", "2");
        ds->next();
        ds->setValue("reihenfolge", "1");
        ds->next();
        ds->setValue("reihenfolge", "1");
        ds->setValue("reihenfolge", ""); // cleared: no number, not an empty text
        ds->post();
        QCOMPARE(sqlValue("select count(*) from MELDUNGEN where reihenfolge is null").toInt(), 1);
        // Asta was given the text "2", yet the column holds a number.
        QCOMPARE(sqlValue("select typeof(reihenfolge) from MELDUNGEN where name = 'Asta'").toString(),
                 QString("integer"));
        ds->setSql("Select * from MELDUNGEN order by reihenfolge");
        ds->open();
        QStringList order;
        for (int i = 0; i < ds->recordCount(); ++i)
            order << ds->valueAt(i, "name").toString();
        // SQLite sorts NULL before numbers and text after them. Cora's cleared value therefore
        // comes first, followed by 1 and 2; stored as an empty text it would come last.
        QCOMPARE(order, QStringList({"Cora", "Bello", "Asta"}));
    }

    // Even "*" needs a value to match, so rows without a zbnr are missing from each of these
    // lists. The single "?" fits just the one-character "7".
    void filterOverRowsRead_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("contains") << "*12*" << QStringList({"Asta", "Cora"});
        QTest::newRow("everything with a value") << "*" << QStringList({"Asta", "Bello", "Cora", "Dino", "Emma"});
        QTest::newRow("single char") << "?" << QStringList({"Bello"});
        QTest::newRow("quote is a value") << "*'*" << QStringList({"Dino"});
        QTest::newRow("percent is a value") << "*%*" << QStringList({"Emma"});
        // If the pattern were pasted into an SQL condition, this one would make it true for all
        // rows. It is compared as plain text, and no row contains it.
        QTest::newRow("sql syntax is a value") << "*' or '1'='1*" << QStringList();
        QTest::newRow("case-sensitive") << "*ab*" << QStringList();
    }
    void filterOverRowsRead()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, names);
        addDog("Asta", "DK 1234");
        addDog("Bello", "7");
        addDog("Cora", "AB 512");
        addDog("Dino", "O'Neil 5");
        addDog("Emma", "50% 3");
        addDog("Fips"); // no zbnr: never listed while filtering
        addDog("Gina", ""); // an empty zbnr counts as none
        auto ds = entries();
        ds->open();
        ds->setFilter("zbnr", pattern);
        QStringList shown;
        for (int i = 0; i < ds->recordCount(); ++i)
            shown << ds->valueAt(i, "name").toString();
        QCOMPARE(shown, names);
        ds->clearFilter();
        // The rows hidden by the filter were kept, including the two without a value.
        QCOMPARE(ds->recordCount(), 7);
    }

    void filterKeepsCurrentRowAndSurvivesRefresh()
    {
        addDog("Asta", "1");
        addDog("Bello", "2");
        addDog("Cora", "12");
        auto ds = entries();
        ds->open();
        ds->last();
        QSignalSpy scroll(ds.get(), &Dataset::afterScroll);
        // Fits "2" and "12". Cora was current and is still listed, so her row stays current
        // although its position changes from 2 to 1, and no scroll is reported.
        ds->setFilter("zbnr", "*2*");
        QCOMPARE(ds->text("name"), QString("Cora"));
        QCOMPARE(scroll.count(), 0);
        // Without stars the pattern must fit the whole text, so "12" drops out and Asta alone is
        // left. The current row has changed, which is reported once.
        ds->setFilter("zbnr", "1");
        QCOMPARE(ds->text("name"), QString("Asta"));
        QCOMPARE(scroll.count(), 1);
        addDog("Dora", "1");
        ds->refresh();
        // Of the four rows now in the table, the filter lets Asta and Dora through. It is applied
        // again to the rows the refresh has read.
        QCOMPARE(ds->recordCount(), 2);
        QVERIFY_THROWS_EXCEPTION(Error, ds->setFilter("gibtsnicht", "*"));
    }

    // Goes through failures in turn: a statement that cannot run, wrong names and positions, a
    // lost row, a lost table and a closed connection. After each, the dataset must still be usable
    // or clearly closed.
    void failuresThrowWithTheDatabaseText()
    {
        Dataset ds;
        ds.setSql("Select * from GIBTSNICHT");
        try {
            ds.open();
            QFAIL("no error");
        } catch (const Error& e) {
            QVERIFY2(e.text().contains("no such table: GIBTSNICHT"), qPrintable(e.text()));
        }
        // A failed open() leaves the dataset closed, so reading a value from it is an error and
        // not an empty result.
        QVERIFY(!ds.isActive());
        QVERIFY_THROWS_EXCEPTION(Error, ds.value("name"));
        QVERIFY_THROWS_EXCEPTION(Error, ds.exec("update GIBTSNICHT set a = ?", {1}));

        addDog("Asta");
        auto e = entries();
        e->open();
        QVERIFY_THROWS_EXCEPTION(Error, e->value("nonsense"));
        QVERIFY_THROWS_EXCEPTION(Error, e->setValue("nonsense", 1));
        QVERIFY_THROWS_EXCEPTION(Error, e->setValue("id", 5));
        // The dataset holds a single row at position 0, so 3 is out of range. The id is refused
        // above for another reason: it is what the dataset finds its row by.
        QVERIFY_THROWS_EXCEPTION(Error, e->moveTo(3));

        // A row deleted elsewhere is not reported as stored.
        e->exec("delete from MELDUNGEN");
        e->setValue("name", "weg");
        // SQL itself sees no error when an UPDATE hits no row, so post() has to look at the number
        // of changed rows. The dataset stays in Edit, and the typed text is not lost.
        QVERIFY_THROWS_EXCEPTION(Error, e->post());
        QCOMPARE(e->state(), Dataset::State::Edit);
        e->cancel();

        // A failing refresh keeps the rows that were read.
        e->exec("drop table MELDUNGEN");
        QVERIFY_THROWS_EXCEPTION(Error, e->refresh());
        QCOMPARE(e->recordCount(), 1);
        QCOMPARE(e->text("name"), QString("Asta"));

        // cleanup() closes the connection once more after this test, so closing twice has to be
        // harmless.
        ui::closeConnection();
        Dataset closed;
        closed.setSql("Select 1");
        // "Select 1" needs no table, so the error can come only from the missing connection.
        QVERIFY_THROWS_EXCEPTION(Error, closed.open());
    }

    // Shows the two ways to a read-only dataset, by setReadOnly() and by leaving out the table.
    // Both refuse by throwing, so a forgotten check in a window cannot pass unnoticed.
    void readOnlyRefusesChanges()
    {
        addDog("Asta");
        Dataset ds;
        ds.setSql("Select * from MELDUNGEN");
        ds.setTable("MELDUNGEN");
        ds.setReadOnly(true);
        ds.open();
        QVERIFY(!ds.canModify());
        QVERIFY_THROWS_EXCEPTION(Error, ds.setValue("name", "x"));
        QVERIFY_THROWS_EXCEPTION(Error, ds.insert());
        QVERIFY_THROWS_EXCEPTION(Error, ds.remove());
        QCOMPARE(ds.state(), Dataset::State::Browse);
        // The refused calls must leave no trace: the state is still Browse and the row is as it
        // was read.
        QCOMPARE(ds.text("name"), QString("Asta"));

        Dataset noTable; // a statement without a table to write to is read-only as well
        noTable.setSql("Select Count(*) as anzahl from MELDUNGEN where pruefung = ?", {7});
        noTable.open();
        // addDog() stores its row with pruefung 7, so the count is 1. The name given with "as" is
        // found in capitals too, like a real column.
        QCOMPARE(noTable.value("ANZAHL").toInt(), 1);
        QVERIFY_THROWS_EXCEPTION(Error, noTable.edit());
    }
};

// Needs no display, as there are no widgets here; a QCoreApplication is enough for signals and for
// qWait(). The .moc include follows because the test class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestDataset)
#include "test_dataset.moc"
