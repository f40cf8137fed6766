/*
 * Drives report creation through the application's main window and checks the PDF files, previews
 * and error texts that come out. Most tests fill the database with sample exams, start a host
 * window, select an exam and click a button, then read the written files back as text or images.
 * Modal previews would block such a click, so a timer-driven watcher inspects and closes them from
 * inside the nested event loop. The prompt log, prompt hook, shell opener and printer callbacks
 * are reached through static or free functions and outlive a single step, so tests clear or
 * replace them between steps. The last test works on a preview directly, without the main window.
 */
#include "mainwindowhost.h"
#include "pdftext.h"
#include "qrread.h"
#include "sampledata.h"
#include "savedpages.h"
#include "testfiles.h"

#include "app/clock.h"
#include "common/shell.h"
#include "documents/documentrules.h"
#include "documents/reportbinding.h"
#include "documents/reportpreview.h"
#include "exam/examrules.h"
#include "mainwindow/documentscontroller.h"
#include "masterdata/tformrichter.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QRegularExpression>
#include <QScrollArea>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace Qt::StringLiterals;
using qenta::ui::ReportPreview;
using testhost::addExam;
using testhost::Host;

namespace {


// Pages are joined with a line break, so a phrase that runs over a page boundary is not found by a
// plain contains().
QString pdfText(const QString& path)
{
    return testsupport::pdfFilePages(path).join(u'\n');
}

// The QR code on the first page of a PDF, read by zbarimg (zbar-tools) from the page rendered at
// 200 dpi; empty when there is none.
QString qrCodeOnFirstPage(const QString& pdfPath)
{
    const QImage page = testsupport::pdfFilePageImage(pdfPath, 1, 200);
    return page.isNull() ? QString() : QString::fromUtf8(testsupport::readQrCodes(page).output);
}

// The folder must end in a slash, because the target is built by plain concatenation. QFile::copy
// refuses to overwrite, so a second call for the same folder fails. A failing QVERIFY here only
// leaves this helper: the test is marked as failed, but its caller runs on.
void copyTemplates(const QString& programFolder)
{
    const QString target = programFolder + u"Reports/"_s;
    QDir().mkpath(target);
    const QStringList files = QDir(QStringLiteral(QENTA_REPORTS_DIR)).entryList({u"*.lrf"_s}, QDir::Files);
    for (const QString& f : files)
        QVERIFY(QFile::copy(QStringLiteral(QENTA_REPORTS_DIR "/") + f, target + f));
}

// Answers the next modal preview: runs check on it, then closes it. seen counts the previews.
struct PreviewWatcher
{
    // Counts over the watcher's whole life, so a test that opens several previews compares against
    // the running total.
    int seen = 0;
    std::function<void(ReportPreview*)> check;
    QTimer timer;

    // Must be constructed before the click that opens the preview: the click does not return while
    // the dialog is open, and only a timer already running can fire in the dialog's own event
    // loop.
    PreviewWatcher()
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // The cast also yields null when another kind of modal dialog is active; such a dialog
            // is neither counted nor closed here.
            auto* preview = qobject_cast<ReportPreview*>(QApplication::activeModalWidget());
            if (!preview)
                return;
            ++seen;
            if (check)
                check(preview);
            // Reached even when a QVERIFY inside check fails, since that returns from the callback
            // only. Without this call the dialog would stay open and the test would hang in the
            // click.
            preview->accept();
        });
        timer.start();
    }
};

// Stores an exam with three entries and returns its id. The sample record for the type supplies
// most columns, while type, title and place come from the arguments, so a test can predict file
// names and printed text.
qint64 addSampleExam(const QString& type, const QString& title, const QString& place)
{
    const auto exam = sampledata::exam(type);
    QList<std::pair<QString, QVariant>> columns;
    for (const char* c : {"datum", "puhrzeit", "plvorname", "plname", "rovorname", "roname", "rorichternr", "mvorname",
                          "mname", "memail", "miban", "mitteilung", "karte", "gemeldet", "zposp"})
        columns.push_back({QString::fromLatin1(c), exam.value(QString::fromLatin1(c))});
    columns.push_back({u"pruefungart"_s, type});
    columns.push_back({u"pruefung"_s, title});
    columns.push_back({u"port"_s, place});
    const qint64 id = addExam(columns);
    const auto entries = sampledata::entries(3);
    // Running order differs from the order of insertion.
    for (int i = 2; i >= 0; --i) {
        // The loop runs backwards: entry 2 is stored first with reihenfolge 3, entry 0 last with
        // reihenfolge 1. A report that listed rows in storage order would therefore show them
        // reversed.
        testhost::sql(u"insert into MELDUNGEN (pruefung, name, zbnr, reihenfolge, zahlung, wieeigentuemer, bname, "
                      u"preis, fw) values (?, ?, ?, ?, 'N', 'Y', ?, ?, ?)"_s,
                      {id, entries[i].value(u"name"_s), entries[i].value(u"zbnr"_s), i + 1, u"Besitzer %1"_s.arg(i),
                       u"I"_s, u"Sg"_s});
    }
    return id;
}

// Joins the texts of the logged error prompts, leaving out other kinds. The log accumulates, so a
// test that wants to see only the next step's error clears it first; an empty result means no
// error since then.
QString errors()
{
    QStringList texts;
    for (const auto& r : qenta::ui::Prompts::log())
        if (r.kind == qenta::ui::PromptRequest::Kind::Error)
            texts << r.text;
    return texts.join(u'\n');
}

} // namespace

class TestDocuments : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanup();
    void invitationWritesBothFilesThenPreviews();
    void pendingEditsAndForbiddenCharacters();
    void missingOverviewTemplateStopsEverything();
    void failedPreparationSkipsThatFile();
    void failedOverviewAndReportAreShown();
    void pdfFolderMissing();
    void openInvitationHandsPathToShell();
    void edvReportOfSecondExamReplacesFirst();
    void judgeListAsListedUnderFilter();
    void previewSaveLoadPrintFind();
};

// Qt Test runs this once before the first test. The fixed date keeps anything that depends on
// today the same from run to run.
void TestDocuments::initTestCase()
{
    testhost::useLoopbackTiles();
    qenta::documents::loadReportFonts(QStringLiteral(QENTA_REPORT_FONT_DIR));
    qenta::app::setToday(QDate(2025, 3, 28));
}

// Runs after each test function, also after a failed one. The openers and the printer setup
// installed by tests capture local variables by reference, which are gone by now, so they must not
// stay installed.
void TestDocuments::cleanup()
{
    qenta::ui::setShellOpener({});
    ReportPreview::setPrinterSetup({});
}

void TestDocuments::invitationWritesBothFilesThenPreviews()
{
    Host host;
    copyTemplates(host.folder);
    const qint64 other = addSampleExam(u"ZS"_s, u"Zuchtschau"_s, u"Kassel"_s);
    const qint64 id = addSampleExam(u"JP"_s, u"Frühjahrsprüfung"_s, u"Bad Sooden"_s);
    host.start();
    // The other exam is shown first on purpose: data left over from it would then turn up in the
    // files of the second one, which the checks on the payment code and on "Zuchtschau" would
    // catch.
    host.goToExam(other);
    host.goToExam(id);
    qenta::store::settings().groupName = u"LG Südhessen"_s;
    QVERIFY(host.child<QPushButton>("Button14")->isHidden());

    PreviewWatcher watcher;
    QStringList shown;
    bool fileButtons = false;
    watcher.check = [&](ReportPreview* p) {
        QVERIFY(!p->pages().isEmpty());
        // Copied out as text because the preview is closed and gone from reach once the click
        // returns. If the check above fails, shown stays empty and the later comparison fails too.
        shown = testsupport::pdfPages(p->pages().pdf(u"Vorschau"_s, false));
        fileButtons = p->findChild<QPushButton*>(u"PreviewLoad"_s) && p->findChild<QPushButton*>(u"PreviewSave"_s);
        // Meanwhile nothing adapted the window yet.
        QVERIFY(host.child<QPushButton>("Button14")->isHidden());
    };
    // Returns only after the watcher has closed the preview, so the files and the watcher's
    // results can be checked right below.
    host.child<QPushButton>("Button16")->click();
    QCOMPARE(errors(), QString());
    QCOMPARE(watcher.seen, 1);
    QVERIFY(fileButtons);

    // File names are built from type, place and exam date; the blank in "Bad Sooden" becomes an
    // underscore and the date is written as day, month and year.
    const QString stem = u"JP_Bad_Sooden_05_04_2025"_s;
    const QString invitation = pdfText(host.folder + u"PDF/Einladung_"_s + stem + u".pdf"_s);
    const QString overview = pdfText(host.folder + u"PDF/Aufstellung_"_s + stem + u".pdf"_s);
    QVERIFY2(invitation.contains(u"Einladung: Frühjahrsprüfung"_s) && invitation.contains(u"LG Südhessen"_s),
             qPrintable(invitation));
    QVERIFY(invitation.contains(u"Karte des Treffpunkts"_s)); // the exam's map picture is in it
    // The payment code belongs to the current exam, not to the one shown before.
    QVERIFY(qrCodeOnFirstPage(host.folder + u"PDF/Einladung_"_s + stem + u".pdf"_s)
                .endsWith(u"\nMeldegeld JP 05.04.2025 Bad Sooden"_s));
    // The preview shows the invitation (its text read another way: compared without blanks).
    const auto letters = [](QString text) {
        // The two ways of reading text can differ in line breaks and in U+FFFE where the other has
        // a hyphen. Both differences are levelled out, leaving the characters and their order to
        // compare.
        return text.replace(QChar(0xfffe), u'-').remove(QRegularExpression(u"\\s+"_s));
    };
    QCOMPARE(letters(shown.join(u'\n')), letters(invitation));
    QVERIFY(overview.contains(u"Aufstellung der Meldungen"_s));
    // Entries in running order, not in the order they were stored (a long name may wrap in its column).
    const QString rows = overview.simplified();
    const qsizetype first = rows.indexOf(u"Aaron vom Eichwald"_s);
    const qsizetype second = rows.indexOf(u"Bella von der Hohen Rhön"_s);
    const qsizetype third = rows.indexOf(u"Cäsar aus dem Werratal"_s);
    // indexOf gives -1 for a missing name, so the chain of comparisons fails for an absent entry
    // as well as for a wrong order.
    QVERIFY2(first > 0 && first < second && second < third, qPrintable(overview));
    QVERIFY(!overview.contains(u"Zuchtschau"_s));

    // The exam-record source holds the current exam; the window follows the new file.
    QCOMPARE(host.form->ZQuery2()->value(u"id"_s).toLongLong(), id);
    QVERIFY(!host.child<QPushButton>("Button14")->isHidden());
    QVERIFY(host.child<QCheckBox>("CheckBox9")->isChecked());
}

// Creating the files must first store what is still being edited: the typed place has to reach the
// database, the file name and the printed text in the same click.
void TestDocuments::pendingEditsAndForbiddenCharacters()
{
    Host host;
    copyTemplates(host.folder);
    const qint64 id = addSampleExam(u"BP"_s, u"Herbstprüfung"_s, u"Bad Sooden"_s);
    host.start();
    host.goToExam(id);
    host.exams->setValue(u"port"_s, u"Neustadt/Aisch"_s); // typed, not yet stored
    PreviewWatcher watcher;
    host.child<QPushButton>("Button16")->click();
    QCOMPARE(errors(), QString());
    QCOMPARE(watcher.seen, 1);
    QCOMPARE(testhost::scalar(u"select port from PRUEFUNGEN where id = ?"_s, {id}).toString(), u"Neustadt/Aisch"_s);
    // The slash would be read as a folder separator, so it becomes an underscore in the name only;
    // the database and the invitation keep "Neustadt/Aisch".
    const QString pdf = host.folder + u"PDF/Einladung_BP_Neustadt_Aisch_05_04_2025.pdf"_s;
    QVERIFY(QFile::exists(pdf));
    QVERIFY(pdfText(pdf).contains(u"Neustadt/Aisch"_s));
    QVERIFY(host.child<QCheckBox>("CheckBox9")->isChecked());
}

// The invitation's own template is still present, yet neither file is written and no preview
// opens: the missing overview template is noticed before anything is produced.
void TestDocuments::missingOverviewTemplateStopsEverything()
{
    Host host;
    copyTemplates(host.folder);
    QVERIFY(QFile::remove(host.folder + u"Reports/Pruefung_overview.lrf"_s));
    const qint64 id = addSampleExam(u"GP"_s, u"Prüfung"_s, u"Ort"_s);
    host.start();
    host.goToExam(id);
    PreviewWatcher watcher;
    host.child<QPushButton>("Button16")->click();
    QCOMPARE(errors(),
             u"Die Berichtsvorlage „%1“ wurde nicht gefunden."_s.arg(
                 QDir::toNativeSeparators(host.folder + u"Reports/Pruefung_overview.lrf"_s)));
    QCOMPARE(watcher.seen, 0);
    QCOMPARE(QDir(host.folder + u"PDF"_s).entryList(QDir::Files), QStringList());
    QVERIFY(host.child<QPushButton>("Button14")->isHidden());
}

// Page header and footer of this invitation leave no room for its content: it cannot be prepared.
void TestDocuments::failedPreparationSkipsThatFile()
{
    Host host;
    copyTemplates(host.folder);
    QFile invitation(host.folder + u"Reports/Einladung_ZP.lrf"_s);
    QVERIFY(invitation.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The sixty paragraphs stand between the header and content markers and so belong to the page
    // header, which takes up the height the content would need.
    invitation.write(QByteArray("<!-- QENTA-Vorlage -->\n<!-- Kopf -->\n") + QByteArray("<p>Kopf</p>\n").repeated(60)
                     + "<!-- Inhalt -->\n<p>Inhalt</p>\n");
    invitation.close();
    const qint64 id = addSampleExam(u"ZP"_s, u"Prüfung"_s, u"Ort"_s);
    host.start();
    host.goToExam(id);
    PreviewWatcher watcher;
    host.child<QPushButton>("Button16")->click();
    QCOMPARE(watcher.seen, 0);
    QVERIFY2(errors().contains(u"lassen Kopf- und Fußzeile keinen Platz"_s), qPrintable(errors()));
    // The overview is still written, so a failed preparation costs only its own file. Button14
    // stays hidden all the same, because it depends on the invitation.
    QCOMPARE(QDir(host.folder + u"PDF"_s).entryList(QDir::Files), QStringList{u"Aufstellung_ZP_Ort_05_04_2025.pdf"_s});
    QVERIFY(host.child<QPushButton>("Button14")->isHidden());
}

// An overview or EDV report that cannot be prepared is named with the engine's text; the earlier
// overview of the exam goes, so the judge group mail cannot send it as if it were current.
void TestDocuments::failedOverviewAndReportAreShown()
{
    Host host;
    copyTemplates(host.folder);
    const QByteArray noRoom = QByteArray("<!-- QENTA-Vorlage -->\n<!-- Kopf -->\n")
                              + QByteArray("<p>Kopf</p>\n").repeated(60) + "<!-- Inhalt -->\n<p>Inhalt</p>\n";
    const qint64 id = addSampleExam(u"JP"_s, u"Prüfung"_s, u"Ort"_s);
    // edvTemplate gives a path relative to the program folder, so the folder is put in front as
    // for the overview template.
    const QString edvTemplate = host.folder + qenta::documents::edvTemplate(u"JP"_s);
    for (const QString& path : {host.folder + u"Reports/Pruefung_overview.lrf"_s, edvTemplate})
        testsupport::writeFile(path, noRoom);
    const QString overview = host.folder + u"PDF/Aufstellung_JP_Ort_05_04_2025.pdf"_s;
    // Stands in for the overview of an earlier run, under exactly the name the coming run would
    // use. Its content does not matter, only whether the file is still there afterwards.
    testsupport::writeFile(overview, "%PDF-1.4 alte Aufstellung");
    host.start();
    host.goToExam(id);

    PreviewWatcher watcher;
    host.child<QPushButton>("Button16")->click();
    // One prompt in total: the failure and the removal of the old file are reported together, not
    // in two messages.
    QCOMPARE(qenta::ui::Prompts::log().size(), 1);
    const QString shown = errors();
    QVERIFY2(shown.startsWith(u"Die Aufstellung konnte nicht erstellt werden: "_s)
                 && shown.contains(u"lassen Kopf- und Fußzeile keinen Platz"_s)
                 && shown.endsWith(u"Die frühere Aufstellung „Aufstellung_JP_Ort_05_04_2025.pdf“ wurde entfernt; sie wird "
                                   u"nicht mehr mit der Mail an die Richtergruppe versendet."_s),
             qPrintable(shown));
    QVERIFY(!QFile::exists(overview));
    QCOMPARE(watcher.seen, 1); // the invitation is still made and previewed
    QCOMPARE(QDir(host.folder + u"PDF"_s).entryList(QDir::Files), QStringList{u"Einladung_JP_Ort_05_04_2025.pdf"_s});

    // Without this the text of the failed overview would still be in the log and would satisfy the
    // check on the EDV report, which looks for the same words.
    qenta::ui::Prompts::clearLog();
    QStringList opened;
    qenta::ui::setShellOpener([&](const QUrl& url) { opened << url.toLocalFile(); return true; });
    host.child<QPushButton>("Button25")->click();
    QVERIFY2(errors().contains(u"lassen Kopf- und Fußzeile keinen Platz"_s), qPrintable(errors()));
    // A report that could not be prepared must not be handed to the shell, nor leave a file
    // behind.
    QCOMPARE(opened, QStringList());
    QVERIFY(!QFile::exists(host.folder + u"PDF/EDV_Bericht.pdf"_s));
}

void TestDocuments::pdfFolderMissing()
{
    Host host;
    copyTemplates(host.folder);
    // The host sets this folder up, so it has to be removed before the window starts and the files
    // are requested.
    QVERIFY(QDir(host.folder + u"PDF"_s).removeRecursively());
    const qint64 id = addSampleExam(u"WT"_s, u"Wesenstest"_s, u"Ort"_s);
    host.start();
    host.goToExam(id);
    PreviewWatcher watcher;
    host.child<QPushButton>("Button16")->click();
    // The message names the overview, so that is the file whose writing fails first. Only the
    // start is compared, leaving the rest of the message open.
    QVERIFY2(
        errors().startsWith(
            u"Die PDF-Datei „%1“ kann nicht erstellt werden"_s.arg(
                QDir::toNativeSeparators(host.folder + u"PDF/Aufstellung_WT_Ort_05_04_2025.pdf"_s))),
        qPrintable(errors()));
    QCOMPARE(watcher.seen, 0);

    qenta::ui::Prompts::clearLog();
    QStringList opened;
    qenta::ui::setShellOpener([&](const QUrl& url) { opened << url.toLocalFile(); return true; });
    host.child<QPushButton>("Button25")->click();
    QVERIFY(errors().contains(u"EDV_Bericht.pdf"_s));
    QCOMPARE(opened, QStringList());
}

void TestDocuments::openInvitationHandsPathToShell()
{
    Host host;
    const qint64 id = addSampleExam(u"VStP"_s, u"Prüfung"_s, u"St. Georgen"_s);
    host.start();
    host.goToExam(id);
    QStringList opened;
    qenta::ui::setShellOpener([&](const QUrl& url) { opened << url.toLocalFile(); return true; });
    host.form->documents()->Button14Click();
    // The dot and the blank in "St. Georgen" are replaced one for one, which gives two underscores
    // in a row.
    const QString invitation = host.folder + u"PDF/Einladung_VStP_St__Georgen_05_04_2025.pdf"_s;
    // The path goes to the shell even though no invitation has been created; the handler does not
    // check for the file beforehand.
    QCOMPARE(opened, QStringList{invitation});
    QCOMPARE(errors(), QString()); // a missing file is no message

    // The file is there, the system has no program for it: said, with the path as it writes it.
    QFile file(invitation);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("%PDF-1.4\n") > 0);
    file.close();
    // Returning false is how an opener reports that nothing could open the file. The file has to
    // exist for this case, since a missing one brings no message.
    qenta::ui::setShellOpener([&](const QUrl& url) { opened << url.toLocalFile(); return false; });
    host.form->documents()->Button14Click();
    QCOMPARE(opened.size(), 2);
    QVERIFY2(errors().startsWith(u"Die Datei „%1“ kann nicht geöffnet werden: auf diesem Computer ist kein "
                                 u"Programm"_s.arg(QDir::toNativeSeparators(invitation))),
             qPrintable(errors()));
}

// The EDV report has one fixed file name for whichever exam is shown, so the second run must
// replace the first file completely rather than leave or mix old content.
void TestDocuments::edvReportOfSecondExamReplacesFirst()
{
    Host host;
    copyTemplates(host.folder);
    const qint64 first = addSampleExam(u"JP"_s, u"Erste Prüfung"_s, u"Ort A"_s);
    const qint64 second = addSampleExam(u"ZS"_s, u"Zweite Schau"_s, u"Ort B"_s);
    host.start();
    QStringList opened;
    qenta::ui::setShellOpener([&](const QUrl& url) { opened << url.toLocalFile(); return true; });
    const QString path = host.folder + u"PDF/EDV_Bericht.pdf"_s;

    host.goToExam(first);
    host.child<QPushButton>("Button25")->click();
    QCOMPARE(errors(), QString());
    QCOMPARE(opened, QStringList{path});
    QVERIFY(pdfText(path).contains(u"Erste Prüfung"_s));

    // The exam-record source last held the first exam: the report still shows the second one.
    host.goToExam(second);
    host.child<QPushButton>("Button25")->click();
    // The opener appends to the same list throughout the test, so the expected size is the number
    // of calls so far.
    QCOMPARE(opened.size(), 2);
    const QString text = pdfText(path);
    QVERIFY2(text.contains(u"Zweite Schau"_s) && text.contains(u"Formwert"_s), qPrintable(text));
    QVERIFY(!text.contains(u"Erste Prüfung"_s));

    // Made, but the system has no program for PDF files: said, with the path as it writes it.
    qenta::ui::setShellOpener([&](const QUrl& url) { opened << url.toLocalFile(); return false; });
    host.child<QPushButton>("Button25")->click();
    QCOMPARE(opened.size(), 3);
    QVERIFY2(errors().startsWith(u"Die Datei „%1“ kann nicht geöffnet werden: auf diesem Computer ist kein "
                                 u"Programm"_s.arg(QDir::toNativeSeparators(path))),
             qPrintable(errors()));
}

void TestDocuments::judgeListAsListedUnderFilter()
{
    Host host;
    copyTemplates(host.folder);
    const auto judges = sampledata::judges(5);
    for (const auto& j : judges)
        testhost::sql(u"insert into RICHTER (name, vorname, richternummer, bp, telefon) values (?, ?, ?, ?, ?)"_s,
                      {j.value(u"name"_s), j.value(u"vorname"_s), j.value(u"richternummer"_s), j.value(u"bp"_s),
                       j.value(u"telefon"_s)});
    qenta::ui::Dataset query(nullptr);
    // Descending by name, unlike an ordinary alphabetical list, so that the printed order can only
    // come from the dataset itself.
    query.setSql(u"Select * from RICHTER where bp like ? order by name desc, vorname"_s, {u"Y"_s});
    query.setTable(u"RICHTER"_s);
    query.open();
    QCOMPARE(query.recordCount(), 2);

    PreviewWatcher watcher;
    QString text;
    // Starts as true so that the later check for no file buttons can pass only if the callback
    // really ran.
    bool fileButtons = true;
    watcher.check = [&](ReportPreview* p) {
        // Cleared for each preview; otherwise the text of the first list would hide a missing or
        // surplus judge in the later ones.
        text.clear();
        for (int i = 0; i < p->pages().count(); ++i)
            text += p->pages().text(i);
        fileButtons = p->findChild<QPushButton*>(u"PreviewLoad"_s) || p->findChild<QPushButton*>(u"PreviewSave"_s);
    };
    QWidget parent;
    qenta::ui::printJudgeList(&parent, &query);
    QCOMPARE(watcher.seen, 1);
    QVERIFY(!fileButtons);
    // Only the filtered judges, in the order the window lists them.
    const qsizetype doerr = text.indexOf(u"Dörr, Monika"_s);
    const qsizetype baeumer = text.indexOf(u"Bäumer, Gisela"_s);
    // Dörr before Bäumer is the descending order of the query. As indexOf gives -1 for a missing
    // name, this also proves that both are printed.
    QVERIFY2(doerr > 0 && baeumer > doerr, qPrintable(text));
    QVERIFY(!text.contains(u"Albrecht"_s));
    QCOMPARE(QDir(host.folder + u"PDF"_s).entryList(QDir::Files), QStringList());

    // A row filter of the dataset counts too.
    query.setFilter(u"name"_s, u"B*"_s);
    qenta::ui::printJudgeList(&parent, &query);
    QVERIFY(text.contains(u"Bäumer"_s) && !text.contains(u"Dörr"_s));

    // "Liste drucken" of the judges window prints what the window lists under its filter.
    TFormRichter window;
    window.show();
    window.findChild<QCheckBox*>(u"CheckBox1"_s)->setChecked(true); // "Filter Richter BP"
    window.findChild<QPushButton*>(u"Button2"_s)->click();
    // Two previews from the direct calls and one from the window's button.
    QCOMPARE(watcher.seen, 3);
    QVERIFY(text.contains(u"Bäumer"_s) && text.contains(u"Dörr"_s));
    QVERIFY(!text.contains(u"Albrecht"_s));
    QVERIFY(!fileButtons);
}

void TestDocuments::previewSaveLoadPrintFind()
{
    QTemporaryDir dir;
    qenta::app::setProgramFolder(dir.path() + u'/');
    qenta::documents::Report report;
    // Two forced page breaks give three pages with known text, which the checks on searching,
    // saving and loading below rely on.
    report.loadFromText(
        u"<!-- QENTA-Vorlage -->\n<!-- Inhalt -->\n<p>Seite eins</p><p style=\"page-break-before: always\">"
        u"Zweite Seite mit Gebiss</p><p style=\"page-break-before: always\">Dritte Seite</p>"_s,
        u"Probe.lrf"_s);
    // The pages exist only after a successful prepare(), so it has to come before they are handed
    // to the preview.
    QVERIFY(report.prepare());
    ReportPreview preview(report.pages(), u"Probe"_s, true);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QCOMPARE(preview.pages().count(), 3);
    QVERIFY(preview.fitsWidth());
    // At page width the page fills the view's width but for its margins.
    const qreal fitted = preview.zoomFactor();
    // The 24 pixels are a margin of 12 on either side of the page; a difference below 2 pixels is
    // accepted for rounding.
    QVERIFY(qAbs(fitted * qenta::documents::ReportPages::pageSize().width() + 24 -
                 preview.view()->viewport()->width()) < 2);
    preview.zoomIn();
    QVERIFY(!preview.fitsWidth());
    QVERIFY(qFuzzyCompare(preview.zoomFactor(), fitted * 1.25));
    preview.fitWidth();
    QVERIFY(qFuzzyCompare(preview.zoomFactor(), fitted));

    // Find goes to the next page holding the text and marks the hit there in yellow.
    QVERIFY(preview.find(u"gebiss"_s));
    QCOMPARE(preview.currentPage(), 1);
    QCOMPARE(preview.hitPage(), 1);
    const QRectF hit = preview.hitBox();
    bool boxHoldsHit = false;
    for (const auto& piece : preview.pages().texts(1))
        boxHoldsHit = boxHoldsHit || (piece.box == hit && piece.text.contains(u"Gebiss"_s));
    QVERIFY(boxHoldsHit);
    QWidget* pagesWidget = preview.view()->widget();
    const QImage shown = pagesWidget->grab().toImage();
    const qreal scale = preview.zoomFactor();
    // Pages lie below one another with 12 pixels before, between and after them. For a page height
    // of 1000 the widget is 3048 high, (3048 - 12) / 3 is 1012, and the second page starts at 12 +
    // 1012 = 1024. The hit box is in page units and is scaled by the zoom; one pixel is cut off
    // all round to leave out the blurred edge.
    const QRect marked = QRectF(QPointF(12, 12 + (pagesWidget->height() - 12) / 3) + hit.topLeft() * scale,
                                hit.size() * scale)
                             .toAlignedRect()
                             .adjusted(1, 1, -1, -1);
    int yellow = 0;
    for (int y = marked.top(); y <= marked.bottom(); ++y)
        for (int x = marked.left(); x <= marked.right(); ++x) {
            // The grabbed image can have more pixels than the widget on a high-density screen, so
            // widget coordinates are converted to image coordinates.
            const QColor c = shown.pixelColor(x * shown.width() / pagesWidget->width(),
                                              y * shown.height() / pagesWidget->height());
            yellow += c.red() > 200 && c.green() > 180 && c.blue() < 180;
        }
    // A third of the area is enough, because the letters drawn over the mark are not yellow.
    QVERIFY2(yellow > marked.width() * marked.height() / 3, qPrintable(QString::number(yellow)));
    QVERIFY(!preview.find(u"nirgends"_s));
    // A failed search also removes the earlier hit.
    QCOMPARE(preview.hitPage(), -1);

    // Save writes the shown report as a PDF any viewer reads, the pages embedded.
    const QString saved = dir.filePath(u"gespeichert.pdf"_s);
    const QString foreign = dir.filePath(u"anderes.pdf"_s);
    const QString broken = dir.filePath(u"kaputt.pdf"_s);
    {
        qenta::documents::Report small;
        small.loadFromText(u"<!-- QENTA-Vorlage -->\n<!-- Inhalt -->\n<p>Ein anderes Dokument</p>"_s, u"x"_s);
        QVERIFY(small.prepare());
        small.exportPdf(foreign);
    }
    QString answer;
    // Answers file dialogs in place of a user. answer is captured by reference, so later steps
    // choose the file to open by assigning to it before calling loadFile().
    qenta::ui::Prompts::setHook([&](const qenta::ui::PromptRequest& r) {
        qenta::ui::PromptAnswer a;
        if (r.kind == qenta::ui::PromptRequest::Kind::SaveFile)
            a.path = saved;
        else if (r.kind == qenta::ui::PromptRequest::Kind::OpenFile)
            a.path = answer;
        return a;
    });
    preview.saveFile();
    const QStringList savedPages = testsupport::pdfFilePages(saved);
    QCOMPARE(savedPages.size(), 3);
    QVERIFY(savedPages.at(1).contains(u"Zweite Seite mit Gebiss"_s));
    // Saving from the preview must give the same page texts as exporting the report directly.
    QCOMPARE(testsupport::pdfFilePages(saved), testsupport::pdfPages(report.pdfData()));
    QFile savedFile(saved);
    QVERIFY(savedFile.open(QIODevice::ReadOnly));
    const QByteArray savedPdf = savedFile.readAll();
    QVERIFY(QString::fromUtf8(testsupport::pdfToolOutput(u"pdfinfo"_s, {}, savedPdf)).contains(QRegularExpression(u"Pages: +3\n"_s)));
    // The saved PDF carries the report's pages as an attachment, from which the preview can
    // restore them later; a PDF without it is treated as foreign.
    QVERIFY(testsupport::pdfToolOutput(u"pdfdetach"_s, {u"-list"_s}, savedPdf).contains("QENTA-Seiten"));

    // Print: to a PDF printer instead of the system's dialog, on a system with a printer (the
    // Wine run has none).
    const QString printed = dir.filePath(u"gedruckt.pdf"_s);
    ReportPreview::setPrinterCheck([] { return true; });
    ReportPreview::setPrinterSetup([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        return true;
    });
    preview.print();
    QCOMPARE(testsupport::pdfFilePages(printed).size(), 3);
    // A4 is 210 mm wide, which at 72 dpi is 210 / 25.4 * 72 = 595.3 pixels.
    QCOMPARE(testsupport::pdfFilePageImage(printed, 1, 72).width(), 595); // A4 pages

    // A system without a printer: said, and neither dialog nor printing.
    QVERIFY(QFile::remove(printed));
    ReportPreview::setPrinterCheck([] { return false; });
    preview.print();
    ReportPreview::setPrinterCheck({});
    QVERIFY2(errors().startsWith(u"Es ist kein Drucker eingerichtet."_s), qPrintable(errors()));
    QVERIFY(!QFile::exists(printed));
    qenta::ui::Prompts::clearLog();

    // A PDF made elsewhere goes to the system's PDF viewer; the shown report stays.
    QList<QUrl> handedOver;
    qenta::ui::setShellOpener([&](const QUrl& url) { handedOver << url; return true; });
    answer = foreign;
    preview.loadFile();
    QCOMPARE(handedOver, QList<QUrl>{QUrl::fromLocalFile(foreign)});
    QCOMPARE(preview.pages().count(), 3);
    QCOMPARE(errors(), QString());

    // The shell picks the program by the name: a PDF under another name is not handed over.
    const QString disguised = dir.filePath(u"anderes.pdf.exe"_s);
    // The content is a valid PDF, so only the last ending of the name can be the reason for
    // turning it down.
    QVERIFY(QFile::copy(foreign, disguised));
    answer = disguised;
    preview.loadFile();
    // Still the one call from before: the disguised file never reached the shell.
    QCOMPARE(handedOver.size(), 1);
    QCOMPARE(errors(), u"Die Datei „%1“ wird nicht geöffnet: nur Dateien mit der Endung „.pdf“ zeigt das "
                       u"PDF-Programm des Systems."_s.arg(QDir::toNativeSeparators(disguised)));
    qenta::ui::Prompts::clearLog();

    // No PDF program on the system: said, with the path as the system writes it.
    qenta::ui::setShellOpener([](const QUrl&) { return false; });
    answer = foreign;
    preview.loadFile();
    QVERIFY2(errors().startsWith(u"Die Datei „%1“ kann nicht geöffnet werden: auf diesem Computer ist kein "
                                 u"Programm"_s.arg(QDir::toNativeSeparators(foreign))),
             qPrintable(errors()));
    QCOMPARE(preview.pages().count(), 3);
    // Brings back the recording opener so that the final count would show any of the damaged files
    // being handed over.
    qenta::ui::setShellOpener([&](const QUrl& url) { handedOver << url; return true; });
    qenta::ui::Prompts::clearLog();

    // A report saved by the preview comes back with the same pages.
    {
        qenta::documents::Report small;
        small.loadFromText(u"<!-- QENTA-Vorlage -->\n<!-- Inhalt -->\n<p>Ein anderes Dokument</p>"_s, u"x"_s);
        QVERIFY(small.prepare());
        // Starts with a single page, so the three pages after loading can only come from the file.
        ReportPreview other(small.pages(), u"anderes"_s, true);
        qenta::ui::Prompts::setHook([&](const qenta::ui::PromptRequest& r) {
            qenta::ui::PromptAnswer a;
            if (r.kind == qenta::ui::PromptRequest::Kind::OpenFile)
                a.path = saved;
            return a;
        });
        other.loadFile();
        QCOMPARE(errors(), QString());
        QCOMPARE(other.pages().count(), 3);
        for (int page = 0; page < 3; ++page)
            QCOMPARE(other.pages().text(page), preview.pages().text(page));
        QCOMPARE(testsupport::pdfPages(other.pages().pdf(u"x"_s, false)), testsupport::pdfPages(report.pdfData()));
        // The title follows the base name of the loaded file instead of the title given at
        // construction.
        QVERIFY(other.windowTitle().endsWith(u"gespeichert"_s));
        // The restored pages keep their searchable text; "Dritte Seite" is on page index 2.
        QVERIFY(other.find(u"dritte"_s));
        QCOMPARE(other.currentPage(), 2);
    }
    qenta::ui::Prompts::setHook([&](const qenta::ui::PromptRequest& r) {
        qenta::ui::PromptAnswer a;
        if (r.kind == qenta::ui::PromptRequest::Kind::OpenFile)
            a.path = answer;
        return a;
    });

    // A damaged file keeps the shown report and says so: the embedded pages spoilt, or no PDF.
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    // Finds the object number of the attached file. Latin-1 maps each byte to one character, so
    // the binary parts of the PDF pass through the conversion unharmed.
    const auto ref = QRegularExpression(u"/EF <</F (\\d+) 0 R"_s).match(QString::fromLatin1(bytes));
    QVERIFY(ref.hasMatch());
    // Looks for the object's own header first and then for the next "stream" keyword, so that the
    // attachment's data is hit and not some other stream.
    const qsizetype stream = bytes.indexOf("stream", bytes.indexOf("\n" + ref.captured(1).toLatin1() + " 0 obj"));
    QVERIFY(stream > 0);
    // Changes 20 bytes in place, starting a little after the keyword. The file length and all
    // object positions stay the same, so the PDF remains readable and only the attachment is
    // damaged.
    for (qsizetype i = stream + 20; i < stream + 40; ++i)
        bytes[i] = char(bytes.at(i) ^ 0x55);
    QFile spoilt(broken);
    QVERIFY(spoilt.open(QIODevice::WriteOnly));
    spoilt.write(bytes);
    spoilt.close();
    // Opening for writing empties the file that served as a valid foreign PDF above, so this must
    // come after the steps that need it.
    QFile notPdf(foreign);
    QVERIFY(notPdf.open(QIODevice::WriteOnly));
    notPdf.write("kein PDF");
    notPdf.close();
    // A file of an earlier version, whose pages were recorded drawings: one crafted to claim a
    // polygon of 4 billion points.
    const QString older = dir.filePath(u"frueher.pdf"_s);
    QFile olderFile(older);
    QVERIFY(olderFile.open(QIODevice::WriteOnly));
    olderFile.write(testsupport::recordedPolygonPdf());
    olderFile.close();
    const std::pair<QString, QString> cases[] = {
        {broken, u"ist beschädigt"_s},
        {foreign, u"keine lesbare PDF-Datei"_s},
        {older, u"„%1“ wurde mit einer früheren Version von QENTA-Prüfungen gespeichert"_s.arg(
                    QDir::toNativeSeparators(older))}};
    for (const auto& [path, message] : cases) {
        // Cleared for each case, so a message left from the previous file cannot satisfy the
        // check.
        qenta::ui::Prompts::clearLog();
        answer = path;
        preview.loadFile();
        QVERIFY2(errors().contains(message), qPrintable(errors()));
        QCOMPARE(preview.pages().count(), 3);
    }
    // None of the three rejected files was passed on to the system's viewer.
    QCOMPARE(handedOver.size(), 1);
    // The hook refers to local variables of this test and would outlive them.
    qenta::ui::Prompts::clearHook();
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below it
// because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestDocuments)
#include "test_documents.moc"
