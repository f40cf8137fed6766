/*
 * Checks the rules that turn an exam's data into file names, captions, coordinates, recipient
 * lists and German messages. The functions under test take plain values and return plain values,
 * so no database or window is involved. Most cases are tables of inputs and expected results that
 * the function of the same name runs row by row; the short ones compare directly.
 */
#include "exam/examrules.h"

#include <QTest>

using namespace qenta::exam;

// Makes Person known to Qt's meta-type system, so that the table in recipients_data can carry a
// Person in a column.
Q_DECLARE_METATYPE(Person)

class TestExamRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Type, place and date are joined by underscores. Blanks, full stops and forbidden characters
    // each become one underscore and are not merged, so "St. Georgen" gives "St__Georgen"; umlauts
    // and hyphens stay.
    void fileStem_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("stem");
        QTest::newRow("plain") << "JP" << "Bad Hersfeld" << "12.04.2024" << "JP_Bad_Hersfeld_12_04_2024";
        QTest::newRow("umlaut kept, slash replaced") << "VStP" << "Groß-Gerau/Süd" << "1.5.2024" << "VStP_Groß-Gerau_Süd_1_5_2024";
        QTest::newRow("full stop and blank") << "JP" << "St. Georgen" << "05.04.2025" << "JP_St__Georgen_05_04_2025";
        QTest::newRow("no type") << "" << "Bad Sooden" << "05.04.2025" << "_Bad_Sooden_05_04_2025";
        // Empty parts keep their separators: "JP", nothing and nothing give "JP" with two
        // underscores.
        QTest::newRow("empty place and date") << "JP" << "" << "" << "JP__";
        // Nine characters that Windows refuses in file names stand between the letters a to j. The
        // underscore at the end is the separator before the empty date.
        QTest::newRow("every forbidden character") << "ZS" << "a\\b/c:d*e?f\"g<h>i|j" << "" << "ZS_a_b_c_d_e_f_g_h_i_j_";
        QTest::newRow("empty type") << "" << "Ort" << "" << "_Ort_";
    }
    void fileStem()
    {
        QFETCH(QString, type);
        QFETCH(QString, place);
        QFETCH(QString, date);
        QFETCH(QString, stem);
        QCOMPARE(examFileStem(type, place, date), stem);
        // The folder is passed with its slash at the end; the expected path continues directly
        // with "PDF/".
        QCOMPARE(invitationPdfPath("/p/", stem), "/p/PDF/Einladung_" + stem + ".pdf");
        QCOMPARE(overviewPdfPath("/p/", stem), "/p/PDF/Aufstellung_" + stem + ".pdf");
    }

    // WT, BP and ZS have states of their own; the other types tried, even an empty one, get the
    // standard captions, the third judge and the exam page.
    void typeStates_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<bool>("judge3");
        QTest::addColumn<int>("page");
        const QStringList standard{"Richterobmann", "Richter 2", "Richteranwärter"};
        QTest::newRow("WT") << "WT" << QStringList{"WS 1", "WS 2", "WS Anwärter"} << false << int(ResultPage::Wt);
        QTest::newRow("BP") << "BP" << standard << false << int(ResultPage::Exam);
        QTest::newRow("ZS") << "ZS" << QStringList{"Ringschreiber", "ZS Richter", "Richteranwärter"} << false
                            << int(ResultPage::Zs);
        QTest::newRow("JP") << "JP" << standard << true << int(ResultPage::Exam);
        QTest::newRow("empty") << "" << standard << true << int(ResultPage::Exam);
        // The type is compared with its case, so "wt" falls to the standard state.
        QTest::newRow("lower-case wt is not WT") << "wt" << standard << true << int(ResultPage::Exam);
    }
    void typeStates()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, captions);
        QFETCH(bool, judge3);
        QFETCH(int, page);
        const TypeState s = typeState(type);
        // Gathers the captions of slots 2, 3 and 5 in one list, so that one column of the table
        // covers them.
        QCOMPARE(QStringList({s.slot2Caption, s.slot3Caption, s.slot5Caption}), captions);
        QCOMPARE(s.judge3Shown, judge3);
        QCOMPARE(int(s.resultPage), page);
    }

    // Text that is not a number as a whole gives 0.0, not an error. Leading blanks are accepted
    // but a trailing one is not, and the decimal sign is a point: "51,5" gives 0.0.
    void coordinates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "51.2345" << 51.2345;
        QTest::newRow("negative, 10 chars") << "-51.234567" << -51.234567;
        QTest::newRow("leading blanks") << "  9.8765" << 9.8765;
        QTest::newRow("plus sign") << "+9.5" << 9.5;
        QTest::newRow("exponent") << "5.1e1" << 51.0;
        QTest::newRow("decimal comma") << "51,5" << 0.0;
        QTest::newRow("trailing blank") << "9.8765 " << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("letters") << "N51.2" << 0.0;
    }
    void coordinates()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        // QCOMPARE allows doubles a small relative difference; where 0.0 is expected, only an
        // exact zero passes.
        QCOMPARE(parseCoordinate(text), value);
    }

    // The list starts with "alle", also when nobody has an address; then come the office and the
    // judges in the order given.
    void recipients_data()
    {
        QTest::addColumn<Person>("office");
        QTest::addColumn<QList<Person>>("judges");
        QTest::addColumn<QStringList>("items");
        const Person office{"Eva", "Amt", "lg@example.de"};
        QTest::newRow("nobody") << Person{} << QList<Person>{} << QStringList{"alle"};
        // Max Leiter has the address of the office, which is listed already, so he gets no line of
        // his own.
        QTest::newRow("office and management share an address")
            << office << QList<Person>{{"Max", "Leiter", "lg@example.de"}, {"Udo", "Obmann", "udo@example.de"}}
            << QStringList{"alle", "Eva Amt (lg@example.de)", "Udo Obmann (udo@example.de)"};
        // Bea is left out because Anna's address, listed before, ends with hers; the third judge
        // is left out for having no address.
        QTest::newRow("tail of an earlier address")
            << Person{} << QList<Person>{{"Anna", "A", "xanna@example.de"}, {"Bea", "B", "anna@example.de"}, {"C", "D", ""}}
            << QStringList{"alle", "Anna A (xanna@example.de)"};
    }
    void recipients()
    {
        QFETCH(Person, office);
        QFETCH(QList<Person>, judges);
        QFETCH(QStringList, items);
        QCOMPARE(judgeGroupItems(office, judges), items);
    }

    // The order numbers run from 1 up to and including the count; a count of 0 gives an empty
    // list.
    void orderAndNotice()
    {
        QCOMPARE(orderItems(0), QStringList());
        QCOMPARE(orderItems(4), QStringList({"1", "2", "3", "4"}));
        QCOMPARE(sentNotice("12.04.2024"), QString("Einladung wurde am 12.04.2024 versendet !!!"));
    }

    // The wording depends on the number of entries: none, one or several. Without a date the "vom"
    // part is dropped.
    void deleteDescriptions()
    {
        QCOMPARE(examDeleteDescription("Herbst", "02.10.2024", 0),
                 QString("Die Prüfung „Herbst“ vom 02.10.2024 wird gelöscht. Sie hat keine Meldungen."));
        QCOMPARE(examDeleteDescription("Herbst", "", 1), QString("Die Prüfung „Herbst“ wird mit ihrer einen Meldung gelöscht."));
        // A title of blanks counts as no title.
        QCOMPARE(examDeleteDescription(" ", "02.10.2024", 12),
                 QString("Die Prüfung ohne Titel vom 02.10.2024 wird mit ihren 12 Meldungen gelöscht."));
        QCOMPARE(entryDeleteDescription("Asta vom Moor"), QString("Die Meldung des Hundes „Asta vom Moor“ wird gelöscht."));
        QCOMPARE(entryDeleteDescription(""), QString("Die Meldung ohne Hundenamen wird gelöscht."));
    }
};


QTEST_GUILESS_MAIN(TestExamRules)
#include "test_examrules.moc"
