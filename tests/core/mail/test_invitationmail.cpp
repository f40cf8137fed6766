/*
 * Pins the rules for invitation mails to participants and to the judge group, from subject and
 * attachment list to recipients and the questions shown before sending. Most tests compare strings
 * and lists only, with paths that need not exist; the two at the end work on real files in a
 * temporary folder. Qt Test runs a slot once for each row of the slot with the same name plus
 * _data, so the column names there and the QFETCH names must agree. Addresses pass through in
 * stages: collected as stored, then split into valid and invalid, then counted for the user.
 */
#include "mail/invitationmail.h"

#include <QtTest>

using namespace qenta;
using namespace qenta::mail;

namespace {

// The slash at the end belongs to the value, since file names and subfolders are appended to it
// directly.
const QString folder = QStringLiteral("/prog/");

QString sys(const QString& name)
{
    return folder + QStringLiteral("System/") + name;
}

} // namespace

class TestInvitationMail final : public QObject
{
    Q_OBJECT

private slots:
    void subjects()
    {
        const QString type = QStringLiteral("JP");
        const QString place = QStringLiteral("Groß Süstedt");
        const QString date = QStringLiteral("12.04.2025");
        QCOMPARE(participantSubject(type, place, date), QStringLiteral("Einladung JP in Groß Süstedt am 12.04.2025"));
        QCOMPARE(participantTestSubject(type, place, date),
                 QStringLiteral("Testmail ! Einladung JP in Groß Süstedt am 12.04.2025"));
        QCOMPARE(judgeGroupSubject(type, place, date),
                 QStringLiteral("Einladung Richter JP in Groß Süstedt am 12.04.2025"));
        QCOMPARE(judgeGroupTestSubject(type, place, date),
                 QStringLiteral("Testmail ! Einladung Richter JP in Groß Süstedt am 12.04.2025"));
        // values exactly as stored: an exam without type gives two blanks, nothing is trimmed
        QCOMPARE(participantSubject({}, QStringLiteral(" Ort "), {}), QStringLiteral("Einladung  in  Ort  am "));
        QCOMPARE(judgeGroupTestSubject({}, {}, {}), QStringLiteral("Testmail ! Einladung Richter  in  am "));
    }

    void participantAttachmentList_data()
    {
        QTest::addColumn<bool>("zso");
        QTest::addColumn<bool>("fci");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QStringList>("expected");
        // The invitation always leads the list, and its name is the prefix plus the exam's file
        // stem, which the test passes in ready-made.
        const QString pdf = folder + QStringLiteral("PDF/Einladung_JP_Ort_12_04_2025.pdf");
        QTest::newRow("invitation only") << false << false << QString() << QStringList{pdf};
        // The order is fixed: invitation, ZSO, FCI, then the extra file, whichever boxes are
        // ticked.
        QTest::newRow("both ticked, extra file")
            << true << true << QStringLiteral("/home/x/Anfahrt.pdf")
            << QStringList{pdf, sys(QStringLiteral("ZSO.pdf")), sys(QStringLiteral("FCI_339.pdf")),
                           QStringLiteral("/home/x/Anfahrt.pdf")};
        // The leading blank of " a.pdf" survives; the extra text is neither trimmed nor completed
        // to a path.
        QTest::newRow("FCI only, extra text taken as typed")
            << false << true << QStringLiteral(" a.pdf")
            << QStringList{pdf, sys(QStringLiteral("FCI_339.pdf")), QStringLiteral(" a.pdf")};
    }

    void participantAttachmentList()
    {
        QFETCH(bool, zso);
        QFETCH(bool, fci);
        QFETCH(QString, extra);
        QFETCH(QStringList, expected);
        QCOMPARE(participantAttachments(folder, QStringLiteral("JP_Ort_12_04_2025"), zso, fci, extra), expected);
    }

    // Every box ticked, by exam type: the regulation file and the score table file.
    void judgeGroupAttachmentsByType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("regulation");
        QTest::addColumn<QString>("scoreTable");
        QTest::newRow("JP") << "JP" << "PO.pdf" << "JP_A4_zum_falten.pdf";
        QTest::newRow("BP") << "BP" << "PO.pdf" << "BP_A4_zum_falten.pdf";
        QTest::newRow("GP") << "GP" << "PO.pdf" << "GP_A4_zum_falten.pdf";
        QTest::newRow("ZP") << "ZP" << "PO.pdf" << "ZP_A4_zum_falten.pdf";
        // An empty score table means that the list has no entry for it, not an entry with an empty
        // name.
        QTest::newRow("WT") << "WT" << "PO.pdf" << "";
        QTest::newRow("ZS") << "ZS" << "PO.pdf" << "";
        // This type and VStP are the rows with a regulation file of their own; the others, even an
        // empty type, fall back to PO.pdf.
        QTest::newRow("SJG") << "SJG" << "LZ-SJG.pdf" << "";
        QTest::newRow("VStP") << "VStP" << "VStPO.pdf" << "";
        // An empty text is found in any string, so the lookup alone would give
        // "_A4_zum_falten.pdf" here. The empty type therefore needs to be excluded before it.
        QTest::newRow("none") << "" << "PO.pdf" << "";
        // the type text is looked up within "JPBPGPZP", not compared
        QTest::newRow("PB occurs in JPBP") << "PB" << "PO.pdf" << "PB_A4_zum_falten.pdf";
        // The lookup is case-sensitive: "jp" gets no score table.
        QTest::newRow("lower case jp") << "jp" << "PO.pdf" << "";
    }

    void judgeGroupAttachmentsByType()
    {
        QFETCH(QString, type);
        QFETCH(QString, regulation);
        QFETCH(QString, scoreTable);
        // The stem comes from the same function the program offers for it, so the test does not
        // repeat its rules for blanks or dots.
        const QString stem = exam::examFileStem(type, QStringLiteral("Ort"), QStringLiteral("01.02.2025"));
        JudgeGroupChoices all{true, true, true, true, QStringLiteral("/x/extra.pdf")};
        // The order is part of the check. The score table stands between the regulation and the
        // travel-expense form, and the extra file comes last.
        QStringList expected{folder + QStringLiteral("PDF/Einladung_") + stem + QStringLiteral(".pdf"),
                             folder + QStringLiteral("PDF/Aufstellung_") + stem + QStringLiteral(".pdf"),
                             sys(QStringLiteral("ZSO.pdf")), sys(QStringLiteral("FCI_339.pdf")),
                             sys(QStringLiteral("Merkblatt_PL.pdf")), sys(regulation)};
        if (!scoreTable.isEmpty())
            expected << sys(scoreTable);
        expected << sys(QStringLiteral("Reisekostenabrechnung.pdf")) << QStringLiteral("/x/extra.pdf");
        QCOMPARE(judgeGroupAttachments(folder, type, stem, all), expected);

        // Nothing ticked: invitation, overview, score table (by type), travel-expense form.
        QStringList minimal = expected.mid(0, 2);
        if (!scoreTable.isEmpty())
            minimal << sys(scoreTable);
        minimal << sys(QStringLiteral("Reisekostenabrechnung.pdf"));
        QCOMPARE(judgeGroupAttachments(folder, type, stem, {}), minimal);
    }

    void participantRecipientCollection()
    {
        const QString y = QStringLiteral("Y");
        const QString n = QStringLiteral("N");
        // Each entry reads flag, handler, owner. In the result the owner comes before the handler,
        // which is the reverse of the order here.
        const QList<EntryAddresses> entries{
            {y, QStringLiteral("fuehrer@x.de"), QStringLiteral("eigner@x.de")}, // handler is owner: owner only
            {n, QStringLiteral("f2@x.de"), QStringLiteral("e2@x.de")},          // both
            {n, QStringLiteral("e2@x.de"), QStringLiteral("e2@x.de")},          // same address twice, kept
            {n, QStringLiteral("f4@x.de"), QString()},                          // no owner address
            {n, QString(), QString()},                                           // nobody
            {QString(), QStringLiteral("f6@x.de"), QStringLiteral("e6@x.de")},  // flag not set: not the owner
            {y, QStringLiteral("f7@x.de"), QString()},                          // handler is owner, no address
            {n, QStringLiteral(" f8@x.de "), QStringLiteral("E8@X.de")},        // taken as stored
        };
        // By entry this makes 1, 2, 2, 1, 0, 2, 0 and 2 addresses, ten in all. Duplicates, case
        // and blanks are left alone, unlike in confirmRecipients, which returns each address once.
        QCOMPARE(participantRecipients(entries),
                 (QStringList{"eigner@x.de", "e2@x.de", "f2@x.de", "e2@x.de", "e2@x.de", "f4@x.de", "e6@x.de",
                              "f6@x.de", "E8@X.de", " f8@x.de "}));
        // the same owner three times: three times in the list
        const EntryAddresses same{y, {}, QStringLiteral("o@x.de")};
        QCOMPARE(participantRecipients({same, same, same}), (QStringList{"o@x.de", "o@x.de", "o@x.de"}));
        QCOMPARE(participantRecipients({}), QStringList());
    }

    void addressOfText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address");
        QTest::newRow("item") << "Hans Meier (hans@x.de)" << "hans@x.de";
        // The text between the first opening and the first closing parenthesis counts, so a remark
        // in the name hides the address behind it.
        QTest::newRow("remark comes first") << "Hans (sen.) Meier (hans@x.de)" << "sen.";
        QTest::newRow("no parentheses") << "Alle" << "";
        QTest::newRow("no closing") << "Hans (hans@x.de" << "";
        // The first closing parenthesis, at index 1, lies before the first opening one at index 5.
        // The later pair "(c)" is not tried.
        QTest::newRow("closing before opening") << "a) b (c)" << "";
        // Without an opening parenthesis the text is taken from its start up to the closing one.
        QTest::newRow("closing only") << "hans@x.de) Rest" << "hans@x.de";
        QTest::newRow("empty parentheses") << "Hans ()" << "";
        QTest::newRow("empty") << "" << "";
    }

    void addressOfText()
    {
        QFETCH(QString, text);
        QFETCH(QString, address);
        QCOMPARE(addressFromText(text), address);
    }

    void judgeGroupRecipientChoice_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("alle") << "alle" << QStringList{"ms@x.de", "hans@x.de", "r2@x.de"};
        QTest::newRow("one member") << "Rita Zwei (r2@x.de)" << QStringList{"r2@x.de"};
        // This text equals a member's list item, so the member's address is used and the
        // parentheses in the first name do no harm. With one more blank at the end, as in the last
        // row, nothing matches and the text is parsed, which gives "sen.".
        QTest::newRow("item with a remark") << "Hans (sen.) Meier (hans@x.de)" << QStringList{"hans@x.de"};
        // Only the lower-case "alle" means everybody. The typed "Alle" is parsed like an address
        // text and gives a list with one empty string, not an empty list; splitRecipients then
        // reports such an entry as invalid.
        QTest::newRow("typed Alle") << "Alle" << QStringList{""};
        QTest::newRow("typed address") << "Jemand (jemand@x.de)" << QStringList{"jemand@x.de"};
        QTest::newRow("typed remark") << "Hans (sen.) Meier (hans@x.de) " << QStringList{"sen."};
    }

    void judgeGroupRecipientChoice()
    {
        QFETCH(QString, choice);
        QFETCH(QStringList, expected);
        // The first argument is the exam office, the second the judges; the office's address leads
        // the list for "alle".
        const QList<exam::GroupMember> members = exam::judgeGroupMembers(
            {QStringLiteral("Maria"), QStringLiteral("Stelle"), QStringLiteral("ms@x.de")},
            {{QStringLiteral("Hans (sen.)"), QStringLiteral("Meier"), QStringLiteral("hans@x.de")},
             {QStringLiteral("Ria"), QStringLiteral("Doppelt"), QStringLiteral("ms@x.de")},
             {QStringLiteral("Rita"), QStringLiteral("Zwei"), QStringLiteral("r2@x.de")}});
        QCOMPARE(judgeGroupRecipients(choice, members), expected);
    }

    void judgeGroupRecipientsWithoutMembers()
    {
        // With nobody to write to, the result is an empty list, in contrast to the single empty
        // string for an unknown text.
        QCOMPARE(judgeGroupRecipients(QStringLiteral("alle"), {}), QStringList());
    }

    // The program's e-mail check decides; what an SMTP command cannot carry is invalid too.
    void recipientsSplitByCheck_data()
    {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QStringList>("valid");
        QTest::addColumn<QStringList>("invalid");
        const QString a = QStringLiteral("a@x.de");
        const QString b = QStringLiteral("b@x.de");
        // Valid addresses keep their repeats, while invalid ones are named once, because they are
        // meant to be shown to the user.
        QTest::newRow("all valid, duplicates kept") << QStringList{a, b, a} << QStringList{a, b, a} << QStringList{};
        QTest::newRow("typo in the middle")
            << QStringList{a, QStringLiteral("lars.jensen@"), b} << QStringList{a, b}
            << QStringList{QStringLiteral("lars.jensen@")};
        QTest::newRow("invalid ones named once, in order")
            << QStringList{QStringLiteral("x"), a, QStringLiteral("y@"), QStringLiteral("x")} << QStringList{a}
            << QStringList{QStringLiteral("x"), QStringLiteral("y@")};
        // An empty address is reported as invalid and not silently dropped, so the user learns
        // that one is missing.
        QTest::newRow("empty text") << QStringList{QString()} << QStringList{} << QStringList{QString()};
        QTest::newRow("passes the check, has a blank")
            << QStringList{QStringLiteral("Lars a@x.de")} << QStringList{} << QStringList{QStringLiteral("Lars a@x.de")};
    }

    void recipientsSplitByCheck()
    {
        QFETCH(QStringList, addresses);
        QFETCH(QStringList, valid);
        QFETCH(QStringList, invalid);
        const RecipientSplit split = splitRecipients(addresses);
        QCOMPARE(split.valid, valid);
        QCOMPARE(split.invalid, invalid);
    }

    void recipientTexts()
    {
        // An empty address shows up as an empty pair of quotation marks.
        QCOMPARE(invalidRecipientsQuestion({QStringLiteral("lars.jensen@"), QString()}),
                 QStringLiteral("Diese Adressen sind ungültig und werden ausgelassen: „lars.jensen@“, „“. "
                                "Trotzdem an die übrigen senden?"));
        QCOMPARE(recipientCountText({}), QStringLiteral("Die Mail geht an keinen Empfänger, nur an die Absenderadresse."));
        // Spellings that differ only in case count as one recipient. The hint about the blind copy
        // appears from two recipients on.
        QCOMPARE(recipientCountText({QStringLiteral("a@x.de"), QStringLiteral("A@X.de")}),
                 QStringLiteral("Die Mail geht an 1 Empfänger."));
        // Three addresses with one repeat count as 2, even though the list itself keeps the
        // repeat.
        QCOMPARE(recipientCountText({QStringLiteral("a@x.de"), QStringLiteral("b@x.de"), QStringLiteral("a@x.de")}),
                 QStringLiteral("Die Mail geht an 2 Empfänger; keiner sieht die Adressen der anderen (Blindkopie)."));
        QCOMPARE(refusedRecipientsNote({}), QString());
        QCOMPARE(refusedRecipientsNote({QStringLiteral("a@x.de"), QStringLiteral("b@x.de"), QStringLiteral("a@x.de")}),
                 QStringLiteral("Der Mail-Server hat diese Adressen abgelehnt, sie haben die Mail nicht erhalten: "
                                "a@x.de, b@x.de"));
    }

    // The list of a mail's files before sending: names in order, missing ones marked.
    void attachmentStatesOnDisk()
    {
        QTemporaryDir dir;
        const QString there = dir.filePath(QStringLiteral("Einladung_JP.pdf"));
        QFile f(there);
        // An empty file is enough here, since the state depends on whether the file exists, not on
        // its content.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QString missing = dir.filePath(QStringLiteral("System/JP_A4_zum_falten.pdf"));
        const QList<AttachmentState> states = attachmentStates({there, missing, dir.path()});
        QCOMPARE(states.size(), 3);
        QCOMPARE(states[0].path, there);
        QVERIFY(states[0].found);
        QVERIFY(!states[1].found);
        QVERIFY(!states[2].found); // a folder is no file to attach
        // The line shows the bare file name; the folder stays available in the state's path.
        QCOMPARE(attachmentLine(states[0]), QStringLiteral("Einladung_JP.pdf"));
        QCOMPARE(attachmentLine(states[1]), QStringLiteral("JP_A4_zum_falten.pdf – fehlt"));
    }

    // A missing document fetched into its place: the folder is made, an existing file is never replaced.
    void copyIntoPlaceNeverReplaces()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("Download/Faltblatt.pdf"));
        // QFile does not create folders on opening, so Download/ has to exist first. System/ is
        // left out on purpose, to let copyIntoPlace make it.
        QDir().mkpath(QFileInfo(source).path());
        QFile in(source);
        QVERIFY(in.open(QIODevice::WriteOnly) && in.write("%PDF-1.4 neu") > 0);
        in.close();
        const QString target = dir.filePath(QStringLiteral("System/JP_A4_zum_falten.pdf"));
        // What counts is the folder below the program folder: a file in System/ is a program
        // document, one in PDF/ is not. The files need not exist for this.
        QVERIFY(isProgramDocument(dir.path() + QLatin1Char('/'), target));
        QVERIFY(!isProgramDocument(dir.path() + QLatin1Char('/'), dir.filePath(QStringLiteral("PDF/x.pdf"))));

        // An empty string means success; otherwise the return value is the message for the user.
        QCOMPARE(copyIntoPlace(source, target), QString()); // System/ did not exist
        QFile out(target);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.readAll(), QByteArray("%PDF-1.4 neu"));
        // The same QFile object is opened again below, and open() fails on a file that is still
        // open.
        out.close();

        // The target gets a content different from the source, "alt" against "neu". Otherwise a
        // replaced file would look the same as a kept one.
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write("%PDF-1.4 alt") > 0);
        out.close();
        QCOMPARE(copyIntoPlace(source, target),
                 QStringLiteral("Im Ordner „%1“ gibt es „JP_A4_zum_falten.pdf“ schon; sie wird nicht ersetzt.")
                     .arg(QDir::toNativeSeparators(QFileInfo(target).absolutePath())));
        // The message alone does not prove that the file was left alone, so its content is read
        // back.
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.readAll(), QByteArray("%PDF-1.4 alt"));

        const QString gone = dir.filePath(QStringLiteral("weg.pdf"));
        QVERIFY(copyIntoPlace(gone, dir.filePath(QStringLiteral("System/PO.pdf")))
                    .startsWith(QStringLiteral("Die Datei „%1“ kann nicht nach").arg(QDir::toNativeSeparators(gone))));
        // A failed copy must not leave an empty target behind: it would count as found in the
        // attachment list and block the next attempt.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("System/PO.pdf"))));
    }
};

QTEST_MAIN(TestInvitationMail)
#include "test_invitationmail.moc"
