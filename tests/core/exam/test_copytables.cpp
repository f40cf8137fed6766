/*
 * Checks the tables that say which master data column is copied into which column of an exam or an
 * entry. Each table is split into its sources and its targets, and both lists are compared in
 * order with the names expected. The last cases look the names up in the schema and compare the
 * statements that fetch a chosen row. The cases share no state and open no database, so they can
 * run in any order.
 */
#include "exam/copytables.h"
#include "store/schema.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace qenta::exam;

namespace {

// Keeps the table's order and any duplicate, so a comparison fails on swapped columns as well as
// on missing ones.
QStringList sources(const QList<ColumnCopy>& table)
{
    QStringList out;
    for (const ColumnCopy& c : table)
        out << c.source;
    return out;
}

// Walks the table in the same order as sources(), so entry i of both lists belongs to the same
// copied column.
QStringList targets(const QList<ColumnCopy>& table)
{
    QStringList out;
    for (const ColumnCopy& c : table)
        out << c.target;
    return out;
}

// The order matters: judgeSlots takes the first eleven by position and gives them the slot's
// prefix. The last one, richternummer, is handled apart because its target is spelled differently
// from slot to slot, such as plrichternr and r2richternummer.
const QStringList judgeSources{u"anrede"_s, u"name"_s, u"vorname"_s, u"strasse"_s, u"plz"_s, u"ort"_s,
                               u"telefon"_s, u"email"_s, u"bank"_s, u"iban"_s, u"verein"_s, u"richternummer"_s};

} // namespace

class TestCopyTables : public QObject
{
    Q_OBJECT
private slots:
    // The slot travels through the table as an int and is cast back to JudgeSlot in judgeSlots.
    void judgeSlots_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("numberColumn");
        QTest::addColumn<QString>("wsColumn"); // empty: the WS number is not copied
        QTest::newRow("pl") << int(JudgeSlot::Pl) << u"plrichternr"_s << QString();
        QTest::newRow("ro") << int(JudgeSlot::Ro) << u"rorichternr"_s << u"rowsnr"_s;
        QTest::newRow("r2") << int(JudgeSlot::R2) << u"r2richternummer"_s << u"r2wsnr"_s;
        QTest::newRow("r3") << int(JudgeSlot::R3) << u"r3richternr"_s << QString();
        QTest::newRow("ra") << int(JudgeSlot::Ra) << u"rarichternr"_s << u"rawsnr"_s;
    }
    void judgeSlots()
    {
        QFETCH(int, slot);
        QFETCH(QString, numberColumn);
        QFETCH(QString, wsColumn);
        const auto s = JudgeSlot(slot);
        const QString prefix = slotPrefix(s);
        const QList<ColumnCopy> table = judgeCopyTable(s);

        QStringList expectedSources = judgeSources;
        QStringList expectedTargets;
        // The columns from anrede to verein keep their own name behind the prefix; the number
        // column is then added as the twelfth target.
        for (const QString& c : judgeSources.mid(0, 11))
            expectedTargets << prefix + c;
        expectedTargets << numberColumn;
        // For Ro, R2 and Ra both lists grow to thirteen entries; for Pl and R3 they stay at
        // twelve. The WS number comes last, so the first twelve targets are the ones to empty.
        if (!wsColumn.isEmpty()) {
            expectedSources << u"wsnr"_s;
            expectedTargets << wsColumn;
        }
        QCOMPARE(sources(table), expectedSources);
        QCOMPARE(targets(table), expectedTargets);

        // "Löschen" empties the twelve person columns and leaves the WS number alone.
        QCOMPARE(judgeSlotColumns(s), expectedTargets.mid(0, 12));
    }

    void officeAndDog()
    {
        QCOMPARE(sources(officeCopyTable()),
                 QStringList({u"anrede"_s, u"name"_s, u"vorname"_s, u"strasse"_s, u"plz"_s, u"ort"_s, u"telefon"_s,
                              u"email"_s, u"bank"_s, u"iban"_s}));
        // An office column only gets an "m" before its name: "plz" goes to "mplz".
        for (const ColumnCopy& c : officeCopyTable())
            QCOMPARE(c.target, u'm' + c.source);
        // Ten different names in the set mean that no column is listed twice among those to empty.
        const QStringList emptied = officeColumns();
        QCOMPARE(QSet<QString>(emptied.cbegin(), emptied.cend()).size(), 10);
        QCOMPARE(emptied, targets(officeCopyTable()));

        QCOMPARE(sources(dogCopyTable()),
                 QStringList({u"name"_s, u"zbnr"_s, u"verein"_s, u"wtag"_s, u"chip"_s, u"mutter"_s, u"vater"_s, u"rh"_s,
                              u"banrede"_s, u"bname"_s, u"bvorname"_s, u"bstrasse"_s, u"bplz"_s, u"bort"_s,
                              u"btelefon"_s, u"bemail"_s}));
        // A dog's columns have the same names in the entry, so targets and sources must be equal.
        QCOMPARE(targets(dogCopyTable()), sources(dogCopyTable()));
    }

    // Every column named exists in the schema, so a take-over never fails on a name.
    void columnsExistInSchema()
    {
        const auto* judges = qenta::store::table(u"RICHTER"_s);
        const auto* offices = qenta::store::table(u"MELDESTELLE"_s);
        const auto* dogs = qenta::store::table(u"HUNDE"_s);
        const auto* exams = qenta::store::table(u"PRUEFUNGEN"_s);
        const auto* entries = qenta::store::table(u"MELDUNGEN"_s);
        // The pointers are used without a further check below, so the case ends here if a table is
        // not found.
        QVERIFY(judges && offices && dogs && exams && entries);
        // Collects the exam columns written so far. The judge slots and the office all fill the
        // same exam row, so a target used twice would let one take-over overwrite another person's
        // data.
        QSet<QString> filled;
        for (JudgeSlot s : allJudgeSlots) {
            for (const ColumnCopy& c : judgeCopyTable(s)) {
                QVERIFY2(judges->column(c.source), qPrintable(c.source));
                QVERIFY2(exams->column(c.target), qPrintable(c.target));
                QVERIFY2(!filled.contains(c.target), qPrintable(c.target));
                filled.insert(c.target);
            }
        }
        for (const ColumnCopy& c : officeCopyTable()) {
            QVERIFY2(offices->column(c.source), qPrintable(c.source));
            QVERIFY2(exams->column(c.target), qPrintable(c.target));
            QVERIFY2(!filled.contains(c.target), qPrintable(c.target));
        }
        // Every dog column but the id is copied; nothing of the entry beyond them.
        QCOMPARE(dogCopyTable().size(), dogs->columns.size() - 1);
        for (const ColumnCopy& c : dogCopyTable()) {
            QVERIFY2(dogs->column(c.source), qPrintable(c.source));
            QVERIFY2(entries->column(c.target), qPrintable(c.target));
        }
    }

    // The texts are compared exactly, with the case of the table names; the id stays a placeholder
    // to be bound.
    void chosenRowStatements()
    {
        QCOMPARE(chosenRowStatement(MasterTable::Judges), u"Select * from Richter where ID = ?"_s);
        QCOMPARE(chosenRowStatement(MasterTable::Offices), u"Select * from MELDESTELLE where ID = ?"_s);
        QCOMPARE(chosenRowStatement(MasterTable::Dogs), u"Select * from Hunde where ID = ?"_s);
    }
};

QTEST_GUILESS_MAIN(TestCopyTables)
#include "test_copytables.moc"
