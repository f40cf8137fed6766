/*
 * Checks how typed IBANs, e-mail addresses and dates are judged, and how short dates are
 * completed. Qt Test calls a slot ending in _data to build a table of named rows, then runs the
 * slot of the same name once for every row. That slot fetches its columns by name and compares one
 * result, so the column names and types within a pair must agree. Rows share no state and can be
 * added or moved freely.
 */
#include "checks/inputchecks.h"

#include <QTest>

using namespace qenta;

class TestInputChecks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Blanks, lower case and a leading word IBAN are accepted; hyphens, tabs and an umlaut are
    // not. The odd row 0001 is valid because the check is arithmetic: with the first four
    // characters moved to the back the number is 1, and 1 modulo 97 is 1.
    void iban_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("published DE") << "DE89 3704 0044 0532 0130 00" << true;
        QTest::newRow("lower case, no blanks") << "de89370400440532013000" << true;
        QTest::newRow("word IBAN in front") << "IBAN DE89 3704 0044 0532 0130 00" << true;
        QTest::newRow("wrong check digits") << "DE88 3704 0044 0532 0130 00" << false;
        QTest::newRow("letters in account") << "GB82 WEST 1234 5698 7654 32" << true;
        QTest::newRow("hyphens") << "DE89-3704-0044-0532-0130-00" << false;
        QTest::newRow("tabs") << "DE89\t3704\t0044\t0532\t0130\t00" << false;
        QTest::newRow("blanks only") << "   " << false;
        QTest::newRow("0001") << "0001" << true;
        QTest::newRow("one digit") << "1" << false;
        QTest::newRow("two digits") << "12" << false;
        QTest::newRow("umlaut") << "DE89 3704 0044 0532 0130 0Ä" << false;
    }
    void iban()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(checks::isValidIban(text), valid);
    }

    // The first four characters go to the back, letters count as 10 to 35, and the resulting
    // number is taken modulo 97; a valid IBAN leaves 1. The check digits end up last, so lowering
    // 89 to 88 lowers the number by one and leaves 0.
    void ibanRemainder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("remainder");
        QTest::newRow("empty") << "" << 0;
        // Fewer than four characters: appended whole, then the first four deleted.
        QTest::newRow("one character") << "1" << 0;
        // 12 becomes 1212, of which nothing is left after the deletion, so 0. A01 becomes A01A01
        // and leaves 01, so 1; 123 becomes 123123 and leaves 23.
        QTest::newRow("two characters") << "12" << 0;
        QTest::newRow("three characters") << "A01" << 1;
        QTest::newRow("three digits") << "123" << 23;
        // A character that is neither a letter nor a digit gives 0, which cannot be mistaken for
        // the 1 of a valid IBAN.
        QTest::newRow("not a digit") << "DE89.370" << 0;
        QTest::newRow("valid") << "DE89370400440532013000" << 1;
        QTest::newRow("check 88") << "DE88370400440532013000" << 0;
    }
    void ibanRemainder()
    {
        QFETCH(QString, text);
        QFETCH(int, remainder);
        QCOMPARE(checks::ibanRemainder(text), remainder);
    }

    // Capitals are allowed before the @ but not in the domain. Blanks around the address and a
    // word with a colon in front of it do no harm.
    void email_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("lower case") << "max.mustermann@example.de" << true;
        QTest::newRow("capital domain") << "max@Example.de" << false;
        QTest::newRow("all capitals") << "MAX@EXAMPLE.DE" << false;
        QTest::newRow("capitalised names") << "Max.Mustermann@example.de" << true;
        QTest::newRow("domain without dot") << "max@localhost" << false;
        QTest::newRow("local part ends in dot") << "max.@example.de" << false;
        QTest::newRow("blanks around") << "  max@example.de  " << true;
        QTest::newRow("word and colon") << "Mail: max@example.de" << true;
        QTest::newRow("ip literal") << "max@[192.168.1.10]" << true;
        QTest::newRow("blanks only") << "   " << false;
        QTest::newRow("no at") << "max.example.de" << false;
    }
    void email()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(checks::isValidEmail(text), valid);
    }

    // Two rules must hold together: the form of two, two and four digits with full stops, and a
    // day that exists in the calendar.
    void date_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ordinary") << "05.03.2024" << true;
        QTest::newRow("leap day") << "29.02.2024" << true;
        QTest::newRow("no leap day") << "29.02.2025" << false;
        QTest::newRow("31 February") << "31.02.2025" << false;
        QTest::newRow("month 13") << "01.13.2025" << false;
        QTest::newRow("one digit") << "1" << false;
        QTest::newRow("short day") << "5.3.2024" << false;
        QTest::newRow("two-digit year") << "05.03.24" << false;
        QTest::newRow("other separator") << "05-03-2024" << false;
        QTest::newRow("blank after") << "05.03.2024 " << false;
        // A pattern that ends in a plain $ would let this line break through.
        QTest::newRow("line break after") << "05.03.2024\n" << false;
        QTest::newRow("year 0") << "01.01.0000" << false;
        // Unicode counts these characters as digits too, so a test for digits in general would
        // accept them.
        QTest::newRow("arabic digits") << QString::fromUtf8("٠٥.٠٣.٢٠٢٤") << false;
    }
    void date()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(checks::isValidDate(text), valid);
    }

    // Day and month are padded to two digits and a two-digit year gets 20 in front. A text of any
    // other form comes back exactly as it was, even with just a blank behind it.
    void completeDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("completed");
        QTest::newRow("short day, month and year") << "17.4.27" << "17.04.2027";
        QTest::newRow("short day") << "1.12.2026" << "01.12.2026";
        QTest::newRow("two-digit year") << "05.03.24" << "05.03.2024";
        QTest::newRow("year 00") << "1.1.00" << "01.01.2000";
        QTest::newRow("complete already") << "05.03.2024" << "05.03.2024";
        // The calendar is left to isValidDate, which has to reject the completed text.
        QTest::newRow("not a real date: only the form") << "31.2.27" << "31.02.2027";
        QTest::newRow("three-digit year") << "17.4.027" << "17.4.027";
        QTest::newRow("one-digit year") << "17.4.7" << "17.4.7";
        QTest::newRow("three-digit day") << "117.4.27" << "117.4.27";
        QTest::newRow("no year") << "17.4." << "17.4.";
        QTest::newRow("blank after") << "17.4.27 " << "17.4.27 ";
        QTest::newRow("other separator") << "17-4-27" << "17-4-27";
        QTest::newRow("line break after") << "17.4.27\n" << "17.4.27\n";
        QTest::newRow("arabic digits") << QString::fromUtf8("١٧.٤.٢٧") << QString::fromUtf8("١٧.٤.٢٧");
        QTest::newRow("empty") << "" << "";
    }
    void completeDate()
    {
        QFETCH(QString, text);
        QFETCH(QString, completed);
        QCOMPARE(checks::completeDate(text), completed);
    }
};

// Runs without a GUI application object, as plain text functions need none.
QTEST_GUILESS_MAIN(TestInputChecks)
#include "test_inputchecks.moc"
