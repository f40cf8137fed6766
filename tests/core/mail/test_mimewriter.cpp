/*
 * Checks a mail at the level of its bytes: encoded words for headers, quoted-printable text, the
 * date header and the attachments. The small encoders are tested alone against exact output, and
 * complete messages from buildMessage are searched for the part in question. Length limits apply
 * to the encoded bytes, so the inputs are chosen to put a line or word border inside a character
 * or an escape.
 */
#include "app/error.h"
#include "mail/mimewriter.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

using namespace qenta::mail;

class TestMimeWriter final : public QObject
{
    Q_OBJECT

private slots:
    void encodedWordsKeepCharactersWhole_data()
    {
        QTest::addColumn<QString>("text");
        // An encoded word may have 75 characters, 12 of them for the frame. The remaining 63 hold
        // 60 characters of Base64, that is 45 bytes. A cut at byte 45 would split a two-byte ü, so
        // a word can take 22 of them, 44 bytes.
        QTest::newRow("two-byte umlauts") << QString(61, QChar(0xFC));
        QTest::newRow("three-byte euro") << QString(40, QChar(0x20AC));
        QTest::newRow("four-byte emoji") << QStringLiteral("😀").repeated(25);
        // One group has 1 + 2 + 3 + 4 = 10 bytes, so the possible cuts fall on characters of
        // different lengths.
        QTest::newRow("mixed, odd offsets") << QStringLiteral("aü€😀").repeated(15);
    }

    void encodedWordsKeepCharactersWhole()
    {
        QFETCH(QString, text);
        static const QRegularExpression form(QStringLiteral("^=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]+)\\?=$"));
        QByteArray joined;
        const QList<QByteArray> words = encodedWords(text);
        // With a single word there would be no border to check.
        QVERIFY(words.size() > 1);
        for (const QByteArray& word : words) {
            QVERIFY2(word.size() <= 75, word.constData());
            const QRegularExpressionMatch m = form.match(QString::fromLatin1(word));
            QVERIFY2(m.hasMatch(), word.constData());
            const QByteArray chunk = QByteArray::fromBase64(m.captured(1).toLatin1());
            // every word must decode on its own: no character split between two words
            QCOMPARE(QString::fromUtf8(chunk).toUtf8(), chunk);
            QVERIFY(!QString::fromUtf8(chunk).contains(QChar::ReplacementCharacter));
            joined += chunk;
        }
        QCOMPARE(QString::fromUtf8(joined), text);
    }

    void quotedPrintable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("equals sign") << "a=b" << QByteArray("a=3Db");
        // A blank before a line break may be lost in transport, so it is written as =20. The next
        // row shows the same for the end of the text.
        QTest::newRow("blank at line end") << "Ende \nweiter" << QByteArray("Ende=20\r\nweiter");
        QTest::newRow("tab at line end") << "Tab\t" << QByteArray("Tab=09");
        QTest::newRow("inner blanks stay") << "a b\tc" << QByteArray("a b\tc");
        QTest::newRow("umlaut") << QStringLiteral("ä") << QByteArray("=C3=A4");
        QTest::newRow("LF to CRLF") << "a\nb" << QByteArray("a\r\nb");
        QTest::newRow("CR to CRLF") << "a\rb" << QByteArray("a\r\nb");
        QTest::newRow("CRLF kept") << "a\r\nb" << QByteArray("a\r\nb");
        QTest::newRow("empty") << "" << QByteArray();
        // 75 characters and the "=" of the soft break fill the line of 76 exactly.
        QTest::newRow("soft break at 76") << QString(100, QLatin1Char('x'))
                                          << QByteArray(75, 'x') + "=\r\n" + QByteArray(25, 'x');
        // An ä is two escapes of three characters. 25 escapes make 75, so the break falls after
        // the =C3 of the 13th ä. This is allowed, since the bytes are joined again before
        // decoding; only a cut within =C3 is not. The 60 escapes spread as 25 + 25 + 10.
        QTest::newRow("no escape split by a soft break") << QString(30, QChar(0xE4))
                                                         << QByteArray("=C3=A4").repeated(12) + "=C3=\r\n=A4"
                                                                + QByteArray("=C3=A4").repeated(12) + "=\r\n"
                                                                + QByteArray("=C3=A4").repeated(5);
    }

    void quotedPrintable()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, wire);
        // The full name is needed because the slot of the same name hides the function inside this
        // class.
        const QByteArray out = qenta::mail::quotedPrintable(text);
        QCOMPARE(out, wire);
        for (const QByteArray& line : out.split('\n'))
            QVERIFY(line.size() <= 77); // 76 plus the CR
    }

    void dateHeader_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("CET") << QDateTime(QDate(2025, 12, 16), QTime(9, 5), QTimeZone(3600))
                             << QByteArray("Tue, 16 Dec 2025 09:05:00 +0100");
        // The offset is given in seconds: -12600 is -3.5 hours, written as -0330. The day stands
        // without a leading zero.
        QTest::newRow("negative half hour") << QDateTime(QDate(2026, 5, 3), QTime(23, 59, 58), QTimeZone(-12600))
                                            << QByteArray("Sun, 3 May 2026 23:59:58 -0330");
        QTest::newRow("UTC") << QDateTime(QDate(2024, 2, 29), QTime(0, 0), QTimeZone::utc())
                             << QByteArray("Thu, 29 Feb 2024 00:00:00 +0000");
    }

    void dateHeader()
    {
        QFETCH(QDateTime, time);
        QFETCH(QByteArray, text);
        // Day and month names in the header must be English. A German default locale makes the row
        // fail if they are taken from it.
        QLocale::setDefault(QLocale(QLocale::German));
        QCOMPARE(dateHeaderValue(time), text);
        QLocale::setDefault(QLocale::c());
    }

    void attachmentNames()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Einladung_JP_Groß_Grönau.pdf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%PDF");
        f.close();
        const QByteArray wire = buildMessage({QStringLiteral("h"), QStringLiteral("465"), {}, {},
                                              QStringLiteral("a@b.de"), {}},
                                             {{}, QStringLiteral("s"), {}, {path}, false});
        QVERIFY(wire.contains("Content-Type: application/pdf;\r\n name=\"Einladung_JP_Gross_Groenau.pdf\"\r\n"));
        // The first name keeps the umlauts as percent-encoded UTF-8, ß being C3 9F; the second is
        // the ASCII form for programs that do not know filename*.
        QVERIFY(wire.contains("Content-Disposition: attachment;\r\n"
                              " filename*=UTF-8''Einladung_JP_Gro%C3%9F_Gr%C3%B6nau.pdf;\r\n"
                              " filename=\"Einladung_JP_Gross_Groenau.pdf\"\r\n"));
        // A quote or backslash would disturb the quoted name in the header, and € has no ASCII
        // spelling here, so each becomes an underscore.
        QCOMPARE(asciiFileName(QStringLiteral("a\"b\\c€.pdf")), QStringLiteral("a_b_c_.pdf"));
        // The U is followed by a combining diaeresis, two characters that must count as one Ü to
        // give "Ue".
        QCOMPARE(asciiFileName(QStringLiteral("U\u0308bung.pdf")), QStringLiteral("Uebung.pdf"));
    }

    // Attachments are encoded slice by slice straight into the message: the lines must be those
    // of the whole file, also across slice borders (slices of 57 * 16384 bytes).
    void attachmentBodyIsTheWholeFileInLines_data()
    {
        QTest::addColumn<int>("size");
        // 57 bytes make one line of 76 Base64 characters. The sizes lie around one line and one
        // slice of 933888 bytes, and the last one needs three slices.
        for (int size : {0, 1, 56, 57, 58, 57 * 16384, 57 * 16384 + 1, 2 * 57 * 16384 + 100})
            QTest::newRow(qPrintable(QString::number(size))) << size;
    }

    void attachmentBodyIsTheWholeFileInLines()
    {
        QFETCH(int, size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.pdf"));
        QByteArray data(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            data[i] = char((qint64(i) * 7919) >> 3);
        // The product passes the 32-bit range for the large sizes, hence qint64 in the loop above.
        // The varying bytes make swapped or repeated slices visible.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
        f.close();
        // The file is attached twice, so the first part is followed by a boundary between parts
        // and not by the closing one.
        const QByteArray wire = buildMessage({QStringLiteral("h"), QStringLiteral("465"), {}, {},
                                              QStringLiteral("a@b.de"), {}},
                                             {{}, QStringLiteral("s"), {}, {path, path}, false});
        const QByteArray head = "filename=\"a.pdf\"\r\n\r\n";
        const qsizetype start = wire.indexOf(head) + head.size();
        const qsizetype end = wire.indexOf("\r\n--", start);
        // If the head is missing, indexOf gives -1 and start ends up below head.size(), which is
        // caught here.
        QVERIFY(start >= head.size() && end >= start);
        // The line break after the last Base64 line belongs to the boundary that follows, so it is
        // cut from the expected text. An empty file has no line and nothing to cut.
        QCOMPARE(wire.mid(start, end - start), base64Lines(data).chopped(data.isEmpty() ? 0 : 2));
        QVERIFY(wire.endsWith("--\r\n"));
    }

    void unreadableAttachmentThrows()
    {
        // A file that cannot be read stops the mail with an exception, so no message is returned
        // without it.
        QVERIFY_THROWS_EXCEPTION(qenta::Error,
                                 buildMessage({}, {{}, {}, {}, {QStringLiteral("/nonexistent/x.pdf")}, false}));
    }
};

QTEST_GUILESS_MAIN(TestMimeWriter)
#include "test_mimewriter.moc"
