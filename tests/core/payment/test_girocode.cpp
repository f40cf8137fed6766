/*
 * Checks the text of payment QR codes for exam fees and the picture drawn from it. The rows start
 * from one sample input, change the values under test and compare the payload with lines put
 * together by hand; an empty payload means that no code can be made. Further tests start from an
 * exam's stored values, read amounts from free fee text and add a purpose that names one dog. The
 * last test draws the code and has an outside QR reader decode it, so the picture is judged apart
 * from the code that made it.
 */
#include "payment/girocode.h"
#include "qrread.h"

#include <QTest>

using namespace qenta::payment;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(qenta::payment::GirocodeInput)

namespace {

// The fields are filled by position, so this list depends on the order of the members in
// GirocodeInput. The IBAN carries the blanks people type, which the payload must drop.
GirocodeInput sample()
{
    return {u"Maria"_s, u"Müller"_s, u"DE89 3704 0044 0532 0130 00"_s, u"JP"_s, u"Grünwald"_s, u"12.04.2025"_s};
}

QByteArray lines(const QString& name, const QString& iban, const QString& text)
{
    // Eleven lines, the text being the last, with no line break added after it. The fifth is
    // empty, as are the three between IBAN and text; the first of those three takes the amount
    // when there is one.
    return (u"BCD\n002\n1\nSCT\n\n"_s + name + u'\n' + iban + u"\n\n\n\n"_s + text).toUtf8();
}

} // namespace

class TestGirocode final : public QObject
{
    Q_OBJECT

private slots:
    void payload_data()
    {
        QTest::addColumn<GirocodeInput>("input");
        QTest::addColumn<QByteArray>("expected");
        const QString iban = u"DE89370400440532013000"_s;
        QTest::newRow("registration office") << sample() << lines(u"Maria Müller"_s, iban, u"Meldegeld JP 12.04.2025 Grünwald"_s);

        GirocodeInput in = sample();
        in.iban = u"iban de89 3704 0044 0532 0130 00"_s;
        QTest::newRow("IBAN written with the word and in small letters")
            << in << lines(u"Maria Müller"_s, iban, u"Meldegeld JP 12.04.2025 Grünwald"_s);

        in = sample();
        // The last digit is 1 instead of 0, so the number no longer agrees with its check digits.
        in.iban = u"DE89 3704 0044 0532 0130 01"_s;
        QTest::newRow("IBAN fails the check") << in << QByteArray();
        in.iban.clear();
        QTest::newRow("no IBAN") << in << QByteArray();

        in = sample();
        in.officeFirstName.clear();
        in.officeName.clear();
        QTest::newRow("no beneficiary") << in << QByteArray();
        in.officeName = u"Meldestelle"_s;
        QTest::newRow("name only") << in << lines(u"Meldestelle"_s, iban, u"Meldegeld JP 12.04.2025 Grünwald"_s);

        in = sample();
        // Maria, a blank and 80 letters make 86 characters; 70 remain, 64 of them the repeated
        // letter. The limit counts characters, not bytes: those 70 take 134 bytes.
        in.officeName = QString(80, u'ä');
        in.place = QString(200, u'o');
        QTest::newRow("cut to 70 characters; a place of one word too long is left out")
            << in
            << lines((u"Maria "_s + QString(80, u'ä')).left(70), iban, u"Meldegeld JP 12.04.2025"_s);

        in = sample();
        // The format separates its fields by line breaks, so one inside a value would push the
        // later fields down. CR LF becomes one blank, not two.
        in.place = u"Grün-\nwald\r\nOst"_s;
        in.officeName = u"Mül\nler"_s;
        QTest::newRow("line breaks inside a value") << in << lines(u"Maria Mül ler"_s, iban, u"Meldegeld JP 12.04.2025 Grün- wald Ost"_s);

        // 70 three-byte characters in the name: the text gives way to stay within 331 bytes.
        in = sample();
        in.officeFirstName = QString(70, u'€');
        in.officeName.clear();
        in.place = QString(140, u'€');
        const QByteArray head = lines(QString(70, u'€'), iban, {});
        // The purpose gives way by whole words: 252 bytes before it leave room for two of them.
        in.place = (QString(8, u'€') + u' ').repeated(14);
        // 15 bytes up to the name, 210 for the name, 1 break, 22 for the IBAN and 4 breaks make
        // 252. That leaves 79 of 331: the 24 before the place and two words come to 73 without the
        // last blank, and a third word would make 98.
        QVERIFY(head.size() == 252);
        QTest::newRow("byte limit")
            << in << head + (u"Meldegeld JP 12.04.2025 "_s + (QString(8, u'€') + u' ').repeated(2)).trimmed().toUtf8();
    }
    // The purpose is short and whole: the place up to its first comma, never cut inside a word.
    void purpose_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("expected");
        QTest::newRow("place with street and postcode")
            << u"Hundesportplatz Rendsburg, Am Kanal 3, 24768 Rendsburg"_s << u"17.04.2027"_s
            << u"Meldegeld JP 17.04.2027 Hundesportplatz Rendsburg"_s;
        QTest::newRow("no date") << u"Grünwald"_s << QString() << u"Meldegeld JP Grünwald"_s;
        QTest::newRow("no place") << QString() << u"12.04.2025"_s << u"Meldegeld JP 12.04.2025"_s;
        QTest::newRow("blanks and a line break") << u"  Bad  Sooden-\nAllendorf "_s << u"12.04.2025"_s
                                                 << u"Meldegeld JP 12.04.2025 Bad Sooden- Allendorf"_s;
        const QString word = u"Hundesportgelände"_s; // 17 characters
        QString longPlace;
        for (int i = 0; i < 8; ++i)
            longPlace += word + u' ';
        // 24 + 6 words and blanks = 131; the seventh word would pass 140.
        QTest::newRow("long place ends before a word")
            << longPlace << u"12.04.2025"_s << u"Meldegeld JP 12.04.2025 "_s + (word + u' ').repeated(6).trimmed();
    }
    void purpose()
    {
        QFETCH(QString, place);
        QFETCH(QString, date);
        QFETCH(QString, expected);
        GirocodeInput in = sample();
        in.place = place;
        in.date = date;
        QCOMPARE(qenta::payment::paymentPurpose(in), expected);
        QVERIFY(qenta::payment::girocodePayload(in).endsWith(expected.toUtf8()));
    }

    void payload()
    {
        QFETCH(GirocodeInput, input);
        QFETCH(QByteArray, expected);
        const QByteArray payload = girocodePayload(input);
        QCOMPARE(QString::fromUtf8(payload), QString::fromUtf8(expected));
        QVERIFY(payload.size() <= maxPayloadBytes);
        // A picture exists exactly when there is a payload, so the rows without a valid IBAN or a
        // name must give a null image.
        QCOMPARE(girocodeImage(payload).isNull(), payload.isEmpty());
    }

    void examRow()
    {
        const QVariantMap exam{{u"mvorname"_s, u"Maria"_s},   {u"mname"_s, u"Müller"_s},
                               {u"miban"_s, u"DE89 3704 0044 0532 0130 00"_s}, {u"pruefungart"_s, u"JP"_s},
                               {u"port"_s, u"Grünwald"_s},    {u"datum"_s, u"12.04.2025"_s}};
        QCOMPARE(girocodePayload(girocodeInputFromExam(exam)), girocodePayload(sample()));
        // The same values are offered as a map and as a hash; the pictures must be equal whichever
        // container the caller has.
        QCOMPARE(girocodeForExam(QVariantHash(exam.constKeyValueBegin(), exam.constKeyValueEnd())), girocodeForExam(exam));
        QVERIFY(!girocodeForExam(exam).isNull());
        QVERIFY(girocodeForExam(QVariantMap{{u"miban"_s, u"DE00"_s}}).isNull());
    }

    // The picture read back by a QR reader (zbarimg of zbar-tools) gives exactly the payload.
    // The amount of one entry's code comes from the fee text when that begins with an amount.
    void feeAmount_data()
    {
        QTest::addColumn<QString>("fee");
        QTest::addColumn<qint64>("cents"); // -1: no amount
        QTest::newRow("euro sign") << u"45 €"_s << qint64(4500);
        QTest::newRow("comma and EUR") << u"45,00 EUR"_s << qint64(4500);
        // A single decimal counts tenths, so 45,5 is 4550 cents and not 4505.
        QTest::newRow("one decimal") << u"45,5 €"_s << qint64(4550);
        QTest::newRow("point") << u"37.50"_s << qint64(3750);
        QTest::newRow("dash for the cents") << u"45,- €"_s << qint64(4500);
        QTest::newRow("euro sign right after") << u"45€"_s << qint64(4500);
        QTest::newRow("blanks before") << u"  60 € Mitglieder"_s << qint64(6000);
        QTest::newRow("plain number") << u"45"_s << qint64(4500);
        QTest::newRow("empty") << QString() << qint64(-1);
        QTest::newRow("text first") << u"ca. 45 €"_s << qint64(-1);
        QTest::newRow("euro sign first") << u"€ 45"_s << qint64(-1);
        // Thousands separators and three decimals are refused rather than guessed: read by its
        // first point, 1.234,00 could pass for 1.23.
        QTest::newRow("thousands separator") << u"1.234,00 €"_s << qint64(-1);
        QTest::newRow("three decimals") << u"45,000"_s << qint64(-1);
        QTest::newRow("zero") << u"0,00 €"_s << qint64(-1);
        QTest::newRow("word") << u"frei"_s << qint64(-1);
    }
    void feeAmount()
    {
        QFETCH(QString, fee);
        QFETCH(qint64, cents);
        const std::optional<qint64> amount = feeAmountCents(fee);
        QCOMPARE(amount.value_or(-1), cents);
    }

    void entryPayload()
    {
        GirocodeInput in = sample();
        const QString purpose = entryPaymentPurpose(in, u"Asta vom Förstergrund"_s, u"DD 12345/21"_s);
        QCOMPARE(purpose, u"Meldegeld JP 12.04.2025 Grünwald Asta vom Förstergrund ZB-Nr. DD 12345/21"_s);
        // The amount takes the line right after the IBAN; two empty lines remain before the
        // purpose.
        QCOMPARE(girocodePayload(in, purpose, feeAmountCents(u"45,00 EUR"_s)),
                 (u"BCD\n002\n1\nSCT\n\nMaria Müller\nDE89370400440532013000\nEUR45.00\n\n\n"_s + purpose).toUtf8());
        // A long place gives way; the dog and its number stay whole.
        in.place = QString(60, u'x') + u' ' + QString(60, u'y');
        // In full this would be 24 + 121 + 1 + 40 = 186 characters. With only the first word of
        // the place it is 125, within the limit of 140.
        const QString cut = entryPaymentPurpose(in, u"Asta vom Förstergrund"_s, u"DD 12345/21"_s);
        QVERIFY(cut.size() <= maxRemittanceLength);
        QVERIFY(cut.endsWith(u" Asta vom Förstergrund ZB-Nr. DD 12345/21"_s));
        QCOMPARE(epcAmount(5), u"EUR0.05"_s);
    }

    // Purposes of every length around the limit: never over 140 characters, the dog's number at
    // the end whenever the dog's part fits at all, and the payload carries the purpose whole.
    void entryPurposeAroundTheLimit_data()
    {
        // The letters take 1, 2 or 3 bytes in UTF-8, so the rows reach the character limit with
        // different byte counts.
        QTest::addColumn<QChar>("letter");
        QTest::addColumn<QString>("dog");
        QTest::newRow("short dog") << QChar(u'x') << u"Asta"_s;
        QTest::newRow("long dog") << QChar(u'x') << u"Asta vom langen Namen des Förstergrundes am See"_s;
        QTest::newRow("umlauts in the place") << QChar(u'ß') << u"Asta vom Förstergrund"_s;
        QTest::newRow("euro signs in the place") << QChar(u'€') << u"Asta vom Förstergrund"_s;
        QTest::newRow("umlauts in the dog") << QChar(u'x') << QString(40, u'ä') + u" vom Grund"_s;
    }
    void entryPurposeAroundTheLimit()
    {
        QFETCH(QChar, letter);
        QFETCH(QString, dog);
        const QString zbnr = u"DD 12345/21"_s;
        const QString dogPart = dog + u" ZB-Nr. "_s + zbnr;
        for (int first = 0; first <= 130; ++first) {
            // A short second word moves the word boundary across the limit in small steps. With 0
            // the place is a single word; with first = 0 it is empty or starts with a blank.
            for (int second : {0, 1, 2, 5}) {
                GirocodeInput in = sample();
                in.place = QString(first, letter) + (second ? u' ' + QString(second, letter) : QString());
                const QString purpose = entryPaymentPurpose(in, dog, zbnr);
                const QString at = u"place %1+%2: %3"_s.arg(first).arg(second).arg(purpose);
                // Counted in code points, which is what the limit of 140 characters means; size()
                // would count UTF-16 units.
                QVERIFY2(purpose.toUcs4().size() <= maxRemittanceLength, qPrintable(at));
                QVERIFY2(purpose.endsWith(u' ' + dogPart) || purpose == dogPart, qPrintable(at));
                const QByteArray payload = girocodePayload(in, purpose, feeAmountCents(u"45,00"_s));
                QVERIFY2(payload.size() <= maxPayloadBytes, qPrintable(at));
                // Carried whole, or, past the byte limit, with the words before the number gone.
                const QString carried = QString::fromUtf8(payload.mid(payload.lastIndexOf('\n') + 1));
                // A shortened text is accepted only if the whole purpose would not have fitted:
                // the bytes before it plus the purpose must exceed the limit. With 75 euro signs
                // as the place, the purpose has 140 characters but 291 bytes; with the 63 bytes
                // before it that is 354, over 331.
                QVERIFY2(carried == purpose
                             || (payload.size() - carried.toUtf8().size() + purpose.toUtf8().size() > maxPayloadBytes
                                 && carried.endsWith(u" ZB-Nr. "_s + zbnr)),
                         qPrintable(at));
            }
        }
    }

    void decodedBack_data()
    {
        QTest::addColumn<GirocodeInput>("input");
        QTest::newRow("umlauts") << sample();
        GirocodeInput longest = sample();
        longest.officeFirstName = QString(70, u'€');
        longest.place = QString(140, u'ß');
        QTest::newRow("longest") << longest;
    }
    void decodedBack()
    {
        QFETCH(GirocodeInput, input);
        const QByteArray payload = girocodePayload(input);
        // At 4 pixels a module the four-module quiet zone is 16 pixels wide, so pixel (16, 16) is
        // the first of the finder pattern.
        const QImage image = girocodeImage(payload, 4);
        QVERIFY(!image.isNull());
        QCOMPARE(image.width(), image.height());
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white)); // quiet zone
        QCOMPARE(image.pixelColor(16, 16), QColor(Qt::black)); // finder pattern

        const testsupport::HostToolResult zbar = testsupport::readQrCodes(image);
        // 127 is the shell's code for a command that was not found. It is tested first so that a
        // machine without the tool gets a message that says so.
        QVERIFY2(zbar.exitCode != 127, "zbarimg (zbar-tools) is needed");
        QCOMPARE(zbar.exitCode, 0);
        QCOMPARE(QString::fromUtf8(zbar.output), QString::fromUtf8(payload));
    }
};

// QImage needs no GUI application, so a core application is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestGirocode)
#include "test_girocode.moc"
