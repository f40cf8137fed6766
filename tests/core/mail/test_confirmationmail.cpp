/*
 * Pins the German texts, recipients and picture of confirmation and reminder mails to exact
 * strings. Two builders deliver one exam and one entry, and the tests pass them to the mail
 * functions, changing single fields where a rule depends on them. The later tests follow a run of
 * mails: which entries get one, what one finished mail holds, and how the run is summed up. Names
 * carry umlauts so that expected texts also cover characters beyond ASCII.
 */
#include "mail/confirmationmail.h"

#include <QImage>
#include <QTest>

using namespace qenta;
using namespace qenta::mail;
using namespace Qt::StringLiterals;

namespace {

ConfirmExam sampleExam()
{
    // Place and date must be assigned before the office at the end, because the office takes its
    // copies from e.place and e.date.
    ConfirmExam e;
    e.title = u"Frühjahrsprüfung Süd"_s;
    e.type = u"JP"_s;
    e.place = u"Groß Süstedt, Am Forsthaus 3"_s;
    e.date = u"17.04.2027"_s;
    e.time = u"08:00"_s;
    e.latitude = u"52.9"_s;
    e.longitude = u"8.7"_s;
    e.office = {u"Maria"_s, u"Müller"_s, u"DE89370400440532013000"_s, u"JP"_s, e.place, e.date};
    return e;
}

ConfirmEntry entry(qint64 id, const QString& dog, bool paid = false)
{
    // Owner and handler differ in name and address and the flag is "N", so a test sees both unless
    // it changes that. The address fields are in the order flag, handler, owner. paidDate stays
    // unset even with paid = true.
    ConfirmEntry e;
    e.id = id;
    e.dog = dog;
    e.zbnr = u"DD 123/21"_s;
    e.runningNumber = u"7"_s;
    e.ownerFirstName = u"Jürgen"_s;
    e.ownerName = u"Weiß"_s;
    e.handlerFirstName = u"Änne"_s;
    e.handlerName = u"Öztürk"_s;
    e.addresses = {u"N"_s, u"aenne@x.de"_s, u"juergen@x.de"_s};
    e.paid = paid;
    e.fee = u"45,00 €"_s;
    return e;
}

} // namespace

class TestConfirmationMail final : public QObject
{
    Q_OBJECT

private slots:
    // Every placeholder of the list, with its value; unknown and unclosed braces stay as written.
    void everyPlaceholder_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("value");
        QTest::newRow("dog") << u"{Hund}"_s << u"Asta vom Förstergrund"_s;
        QTest::newRow("ZB-Nr.") << u"{ZB-Nr}"_s << u"DD 123/21"_s;
        QTest::newRow("running number") << u"{Startnummer}"_s << u"7"_s;
        QTest::newRow("owner") << u"{Eigentümer}"_s << u"Jürgen Weiß"_s;
        QTest::newRow("handler") << u"{Führer}"_s << u"Änne Öztürk"_s;
        QTest::newRow("fee status") << u"{Zahlung}"_s << u"offen"_s;
        QTest::newRow("amount") << u"{Betrag}"_s << u"45,00 €"_s;
        // The stored IBAN has 22 characters without blanks; it is shown as five blocks of four and
        // a rest of two.
        QTest::newRow("IBAN") << u"{IBAN}"_s << u"DE89 3704 0044 0532 0130 00"_s;
        QTest::newRow("account holder") << u"{Kontoinhaber}"_s << u"Maria Müller"_s;
        // The purpose takes only the part of the place before the comma: "Groß Süstedt, Am
        // Forsthaus 3" becomes "Groß Süstedt", while {Ort} and {Treffpunkt} keep the street.
        QTest::newRow("purpose") << u"{Verwendungszweck}"_s
                                 << u"Meldegeld JP 17.04.2027 Groß Süstedt Asta vom Förstergrund ZB-Nr. DD 123/21"_s;
        QTest::newRow("title") << u"{Prüfung}"_s << u"Frühjahrsprüfung Süd"_s;
        QTest::newRow("type") << u"{Art}"_s << u"JP"_s;
        QTest::newRow("place") << u"{Ort}"_s << u"Groß Süstedt, Am Forsthaus 3"_s;
        QTest::newRow("date") << u"{Datum}"_s << u"17.04.2027"_s;
        QTest::newRow("time") << u"{Uhrzeit}"_s << u"08:00"_s;
        QTest::newRow("meeting point") << u"{Treffpunkt}"_s << u"Groß Süstedt, Am Forsthaus 3 (52.9, 8.7)"_s;
        QTest::newRow("unknown") << u"{Hündin}"_s << u"{Hündin}"_s;
        QTest::newRow("unclosed") << u"{Hund"_s << u"{Hund"_s;
        // The first brace stays as text and the token starting at the second one is still filled.
        // Reading from the first brace to the closing one would look for a name "{Hund" and fill
        // nothing.
        QTest::newRow("brace before a token") << u"{{Hund}"_s << u"{Asta vom Förstergrund"_s;
    }
    void everyPlaceholder()
    {
        QFETCH(QString, token);
        QFETCH(QString, value);
        // The angle brackets show that text around a token is kept, and that this function does
        // not escape for HTML; escaping shows up only in the HTML body of confirmMail.
        QCOMPARE(fillConfirmText(u"<"_s + token + u">"_s, sampleExam(), entry(1, u"Asta vom Förstergrund"_s)),
                 u"<"_s + value + u">"_s);
    }

    void listedPlaceholdersAreAllFilled()
    {
        QString all;
        for (const Placeholder& p : placeholders())
            all += p.token;
        // The sample values hold no brace, so one left in the result means that a listed token has
        // no value behind it. The default texts are checked the same way, which catches a misspelt
        // token in them.
        QVERIFY(!fillConfirmText(all, sampleExam(), entry(1, u"Asta"_s)).contains(u'{'));
        for (ConfirmKind kind : {ConfirmKind::Confirmation, ConfirmKind::Reminder})
            QVERIFY(!fillConfirmText(defaultConfirmText(kind), sampleExam(), entry(1, u"Asta"_s)).contains(u'{'));
        // A value holding a placeholder is not filled again.
        QCOMPARE(fillConfirmText(u"{Hund}"_s, sampleExam(), entry(1, u"{Betrag}"_s)), u"{Betrag}"_s);
    }

    void feeStatusAndHandler()
    {
        ConfirmEntry e = entry(1, u"Asta"_s, true);
        e.paidDate = u"03.03.2027"_s;
        QCOMPARE(feeStatusText(e), u"eingegangen am 03.03.2027"_s);
        // Paid without a date is a valid state: the text then ends after "eingegangen", without
        // "am".
        e.paidDate.clear();
        QCOMPARE(feeStatusText(e), u"eingegangen"_s);
        // With "Y" the owner's name wins, although the handler's own name is still filled in.
        e.addresses.handlerIsOwner = u"Y"_s;
        QCOMPARE(fillConfirmText(u"{Führer}"_s, sampleExam(), e), u"Jürgen Weiß"_s);
        // Lower-case letters and blanks in the input do not matter; the blocks come out in
        // capitals.
        QCOMPARE(ibanInBlocks(u"de89 3704 0044 0532 0130 00"_s), u"DE89 3704 0044 0532 0130 00"_s);
    }

    void subjects()
    {
        // Unlike the payment purpose, the subject carries the whole place with its street.
        QCOMPARE(confirmSubject(ConfirmKind::Confirmation, sampleExam(), entry(1, u"Ärwin vom Höllental"_s)),
                 u"Meldebestätigung JP Groß Süstedt, Am Forsthaus 3 17.04.2027: Ärwin vom Höllental"_s);
        QCOMPARE(confirmSubject(ConfirmKind::Reminder, sampleExam(), entry(1, u"Asta"_s)),
                 u"Zahlungserinnerung JP Groß Süstedt, Am Forsthaus 3 17.04.2027: Asta"_s);
    }

    // The participants' rules for one entry; each address once.
    void recipients_data()
    {
        QTest::addColumn<QString>("handlerIsOwner");
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("owner and other handler") << "N" << "f@x.de" << "b@x.de" << QStringList{"b@x.de", "f@x.de"};
        QTest::newRow("handler is owner") << "Y" << "f@x.de" << "b@x.de" << QStringList{"b@x.de"};
        QTest::newRow("handler without address") << "N" << "" << "b@x.de" << QStringList{"b@x.de"};
        QTest::newRow("owner without address") << "N" << "f@x.de" << "" << QStringList{"f@x.de"};
        QTest::newRow("same address twice") << "N" << "B@x.de" << "b@x.de" << QStringList{"b@x.de"};
        QTest::newRow("no address") << "N" << "" << "" << QStringList{};
    }
    void recipients()
    {
        QFETCH(QString, handlerIsOwner);
        QFETCH(QString, handler);
        QFETCH(QString, owner);
        QFETCH(QStringList, expected);
        ConfirmEntry e = entry(1, u"Asta"_s);
        e.addresses = {handlerIsOwner, handler, owner};
        QCOMPARE(confirmRecipients(e), expected);
    }

    void whoGetsWhat()
    {
        // Entries 1 and 3 are paid, 2 and 4 are open. Comparing the ids also fixes the order,
        // which follows the input.
        const QList<ConfirmEntry> all{entry(1, u"A"_s, true), entry(2, u"B"_s), entry(3, u"C"_s, true), entry(4, u"D"_s)};
        const auto ids = [](const QList<ConfirmEntry>& list) {
            QList<qint64> out;
            for (const ConfirmEntry& e : list)
                out << e.id;
            return out;
        };
        QCOMPARE(ids(entriesToSend(ConfirmKind::Confirmation, all)), QList<qint64>({1, 2, 3, 4}));
        QCOMPARE(ids(entriesToSend(ConfirmKind::Reminder, all)), QList<qint64>({2, 4}));
        QCOMPARE(ids(entriesToSend(ConfirmKind::Confirmation, all, 3)), QList<qint64>({3}));
        // Choosing one entry does not lift the rule for its kind: entry 3 is paid, so a reminder
        // for it goes to nobody.
        QCOMPARE(ids(entriesToSend(ConfirmKind::Reminder, all, 3)), QList<qint64>());
    }

    void mailOfOneEntry()
    {
        const OutgoingMail mail = confirmMail(ConfirmKind::Confirmation, sampleExam(), entry(1, u"Asta"_s), u"Hallo {Hund} <&>"_s,
                                              {u"/x/Einladung.pdf"_s});
        QCOMPARE(mail.hiddenRecipients, QStringList({u"juergen@x.de"_s, u"aenne@x.de"_s}));
        // One template gives two bodies. The plain one keeps <&> as typed; the HTML one must
        // escape it, or mail programs would read it as markup.
        QCOMPARE(mail.body, u"Hallo Asta <&>"_s);
        QVERIFY(mail.htmlBody.contains(u"Hallo Asta &lt;&amp;&gt;"_s));
        // The HTML refers to the picture by its content id, so reference and picture have to
        // appear together or, as with noIban below, both be missing.
        QVERIFY(mail.htmlBody.contains(u"cid:girocode@qenta"_s));
        QCOMPARE(mail.pictures.size(), 1);
        QVERIFY(!QImage::fromData(mail.pictures.first().png, "PNG").isNull());
        QCOMPARE(mail.attachments, QStringList{u"/x/Einladung.pdf"_s});

        // The last argument makes it a test mail: the entry's addresses are left out and the
        // subject gets a prefix.
        const OutgoingMail test = confirmMail(ConfirmKind::Reminder, sampleExam(), entry(1, u"Asta"_s), u"x"_s, {}, true);
        QVERIFY(test.hiddenRecipients.isEmpty());
        QCOMPARE(test.subject, u"Testmail ! Zahlungserinnerung JP Groß Süstedt, Am Forsthaus 3 17.04.2027: Asta"_s);

        // Without a valid IBAN: no code, no picture.
        ConfirmExam noIban = sampleExam();
        noIban.office.iban.clear();
        const OutgoingMail plain = confirmMail(ConfirmKind::Confirmation, noIban, entry(1, u"Asta"_s), u"x"_s, {});
        QVERIFY(plain.pictures.isEmpty());
        QVERIFY(!plain.htmlBody.contains(u"cid:"_s));
    }

    void summary()
    {
        ConfirmRunSummary s;
        s.total = 5;
        s.sent = QStringList{u"A"_s, u"B"_s};
        s.skipped = QStringList{u"Cäsar"_s};
        s.failed = QStringList{u"D: Der Mail-Server hat die Empfängeradresse <d@x.de> abgelehnt."_s};
        // Skipped entries are named in the short text, failed ones only counted; their reasons
        // stand in the details.
        QCOMPARE(confirmSummaryText(s), u"Gesendet: 2\nÜbersprungen (keine Mailadresse): 1 (Cäsar)\nFehlgeschlagen: 1"_s);
        QCOMPARE(confirmSummaryDetails(s), u"Fehlgeschlagen – D: Der Mail-Server hat die Empfängeradresse <d@x.de> abgelehnt."_s);
        s.cancelled = true;
        // The count on cancelling covers every entry dealt with, not just the sent ones: 2 sent +
        // 1 skipped + 1 failed = 4 of 5.
        QVERIFY(confirmSummaryText(s).startsWith(u"Abgebrochen nach 4 von 5 Meldungen.\n"_s));
        QCOMPARE(confirmSendQuestion(24), u"24 Mails senden?"_s);
        QCOMPARE(confirmProgressText(12, 24), u"12 von 24 gesendet"_s);
    }
};

// QImage decodes PNG data without a GUI application, so the test can run without a display.
QTEST_GUILESS_MAIN(TestConfirmationMail)
#include "test_confirmationmail.moc"
