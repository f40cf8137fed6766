// The judges, dogs and registration offices windows on a database of their own: list, filters,
// navigator, mail button, "übernehmen" and closing.

#include "common/prompts.h"
#include "common/shell.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/dbnavigator.h"
#include "masterdata/tformhunde.h"
#include "masterdata/tformmeldestellen.h"
#include "masterdata/tformrichter.h"
#include "store/database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using qenta::ui::Dataset;
using qenta::ui::MasterDataWindow;
using qenta::ui::PromptAnswer;
using qenta::ui::PromptRequest;
using qenta::ui::Prompts;

namespace {

// Looks the connection up by name on each call instead of keeping a handle, so no QSqlDatabase
// copy is held here when cleanup() closes the connection.
QSqlDatabase db()
{
    return QSqlDatabase::database(QLatin1String(qenta::ui::mainConnectionName));
}

// Runs one statement with its values bound in order to the "?" marks. A select gives the first
// column of its first row; an insert has no row to step to and gives the new id instead. A select
// without rows takes that same path, so use it where a row is certain, such as count(*).
QVariant sql(const QString& statement, const QVariantList& values = {})
{
    QSqlQuery q(db());
    q.prepare(statement);
    for (const QVariant& v : values)
        q.addBindValue(v);
    // qFatal ends the whole test program, so a failed statement can't pass for an empty result.
    if (!q.exec())
        qFatal("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
    return q.next() ? q.value(0) : q.lastInsertId();
}

// Returns the new judge's id. The flags text needs at least four characters, as each position is
// read without a length check; "YNYN" stores Y in bp and zs and N in ws and sw.
qlonglong addJudge(const QString& name, const QString& firstName, const QString& flags = u"NNNN"_s)
{
    // flags: bp, ws, zs, sw
    return sql(u"insert into RICHTER (name, vorname, bp, ws, zs, sw) values (?, ?, ?, ?, ?, ?)"_s,
               {name, firstName, QString(flags[0]), QString(flags[1]), QString(flags[2]), QString(flags[3])})
        .toLongLong();
}

// The number is a QVariant so that a null column and an empty text can both be stored; dogFilter()
// needs the two cases side by side.
qlonglong addDog(const QString& name, const QVariant& zbnr)
{
    return sql(u"insert into HUNDE (name, zbnr) values (?, ?)"_s, {name, zbnr}).toLongLong();
}

// Collects one column in the order the dataset reports its rows, so comparing the list checks the
// sorting as well as the filtering.
QStringList listed(Dataset* ds, const QString& column)
{
    QStringList out;
    for (int row = 0; row < ds->recordCount(); ++row)
        out << ds->valueAt(row, column).toString();
    return out;
}

// Searches all descendants of the window by object name and type. A control of another type under
// that name counts as missing too, and the test program then stops with the name instead of
// crashing on a null pointer.
template <class T>
T* child(QWidget* window, const QString& name)
{
    T* w = window->findChild<T*>(name);
    if (!w)
        qFatal("no control %s", qPrintable(name));
    return w;
}

// The caller owns the window. A kind other than "judges" or "dogs" gives the offices window, so a
// misspelt kind is not reported.
std::unique_ptr<MasterDataWindow> makeWindow(const QString& kind)
{
    if (kind == u"judges"_s)
        return std::make_unique<TFormRichter>();
    if (kind == u"dogs"_s)
        return std::make_unique<TFormHunde>();
    return std::make_unique<TFormMeldestellen>();
}

// The "übernehmen" button is Button2 in the dogs window and Button3 in the other two.
QString takeOverName(const QString& kind)
{
    return kind == u"dogs"_s ? u"Button2"_s : u"Button3"_s;
}

// Types text into a field as a user would (the binder sees textEdited).
void type(QLineEdit* edit, const QString& text)
{
    // The keys are sent one by one, so each character raises its own textEdited; setText() would
    // raise none. Text already in the field is not cleared first.
    edit->setFocus();
    QTest::keyClicks(edit, text);
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function and each data row, so every
// row starts with a new database, an empty prompt log and no recorded URLs. The prompt hook and
// the shell opener capture this object and exchange data with the tests through the members below.
class TestMasterDataWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // URLs the windows asked the shell to open during the current row; mailButton() reads them.
    QList<QUrl> m_opened;
    // Answer the hook gives to a delete question. It is read when the question comes, so a test
    // can change it between two deletions.
    bool m_deleteAnswer = true;

private slots:
    // The order matters: the database file has to exist before the connection opens on it, and the
    // hooks are in place before a test creates its window.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        const QString path = m_dir->filePath(u"QENTA.db"_s);
        qenta::store::createDatabaseIfMissing(path);
        qenta::ui::openConnection(path);
        // The log is shared by the whole program, so prompts of an earlier row would otherwise
        // spoil the checks for an empty log or an exact count.
        Prompts::clearLog();
        m_deleteAnswer = true;
        // Answers prompts in code, so no dialog waits for a user. Kinds other than ConfirmDelete
        // get a default PromptAnswer.
        Prompts::setHook([this](const PromptRequest& r) {
            PromptAnswer a;
            if (r.kind == PromptRequest::Kind::ConfirmDelete)
                a.accepted = m_deleteAnswer;
            return a;
        });
        m_opened.clear();
        // Records the URL and reports success, so no mail program starts during the tests.
        qenta::ui::setShellOpener([this](const QUrl& url) { m_opened << url; return true; });
    }

    // Runs after the test function has returned, also after a failed check, so its local windows
    // are already gone. The connection closes before the directory is removed, because an open
    // database file can't be deleted on every platform.
    void cleanup()
    {
        qenta::ui::setShellOpener({});
        Prompts::clearHook();
        qenta::ui::closeConnection();
        m_dir.reset();
    }

    // Each click on a filter box runs exactly one statement; the last one stays for later openings.
    void judgeFilters()
    {
        // The two Adlers are added with Zoe before Bert, against the order of their first names.
        // Bert listed ahead of Zoe therefore shows that the first name is a sort key, not the
        // order of insertion.
        addJudge(u"Berg"_s, u"Anna"_s, u"YNNN"_s);  // BP
        addJudge(u"Adler"_s, u"Zoe"_s, u"NNYN"_s);  // ZS
        addJudge(u"Adler"_s, u"Bert"_s, u"YNYN"_s); // BP, ZS
        addJudge(u"Cramer"_s, u"Carl"_s, u"NYNN"_s); // WT (column ws)
        addJudge(u"Dorn"_s, u"Dora"_s, u"NNNY"_s);  // SW
        TFormRichter w;
        Dataset* q = w.query();
        int opened = 0;
        // Connected before show(), because showing the window opens the query and that first
        // opening is counted as well.
        connect(q, &Dataset::afterOpen, this, [&opened] { ++opened; });
        w.show();
        // This first statement sorts by name alone, which leaves the order of the two Adlers open.
        // The rows are therefore not compared until a filter has been clicked.
        QCOMPARE(q->sql(), u"Select * from RICHTER order by name"_s);
        QCOMPARE(opened, 1);

        auto* bp = child<QCheckBox>(&w, u"CheckBox1"_s);
        auto* wt = child<QCheckBox>(&w, u"CheckBox2"_s);
        auto* zs = child<QCheckBox>(&w, u"CheckBox3"_s);
        auto* sw = child<QCheckBox>(&w, u"CheckBox4"_s);
        bp->click();
        QCOMPARE(opened, 2);
        // Sorting goes by surname first: Bert is an Adler and comes before Anna, who is a Berg.
        QCOMPARE(listed(q, u"vorname"_s), QStringList({u"Bert"_s, u"Anna"_s}));
        // Clicked while the BP box is still checked. The window has to uncheck that box itself,
        // and doing so must not run a statement of its own: the count goes from 2 to 3, not to 4.
        zs->click();
        QCOMPARE(opened, 3);
        QVERIFY(!bp->isChecked());
        QCOMPARE(listed(q, u"vorname"_s), QStringList({u"Bert"_s, u"Zoe"_s}));
        QCOMPARE(q->sql(), u"Select * from RICHTER where zs like 'Y' order by name, vorname"_s);
        zs->click(); // unchecking the last box lists everybody by name and first name
        QCOMPARE(opened, 4);
        QCOMPARE(listed(q, u"vorname"_s), QStringList({u"Bert"_s, u"Zoe"_s, u"Anna"_s, u"Carl"_s, u"Dora"_s}));
        wt->click();
        QCOMPARE(listed(q, u"vorname"_s), QStringList({u"Carl"_s}));
        sw->click();
        QCOMPARE(listed(q, u"vorname"_s), QStringList({u"Dora"_s}));
        // Covers both clicks above: four openings so far, one for WT and one for SW.
        QCOMPARE(opened, 6);

        // Closed and opened again: the filter is still in force.
        w.reject();
        QVERIFY(!q->isActive());
        // The same window object is shown again. The filter survives in its check boxes, while the
        // query was closed in between and has to be run anew.
        w.show();
        QVERIFY(sw->isChecked());
        QCOMPARE(listed(q, u"vorname"_s), QStringList({u"Dora"_s}));
    }

    // Each row pairs a filter text with the dogs it must list, worked out from the numbers
    // dogFilter() stores. The text may match anywhere in the number: "12" is found in "DK 1213"
    // and in "412".
    void dogFilter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("contains 12") << u"12"_s << QStringList({u"Asta"_s, u"Cora"_s});
        // Only "sz 7" has the lower-case letters; "SZ 4/19" is left to the next row.
        QTest::newRow("case-sensitive") << u"sz"_s << QStringList({u"Emma"_s});
        QTest::newRow("upper case") << u"SZ"_s << QStringList({u"Bello"_s});
        QTest::newRow("apostrophe is a value") << u"'"_s << QStringList({u"Dino"_s});
        QTest::newRow("percent and bracket are values") << u"%["_s << QStringList({u"Fips"_s});
        // In "DK 1213" the part "213" fits, with the 1 standing for the question mark. "412" ends
        // after its 2 and can't match.
        QTest::newRow("question mark: one character") << u"2?3"_s << QStringList({u"Asta"_s});
        // Fits "SZ 4/19" from the Z to the 9, the star covering " 4/1".
        QTest::newRow("star: any run") << u"Z*9"_s << QStringList({u"Bello"_s});
        // A star could also stand for no characters at all, yet Gina and Hasso stay out because a
        // dog without a number is dropped before the pattern counts.
        QTest::newRow("star alone: every dog with a number") << u"*"_s
                                                             << QStringList({u"Asta"_s, u"Bello"_s, u"Cora"_s,
                                                                             u"Dino"_s, u"Emma"_s, u"Fips"_s});
        QTest::newRow("nothing") << u"xyz"_s << QStringList();
    }
    void dogFilter()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        addDog(u"Asta"_s, u"DK 1213"_s);
        addDog(u"Bello"_s, u"SZ 4/19"_s);
        addDog(u"Cora"_s, u"412"_s);
        addDog(u"Dino"_s, u"O'Neil"_s);
        addDog(u"Emma"_s, u"sz 7"_s);
        addDog(u"Fips"_s, u"50%[1]"_s);
        addDog(u"Gina"_s, QVariant());   // no number: never listed while filtering
        addDog(u"Hasso"_s, u""_s);       // an empty number counts as none
        TFormHunde w;
        w.show();
        auto* filter = child<QLineEdit>(&w, u"Edit1"_s);
        int statements = 0;
        // Connected after show(), so the opening itself is not counted and any later statement
        // makes the count differ from 0.
        connect(w.query(), &Dataset::afterOpen, this, [&statements] { ++statements; });
        // The filter text grows key by key, so "12" passes through "1" first. The intermediate
        // steps must not reach the database either.
        type(filter, text);
        QCOMPARE(listed(w.query(), u"name"_s), names);
        QCOMPARE(statements, 0); // the rows already read are filtered
        QVERIFY(Prompts::log().isEmpty());

        // Emptying the text lists all dogs again; reopening starts unfiltered.
        filter->clear();
        // All eight dogs, including Gina and Hasso, who are hidden as long as a filter is set.
        QCOMPARE(w.query()->recordCount(), 8);
        // Puts the text back so that reopening has something to reset.
        filter->setText(text);
        w.reject();
        w.show();
        QVERIFY(filter->text().isEmpty());
        QCOMPARE(w.query()->recordCount(), 8);
    }

    void takeOverShownOnlyWhileWaiting_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("judges") << u"judges"_s;
        QTest::newRow("dogs") << u"dogs"_s;
        QTest::newRow("offices") << u"offices"_s;
    }
    void takeOverShownOnlyWhileWaiting()
    {
        QFETCH(QString, kind);
        auto w = makeWindow(kind);
        auto* take = child<QPushButton>(w.get(), takeOverName(kind));
        w->show();
        // isHidden() is true when the button itself was hidden, which sets this apart from a
        // button that is invisible because its window is.
        QVERIFY(take->isHidden());
        w->reject();
        // State 1 means a caller is waiting for a choice. It is set while the window is closed,
        // and the next show() brings up the button.
        w->selection().state = 1;
        w->show();
        QVERIFY(take->isVisible());
        w->reject();
        QCOMPARE(w->selection().state, 1); // closing without a choice leaves it waiting
    }

    // "übernehmen" hands back the id of the row shown; a new record with values is stored first and
    // its new id handed back; an empty list, a filter without result or an untouched new record
    // hand back an empty id.
    void takeOverChosenId()
    {
        const qlonglong a = addJudge(u"Adler"_s, u"Anna"_s);
        const qlonglong b = addJudge(u"Berg"_s, u"Bert"_s);
        TFormRichter w;
        w.selection().state = 1;
        w.show();
        // Moves to the second judge, since a window that handed back the first row regardless of
        // the current one would otherwise pass.
        QVERIFY(w.query()->locateId(b));
        child<QPushButton>(&w, u"Button3"_s)->click();
        QCOMPARE(w.selection().state, 2);
        QCOMPARE(w.selection().chosenId, QString::number(b));
        QVERIFY(w.isHidden());

        // A typed new judge is stored and taken.
        w.selection().state = 1;
        w.show();
        auto* nav = child<DbNavigator>(&w, u"DBNavigator1"_s);
        nav->button(DbNavigator::Button::Insert)->click();
        type(child<QLineEdit>(&w, u"DBEdit1"_s), u"Neu"_s);
        child<QPushButton>(&w, u"Button3"_s)->click();
        // Reading the id from the table proves that the typed judge was stored by the click
        // itself, before the window is opened again.
        const qlonglong created = sql(u"select id from RICHTER where name = 'Neu'"_s).toLongLong();
        QVERIFY(created > b);
        QCOMPARE(w.selection().chosenId, QString::number(created));

        // An untouched new record: nothing chosen, and it goes.
        w.selection().state = 1;
        w.show();
        // Makes an existing judge current before the insert. The empty id expected below then
        // shows that neither this judge nor the id left from the round before is handed back.
        QVERIFY(w.query()->locateId(a));
        nav->button(DbNavigator::Button::Insert)->click();
        child<QPushButton>(&w, u"Button3"_s)->click();
        QCOMPARE(w.selection().state, 2);
        QCOMPARE(w.selection().chosenId, QString());
        // Adler, Berg and Neu; the untouched record would have been the fourth.
        QCOMPARE(sql(u"select count(*) from RICHTER"_s).toInt(), 3);

        // Dogs: a filter that lists no dog.
        addDog(u"Asta"_s, u"DK 1"_s);
        TFormHunde dogs;
        dogs.selection().state = 1;
        dogs.show();
        type(child<QLineEdit>(&dogs, u"Edit1"_s), u"xyz"_s);
        child<QPushButton>(&dogs, u"Button2"_s)->click();
        QCOMPARE(dogs.selection().chosenId, QString());

        // Offices: an empty list.
        TFormMeldestellen offices;
        offices.selection().state = 1;
        offices.show();
        child<QPushButton>(&offices, u"Button3"_s)->click();
        QCOMPARE(offices.selection().state, 2);
        QCOMPARE(offices.selection().chosenId, QString());
    }

    // Nothing typed is lost: however the window is closed, the typed new record or the changed
    // one is stored; a new record without any value goes.
    void closingStoresTypedRecords_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("how"); // "button", "closebox", "escape"
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("table");
        // Three ways of closing times three windows give nine rows, each with its own empty table.
        for (const QString& how : {u"button"_s, u"closebox"_s, u"escape"_s}) {
            QTest::addRow("judges %s", qPrintable(how)) << u"judges"_s << how << u"DBEdit1"_s << u"RICHTER"_s;
            QTest::addRow("dogs %s", qPrintable(how)) << u"dogs"_s << how << u"DBEdit1"_s << u"HUNDE"_s;
            QTest::addRow("offices %s", qPrintable(how)) << u"offices"_s << how << u"DBEdit1"_s << u"MELDESTELLE"_s;
        }
    }
    void closingStoresTypedRecords()
    {
        QFETCH(QString, kind);
        QFETCH(QString, how);
        QFETCH(QString, field);
        QFETCH(QString, table);
        auto w = makeWindow(kind);
        // Closes the window in the way the data row names: its "Button1", the window's own close,
        // or the Escape key.
        const auto close = [&] {
            if (how == u"button"_s)
                child<QPushButton>(w.get(), u"Button1"_s)->click();
            else if (how == u"closebox"_s)
                w->close();
            else
                QTest::keyClick(w.get(), Qt::Key_Escape);
        };
        w->show();
        // Activation is asynchronous on many platforms, and keyboard focus can't be relied on
        // until the window is active.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        auto* nav = child<DbNavigator>(w.get(), u"DBNavigator1"_s);
        nav->button(DbNavigator::Button::Insert)->click();
        close();
        QVERIFY(w->isHidden());
        QCOMPARE(sql(u"select count(*) from "_s + table).toInt(), 0);

        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // The navigator pointer found before is still valid, because closing merely hides the
        // window and its controls live on.
        nav->button(DbNavigator::Button::Insert)->click();
        type(child<QLineEdit>(w.get(), field), u"Getippt"_s);
        QTest::keyClick(child<QLineEdit>(w.get(), field), Qt::Key_Return); // Enter closes nothing
        QVERIFY(w->isVisible());
        close();
        QVERIFY(w->isHidden());
        // Needs no where clause: the untouched record of the first round left nothing, so the
        // typed one is the sole row.
        QCOMPARE(sql(u"select name from "_s + table).toString(), u"Getippt"_s);

        // A changed record is stored too.
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // The character is added to the text already there, so "Getippt" becomes "Getippt!".
        // Nothing but closing the window then stores the change.
        type(child<QLineEdit>(w.get(), field), u"!"_s);
        close();
        QCOMPARE(sql(u"select name from "_s + table).toString(), u"Getippt!"_s);
        QVERIFY(Prompts::log().isEmpty());
    }

    // Navigator and Ctrl+Delete ask "Delete record?" with the record's name; Cancel keeps it.
    void deleteAsksWithName_data()
    {
        // The informative text starts with the kind of record. A judge is shown with first name
        // before surname, a dog without its number.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("informative");
        QTest::newRow("judge") << u"judges"_s << u"insert into RICHTER (name, vorname) values ('Müller', 'Hans')"_s
                               << u"RICHTER"_s << u"Richter: Hans Müller"_s;
        QTest::newRow("dog") << u"dogs"_s << u"insert into HUNDE (name, zbnr) values ('Asta vom Walde', 'DK 1')"_s
                             << u"HUNDE"_s << u"Hund: Asta vom Walde"_s;
        QTest::newRow("office") << u"offices"_s << u"insert into MELDESTELLE (name) values ('Schulz')"_s
                                << u"MELDESTELLE"_s << u"Meldestelle: Schulz"_s;
    }
    void deleteAsksWithName()
    {
        QFETCH(QString, kind);
        QFETCH(QString, insert);
        QFETCH(QString, table);
        QFETCH(QString, informative);
        // The record is stored twice, so one is left for Ctrl+Delete after the navigator has
        // deleted the other. As both are alike, the expected text holds whichever is current.
        sql(insert);
        sql(insert);
        auto w = makeWindow(kind);
        w->show();
        auto* nav = child<DbNavigator>(w.get(), u"DBNavigator1"_s);
        // Refuses the first question; the table must still hold both records afterwards.
        m_deleteAnswer = false;
        nav->button(DbNavigator::Button::Delete)->click();
        QCOMPARE(Prompts::log().size(), 1);
        QCOMPARE(Prompts::log().last().kind, PromptRequest::Kind::ConfirmDelete);
        QCOMPARE(Prompts::log().last().text, u"Delete record?"_s);
        QCOMPARE(Prompts::log().last().informative, informative);
        QCOMPARE(sql(u"select count(*) from "_s + table).toInt(), 2);

        m_deleteAnswer = true;
        nav->button(DbNavigator::Button::Delete)->click();
        QCOMPARE(sql(u"select count(*) from "_s + table).toInt(), 1);
        auto* grid = child<QTableView>(w.get(), u"DBGrid1"_s);
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        // One question refused, one accepted and one from Ctrl+Delete make three, so each attempt
        // asks exactly once.
        QCOMPARE(Prompts::log().size(), 3);
        QCOMPARE(Prompts::log().last().informative, informative);
        QCOMPARE(sql(u"select count(*) from "_s + table).toInt(), 0);
        // The grid is read-only.
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    void mailButton_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("url");
        QTest::newRow("judge") << u"judges"_s << u"DBEdit7"_s << u"richter@example.org"_s
                               << u"mailto:richter@example.org"_s;
        QTest::newRow("dog owner") << u"dogs"_s << u"DBEdit15"_s << u"halter@example.org"_s
                                   << u"mailto:halter@example.org"_s;
        QTest::newRow("office") << u"offices"_s << u"DBEdit7"_s << u"meldestelle@example.org"_s
                                << u"mailto:meldestelle@example.org"_s;
        // Without an address the button still opens a mail, and the URL is the bare scheme.
        QTest::newRow("empty: no recipient") << u"judges"_s << u"DBEdit7"_s << QString() << u"mailto:"_s;
        // Stored text that would add header fields or a fragment stays part of the address.
        QTest::newRow("hidden bcc") << u"judges"_s << u"DBEdit7"_s << u"a@b.de?bcc=x@y.de"_s
                                    << u"mailto:a@b.de%3Fbcc=x@y.de"_s;
        QTest::newRow("second field") << u"dogs"_s << u"DBEdit15"_s << u"a@b.de?subject=x&cc=x@y.de"_s
                                      << u"mailto:a@b.de%3Fsubject=x&cc=x@y.de"_s;
        // The percent sign is encoded itself, so "%3F" becomes "%253F" and decodes back to "%3F"
        // instead of turning into a question mark. The "#" becomes "%23".
        QTest::newRow("fragment and percent") << u"offices"_s << u"DBEdit7"_s << u"a%3F@b.de#x"_s
                                              << u"mailto:a%253F@b.de%23x"_s;
    }
    void mailButton()
    {
        QFETCH(QString, kind);
        QFETCH(QString, field);
        QFETCH(QString, address);
        QFETCH(QString, url);
        const QString table = kind == u"judges"_s ? u"RICHTER"_s : kind == u"dogs"_s ? u"HUNDE"_s : u"MELDESTELLE"_s;
        const QString column = kind == u"dogs"_s ? u"bemail"_s : u"email"_s;
        // Table and column names can't be bound, so they are put into the text; the address is
        // bound, so its "?", "&" and "#" stay plain data.
        sql(u"insert into %1 (name, %2) values ('X', ?)"_s.arg(table, column), {address});
        auto w = makeWindow(kind);
        w->show();
        // Checks first that the field shows the stored column, so a wrong URL below points to the
        // button and not to the binding.
        QCOMPARE(child<QLineEdit>(w.get(), field)->text(), address);
        child<QToolButton>(w.get(), u"BitBtn1"_s)->click();
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().toString(), url);
        QCOMPARE(m_opened.first().scheme(), u"mailto"_s);
        // An unencoded "?" would start the query part, where mail programs read header fields such
        // as bcc.
        QVERIFY(!m_opened.first().hasQuery());
        QVERIFY(!m_opened.first().hasFragment());
        QCOMPARE(m_opened.first().path(), address);
    }

    // "+" puts the focus into the new record's first field: "Anrede :" of a judge or office, the
    // dog's name (not "Filter ZB-Nr.", where the name would filter the new record away).
    void newRecordStartsAtFirstField_data()
    {
        // The focus starts in a field other than the expected one in each row, so a window that
        // leaves it where it was fails.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("focusBefore");
        QTest::addColumn<QString>("first");
        QTest::newRow("judges") << u"judges"_s << u"DBEdit1"_s << u"DBEdit8"_s;
        QTest::newRow("offices") << u"offices"_s << u"DBEdit1"_s << u"DBEdit8"_s;
        QTest::newRow("dogs from the filter") << u"dogs"_s << u"Edit1"_s << u"DBEdit1"_s;
        QTest::newRow("dogs from the owner") << u"dogs"_s << u"DBEdit9"_s << u"DBEdit1"_s;
    }
    void newRecordStartsAtFirstField()
    {
        QFETCH(QString, kind);
        QFETCH(QString, focusBefore);
        QFETCH(QString, first);
        auto w = makeWindow(kind);
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        child<QLineEdit>(w.get(), focusBefore)->setFocus();
        // Sends a real press and release, so the button can take the focus as its focus policy
        // says. click() would skip that step, and the test would miss a focus left on the button.
        QTest::mouseClick(child<DbNavigator>(w.get(), u"DBNavigator1"_s)->button(DbNavigator::Button::Insert),
                          Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w.get(), first));
        QCOMPARE(w->query()->state(), Dataset::State::Insert);
        w->reject();
    }

    // The dog's "R/H :" offers "R" and "H"; the one chosen is stored.
    void dogRhOffersItems()
    {
        addDog(u"Asta"_s, u"1"_s);
        TFormHunde w;
        w.show();
        auto* rh = child<QComboBox>(&w, u"DBComboBox1"_s);
        QCOMPARE(rh->count(), 2);
        QCOMPARE(rh->itemText(0), u"R"_s);
        QCOMPARE(rh->itemText(1), u"H"_s);
        QCOMPARE(rh->currentText(), QString()); // an empty column is not shown as the first item
        rh->setCurrentIndex(1);
        // setCurrentIndex() does not raise activated(), which Qt keeps for a choice made by the
        // user, so the signal is sent by hand.
        emit rh->activated(1);
        // Closing stores the changed dog, which is why the column can be read right after.
        w.reject();
        QCOMPARE(sql(u"select rh from HUNDE"_s).toString(), u"H"_s);
    }

    // Leaving an invalid address or IBAN warns; the text stays.
    void fieldChecksOnLeaving_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("judge mail") << u"judges"_s << u"DBEdit7"_s << u"kein-at"_s << u"Mailadresse ist nicht gültig !"_s;
        QTest::newRow("judge iban") << u"judges"_s << u"DBEdit10"_s << u"DE00"_s << u"IBAN ist nicht gültig !"_s;
        QTest::newRow("dog mail") << u"dogs"_s << u"DBEdit15"_s << u"kein-at"_s << u"Mailadresse ist nicht gültig !"_s;
        QTest::newRow("office mail") << u"offices"_s << u"DBEdit7"_s << u"kein-at"_s
                                     << u"Mailadresse ist nicht gültig !"_s;
        QTest::newRow("office iban") << u"offices"_s << u"DBEdit10"_s << u"DE00"_s << u"IBAN ist nicht gültig !"_s;
    }
    void fieldChecksOnLeaving()
    {
        QFETCH(QString, kind);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        const QString table = kind == u"judges"_s ? u"RICHTER"_s : kind == u"dogs"_s ? u"HUNDE"_s : u"MELDESTELLE"_s;
        // The window needs a record to show; its mail and IBAN columns are left unset, so the
        // field holds just the typed text.
        sql(u"insert into %1 (name) values ('X')"_s.arg(table));
        auto w = makeWindow(kind);
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        auto* edit = child<QLineEdit>(w.get(), field);
        type(edit, text);
        // Moving the focus to another field of the same window is what sets off the check.
        child<QLineEdit>(w.get(), u"DBEdit1"_s)->setFocus();
        // Waits, as the warning may come by way of the event loop. The whole list is compared, so
        // a second warning logged by then would fail the test.
        QTRY_COMPARE(Prompts::loggedTexts(), QStringList{message});
        QCOMPARE(edit->text(), text);
        w->reject();
    }

    // A check that fails warns once, in a real message box, and the click that left the field then
    // acts: "schließen" closes, another row becomes current. The user releases the mouse button
    // while the box is up, as a click does; the window below the box never gets that release.
    void failedCheckWarnsOnceThenTheClickActs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("clickRow"); // else "schließen"
        QTest::newRow("judge iban, schließen") << u"judges"_s << u"DBEdit10"_s << u"DE00"_s
                                               << u"IBAN ist nicht gültig !"_s << false;
        QTest::newRow("judge iban, another row") << u"judges"_s << u"DBEdit10"_s << u"DE00"_s
                                                 << u"IBAN ist nicht gültig !"_s << true;
        QTest::newRow("office mail, another row") << u"offices"_s << u"DBEdit7"_s << u"kein-at"_s
                                                  << u"Mailadresse ist nicht gültig !"_s << true;
        QTest::newRow("dog mail, schließen") << u"dogs"_s << u"DBEdit15"_s << u"kein-at"_s
                                             << u"Mailadresse ist nicht gültig !"_s << false;
    }
    void failedCheckWarnsOnceThenTheClickActs()
    {
        QFETCH(QString, kind);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(bool, clickRow);
        const QString table = kind == u"judges"_s ? u"RICHTER"_s : kind == u"dogs"_s ? u"HUNDE"_s : u"MELDESTELLE"_s;
        const QString column = kind == u"dogs"_s ? u"bemail"_s : field == u"DBEdit10"_s ? u"iban"_s : u"email"_s;
        // The id of record A is kept because the window may stand on B at the end, and the last
        // check has to read the record that was typed into.
        const qlonglong first = sql(u"insert into %1 (name) values ('A')"_s.arg(table)).toLongLong();
        sql(u"insert into %1 (name) values ('B')"_s.arg(table));
        auto w = makeWindow(kind);
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QCOMPARE(w->query()->currentRow(), 0);
        auto* edit = child<QLineEdit>(w.get(), field);
        type(edit, text);

        QWidget* target = nullptr;
        QPoint at;
        if (clickRow) {
            auto* grid = child<QTableView>(w.get(), u"DBGrid1"_s);
            target = grid->viewport();
            // Row 1 is record B. visualRect() gives viewport coordinates, so the mouse events go
            // to the viewport and not to the grid.
            at = grid->visualRect(grid->model()->index(1, 1)).center();
        } else {
            target = child<QPushButton>(w.get(), u"Button1"_s);
            at = target->rect().center();
        }
        // Without the hook the prompt appears as a real QMessageBox, which runs its own event loop
        // and takes the mouse release.
        Prompts::clearHook();
        int boxes = 0;
        QTimer user;
        // Plays the user: every tick looks for an open message box, lets go of the mouse button
        // while it is up and then presses OK. Ticks without a box do nothing.
        connect(&user, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            ++boxes;
            QTest::mouseRelease(target, Qt::LeftButton, {}, at);
            box->button(QMessageBox::Ok)->click();
        });
        // Has to run before the press. A box opened while the press is handled keeps mousePress()
        // from returning until this timer closes it.
        user.start(10);
        // Only a press; the release comes from the timer while the box is up.
        QTest::mousePress(target, Qt::LeftButton, {}, at);
        // Leaves time for about ten ticks, so a warning that comes late, or a second one, is still
        // met and counted.
        QTest::qWait(100);
        user.stop();

        QCOMPARE(Prompts::loggedTexts(), QStringList{message});
        QCOMPARE(boxes, 1);
        if (clickRow) {
            // The press alone has to make row 1 current, although the box came in between.
            QCOMPARE(w->query()->currentRow(), 1);
            QVERIFY(!edit->hasFocus());
            // The next click into the list neither warns nor is swallowed.
            auto* grid = child<QTableView>(w.get(), u"DBGrid1"_s);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
            QCOMPARE(w->query()->currentRow(), 0);
            QCOMPARE(boxes, 1);
            w->reject();
        } else {
            // The window may close a little later through the event loop, so this waits instead of
            // checking once.
            QTRY_VERIFY(w->isHidden());
        }
        // Storing is never blocked: the text went with its own record.
        QCOMPARE(sql(u"select %1 from %2 where id = ?"_s.arg(column, table), {first}).toString(), text);
    }
};

// Supplies main() with a QApplication and runs the private slots as tests. The moc include after
// it is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestMasterDataWindows)
#include "test_masterdatawindows.moc"
