#include "exam/examrules.h"
#include "mail/invitationmail.h"
#include "pdftext.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString appFolder = QStringLiteral(QENTA_APP_DIR "/");

struct PdfText
{
    int pages = 0;
    QString text; // all pages, white space simplified
};

PdfText pdfText(const QString& path)
{
    const QStringList pages = testsupport::pdfFilePages(path);
    return {int(pages.size()), pages.join(u' ').simplified()};
}

const QStringList examTypes{u""_s, u"JP"_s, u"BP"_s, u"ZP"_s, u"GP"_s, u"WT"_s, u"ZS"_s, u"SJG"_s, u"VStP"_s};

} // namespace

class TestSystemDocuments : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void manualHasEveryTopic();
    void manualNamesEverySystemFile();
    void formIsOnePageWithItsFields();
    void noBuildDate();
    void judgeGroupMailOfAFreshFolder();

  private:
    PdfText m_manual;
    PdfText m_form;
};

void TestSystemDocuments::initTestCase()
{
    m_manual = pdfText(appFolder + u"System/Anleitung.pdf"_s);
    m_form = pdfText(appFolder + u"System/Reisekostenabrechnung.pdf"_s);
    QVERIFY2(m_manual.pages > 0, "System/Anleitung.pdf is missing or unreadable");
    QVERIFY2(m_form.pages > 0, "System/Reisekostenabrechnung.pdf is missing or unreadable");
}

void TestSystemDocuments::manualHasEveryTopic()
{
    // Each chapter is listed in the table of contents and heads its own pages.
    const QStringList chapters{
        u"1 Installation und erster Start"_s,
        u"2 Einstellungen und Mailkonto"_s,
        u"3 Der Weg einer Prüfung"_s,
        u"4 Stammdaten und ihre Übernahme"_s,
        u"5 Die Karte"_s,
        u"6 Datensicherung und Wiederherstellung"_s,
        u"7 Dokumente im Ordner System"_s,
        u"8 Berichtsvorlagen bearbeiten"_s,
        u"9 Meldungen des Programms und was zu tun ist"_s,
    };
    for (const QString& chapter : chapters)
        QVERIFY2(m_manual.text.count(chapter) >= 2, qPrintable(chapter));
    // The mail account's ports and the menu entries of the backup and of the entries exchange, as
    // the program names them.
    for (const QString& text : {u"465"_s, u"587"_s, u"STARTTLS"_s, u"App-Passwort"_s,
                                u"„Datensicherung erstellen …“"_s, u"„Datensicherung wiederherstellen …“"_s,
                                u"„Karte übernehmen“"_s, u"„Auswahl“"_s, u"GiroCode"_s,
                                u"„Meldungen importieren …“"_s, u"„Meldungen und Ergebnisse exportieren …“"_s})
        QVERIFY2(m_manual.text.contains(text), qPrintable(text));
    // The program's version and the filled table of contents; chapter 8 shows placeholders such
    // as {{Seite}} on purpose, the manual's own values must not be left as such.
    QVERIFY(m_manual.text.contains(u"Programmversion "_s + QStringLiteral(QENTA_VERSION_TEXT)));
    for (const QString& own : {u"{{Version}}"_s, u"{{titel}}"_s, u"{{seite}}"_s})
        QVERIFY2(!m_manual.text.contains(own), qPrintable(own));
}

void TestSystemDocuments::manualNamesEverySystemFile()
{
    // Every document of System/ that a mail can attach, with every choice ticked, is named in
    // the manual, so the club knows which file to put there.
    const qenta::mail::JudgeGroupChoices all{true, true, true, true, {}};
    QStringList named;
    for (const QString& type : examTypes) {
        const QStringList files = qenta::mail::judgeGroupAttachments(appFolder, type, u"stem"_s, all)
                                  + qenta::mail::participantAttachments(appFolder, u"stem"_s, true, true, {});
        for (const QString& file : files)
            if (file.startsWith(appFolder + u"System/"_s) && !named.contains(file))
                named << file;
    }
    QVERIFY(named.size() >= 10);
    for (const QString& file : std::as_const(named))
        QVERIFY2(m_manual.text.contains(QFileInfo(file).fileName()), qPrintable(file));
}

void TestSystemDocuments::formIsOnePageWithItsFields()
{
    QCOMPARE(m_form.pages, 1);
    for (const QString& label :
         {u"Reisekostenabrechnung"_s, u"Name, Vorname"_s, u"Anlass"_s, u"Ort"_s, u"Datum"_s,
          u"Reisebeginn (Datum, Uhrzeit)"_s, u"Reiseende (Datum, Uhrzeit)"_s, u"Fahrt mit eigenem Pkw"_s, u"km ×"_s,
          u"€ ="_s, u"Bahn / Bus (Beleg)"_s, u"Übernachtung (Beleg)"_s, u"Tagegeld / Verpflegung"_s,
          u"Sonstiges (Parken, Maut)"_s, u"Summe"_s, u"Kontoinhaber"_s, u"IBAN"_s, u"BIC"_s,
          u"Kreditinstitut"_s, u"Die Belege sind beigefügt."_s, u"Ort, Datum"_s, u"Unterschrift"_s,
          u"sachlich und rechnerisch richtig"_s, u"ausgezahlt am"_s})
        QVERIFY2(m_form.text.contains(label), qPrintable(label));
}

// A form filled in by hand months later, and the manual, carry no date of their making: it would
// read as the date of the form.
void TestSystemDocuments::noBuildDate()
{
    static const QRegularExpression date(u"\\d{2}\\.\\d{2}\\.\\d{4}"_s);
    QVERIFY2(!m_form.text.contains(date), qPrintable(m_form.text));
    QVERIFY(!m_form.text.contains(u"Erstellt am"_s));
    QVERIFY(!m_manual.text.contains(u"Erstellt am"_s));
    QVERIFY(m_manual.text.contains(u"QENTA-Prüfungen "_s + QStringLiteral(QENTA_VERSION_TEXT) + u"\n"_s)
            || m_manual.text.contains(u"QENTA-Prüfungen "_s + QStringLiteral(QENTA_VERSION_TEXT) + u" "_s));
}

void TestSystemDocuments::judgeGroupMailOfAFreshFolder()
{
    // With nothing ticked, the judge-group mail of a freshly built program folder attaches only
    // files that exist, apart from the two PDFs the program makes for the exam and the score
    // table, which is the club's own document.
    for (const QString& type : examTypes) {
        const QString stem = qenta::exam::examFileStem(type, u"Musterhausen"_s, u"11.10.2025"_s);
        QStringList files = qenta::mail::judgeGroupAttachments(appFolder, type, stem, {});
        files.removeAll(qenta::exam::invitationPdfPath(appFolder, stem));
        files.removeAll(qenta::exam::overviewPdfPath(appFolder, stem));
        files.removeAll(qenta::mail::scoreTableFile(appFolder, type));
        QVERIFY(!files.isEmpty());
        for (const QString& file : std::as_const(files))
            QVERIFY2(QFileInfo(file).isFile(), qPrintable(type + u": "_s + file));
    }
}

QTEST_MAIN(TestSystemDocuments)
#include "test_systemdocuments.moc"
