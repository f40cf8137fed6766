#include "documents/report.h"

#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <QtTest>

using namespace qenta::documents;
using namespace Qt::StringLiterals;

namespace {

// Copies the two cuts the program folder holds into folder; returns the copies.
QStringList copyFonts(const QString& folder)
{
    QStringList copies;
    for (const QString& name : {u"Lato-Bold.ttf"_s, u"Lato-Regular.ttf"_s}) {
        const QString copy = folder + u'/' + name;
        if (QFile::copy(QStringLiteral(QENTA_REPORT_FONT_DIR "/") + name, copy))
            copies << copy;
    }
    return copies;
}

} // namespace

// The program names its font folder at start and loads the fonts when they are first needed.
// Loaded fonts stay for the rest of the process: the first case must be the first to need them.
class TestReportFonts final : public QObject
{
    Q_OBJECT

private slots:
    // The first report laid out loads them: fonts put into the folder after it was named count.
    void loadedForTheFirstReport()
    {
        QTemporaryDir folder;
        setReportFontFolder(folder.path());
        QCOMPARE(copyFonts(folder.path()).size(), 2);
        QCOMPARE(reportFontFamily(), u"Lato"_s);
    }

    // Pages read back from a saved file name the report's fonts: reading them loads the fonts.
    void loadedForPagesReadBack()
    {
        QTemporaryDir folder;
        const QStringList copies = copyFonts(folder.path());
        QCOMPARE(copies.size(), 2);
        // The id the next font added gets: the slot of the first one, added and removed again.
        const int next = QFontDatabase::addApplicationFont(copies.first());
        QVERIFY(next >= 0);
        const QStringList families = QFontDatabase::applicationFontFamilies(next);
        QVERIFY(QFontDatabase::removeApplicationFont(next));
        setReportFontFolder(folder.path());
        QVERIFY(QFontDatabase::applicationFontFamilies(next).isEmpty());
        FilledReport filled;
        filled.content = u"<p>Einladung</p>"_s;
        const QByteArray saved = ReportPages(1, {}, [filled] { return filled; }).savedPayload();
        QCOMPARE(ReportPages::fromPayload(saved).count(), 1);
        QCOMPARE(QFontDatabase::applicationFontFamilies(next), families);
    }
};

QTEST_MAIN(TestReportFonts)
#include "test_reportfonts.moc"
