/*
 * Fills report templates with sample records and checks what reaches the PDF: its text, the
 * position of words, and pixels of rendered pages. A test loads a template, sets the record
 * sources and, where needed, hooks for variables and pictures, then calls prepare and reads the
 * result as PDF data, a file or saved pages. The first slot loads the fonts and fixes the current
 * date, on which page breaks and printed dates depend. The last tests read pages back from a PDF,
 * including damaged and oversized ones.
 */
#include "app/clock.h"
#include "app/error.h"
#include "documents/documentrules.h"
#include "documents/report.h"
#include "payment/girocode.h"
#include "pdftext.h"
#include "qrread.h"
#include "sampledata.h"
#include "savedpages.h"
#include "unprivileged.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtEndian>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

using namespace Qt::StringLiterals;
using namespace qenta::documents;

namespace {

using testsupport::pdfFilePages;
using testsupport::pdfPages;
using testsupport::pdfWithSavedContent;
using testsupport::recordedPolygonPdf;
using testsupport::savedContent;

// A text is taken for a template when it carries this marker, so every template built in a test
// starts with it. The notATemplate rows show what happens without it.
const QString head = u"<!-- QENTA-Vorlage -->\n"_s;

// Gives the text of the qenta::Error that the action throws, or an empty string when it throws
// none. Any other exception passes through and fails the test.
QString errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const qenta::Error& e) {
        return e.text();
    }
    return {};
}

// Share of the pixels of two pictures of one size that differ clearly (1 when the sizes differ):
// text drawn again from a recording may move by a fraction of a pixel.
double differingPixels(const QImage& a, const QImage& b)
{
    // Two null pictures have equal sizes, so without the second test they would reach the division
    // below with 0 pixels.
    if (a.size() != b.size() || a.isNull())
        return 1;
    // A pixel counts when its grey value differs by more than 96 of 255: 0 against 90 is ignored
    // as a blurred edge, 0 against 100 counts. The comparison yields 0 or 1 and is simply added
    // up.
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 96;
    return double(differing) / (qint64(a.width()) * a.height());
}

// With QENTA_KEEP_PDF=<folder>, a test keeps its PDF there for a look at the pages.
void keepPdf(const QString& name, const QByteArray& pdf)
{
    // The folder has to exist already. Without the variable nothing is opened, and a file that
    // cannot be opened is passed over, so keeping a PDF has no influence on the test result.
    const QString folder = qEnvironmentVariable("QENTA_KEEP_PDF");
    QFile out(folder + u'/' + name + u".pdf"_s);
    if (!folder.isEmpty() && out.open(QIODevice::WriteOnly))
        out.write(pdf);
}

// Body of the variable hooks: it answers LG_Name in exactly this spelling. False means the name is
// not known here and leaves out untouched; true with an empty value is still an answer and fills
// the placeholder with nothing.
bool lgName(const QString& value, const QString& name, QString& out)
{
    if (name != u"LG_Name"_s)
        return false;
    out = value;
    return true;
}

} // namespace

// Qt Test runs the slots in the order of declaration, initTestCase before all others. A _data slot
// is matched to its test by name alone, so the two need not stand next to each other. A new test
// has to be declared here to be run.
class TestReport : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void templateTables_data();
    void templateTables();
    void derivedTexts_data();
    void derivedTexts();
    void letterFrame_data();
    void letterFrame();
    void wholeLetterInTheInvitation_data();
    void wholeLetterInTheInvitation();
    void valuesEscapedWithLineBreaks();
    void groupNameAndUnknownNames_data();
    void groupNameAndUnknownNames();
    void pictureHookByObjectName();
    void noMapPictureIsNoError();
    void notATemplate_data();
    void notATemplate();
    void entriesOverThreePagesRepeatHeader();
    void bodyStaysInItsArea_data();
    void bodyStaysInItsArea();
    void pageNumbersInFooter();
    void headingsWithTheirPages();
    void exportFailures();
    void readOnlyTargetStaysAsItWas();
    void picturesFitThePage_data();
    void picturesFitThePage();
    void rowsStayWhole_data();
    void rowsStayWhole();
    void tableAtThePageEndMovesWhole_data();
    void tableAtThePageEndMovesWhole();
    void rowTallerThanAPageIsContinued();
    void headingStaysWithItsTable();
    void shippedTemplates_data();
    void edvCloseStandsApart_data();
    void edvCloseStandsApart();
    void shippedTemplates();
    void readmeExample();
    void paymentCodeOnInvitation_data();
    void fillingIsBounded_data();
    void fillingIsBounded();
    void paymentCodeOnInvitation();
    void pagesComeBackFromTheirPdf();
    void craftedSavedPages_data();
    void craftedSavedPages();
    void savedPagesLoadNothingFromOutside();
    void savedPagesUnpackWithinALimit_data();
    void savedPagesUnpackWithinALimit();
};

// If a check fails here, Qt Test runs none of the other slots. That is intended: with another font
// the lines would have other widths and heights, and the tests of page ends would measure
// something else.
void TestReport::initTestCase()
{
    QVERIFY(loadReportFonts(QStringLiteral(QENTA_REPORT_FONT_DIR)) >= 2);
    QCOMPARE(reportFontFamily(), u"Lato"_s);
    // The day that the overview prints behind "Stand"; shippedTemplates looks for 28.03.2025.
    qenta::app::setToday(QDate(2025, 3, 28));
}

// Each row gives an exam type with the three templates expected for it. The invitation is the most
// specific; overviews of their own exist for WT and ZS alone.
void TestReport::templateTables_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("invitation");
    QTest::addColumn<QString>("overview");
    QTest::addColumn<QString>("edv");
    const QString plain = u"Reports/Pruefung_overview.lrf"_s;
    for (const char* t : {"JP", "BP", "ZP", "GP"})
        QTest::newRow(t) << QString::fromLatin1(t) << u"Reports/Einladung_%1.lrf"_s.arg(QLatin1String(t)) << plain
                         << u"Reports/EDV_Bericht_%1.lrf"_s.arg(QLatin1String(t));
    QTest::newRow("WT") << u"WT"_s << u"Reports/Einladung_WT.lrf"_s << u"Reports/Pruefung_overview_WT.lrf"_s
                        << u"Reports/EDV_Bericht_WT.lrf"_s;
    QTest::newRow("ZS") << u"ZS"_s << u"Reports/Einladung_ZS.lrf"_s << u"Reports/Pruefung_overview_ZS.lrf"_s
                        << u"Reports/EDV_Bericht_ZS.lrf"_s;
    // SJG and VStP have their own invitation but share the general EDV report.
    QTest::newRow("SJG") << u"SJG"_s << u"Reports/Einladung_SJG.lrf"_s << plain << u"Reports/EDV_Bericht.lrf"_s;
    QTest::newRow("VStP") << u"VStP"_s << u"Reports/Einladung_VStP.lrf"_s << plain << u"Reports/EDV_Bericht.lrf"_s;
    QTest::newRow("none") << QString() << u"Reports/Einladung.lrf"_s << plain << u"Reports/EDV_Bericht.lrf"_s;
    // Types are matched with their exact case, so wt is an unknown type and gets the general
    // templates, just as an empty type does.
    QTest::newRow("lower-case wt") << u"wt"_s << u"Reports/Einladung.lrf"_s << plain << u"Reports/EDV_Bericht.lrf"_s;
}

void TestReport::templateTables()
{
    QFETCH(QString, type);
    QFETCH(QString, invitation);
    QFETCH(QString, overview);
    QFETCH(QString, edv);
    // The results are relative paths such as Reports/Einladung_JP.lrf. In the check of the files
    // below, mid(7) cuts off "Reports" and keeps the slash, so the rest can be joined to the
    // folder; other tests use mid(8) where the folder already ends in a slash.
    QCOMPARE(invitationTemplate(type), invitation);
    QCOMPARE(overviewTemplate(type), overview);
    QCOMPARE(edvTemplate(type), edv);
    // Every template named by the tables ships with the program.
    for (const QString& path : {invitation, overview, edv, judgeListTemplate()})
        QVERIFY2(QFileInfo::exists(QStringLiteral(QENTA_REPORTS_DIR) + path.mid(7)), qPrintable(path));
    // The folder passed in must end in a slash, as nothing is put between it and PDF.
    QCOMPARE(edvReportPath(u"/p/"_s), u"/p/PDF/EDV_Bericht.pdf"_s);
}

// One table serves three functions; the column kind chooses which of them gets the input.
void TestReport::derivedTexts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("date") << "date"
                          << "12.10.2024"
                          << "Samstag, 12. Oktober 2024";
    QTest::newRow("date with umlaut month") << "date"
                                            << "03.03.2025"
                                            << "Montag, 3. März 2025";
    // Day and month need two digits. A text in another form is printed as it was typed instead of
    // being turned into a weekday.
    QTest::newRow("date not in form") << "date"
                                      << "5.3.2024"
                                      << "5.3.2024";
    QTest::newRow("time short") << "time"
                                << "8:00"
                                << "08:00 Uhr";
    QTest::newRow("time full stop") << "time"
                                    << "9.30"
                                    << "09:30 Uhr";
    QTest::newRow("time whole hour") << "time"
                                     << "8"
                                     << "08:00 Uhr";
    // A time already in the printed form must not get a second "Uhr".
    QTest::newRow("time with Uhr") << "time"
                                   << "08:00 Uhr"
                                   << "08:00 Uhr";
    QTest::newRow("time free text") << "time"
                                    << "nach Absprache"
                                    << "nach Absprache";
    QTest::newRow("iban") << "iban"
                          << "DE12500105170648489890"
                          << "DE12 5001 0517 0648 4898 90";
    // Existing blanks are dropped before the blocks of four are formed, so uneven grouping in the
    // input does not show. With 22 characters the last block has two.
    QTest::newRow("iban with blanks") << "iban"
                                      << "DE12 5001 05170648489890"
                                      << "DE12 5001 0517 0648 4898 90";
}

void TestReport::derivedTexts()
{
    QFETCH(QString, kind);
    QFETCH(QString, in);
    QFETCH(QString, out);
    // Any kind other than date and time ends up at ibanBlocks, so a misspelt kind would show as a
    // wrong result rather than as an error.
    QCOMPARE(kind == u"date"_s ? longDate(in) : kind == u"time"_s ? timeText(in) : ibanBlocks(in), out);
}

// Greeting on the first line, closing on one of the last lines (a name and a function may follow).
void TestReport::letterFrame_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("greeting");
    QTest::addColumn<bool>("closing");
    QTest::newRow("only the message") << u"Meldeschluss ist der 20.03.2025.\nTreffpunkt am Hof."_s << false << false;
    QTest::newRow("empty") << QString() << false << false;
    QTest::newRow("whole letter") << u"Sehr geehrte Damen und Herren,\n\nwir laden ein.\n\nMit freundlichen Grüßen\n"_s
                                  << true << true;
    // Blanks before the greeting and empty lines at the end do not count. The closing is still
    // found with two lines of text below it.
    QTest::newRow("Sehr geehrter, name and function after the closing")
        << u"  Sehr geehrter Herr Meier,\nwir laden ein.\nMit freundlichem Gruß\nHans Schulz\nPrüfungsleiter\n\n"_s << true
        << true;
    // Windows line ends, with a closing that ends in an exclamation mark.
    QTest::newRow("Liebe, Waidmannsheil") << u"Liebe Hundefreunde,\r\nwir laden ein.\r\n\r\nWaidmannsheil!"_s << true
                                          << true;
    QTest::newRow("Lieber, Weidmanns Heil") << u"Lieber Jörg,\nbis bald.\nWeidmanns Heil"_s << true << true;
    // A greeting may go on with a sentence on the same line, and a closing may be followed by a
    // place.
    QTest::newRow("Hallo, Viele Grüße aus") << u"Hallo zusammen, wir treffen uns um 8 Uhr.\nViele Grüße aus Musterdorf"_s
                                            << true << true;
    QTest::newRow("Guten Tag, no closing") << u"Guten Tag,\nwir laden ein."_s << true << false;
    QTest::newRow("without ß") << u"wir laden ein.\nMit freundlichen Grüssen"_s << false << true;
    QTest::newRow("MfG") << u"wir laden ein.\nMfG"_s << false << true;
    // It starts with the same word as the greeting "Liebe Hundefreunde", yet it must count as a
    // closing and not as a greeting as well.
    QTest::newRow("Liebe Grüße is a closing") << u"Liebe Grüße"_s << false << true;
    // Lieben, Hallenboden and Grußlos begin like a greeting or a closing, so the whole word has to
    // match and not just its beginning.
    QTest::newRow("words that only begin alike")
        << u"Lieben Dank an die Helfer.\nHallenboden frisch.\nGrußlos geht es nicht."_s << false << false;
    // The last line starts with the words of a closing but runs on as a long sentence, so the
    // template still has to add its own.
    QTest::newRow("a closing word within a sentence")
        << u"Bitte mitbringen: Leine.\nViele Grüße an die Helfer, die am Vortag beim Aufbau der Stände halfen."_s
        << false << false;
    // Four lines of text follow, which is too far from the end; two lines, as in the row with name
    // and function, are near enough.
    QTest::newRow("closing far above the end")
        << u"Viele Grüße\nerste Zeile\nzweite Zeile\ndritte Zeile\nvierte Zeile"_s << false << false;
    QTest::newRow("greeting not on the first line") << u"Termin: 8 Uhr\nHallo zusammen"_s << false << false;
}

void TestReport::letterFrame()
{
    QFETCH(QString, text);
    QFETCH(bool, greeting);
    QFETCH(bool, closing);
    // The qualified name is needed: inside this class the plain name means the test slot itself,
    // which hides the function under test.
    const LetterFrame frame = qenta::documents::letterFrame(text);
    QCOMPARE(frame.greeting, greeting);
    QCOMPARE(frame.closing, closing);
}

// A whole letter typed into the invitation: the template leaves out what the text brings itself,
// keeps the signature, and the letter stays on its first page.
void TestReport::wholeLetterInTheInvitation_data()
{
    // The columns greeting and closing hold what the finished letter must show once, whether it
    // comes from the typed text or from the template.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("greeting");
    QTest::addColumn<QString>("closing");
    QTest::newRow("whole letter") << u"Liebe Hundefreunde,\n\nzur Frühjahrsprüfung laden wir herzlich ein. Meldeschluss "
                                     u"ist der 20.03.2025.\n\nMit freundlichen Grüßen"_s
                                  << u"Liebe Hundefreunde,"_s << u"Mit freundlichen Grüßen"_s;
    QTest::newRow("own closing only") << u"Meldeschluss ist der 20.03.2025.\n\nWaidmannsheil"_s
                                      << u"Sehr geehrte Damen und Herren,"_s << u"Waidmannsheil"_s;
    QTest::newRow("own greeting only") << u"Hallo zusammen,\nMeldeschluss ist der 20.03.2025."_s
                                       << u"Hallo zusammen,"_s << u"Mit freundlichen Grüßen"_s;
}

void TestReport::wholeLetterInTheInvitation()
{
    QFETCH(QString, text);
    QFETCH(QString, greeting);
    QFETCH(QString, closing);
    ReportRow exam = sampledata::exam(u"JP"_s);
    // Replaces the sample message. The column holds UTF-8 bytes, so the text is encoded first.
    exam.insert(u"mitteilung"_s, text.toUtf8());
    Report report;
    report.loadFromFile(QStringLiteral(QENTA_REPORTS_DIR "/Einladung_JP.lrf"));
    report.setSources({examRecordSource(exam), entriesSource(sampledata::entries(12))});
    // The hook refers to the local row and does not copy it, so exam has to live as long as the
    // report may ask for pictures.
    report.setPictureHook([&](const QString& name) { return examPicture(name, exam); });
    QVERIFY2(report.prepare(), qPrintable(report.errorText()));
    const QStringList pages = pdfPages(report.pdfData());
    const QString all = pages.join(u'\n');
    for (const QString& once : {greeting, closing})
        QVERIFY2(all.count(once) == 1, qPrintable(once + u"\n---\n"_s + all));
    // The sums over all variants prove that the template stepped back. In the row "whole letter",
    // "Liebe Hundefreunde" accounts for the 1, so "Sehr geehrte" must be missing altogether.
    QCOMPARE(all.count(u"Sehr geehrte"_s) + all.count(u"Liebe Hundefreunde"_s) + all.count(u"Hallo zusammen"_s), 1);
    QCOMPARE(all.count(u"Mit freundlichen Grüßen"_s) + all.count(u"Waidmannsheil"_s), 1);
    // The letter with its signature ends on page 1, before the enclosure.
    QVERIFY2(!pages.isEmpty() && pages[0].contains(closing) && pages[0].contains(u"Prüfungsleitung, "_s),
             qPrintable(pages.value(0)));
    // The typed text must stand above the signature and not below it.
    QVERIFY(pages[0].indexOf(closing) < pages[0].indexOf(u"Prüfungsleitung, "_s));
}

// Values go into HTML, so their markup characters must arrive as text, while a line break in a
// value must become a break in the output.
void TestReport::valuesEscapedWithLineBreaks()
{
    ReportRow exam = sampledata::exam(u"JP"_s);
    exam.insert(u"mitteilung"_s, u"Erste Zeile\nZweite & <i>Zeile</i>"_s.toUtf8());
    QList<ReportRow> entries = sampledata::entries(2);
    // Unescaped, this name would turn the rest of the paragraph bold and vanish from the text.
    entries[0].insert(u"name"_s, u"<b>"_s);
    // The template mixes the kinds of placeholder: a plain value of the exam, a section repeated
    // for every entry in which {{name}} means the entry, a value in triple braces, and a section
    // on zposp. That column is N in the sample, so the expected text has no "ohne Spur".
    Report report;
    report.loadFromText(
        head + u"<!-- Inhalt -->\n<p>{{frDBDataSet1.mitteilung}}</p><p>{{#frDBDataSet2}}[{{name}}] {{/frDBDataSet2}}"
               u"</p><p>{{{frDBDataSet1.pruefung}}}</p>{{#frDBDataSet1.zposp}}ohne Spur{{/frDBDataSet1.zposp}}"_s,
        u"t"_s);
    report.setSources({examRecordSource(exam), entriesSource(entries)});
    QVERIFY(report.prepare());
    QCOMPARE(
        report.filledContent().trimmed(),
        u"<p>Erste Zeile<br/>Zweite &amp; &lt;i&gt;Zeile&lt;/i&gt;</p><p>[&lt;b&gt;] [Bella von der Hohen Rhön] </p>"
        u"<p>Frühjahrsprüfung 2025</p>"_s);
    // The filled HTML alone would not show whether the layout decodes the characters again, so the
    // text of the PDF is checked as well.
    const QByteArray pdf = report.pdfData();
    const QString text = pdfPages(pdf).join(u'\n');
    QVERIFY2(text.contains(u"[<b>]"_s), qPrintable(text.toUtf8().toPercentEncoding(" <>[]&|")));
    QVERIFY(text.contains(u"Zweite & <i>Zeile</i>"_s));
    QVERIFY(!text.contains(u"Erste Zeile Zweite"_s)); // the line break stays
}

void TestReport::groupNameAndUnknownNames_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("filled");
    // Names that nobody answers stay in the text with their braces, which makes a typing error in
    // a template visible. LG_name differs from LG_Name by one letter's case and counts as unknown.
    QTest::newRow("umlauts") << u"LG Thüringen-Südharz"_s
                             << u"LG Thüringen-Südharz|{{LG_name}}|{{frDBDataSet1.nichtda}}|x"_s;
    // The hook answers with an empty value, so the first placeholder disappears while the unknown
    // ones stay.
    QTest::newRow("empty") << QString() << u"|{{LG_name}}|{{frDBDataSet1.nichtda}}|x"_s;
}

void TestReport::groupNameAndUnknownNames()
{
    QFETCH(QString, group);
    QFETCH(QString, filled);
    Report report;
    report.loadFromText(
        head + u"<!-- Inhalt -->\n{{LG_Name}}|{{LG_name}}|{{frDBDataSet1.nichtda}}|{{#LG_Name}}{{/LG_Name}}x"_s,
        u"t"_s);
    // Collects every name the hook is asked for, answered or not, for the two checks at the end.
    QStringList asked;
    report.setVariableHook([&](const QString& name, QString& value) {
        asked << name;
        return lgName(group, name, value);
    });
    report.setSources({examRecordSource(sampledata::exam(u"JP"_s))});
    QVERIFY(report.prepare());
    QCOMPARE(report.filledContent().trimmed(), filled);
    // The hook is asked only for what neither the sources nor the engine answer.
    QVERIFY(asked.contains(u"LG_Name"_s));
    QVERIFY(!asked.contains(u"frDBDataSet1"_s));
}

void TestReport::pictureHookByObjectName()
{
    // The picture name must match exactly: another case or a trailing blank gives a null image.
    // Empty bytes in the column give a null image too, not an error.
    const ReportRow stored{{u"karte"_s, sampledata::mapPicture()}};
    QVERIFY(!examPicture(u"karte"_s, stored).isNull());
    QVERIFY(examPicture(u"Karte"_s, stored).isNull());
    QVERIFY(examPicture(u"karte "_s, stored).isNull());
    QVERIFY(examPicture(u"karte"_s, ReportRow{{u"karte"_s, QByteArray()}}).isNull());

    // The engine asks the hook for each picture object before it is output; the picture is drawn
    // into the "karte" object only: the page shows exactly the red marker pixels of one map, as
    // many as a page with the "karte" object alone.
    QStringList asked;
    // Builds a one-page report from the content and counts its red pixels. Failures come back as
    // -1 or -2, which a real count cannot be.
    const auto markerPixels = [&](const QString& content) {
        Report report;
        report.loadFromText(head + u"<!-- Inhalt -->\n"_s + content, u"t"_s);
        report.setPictureHook([&](const QString& name) {
            asked << name;
            return examPicture(name, stored);
        });
        if (!report.prepare())
            return -1;
        const QByteArray pdf = report.pdfData();
        if (pdfPages(pdf).size() != 1)
            return -2;
        // At 72 dots per inch a pixel is a point. The limits for red and green leave room for the
        // colour shift of the JPEG compression, and white paper fails the limit for green.
        const QImage page = testsupport::pdfPageImage(pdf, 1, 72);
        int red = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qRed(page.pixel(x, y)) > 200 && qGreen(page.pixel(x, y)) < 60)
                    ++red; // the red marker of the sample map
        return red;
    };
    const int one = markerPixels(u"<p>A</p><img src=\"karte\" width=\"400\"/><p>B</p>"_s);
    // This also rules out that both calls fail with the same negative code and then compare as
    // equal.
    QVERIFY2(one > 10, "map picture drawn");
    // The names of the first call must not count for the second.
    asked.clear();
    // "Karte" is asked for as well, but the hook has no picture under that name, so no red is
    // added.
    const int both = markerPixels(
        u"<p>A</p><img src=\"karte\" width=\"400\"/><p>B</p><img src=\"Karte\" width=\"400\"/>"_s);
    QVERIFY(asked.contains(u"karte"_s) && asked.contains(u"Karte"_s));
    QCOMPARE(both, one);
}

void TestReport::noMapPictureIsNoError()
{
    ReportRow exam = sampledata::exam(u"JP"_s);
    // The column is missing altogether here, not just empty; the hook then returns a null image
    // and the report has to go on without it.
    exam.remove(u"karte"_s);
    Report report;
    report.loadFromFile(QStringLiteral(QENTA_REPORTS_DIR "/Einladung_JP.lrf"));
    report.setSources({examRecordSource(exam), entriesSource(sampledata::entries(3))});
    report.setPictureHook([&](const QString& name) { return examPicture(name, exam); });
    QVERIFY2(report.prepare(), qPrintable(report.errorText()));
    const QByteArray pdf = report.pdfData();
    const QString text = pdfPages(pdf).join(u'\n');
    QVERIFY(text.contains(u"Aaron vom Eichwald"_s));
    QVERIFY(!text.contains(u"Karte des Treffpunkts"_s)); // the letter lists no map among its enclosures
}

void TestReport::notATemplate_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    // A file with the right name but from another report designer, as its first line lacks the
    // marker.
    QTest::newRow("XML of another designer")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LazReport><Pages/></LazReport>\n")
        << u"ist keine Berichtsvorlage dieses Programms"_s;
    QTest::newRow("empty") << QByteArray() << u"ist keine Berichtsvorlage dieses Programms"_s;
    // The bytes FF FE cannot occur in UTF-8. Marker and content section are in order, so the
    // encoding is the one thing wrong.
    QTest::newRow("not UTF-8") << QByteArray("<!-- QENTA-Vorlage -->\n<!-- Inhalt -->\n\xff\xfe") << u"UTF-8"_s;
    // A header section does not make up for the missing content section.
    QTest::newRow("no content section") << QByteArray("<!-- QENTA-Vorlage -->\n<!-- Kopf -->\nx\n")
                                        << u"hat keinen Abschnitt <!-- Inhalt -->"_s;
    // The error names the section in which the open list was found.
    QTest::newRow("unclosed section") << QByteArray("<!-- QENTA-Vorlage -->\n<!-- Inhalt -->\n{{#frDBDataSet2}}x\n")
                                      << u"ist fehlerhaft (Abschnitt Inhalt)"_s;
}

void TestReport::notATemplate()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Einladung_JP.lrf"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closed before loading, so that the content is on the disk when the report opens the file by
    // its path.
    file.close();
    Report report;
    const QString text = errorOf([&] { report.loadFromFile(path); });
    QVERIFY2(text.contains(error) && text.contains(QDir::toNativeSeparators(path)), qPrintable(text));
    // After a failed load the report holds no template, so prepare has to fail as well.
    QVERIFY(!report.prepare()); // nothing of it is used

    // A missing file has its own message. It is compared in full, with the path in the notation of
    // the platform.
    const QString missing = dir.filePath(u"Reports/Pruefung_overview.lrf"_s);
    QCOMPARE(errorOf([&] { report.loadFromFile(missing); }),
             u"Die Berichtsvorlage „%1“ wurde nicht gefunden."_s.arg(QDir::toNativeSeparators(missing)));
}

void TestReport::entriesOverThreePagesRepeatHeader()
{
    // Enough entries for at least three pages, so there is a middle page between the first and the
    // last.
    const QList<ReportRow> entries = sampledata::entries(110);
    Report report;
    report.loadFromFile(QStringLiteral(QENTA_REPORTS_DIR "/Pruefung_overview.lrf"));
    report.setSources({examRecordSource(sampledata::exam(u"JP"_s)), entriesSource(entries)});
    QVERIFY(report.prepare());
    QVERIFY2(report.pageCount() >= 3, qPrintable(QString::number(report.pageCount())));
    const QStringList pages = pdfPages(report.pdfData());
    QCOMPARE(pages.size(), report.pageCount());
    // The column titles must be on each page, not just on the first and the last.
    for (const QString& page : pages)
        QVERIFY2(page.contains(u"ZB-Nr."_s) && page.contains(u"Eigentümer"_s) && page.contains(u"Meldegeld"_s),
                 qPrintable(page));
    // Running order: each stud book number after the one before, across the pages.
    const QString all = pages.join(u'\n');
    // Starts at -1 so that a number found at position 0 would pass. indexOf also gives -1 for a
    // missing number, which is not greater than the position before and fails. All numbers have
    // the same length, so none is found inside another.
    qsizetype at = -1;
    for (const ReportRow& e : entries) {
        const qsizetype next = all.indexOf(e.value(u"zbnr"_s).toString());
        QVERIFY2(next > at, qPrintable(e.value(u"zbnr"_s).toString()));
        at = next;
    }
    QVERIFY2(pages.last().contains(u"Gemeldete Hunde: 110"_s), qPrintable(pages.join(u"\n-----\n"_s).right(800)));
}

// Rows drawn as grey boxes under a repeated head: on every page the boxes stay between the header
// and the footer with the gap the pages keep (4 mm), whose lines are found by their text.
void TestReport::bodyStaysInItsArea_data()
{
    // Neighbouring counts shift the end of the table by a row at a time, so the last page is
    // filled to different heights.
    QTest::addColumn<int>("rows");
    for (int rows : {60, 110, 111, 112})
        QTest::newRow(qPrintable(QString::number(rows))) << rows;
}

void TestReport::bodyStaysInItsArea()
{
    QFETCH(int, rows);
    QString lines;
    // The grey #808080 has the value 128, which text on white hardly reaches across a whole box
    // and which the scan below looks for.
    for (int i = 1; i <= rows; ++i)
        lines += u"<tr><td bgcolor=\"#808080\">Zeile%1</td></tr>"_s.arg(i);
    Report report;
    report.loadFromText(head + u"<!-- Kopf -->\n<p style=\"margin: 0;\">Kopfzeile</p>\n<!-- Fuß -->\n"
                               u"<p style=\"margin: 0;\">Fußzeile {{Seite}}</p>\n<!-- Inhalt -->\n"
                               u"<table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\"><thead><tr>"
                               u"<th bgcolor=\"#808080\">Kopf</th></tr></thead>"_s
                            + lines + u"</table>"_s,
                        u"t"_s);
    QVERIFY2(report.prepare(), qPrintable(report.errorText()));
    const QByteArray pdf = report.pdfData();
    keepPdf(u"Bereich_%1"_s.arg(rows), pdf);
    const QList<QList<testsupport::PdfWord>> words = testsupport::pdfPageWords(pdf);
    // Rendered at 72 dots per inch so that pixel rows and the word boxes, which are in points, can
    // be compared directly.
    const QList<QImage> images = testsupport::pdfPageImages(pdf, 72); // a pixel a point
    QVERIFY(words.size() >= 2);
    QCOMPARE(images.size(), words.size());
    // 4 mm are 4 * 72 / 25.4, about 11.3 points. With the tolerance taken off, a box must keep at
    // least about 9.8 points from the header and the footer.
    constexpr qreal gap = 4 * 72 / 25.4;
    constexpr qreal tolerance = 1.5; // a text box's top against its line's
    for (qsizetype p = 0; p < words.size(); ++p) {
        qreal header = -1, footer = -1;
        for (const testsupport::PdfWord& w : words[p]) {
            if (w.text == u"Kopfzeile"_s)
                header = w.box.bottom();
            if (w.text == u"Fußzeile"_s)
                footer = w.box.top();
        }
        // Both lines have to be found on every page, and in this order; a value still at -1 fails
        // here.
        QVERIFY(header > 0 && footer > header);
        const QImage& page = images[p];
        int top = -1, bottom = -1;
        // Scans the rows between the two texts, leaving out a pixel at either end so that their
        // letters are not taken for boxes. The first grey pixel of a row settles it, hence the
        // break.
        for (int y = int(header) + 1; y < int(footer) - 1; ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qAbs(qGray(page.pixel(x, y)) - 128) < 24) {
                    // top keeps the first grey row, and bottom is one past the last. If a page has
                    // no box at all, top stays -1 and the check below fails.
                    top = top < 0 ? y : top;
                    bottom = y + 1;
                    break;
                }
        QVERIFY2(top >= header + gap - tolerance && bottom <= footer - gap + tolerance,
                 qPrintable(u"page %1: rows from %2 to %3 pt, header ends at %4, footer starts at %5"_s.arg(p + 1)
                                .arg(top).arg(bottom).arg(header).arg(footer)));
    }
}

void TestReport::pageNumbersInFooter()
{
    // The total is known once all pages are laid out, so it has to be filled in afterwards. The
    // forced breaks make three pages whatever the height of the text.
    Report report;
    report.loadFromText(head + u"<!-- Fuß -->\n<p>Seite {{Seite}} von {{Seiten}}</p>\n<!-- Inhalt -->\n"
                               u"<p>eins</p><p style=\"page-break-before: always\">zwei</p>"
                               u"<p style=\"page-break-before: always\">drei</p>"_s,
                        u"t"_s);
    QVERIFY(report.prepare());
    const QStringList pages = pdfPages(report.pdfData());
    QCOMPARE(pages.size(), 3);
    for (int i = 0; i < 3; ++i)
        QVERIFY2(pages[i].contains(u"Seite %1 von 3"_s.arg(i + 1)), qPrintable(pages[i]));
}

void TestReport::headingsWithTheirPages()
{
    // The second chapter starts a page; the section below it is followed by a picture too tall
    // for the rest of that page, so the heading goes to the next page with the picture.
    Report report;
    report.loadFromText(head + u"<!-- Inhalt -->\n<h1>Erstes Kapitel</h1><p>Text</p>"
                               u"<h1 style=\"page-break-before: always;\">Zweites Kapitel</h1><p>Text</p>"
                               u"<h2>Abschnitt mit Bild</h2><p><img src=\"bild\" width=\"300\" height=\"900\"/></p>"_s,
                        u"t"_s);
    // Page numbers of headings do not exist before the layout, so the list is empty until then.
    QVERIFY(report.headings().isEmpty()); // not prepared yet
    QVERIFY(report.prepare());
    QCOMPARE(report.pageCount(), 3);
    const QList<ReportHeading> headings = report.headings();
    QCOMPARE(headings.size(), 3);
    // Level, text and page, with pages counted from 1. The third heading moves from page 2 to page
    // 3 because it must not stand alone above the picture.
    const QList<std::tuple<int, QString, int>> expected{
        {1, u"Erstes Kapitel"_s, 1}, {1, u"Zweites Kapitel"_s, 2}, {2, u"Abschnitt mit Bild"_s, 3}};
    for (int i = 0; i < 3; ++i)
        QCOMPARE(std::tuple(headings[i].level, headings[i].text, headings[i].page), expected[i]);
    // The list of page texts counts from 0, so index 2 is page 3. This ties the reported heading
    // to the page on which it is really printed.
    QVERIFY(pdfPages(report.pdfData()).value(2).contains(u"Abschnitt mit Bild"_s));
}

void TestReport::exportFailures()
{
    QTemporaryDir dir;
    Report report;
    report.loadFromText(head + u"<!-- Inhalt -->\n<p>neu</p>"_s, u"t"_s);
    QVERIFY(report.prepare());

    // Folder PDF missing.
    const QString missingFolder = dir.filePath(u"PDF/Einladung_JP_x.pdf"_s);
    // The folder is not created on the way. Only the start of the message is compared, as the
    // reason behind the colon comes from outside the report.
    QVERIFY(errorOf([&] {
                report.exportPdf(missingFolder);
            }).startsWith(u"Die PDF-Datei „%1“ kann nicht erstellt werden: "_s.arg(QDir::toNativeSeparators(missingFolder))));
    QVERIFY(!QFile::exists(missingFolder));

    // A path that cannot be replaced (here a folder of that name).
    const QString blocked = dir.filePath(u"Einladung.pdf"_s);
    // A folder in the place of the file makes the target impossible to replace, even for a user
    // with all rights.
    QVERIFY(QDir().mkpath(blocked));
    QVERIFY(errorOf([&] { report.exportPdf(blocked); })
                .startsWith(u"Die PDF-Datei „%1“ kann nicht"_s.arg(QDir::toNativeSeparators(blocked))));
}

// A read-only file (as one held by a viewer) stays as it was; a writable one is replaced.
// Permissions do not bind root: then the case runs as an unprivileged user.
void TestReport::readOnlyTargetStaysAsItWas()
{
    QENTA_UNPRIVILEGED_WHEN_ROOT();
    QTemporaryDir dir;
    Report report;
    report.loadFromText(head + u"<!-- Inhalt -->\n<p>neu</p>"_s, u"t"_s);
    QVERIFY(report.prepare());
    const QString locked = dir.filePath(u"EDV_Bericht.pdf"_s);
    QFile file(locked);
    // Leaves a file with known old content, so that any change by the failing export shows.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("alt");
    file.close();
    // Taken away after closing, since the test itself had to write first.
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner));
    // If the file were still writable, the export would be right to replace it and the check below
    // would mean nothing.
    QVERIFY(!QFileInfo(locked).isWritable());
    QVERIFY(errorOf([&] { report.exportPdf(locked); })
                .startsWith(u"Die PDF-Datei „%1“ kann nicht"_s.arg(QDir::toNativeSeparators(locked))));
    // The export must fail before it touches the target: an emptied or half-written file would
    // show here.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("alt"));
    file.close();

    // The same report is exported again once the file is writable, so the earlier failure must not
    // have spoilt its state.
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    report.exportPdf(locked);
    // The page holds exactly the new text, so the old content is replaced and not added to.
    QCOMPARE(pdfFilePages(locked).value(0).trimmed(), u"neu"_s);
}

void TestReport::picturesFitThePage_data()
{
    // The sizes exceed the page in height or width, once by the pixels of the picture and once by
    // an attribute of the template.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<int>("lines"); // of text before the picture and after it
    QTest::newRow("taller than a page") << QSize(600, 6000) << QString() << 0;
    QTest::newRow("wider than a page") << QSize(5000, 400) << QString() << 0;
    QTest::newRow("width given by the template") << QSize(400, 300) << u" width=\"3000\""_s << 0;
    QTest::newRow("height given by the template") << QSize(400, 300) << u" height=\"4000\""_s << 0;
    // Far down in a long text, where the layout has not got to yet when the picture is fitted.
    QTest::newRow("within a long text") << QSize(5000, 400) << QString() << 120;
}

// A picture larger than the page is scaled down to fit, never cut: its four edges, each drawn in
// a colour of its own, are all on one page, and the text after it follows.
void TestReport::picturesFitThePage()
{
    QFETCH(QSize, size);
    QFETCH(QString, attributes);
    QFETCH(int, lines);
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        // The block ends the painter before the picture is handed to the report.
        QPainter p(&picture);
        // A band is a twelfth of the side and at least 8 pixels, so that it survives the scaling:
        // a picture of 600 by 6000 gets side bands of 50 and top and bottom bands of 500.
        const int w = std::max(size.width() / 12, 8);
        const int h = std::max(size.height() / 12, 8);
        p.fillRect(0, 0, size.width(), h, Qt::blue);
        p.fillRect(0, size.height() - h, size.width(), h, Qt::red);
        // The side bands start below the top band and end above the bottom one, so no colour
        // covers another at the corners.
        p.fillRect(0, h, w, size.height() - 2 * h, Qt::green);
        p.fillRect(size.width() - w, h, w, size.height() - 2 * h, Qt::magenta);
    }
    QString before;
    QString after;
    for (int i = 1; i <= lines; ++i) {
        before += u"<p>Zeile %1 vor dem Bild</p>"_s.arg(i);
        after += u"<p>Zeile %1 nach dem Bild</p>"_s.arg(i);
    }
    Report report;
    report.loadFromText(head +
                            u"<!-- Inhalt -->\n%1<p>Vor dem Bild</p><img src=\"bild\"%2/><p>Nach dem Bild</p>%3"_s.arg(
                                before, attributes, after),
                        u"t"_s);
    // Other names get a null image, so the picture can come from the tag "bild" alone.
    report.setPictureHook([&](const QString& name) { return name == u"bild"_s ? picture : QImage(); });
    QVERIFY2(report.prepare(), qPrintable(report.errorText()));
    const QByteArray pdf = report.pdfData();
    const QString text = pdfPages(pdf).join(u'\n');
    // The text behind the picture must follow. In the long case its last line counts as well, to
    // show that the layout went on to the end.
    QStringList expected{u"Nach dem Bild"_s};
    if (lines > 0)
        expected << u"Zeile %1 nach dem Bild"_s.arg(lines);
    for (const QString& line : std::as_const(expected))
        QVERIFY2(text.contains(line), qPrintable(line + u"\n---\n"_s + text.right(400)));
    // A low resolution is enough for broad bands and keeps the search over all pixels short.
    const QList<QImage> pages = testsupport::pdfPageImages(pdf, 30);
    QVERIFY(!pages.isEmpty());
    // Compares each colour channel with a margin of 60, as scaling and compression shift the pure
    // colours a little.
    const auto near = [](QRgb pixel, QColor colour) {
        return std::abs(qRed(pixel) - colour.red()) < 60 && std::abs(qGreen(pixel) - colour.green()) < 60
               && std::abs(qBlue(pixel) - colour.blue()) < 60;
    };
    bool whole = false;
    for (const QImage& page : pages) {
        // The list starts anew for each page. Edges spread over two pages therefore do not add up
        // to a whole picture, which is how a cut one would show.
        QList<QColor> missing{Qt::blue, Qt::red, Qt::green, Qt::magenta};
        for (int y = 0; y < page.height() && !missing.isEmpty(); ++y)
            for (int x = 0; x < page.width(); ++x)
                missing.removeIf([&](const QColor& c) { return near(page.pixel(x, y), c); });
        whole = whole || missing.isEmpty();
    }
    QVERIFY2(whole, qPrintable(u"no page shows all four edges of the picture (%1 pages)"_s.arg(pages.size())));
}

void TestReport::rowsStayWhole_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("count");
    QList<std::pair<QString, QString>> templates;
    // Without a suffix the general template is filled with an exam of type JP; otherwise the type
    // is the suffix without its underscore.
    for (const char* t : {"", "_JP", "_BP", "_ZP", "_GP", "_WT", "_ZS", "_SJG", "_VStP"})
        templates.append({u"Einladung%1.lrf"_s.arg(QLatin1String(t)), QString::fromLatin1(*t ? t + 1 : "JP")});
    for (const char* t : {"", "_JP", "_BP", "_ZP", "_GP", "_WT", "_ZS"})
        templates.append({u"EDV_Bericht%1.lrf"_s.arg(QLatin1String(t)), QString::fromLatin1(*t ? t + 1 : "SJG")});
    // Overviews go by type and not by file, since just WT and ZS have a file of their own and the
    // other six share one.
    for (const char* t : {"JP", "BP", "ZP", "GP", "WT", "ZS", "SJG", "VStP"}) {
        const QString type = QString::fromLatin1(t);
        templates.append({u"Pruefung_overview%1.lrf"_s.arg(type == u"WT"_s || type == u"ZS"_s ? u'_' + type : QString()), type});
    }
    // 24 pairs of template and type, each with five counts, give 120 rows. The counts move the
    // page end through the table, as each template leaves a different height for it.
    for (const auto& [file, type] : std::as_const(templates))
        for (int count : {19, 24, 29, 33, 40})
            QTest::newRow(qPrintable(u"%1 %2 %3"_s.arg(file, type).arg(count))) << file << type << count;
}

// Page ends never fall inside a table row (QENTA_KEEP_PDF keeps the PDFs): each entry stands on one page whole, its stud book
// number with the last lines of its long name and of its fee (two lines in their columns).
void TestReport::rowsStayWhole()
{
    QFETCH(QString, file);
    QFETCH(QString, type);
    QFETCH(int, count);
    const ReportRow exam = sampledata::exam(type);
    QList<ReportRow> entries = sampledata::entries(count);
    for (int i = 0; i < count; ++i) {
        // Rows of one and of two lines, so that page ends fall inside rows.
        // The last word of a name is the entry's alone, as the date word of a fee.
        entries[i].insert(u"name"_s, i % 3 ? u"Asta"_s : u"Nero vom Hohen Habichtswald N%1"_s.arg(i));
        if (i % 3)
            entries[i].insert(u"fname"_s, u"Wolf"_s);
        // Even indexes have a fee note with its own date: day 1 + i % 28 and month 1 + i / 28, so
        // index 0 gives 01.01. and index 28 gives 01.02. Up to 40 entries no date occurs twice,
        // and so it can stand for its entry.
        entries[i].insert(u"zahlung"_s, i % 2 ? u"N"_s : u"Y"_s);
        // The date word is this entry's alone: "55 € am" / "07.02." on two lines.
        entries[i].insert(u"betragdatum"_s, i % 2 ? QString()
                                                  : u"55 € am %1.%2."_s.arg(1 + i % 28, 2, 10, QChar(u'0'))
                                                        .arg(1 + i / 28, 2, 10, QChar(u'0')));
    }
    Report report;
    report.loadFromFile(QStringLiteral(QENTA_REPORTS_DIR "/") + file);
    report.setSources({examRecordSource(exam), entriesSource(entries)});
    report.setPictureHook([&](const QString& name) { return examPicture(name, exam); });
    QVERIFY2(report.prepare(), qPrintable(report.errorText()));
    const QByteArray pdf = report.pdfData();
    keepPdf(QString::fromLatin1(QTest::currentDataTag()), pdf);
    const QStringList pages = pdfPages(pdf);
    // Whole words, not parts of the text: N1 must not be found inside N12.
    QList<QStringList> words;
    for (const QString& page : pages)
        words << page.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
    // Gives a page number for every occurrence, so a word that stands twice on one page gives two
    // numbers and fails the check for a single one.
    const auto pagesOf = [&](const QString& word) {
        QList<int> found;
        for (int p = 0; p < words.size(); ++p)
            for (qsizetype n = words[p].count(word); n > 0; --n)
                found << p + 1;
        return found;
    };
    // Some templates do not print the fee note. The first entry has one, so whether its date is
    // found decides if the fees are compared at all.
    const bool fees = pagesOf(entries[0].value(u"betragdatum"_s).toString().section(u' ', -1)).size() == 1;
    for (const ReportRow& e : std::as_const(entries)) {
        // The last part of the stud book number, for example 241000/23, which cannot be broken at
        // a blank.
        const QString zb = e.value(u"zbnr"_s).toString().section(u' ', -1);
        const QList<int> at = pagesOf(zb);
        QVERIFY2(at.size() == 1, qPrintable(u"%1 on pages %2"_s.arg(zb).arg(at.size())));
        const QString name = e.value(u"name"_s).toString();
        // Short entries share the name Asta and cannot be told apart by it. For the others the
        // last word, on the second line of the name, must be on the page of the number.
        if (name != u"Asta"_s)
            QCOMPARE(pagesOf(name.section(u' ', -1)), at);
        if (fees && !e.value(u"betragdatum"_s).toString().isEmpty()) {
            const QString date = e.value(u"betragdatum"_s).toString().section(u' ', -1);
            QCOMPARE(pagesOf(date), at);
        }
    }
}

// A table whose first row meets the page's end moves to the next page whole, after a paragraph
// as a kept block (the signature block of the EDV report is one) and right after another table.
// The counts of lines above it run the page's end through all three lines of the row.
void TestReport::tableAtThePageEndMovesWhole_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // The lines above are either paragraphs or rows of a table of their own; the opening and
    // closing tags of that table are in the columns before and after.
    QTest::newRow("after text") << u"<p style=\"margin: 0;\">Zeile%1</p>"_s << QString() << QString();
    QTest::newRow("after a table") << u"<tr><td>Zeile%1</td></tr>"_s << u"<table border=\"1\">"_s << u"</table>"_s;
}

void TestReport::tableAtThePageEndMovesWhole()
{
    QFETCH(QString, line);
    QFETCH(QString, before);
    QFETCH(QString, after);
    int moved = 0;
    // One report for each count. The row of three lines thereby meets the page end at its first,
    // second and third line somewhere in the range, without the test knowing how many lines a page
    // holds.
    for (int above = 30; above <= 58; ++above) {
        QString lines;
        for (int i = 1; i <= above; ++i)
            lines += line.arg(i);
        Report report;
        report.loadFromText(head + u"<!-- Inhalt -->\n"_s + before + lines + after
                                + u"<table border=\"1\"><tr><td>Anfang<br/>Mitte<br/>Schluss</td></tr>"
                                  u"<tr><td>Danach</td></tr></table>"_s,
                            u"t"_s);
        QVERIFY2(report.prepare(), qPrintable(report.errorText()));
        const QByteArray pdf = report.pdfData();
        keepPdf(u"Block_am_Seitenende_%1_%2"_s.arg(QString::fromLatin1(QTest::currentDataTag())).arg(above), pdf);
        const QStringList pages = pdfPages(pdf);
        // First and last page a word is on: text clipped away at a page's body edge is still in
        // its PDF, so a row's lines must agree on both.
        const auto pagesOf = [&](const QString& word) {
            std::pair<int, int> at{-1, -1};
            for (int p = 0; p < pages.size(); ++p)
                if (pages[p].contains(word))
                    at = {at.first < 0 ? p : at.first, p};
            return at;
        };
        const auto first = pagesOf(u"Anfang"_s);
        QVERIFY2(first.first >= 0 && pagesOf(u"Mitte"_s) == first && pagesOf(u"Schluss"_s) == first,
                 qPrintable(u"%1 lines above: %2"_s.arg(above).arg(pages.join(u"\n----\n"_s).right(400))));
        // The row moved when it starts on a later page than the last line above it. That line has
        // the highest number, with two digits, so the search for it cannot hit another line.
        if (first.first > pagesOf(u"Zeile%1"_s.arg(above)).second)
            ++moved;
    }
    // Without this the test could pass with no case at a page end, for instance after a change of
    // font or margins.
    QVERIFY2(moved > 0, "no count put the table's first row at a page end");
}

// A heading right above a table whose head repeats on every page goes with the table's first
// rows to the next page when they do not fit below it. The counts of lines above run the page's
// end through the heading, the table's head and its first row.
void TestReport::headingStaysWithItsTable()
{
    int moved = 0;
    // A narrower range than for the plain table, as the heading, the repeated head and the first
    // row have to meet the page end one after another.
    for (int above = 46; above <= 58; ++above) {
        QString lines;
        for (int i = 1; i <= above; ++i)
            lines += u"<p style=\"margin: 0;\">Zeile%1</p>"_s.arg(i);
        Report report;
        report.loadFromText(head + u"<!-- Inhalt -->\n"_s + lines
                                + u"<h2>Überschrift</h2><table><thead><tr><th>Kopf</th></tr></thead>"
                                  u"<tr><td>Erste</td></tr><tr><td>Zweite</td></tr></table>"_s,
                            u"t"_s);
        QVERIFY2(report.prepare(), qPrintable(report.errorText()));
        const QStringList pages = pdfPages(report.pdfData());
        // Here each page is listed once per word, counted from 1, so that it can be compared with
        // the page in the list of headings.
        const auto pagesOf = [&](const QString& word) {
            QList<int> at;
            for (int p = 0; p < pages.size(); ++p)
                if (pages[p].contains(word))
                    at << p + 1;
            return at;
        };
        const QList<int> heading = pagesOf(u"Überschrift"_s);
        // The heading must be on one page and the first data row on the same one. The repeated
        // head is no proof, since it is on every page of the table.
        QVERIFY2(heading.size() == 1 && pagesOf(u"Erste"_s) == heading,
                 qPrintable(u"%1 lines above: %2"_s.arg(above).arg(pages.join(u"\n----\n"_s).right(300))));
        // The list of headings must know about the move too and not give the page where the
        // heading stood at first.
        QCOMPARE(report.headings().value(0).page, heading.value(0));
        if (heading.value(0) > pagesOf(u"Zeile%1"_s.arg(above)).value(0))
            ++moved;
    }
    QVERIFY2(moved > 0, "no count put the heading at a page end");
}

// A row taller than a page is the one row that may be split: each page it leaves says at its foot
// that it goes on; a page that ends between rows does not.
void TestReport::rowTallerThanAPageIsContinued()
{
    QString lines;
    // 110 lines in a single cell, more than two pages hold. The short rows behind it fill further
    // pages that end between rows.
    for (int i = 1; i <= 110; ++i)
        lines += u"Zeile%1<br/>"_s.arg(i);
    QString rows;
    for (int i = 1; i <= 60; ++i)
        rows += u"<tr><td>Hund%1</td><td>kurz</td></tr>"_s.arg(i);
    Report report;
    // One arg call fills both places. %1 is the tall cell and %2 the ordinary rows below it.
    report.loadFromText(head + u"<!-- Inhalt -->\n<table border=\"1\"><thead><tr><th>Hund</th><th>Bemerkung</th></tr></thead>"
                               u"<tr><td>Nero</td><td>%1</td></tr>%2</table>"_s.arg(lines, rows),
                        u"t"_s);
    QVERIFY2(report.prepare(), qPrintable(report.errorText()));
    const QByteArray pdf = report.pdfData();
    keepPdf(u"hohe_Zeile"_s, pdf);
    const QStringList pages = pdfPages(pdf);
    QVERIFY2(pages.size() >= 4, qPrintable(QString::number(pages.size())));
    const QString mark = u"Fortsetzung auf der nächsten Seite"_s;
    // Index of the page with the last line of the tall row. If the row ends on the third page this
    // is 2, and the pages with index 0 and 1 must carry the note.
    int tallEnds = 0;
    while (tallEnds < pages.size() && !pages[tallEnds].contains(u"Zeile110"_s))
        ++tallEnds;
    QVERIFY2(tallEnds >= 2 && tallEnds < pages.size(), qPrintable(pages.join(u"\n----\n"_s).right(3000))); // the tall row fills more than two pages
    // Holds in both directions: the note is required before the end of the tall row and forbidden
    // from there on, also on the page where the row ends.
    for (int p = 0; p < pages.size(); ++p)
        QVERIFY2(pages[p].contains(mark) == (p < tallEnds), qPrintable(u"page %1: %2"_s.arg(p + 1).arg(pages[p])));
}

void TestReport::shippedTemplates_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("expected");
    // These texts follow from the sample exam: 05.04.2025 becomes Saturday the 5th, 8:00 becomes
    // 08:00 Uhr, and the IBAN is set in blocks. "Seite 2 von 2" fixes the length at the letter and
    // one enclosure.
    const QStringList invitation{u"Einladung: "_s,
                                 u"Sehr geehrte Damen und Herren,"_s,
                                 u"Samstag, 5. April 2025"_s,
                                 u"08:00 Uhr"_s,
                                 u"Jürgen Weißmüller"_s,
                                 u"DE12 5001 0517 0648 4898 90"_s,
                                 u"Meldeschluss ist der 20.03.2025."_s,
                                 u"Mit freundlichen Grüßen"_s,
                                 u"Aaron vom Eichwald"_s,
                                 u"Seite 2 von 2"_s};
    // The type is the suffix without its underscore; the general invitation is filled with an exam
    // of empty type.
    for (const char* t : {"", "_JP", "_BP", "_ZP", "_GP", "_WT", "_ZS", "_SJG", "_VStP"}) {
        const QString suffix = QString::fromLatin1(t);
        QTest::newRow(qPrintable(u"Einladung"_s + suffix))
            << u"Einladung"_s + suffix + u".lrf"_s << suffix.mid(1) << invitation;
    }
    // "offen" comes from the unpaid entries, 40,00 € from the payment notes, and the date from the
    // day set in initTestCase.
    const QStringList overview{u"Aufstellung der Meldungen"_s, u"Stand"_s, u"28.03.2025"_s, u"offen"_s, u"40,00 €"_s,
                               u"Gemeldete Hunde: 60"_s};
    for (const char* t : {"", "_WT", "_ZS"}) {
        const QString suffix = QString::fromLatin1(t);
        QTest::newRow(qPrintable(u"Pruefung_overview"_s + suffix))
            << u"Pruefung_overview"_s + suffix + u".lrf"_s << (suffix.isEmpty() ? u"JP"_s : suffix.mid(1)) << overview;
    }
    const QStringList edv{u"EDV-Bericht"_s, u"gemeldet"_s,         u"erschienen"_s, u"bestanden"_s,
                          u"Ort, Datum"_s,  u"Karin Oberländer"_s, u"R-2234"_s};
    QTest::newRow("EDV_Bericht") << u"EDV_Bericht.lrf"_s << u"SJG"_s << (edv + QStringList{u"Preis"_s, u"Punkte"_s});
    // ZP is not in this loop and has its own expectations below.
    for (const char* t : {"_JP", "_BP", "_GP"})
        QTest::newRow(qPrintable(u"EDV_Bericht"_s + QString::fromLatin1(t)))
            << u"EDV_Bericht%1.lrf"_s.arg(QLatin1String(t)) << QString::fromLatin1(t + 1)
            << (edv + QStringList{u"Preis"_s, u"Laut"_s, u"Wildbesatz Hase"_s, u"n.best."_s});
    QTest::newRow("EDV_Bericht_ZP") << u"EDV_Bericht_ZP.lrf"_s << u"ZP"_s
                                    << (edv + QStringList{u"ZP ohne Spur"_s, u"Preis"_s});
    // The postponement is printed for the entries that have a later term in wttermin; WS-17 is the
    // number in the column rowsnr.
    QTest::newRow("EDV_Bericht_WT") << u"EDV_Bericht_WT.lrf"_s << u"WT"_s
                                    << (edv + QStringList{u"zurückgestellt bis Herbst"_s, u"WS-17"_s});
    QTest::newRow("EDV_Bericht_ZS") << u"EDV_Bericht_ZS.lrf"_s << u"ZS"_s
                                    << (edv + QStringList{u"Formwert"_s, u"Gebiss"_s, u"vollzahnig"_s});
    // A newcomer's first exam: only a type, no entries, no judges.
    QTest::newRow("Einladung, nothing filled in") << u"Einladung_SJG.lrf"_s << u"-SJG"_s
                                                  << QStringList{u"Einladung: SJG"_s, u"Es liegen noch keine Meldungen vor."_s};
    QTest::newRow("EDV_Bericht, nothing filled in") << u"EDV_Bericht.lrf"_s << u"-"_s
                                                    << QStringList{u"Es liegen keine Meldungen vor."_s};
    QTest::newRow("Richterliste") << u"Richterliste.lrf"_s << QString()
                                  << QStringList{u"Richterliste"_s, u"Nur für den internen Gebrauch"_s,
                                                 u"Albrecht, Hans"_s, u"BP, SW"_s, u"richter2@example.org"_s};
}

// Every shipped template, filled with a plausible exam of its type. QENTA_KEEP_PDF=<folder> keeps
// the PDFs for a look at them.
void TestReport::shippedTemplates()
{
    QFETCH(QString, file);
    QFETCH(QString, type);
    QFETCH(QStringList, expected);
    // A type starting with "-": an exam of that type with nothing else filled in, and no entries.
    const bool empty = type.startsWith(u'-');
    // The empty exam still has every column, so the placeholders are filled with nothing instead
    // of staying in the text.
    ReportRow exam = empty ? sampledata::emptyRow("PRUEFUNGEN") : sampledata::exam(type);
    if (empty)
        exam.insert(u"pruefungart"_s, type.mid(1));
    Report report;
    report.loadFromFile(QStringLiteral(QENTA_REPORTS_DIR "/") + file);
    // The name of the group is in neither the exam nor the entries, so it has to come through the
    // hook.
    report.setVariableHook(
        [](const QString& name, QString& value) { return lgName(u"Landesgruppe Hessen-Thüringen"_s, name, value); });
    // The list of judges gets its own source and no exam. Invitations are filled with 12 entries
    // to stay at two pages, the other reports with 60 to run over several.
    if (file.startsWith(u"Richterliste"_s))
        report.setSources({judgesSource(sampledata::judges(14))});
    else
        report.setSources(
            {examRecordSource(exam),
             entriesSource(sampledata::entries(empty ? 0 : file.startsWith(u"Einladung"_s) ? 12 : 60))});
    report.setPictureHook([&](const QString& name) { return examPicture(name, exam); });
    QVERIFY2(report.prepare(), qPrintable(report.errorText()));
    const QByteArray pdf = report.pdfData();
    // The suffix keeps the empty form from overwriting the filled one, as both come from the same
    // template file.
    keepPdf(QFileInfo(file).completeBaseName() + (empty ? u"_leer"_s : QString()), pdf);
    const QString text = pdfPages(pdf).join(u'\n');
    QVERIFY(text.contains(u"Landesgruppe Hessen-Thüringen"_s));
    QVERIFY(text.contains(u"Seite 1 von"_s));
    // The full text is part of the message, because a missing word alone would not say where the
    // report went wrong.
    for (const QString& e : expected)
        QVERIFY2(text.contains(e), qPrintable(e + u"\n---\n"_s + text));
    // Nothing left unfilled.
    QVERIFY2(!text.contains(u"{{"_s), qPrintable(text));
}

// The EDV report's "Ort, Datum:" keeps its distance from the judges' table above it.
void TestReport::edvCloseStandsApart_data()
{
    // VStP is left out since it uses the same file as SJG.
    QTest::addColumn<QString>("type");
    for (const char* t : {"JP", "BP", "ZP", "GP", "WT", "ZS", "SJG"})
        QTest::newRow(t) << QString::fromLatin1(t);
}

void TestReport::edvCloseStandsApart()
{
    QFETCH(QString, type);
    const ReportRow exam = sampledata::exam(type);
    Report report;
    report.loadFromFile(QStringLiteral(QENTA_REPORTS_DIR "/") + edvTemplate(type).mid(8));
    report.setSources({examRecordSource(exam), entriesSource(sampledata::entries(30))});
    QVERIFY2(report.prepare(), qPrintable(report.errorText()));
    const QByteArray pdf = report.pdfData();
    keepPdf(u"EDV_Abstand_"_s + type, pdf);
    const QList<QList<testsupport::PdfWord>> pages = testsupport::pdfPageWords(pdf);
    // Counts the places where the word was found. Without the final comparison the test would pass
    // on a report that lost the line.
    int found = 0;
    for (const QList<testsupport::PdfWord>& words : pages)
        for (const testsupport::PdfWord& place : words) {
            if (place.text != u"Ort,"_s)
                continue;
            ++found;
            // Stays 0 when no text stands above on the same page. This fails the check too, so the
            // closing lines must not be alone on a page.
            qreal above = 0; // bottom of the nearest line above
            // A word counts as above when the middle of its box is higher than the top of the
            // label, which leaves out words on the label's own line. Of those, the lowest bottom
            // edge is the nearest line.
            for (const testsupport::PdfWord& w : words)
                if (w.box.center().y() < place.box.top())
                    above = std::max(above, w.box.bottom());
            // 5 mm are about 14.2 points.
            QVERIFY2(above > 0 && place.box.top() - above >= 5 * 72 / 25.4,
                     qPrintable(u"%1 pt below the line above"_s.arg(place.box.top() - above)));
        }
    QCOMPARE(found, 1);
}

// The example in Reports/README.md is a working template.
void TestReport::readmeExample()
{
    QFile readme(QStringLiteral(QENTA_REPORTS_DIR "/README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    // The opening mark with its line break has 8 characters, so start is the first character of
    // the example. The example ends at the next three backticks.
    const qsizetype start = text.indexOf(u"```html\n"_s) + 8;
    const QString example = text.mid(start, text.indexOf(u"```"_s, start) - start);
    Report report;
    report.loadFromText(example, u"Beispiel"_s);
    report.setSources({examRecordSource(sampledata::exam(u"JP"_s)), entriesSource(sampledata::entries(3))});
    report.setVariableHook([](const QString& name, QString& value) { return lgName(u"LG Nord"_s, name, value); });
    QVERIFY(report.prepare());
    const QString pdf = pdfPages(report.pdfData()).join(u'\n');
    // The three texts show that variable, entries and footer work: the group comes from the hook,
    // Cäsar is the third entry, and three entries fit on one page.
    QVERIFY2(pdf.contains(u"LG Nord: Frühjahrsprüfung 2025"_s) && pdf.contains(u"Cäsar aus dem Werratal"_s)
                 && pdf.contains(u"Seite 1 von 1"_s),
             qPrintable(pdf));
}


// The invitation carries the payment code beside the bank details: rendered like a printout
// (pdftoppm of poppler-utils) and read back by a QR reader (zbarimg of zbar-tools), it gives
// exactly the payload of the exam. Without a valid IBAN there is no code and no error.
void TestReport::paymentCodeOnInvitation_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("iban");
    QTest::addColumn<bool>("coded");
    QTest::newRow("JP") << u"JP"_s << u"DE12500105170648489890"_s << true;
    // The blanks must not reach the payment code or prevent it.
    QTest::newRow("WT, IBAN in blocks") << u"WT"_s << u"DE12 5001 0517 0648 4898 90"_s << true;
    // 13 in place of 12 fails the check of the IBAN, so no code may be drawn although the number
    // looks complete.
    QTest::newRow("check digits wrong") << u"JP"_s << u"DE13500105170648489890"_s << false;
}

void TestReport::paymentCodeOnInvitation()
{
    QFETCH(QString, type);
    QFETCH(QString, iban);
    QFETCH(bool, coded);
    ReportRow exam = sampledata::exam(type);
    exam.insert(u"miban"_s, iban);
    Report report;
    report.loadFromFile(QStringLiteral(QENTA_REPORTS_DIR "/") + invitationTemplate(type).mid(8));
    report.setSources({examRecordSource(exam), entriesSource(sampledata::entries(3))});
    report.setPictureHook([&](const QString& name) { return examPicture(name, exam); });
    QVERIFY2(report.prepare(), qPrintable(report.errorText()));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"einladung.pdf"_s);
    // Exported to a file, as the text and the page image are read from the path.
    report.exportPdf(pdf);
    // The bank details are there either way, with the purpose the code carries.
    const QString page = pdfFilePages(pdf).value(0);
    // A wrong IBAN is still printed; its failed check affects the code alone.
    QVERIFY(page.contains(u"IBAN "_s + ibanBlocks(iban)));
    // Taken from the function that the payload uses too, so the printed line and the code cannot
    // differ unnoticed.
    const QString purpose = qenta::payment::paymentPurpose(qenta::payment::girocodeInputFromExam(exam));
    // The line may wrap in its column, also after a hyphen.
    const QString printed = QString(page).replace(u"-\n"_s, u"-"_s).simplified();
    QVERIFY2(printed.contains(u"Verwendungszweck: "_s + purpose + u" Bitte den Namen des Hundes anfügen."_s),
             qPrintable(purpose + u" | "_s + printed.section(u"Verwendungszweck"_s, 1).left(120)));

    // 200 dots per inch are close to a printout and fine enough for the reader to separate the
    // modules of the code.
    const QImage firstPage = testsupport::pdfFilePageImage(pdf, 1, 200);
    QVERIFY(!firstPage.isNull());
    const testsupport::HostToolResult zbar = testsupport::readQrCodes(firstPage);
    // 127 is what a shell returns when a command is not found. Without this check a missing tool
    // would look like an unreadable code.
    QVERIFY2(zbar.exitCode != 127, "zbarimg (zbar-tools) is needed");
    if (!coded) {
        // Exit code 4 is asked for exactly, since any other failure of the reader would say
        // nothing about the page.
        QCOMPARE(zbar.exitCode, 4); // no code found
        return;
    }
    QCOMPARE(zbar.exitCode, 0);
    const QByteArray expected = qenta::payment::girocodePayload(qenta::payment::girocodeInputFromExam(exam));
    QVERIFY(expected.startsWith("BCD\n002\n1\nSCT\n"));
    // Compared as text, so that a failure shows both payloads in readable form.
    QCOMPARE(QString::fromUtf8(zbar.output), QString::fromUtf8(expected));
    // The purpose starts at the eleventh line of the payload, which section counts as 10.
    QCOMPARE(QString::fromUtf8(expected).section(u'\n', 10), purpose);
}

// A list section inside itself multiplies with every level; such a template ends with an error
// in about a second instead of filling for hours. The same for sheer size.
void TestReport::fillingIsBounded_data()
{
    QTest::addColumn<QString>("content");
    // With two entries each level doubles the work: 40 levels would mean 2 to the power of 40
    // passes, more than a trillion.
    const auto nested = [](int levels, const QString& inner) {
        return u"{{#frDBDataSet2}}"_s.repeated(levels) + inner + u"{{/frDBDataSet2}}"_s.repeated(levels);
    };
    // Nothing stands inside, so no text would ever be produced. A limit on the size of the output
    // alone would not stop it; the passes have to be limited as well.
    QTest::newRow("nested 40 levels") << nested(40, QString());
    // Footers are filled apart from the content and need the same limit.
    QTest::newRow("nested in the footer") << u"x\n<!-- Fuß -->\n"_s + nested(40, u"{{name}}"_s);
    // 11 levels give 2048 copies of a paragraph of 4007 characters, about 8.2 million, which is
    // too much although the number of passes is modest.
    QTest::newRow("8 MB of text") << nested(11, u"<p>"_s + u"Wort "_s.repeated(800) + u"</p>"_s);
}

void TestReport::fillingIsBounded()
{
    QFETCH(QString, content);
    Report report;
    report.loadFromText(head + u"<!-- Inhalt -->\n"_s + content, u"Reports/Schleife.lrf"_s);
    report.setSources({entriesSource(sampledata::entries(2))});
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!report.prepare());
    // Far above the time expected, so a slow machine does not fail the test while a filling
    // without limit does.
    QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY2(report.errorText().startsWith(u"Die Berichtsvorlage „%1“ ergibt beim Füllen zu viel Text."_s.arg(
                 QDir::toNativeSeparators(u"Reports/Schleife.lrf"_s))),
             qPrintable(report.errorText()));
    // A real report of many entries is not affected.
    report.loadFromText(head + u"<!-- Inhalt -->\n{{#frDBDataSet2}}<p>{{name}} {{zbnr}}</p>{{/frDBDataSet2}}"_s, u"t"_s);
    // The same report is used again after its failure, so loading and setting sources must clear
    // the old error and the counts of the limit.
    report.setSources({entriesSource(sampledata::entries(600))});
    QVERIFY2(report.prepare(), qPrintable(report.errorText()));
}

// The pages embedded in a PDF come back as they were drawn; a PDF without them or a cut-off one
// gives none. With or without them the file reads the same in a PDF viewer.
void TestReport::pagesComeBackFromTheirPdf()
{
    const ReportRow exam = sampledata::exam(u"JP"_s);
    Report report;
    report.loadFromFile(QStringLiteral(QENTA_REPORTS_DIR "/") + invitationTemplate(u"JP"_s).mid(8));
    report.setSources({examRecordSource(exam), entriesSource(sampledata::entries(60))});
    report.setPictureHook([&](const QString& name) { return examPicture(name, exam); });
    QVERIFY2(report.prepare(), qPrintable(report.errorText()));
    QVERIFY(report.pageCount() > 1);
    // The pages as laid out, which can be read, rendered and written without going back to the
    // template.
    const qenta::documents::ReportPages pages = report.pages();
    QCOMPARE(pages.count(), report.pageCount());
    QVERIFY(pages.text(0).contains(u"Einladung"_s));

    // With true the pages are put into the PDF for reading back. The title and the embedded data
    // must not change the text a reader sees.
    const QByteArray embedded = pages.pdf(u"Einladung"_s, true);
    const QByteArray plain = report.pdfData();
    QCOMPARE(pdfPages(embedded), pdfPages(plain));
    const auto back = qenta::documents::ReportPages::fromPdf(embedded);
    QVERIFY(back);
    QCOMPARE(back->count(), pages.count());
    // Text and picture are compared for each page: equal text could still be drawn in the wrong
    // place. Less than one pixel in a hundred may differ clearly.
    for (int page = 0; page < pages.count(); ++page) {
        QCOMPARE(back->text(page), pages.text(page));
        QVERIFY2(differingPixels(back->render(page, 1), pages.render(page, 1)) < 0.01,
                 qPrintable(QString::number(differingPixels(back->render(page, 1), pages.render(page, 1)))));
    }
    // The pages read back make the same PDF.
    QCOMPARE(pdfPages(back->pdf(u"x"_s, false)), pdfPages(plain));
    QVERIFY(differingPixels(testsupport::pdfPageImage(back->pdf(u"x"_s, false), 1, 96),
                            testsupport::pdfPageImage(plain, 1, 96)) < 0.01);

    // A PDF without embedded pages is an ordinary file and gives no pages, not an error.
    QVERIFY(!qenta::documents::ReportPages::fromPdf(plain));
    // With the first byte gone the file no longer starts like a PDF, and this counts as "no pages"
    // too.
    QVERIFY(!qenta::documents::ReportPages::fromPdf(embedded.mid(1)));
    // The attached file's data spoilt.
    const auto ref = QRegularExpression(u"/EF <</F (\\d+) 0 R"_s).match(QString::fromLatin1(embedded));
    QVERIFY(ref.hasMatch());
    const qsizetype stream = embedded.indexOf("stream", embedded.indexOf("\n" + ref.captured(1).toLatin1() + " 0 obj"));
    QVERIFY(stream > 0);
    QByteArray spoilt = embedded;
    // Flips bits in 20 bytes, well behind the word "stream" so that its line end stays intact. XOR
    // with a value other than 0 changes each byte for certain.
    for (qsizetype i = stream + 20; i < stream + 40; ++i)
        spoilt[i] = char(spoilt.at(i) ^ 0x55);
    // Pages that are there but damaged raise an error, in contrast to the two cases above, so the
    // user learns that something is lost.
    QVERIFY_THROWS_EXCEPTION(qenta::Error, qenta::documents::ReportPages::fromPdf(spoilt));
}

namespace {

// Puts the three outcomes into one string, so that a table can expect any of them: a number of
// pages, no pages, or the text of the error.
QString refusalOf(const QByteArray& pdf)
{
    try {
        const auto pages = ReportPages::fromPdf(pdf);
        return pages ? u"%1 Seiten"_s.arg(pages->count()) : u"keine Seiten"_s;
    } catch (const qenta::Error& e) {
        return e.text();
    }
}

// Makes a tiny PNG whose header claims any size, while its data still holds a single red pixel. It
// is small to store but would need huge memory if the size were believed.
QByteArray pngOfSize(int width, int height)
{
    QImage small(1, 1, QImage::Format_RGB32);
    small.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    // The size stands in the IHDR chunk; its checksum is made to fit again.
    qToBigEndian<quint32>(quint32(width), png.data() + 16);
    qToBigEndian<quint32>(quint32(height), png.data() + 20);
    // The checksum covers the chunk type and its 13 data bytes, 17 in all from offset 12, and
    // stands right behind them at 29. Left as it was, the picture would be rejected for the
    // checksum and the size would go untested.
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17));
    qToBigEndian<quint32>(crc, png.data() + 29);
    return png;
}

} // namespace

void TestReport::craftedSavedPages_data()
{
    QTest::addColumn<QByteArray>("pdf");
    QTest::addColumn<QString>("refusal");
    const QString damaged = u"ist beschädigt: die Seiten des Berichts darin können nicht gelesen werden."_s;
    const QByteArray polygon = recordedPolygonPdf();
    // An empty result would mean that the recorded file could not be had, and the row would then
    // test nothing.
    QVERIFY(!polygon.isEmpty());
    QTest::newRow("earlier version, polygon of 4 billion points")
        << polygon << u"wurde mit einer früheren Version von QENTA-Prüfungen gespeichert"_s;
    // Returns a function that writes the fields in the order of the saved format: the content is
    // the second of four texts, then comes the number of pages, then two texts for each page. The
    // number of pictures is not written, so a complete file needs it from the caller. The values
    // are captured as copies because the function runs after parts has returned.
    const auto parts = [](const QString& content, quint32 pages) {
        return [content, pages](QDataStream& out) {
            out << QString() << content << QString() << QString() << pages;
            for (quint32 page = 0; page < pages; ++page)
                out << QString() << QString();
        };
    };
    // The four bytes are read as the length of the content, nearly 4.3 billion, with about a
    // thousand bytes behind them. The length must be checked against what is there before memory
    // is taken.
    QTest::newRow("content claiming 4 GB") << pdfWithSavedContent(savedContent(2, [](QDataStream& out) {
        out << QString() << quint32(0xFFFFFFF0) << QByteArray(1000, 'x');
    })) << damaged;
    // One byte short at the end, the smallest possible damage.
    QTest::newRow("cut off") << pdfWithSavedContent(savedContent(2, parts(u"<p>Einladung</p>"_s, 1)).chopped(1))
                             << damaged;
    // The pages are really in the file, at 8 bytes each for two null strings, so a comparison with
    // the length of the data would not reveal them.
    QTest::newRow("a million pages") << pdfWithSavedContent(savedContent(2, parts(u"<p>x</p>"_s, 1000000)))
                                     << damaged;
    // 100,000 by 100,000 pixels from a picture of a few dozen bytes.
    QTest::newRow("picture of 10 billion pixels")
        << pdfWithSavedContent(savedContent(2, [&](QDataStream& out) {
               parts(u"<img src=\"karte\">"_s, 1)(out);
               out << quint32(1) << u"karte"_s << pngOfSize(100000, 100000);
           }))
        << damaged;
    // Nesting the layout would take minutes for: tables in tables, spans in spans.
    QTest::newRow("tables 5 deep") << pdfWithSavedContent(savedContent(2, [&](QDataStream& out) {
        parts(u"<table><tr><td>"_s.repeated(5) + u"x"_s, 1)(out);
        out << quint32(0);
    })) << damaged;
    // The footer of the page carries the nesting here, so the limits have to be applied to each
    // text and not to the content alone.
    QTest::newRow("spans 65 deep in the footer") << pdfWithSavedContent(savedContent(2, [&](QDataStream& out) {
        out << QString() << u"<p>x</p>"_s << QString() << QString() << quint32(1) << QString()
            << u"<span>"_s.repeated(65) + u"Seite 1"_s << quint32(0);
    })) << damaged;
    // The counterpart to the refusals: four tables are still allowed, and a thousand spans are no
    // problem when each is closed before the next. Depth counts, not number, and open paragraphs
    // and cells are accepted.
    QTest::newRow("tables 4 deep, closed spans and unclosed cells") << pdfWithSavedContent(savedContent(2, [&](QDataStream& out) {
        parts(u"<table><tr><td>"_s.repeated(4) + u"<p>x<p>y"_s + u"<span>x</span>"_s.repeated(1000), 1)(out);
        out << quint32(0);
    })) << u"1 Seiten"_s;
    // Plain content written by the same helpers is accepted, which shows that the files above are
    // refused for what they hold and not for how they are built.
    QTest::newRow("laid out again") << pdfWithSavedContent(savedContent(2, [&](QDataStream& out) {
        parts(u"<p>Einladung</p>"_s, 1)(out);
        out << quint32(0);
    })) << u"1 Seiten"_s;
}

// A saved file is read, not played: what it holds is laid out again by the report layer, within
// limits checked before anything is set aside, and a file of an earlier version is refused.
void TestReport::craftedSavedPages()
{
    QFETCH(QByteArray, pdf);
    QFETCH(QString, refusal);
    QElapsedTimer timer;
    timer.start();
    const QString found = refusalOf(pdf);
    // Only the start is compared, so a row can expect "1 Seiten" or the first words of an error.
    QVERIFY2(found.startsWith(refusal), qPrintable(found));
    // A refusal must come before the expensive work, so the time is part of the result.
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
}

// A saved report's content names a style sheet on the disk and a picture beside it: neither is
// read when it is laid out again.
void TestReport::savedPagesLoadNothingFromOutside()
{
    QTemporaryDir dir;
    QFile css(dir.filePath(u"gross.css"_s));
    QVERIFY(css.open(QIODevice::WriteOnly));
    // A font size that would be impossible to miss if the sheet were applied.
    css.write("p { font-size: 72pt; }");
    css.close();
    QImage picture(400, 400, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QVERIFY(picture.save(dir.filePath(u"bild.png"_s)));
    // The style sheet is named by a file URL and the picture by a plain path, so both ways of
    // naming a file are tried.
    const QString content = u"<link rel=\"stylesheet\" type=\"text/css\" href=\"%1\"/><p>Einladung</p>"
                            u"<img src=\"%2\">"_s.arg(QUrl::fromLocalFile(css.fileName()).toString(),
                                                      dir.filePath(u"bild.png"_s));
    const QByteArray pdf = pdfWithSavedContent(savedContent(2, [&](QDataStream& out) {
        out << QString() << content << QString() << QString() << quint32(1) << QString() << QString() << quint32(0);
    }));
    const auto pages = ReportPages::fromPdf(pdf);
    // The file is accepted: outside references are ignored and are no reason to refuse it.
    QVERIFY(pages);
    const QList<PageText> texts = pages->texts(0);
    QCOMPARE(texts.size(), 1);
    // At 72 points the line would be far higher than 30, so a low box shows that the sheet was not
    // read.
    QVERIFY2(texts.first().box.height() < 30, qPrintable(QString::number(texts.first().box.height())));
    const QImage page = pages->render(0, 1);
    // Every second pixel in both directions is looked at. A black picture of 400 by 400 drawn
    // pixel for pixel would give 40,000 dark samples, while one printed word stays well below
    // 2000.
    int dark = 0;
    for (int y = 0; y < page.height(); y += 2)
        for (int x = 0; x < page.width(); x += 2)
            dark += qGray(page.pixel(x, y)) < 50;
    QVERIFY2(dark < 2000, qPrintable(QString::number(dark)));
}

void TestReport::savedPagesUnpackWithinALimit_data()
{
    QTest::addColumn<QByteArray>("compressed");
    QTest::addColumn<qsizetype>("limit");
    QTest::addColumn<bool>("unpacked");
    const QByteArray text = QByteArray("Seite ").repeated(20000); // 120,000 bytes
    // qCompress puts four bytes with the size in front, which zlib itself does not know.
    const QByteArray packed = qCompress(text).mid(4);           // zlib stream without Qt's size
    QTest::newRow("whole") << packed << qsizetype(1 << 20) << true;
    // The limit itself is allowed: 120,000 bytes pass with a limit of 120,000 and fail with
    // 119,999.
    QTest::newRow("exactly the limit") << packed << qsizetype(text.size()) << true;
    QTest::newRow("one byte more than allowed") << packed << qsizetype(text.size() - 1) << false;
    // The first half could be unpacked, but a part must not be passed on as if it were the whole.
    QTest::newRow("cut off") << packed.left(packed.size() / 2) << qsizetype(1 << 20) << false;
    QTest::newRow("no zlib data") << QByteArray("%PDF-1.4 stream") << qsizetype(1 << 20) << false;
    // Empty input is not a valid stream, so the answer is no value rather than an empty array.
    QTest::newRow("empty") << QByteArray() << qsizetype(1 << 20) << false;
    // A few hundred kilobytes that would unpack to 256 MB: stopped at the limit.
    QByteArray bomb;
    {
        // Set to zero so that zlib uses its own memory functions; it reads these fields when it
        // starts.
        z_stream z{};
        QVERIFY(deflateInit(&z, 9) == Z_OK);
        // The same megabyte of zeros is fed in 256 times, so the test never holds the 256 MB
        // itself.
        const QByteArray zeros(1 << 20, '\0');
        QByteArray buffer(1 << 16, '\0');
        for (int i = 0; i < 256; ++i) {
            // zlib takes a pointer that is not const but does not write to its input, hence the
            // cast.
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
            z.avail_in = uInt(zeros.size());
            // Finishing with the last block writes the end of the stream. The data is therefore
            // complete and valid, and the limit is the one reason to refuse it.
            const int flush = i == 255 ? Z_FINISH : Z_NO_FLUSH;
            // A full buffer means that more output may be waiting, so deflate is called again
            // until some room is left.
            do {
                z.next_out = reinterpret_cast<Bytef*>(buffer.data());
                z.avail_out = uInt(buffer.size());
                deflate(&z, flush);
                bomb.append(buffer.constData(), buffer.size() - qsizetype(z.avail_out));
            } while (z.avail_out == 0);
        }
        deflateEnd(&z);
    }
    // The limit is 64 MB, a quarter of the unpacked size.
    QTest::newRow("zip bomb") << bomb << qsizetype(64 << 20) << false;
}

// A preview file's pages are unpacked only up to a limit: a small hostile file cannot fill the
// memory, and damaged data gives nothing.
void TestReport::savedPagesUnpackWithinALimit()
{
    QFETCH(QByteArray, compressed);
    QFETCH(qsizetype, limit);
    QFETCH(bool, unpacked);
    // No value stands for every failure alike, whether the data is damaged, cut off or too large.
    const auto out = qenta::documents::inflateLimited(compressed, limit);
    QCOMPARE(out.has_value(), unpacked);
    // A result within the limit must also be the right one, byte for byte.
    if (out)
        QCOMPARE(*out, QByteArray("Seite ").repeated(20000));
}

// Fonts, images and painting need a GUI application object, which this macro creates.
QTEST_MAIN(TestReport)
#include "test_report.moc"

