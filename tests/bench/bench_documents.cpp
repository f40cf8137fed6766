// The documents of an exam with 60 entries and a map picture: invitation and overview together,
// the EDV report, and opening the preview, each beside a bare baseline measured in the same run
// (the same filled HTML laid out by one QTextDocument and printed straight to a QPdfWriter, or the
// first page of the laid-out report drawn into an image alone). Run: bench_documents (headless by default).

#include "documents/documentrules.h"
#include "documents/report.h"
#include "documents/reportpreview.h"
#include "sampledata.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace qenta::documents;

namespace {

constexpr int runs = 7;

// Median of the runs, in milliseconds.
double measure(const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Phases
{
    double load = 0;
    double prepare = 0;
    double exportPdf = 0;
    int pages = 0;
};

Phases makeDocument(const QString& file, const ReportRow& exam, const QList<ReportRow>& entries, const QString& pdf)
{
    Phases p;
    QElapsedTimer t;
    t.start();
    Report report;
    report.loadFromFile(QStringLiteral(QENTA_REPORTS_DIR "/") + file);
    report.setVariableHook([](const QString& name, QString& value) {
        value = QStringLiteral("Landesgruppe Hessen-Thüringen");
        return name == QLatin1String("LG_Name");
    });
    report.setSources({examRecordSource(exam), entriesSource(entries)});
    report.setPictureHook([&exam](const QString& name) { return examPicture(name, exam); });
    p.load = t.nsecsElapsed() / 1e6;
    t.restart();
    report.prepare();
    p.prepare = t.nsecsElapsed() / 1e6;
    p.pages = report.pageCount();
    t.restart();
    report.exportPdf(pdf);
    p.exportPdf = t.nsecsElapsed() / 1e6;
    return p;
}

// Baseline: the filled HTML of a document, one QTextDocument, printed straight to a PDF file.
void bare(const QString& html, const QImage& map, const QString& pdf)
{
    QPdfWriter writer(pdf);
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QTextDocument doc;
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("karte")), map);
    doc.documentLayout()->setPaintDevice(&writer);
    doc.setPageSize(writer.pageLayout().paintRectPixels(writer.resolution()).size());
    doc.setHtml(html);
    doc.print(&writer);
}

QString filled(const QString& file, const ReportRow& exam, const QList<ReportRow>& entries)
{
    Report report;
    report.loadFromFile(QStringLiteral(QENTA_REPORTS_DIR "/") + file);
    report.setSources({examRecordSource(exam), entriesSource(entries)});
    report.prepare();
    return report.filledContent();
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    loadReportFonts(QStringLiteral(QENTA_REPORT_FONT_DIR));
    QTemporaryDir dir;
    const ReportRow exam = sampledata::exam(QStringLiteral("JP"));
    const QList<ReportRow> entries = sampledata::entries(60);
    const QImage map = examPicture(QStringLiteral("karte"), exam);
    const QString out = dir.filePath(QStringLiteral("out.pdf"));

    std::printf("Documents of an exam with %lld entries and a map picture (median of %d runs)\n\n",
                qlonglong(entries.size()), runs);

    // Invitation and overview, as "Einladung erstellen" writes them.
    Phases inv;
    Phases ovw;
    const double both = measure([&] {
        ovw = makeDocument(QStringLiteral("Pruefung_overview.lrf"), exam, entries, out);
        inv = makeDocument(QStringLiteral("Einladung_JP.lrf"), exam, entries, out);
    });
    const QString invHtml = filled(QStringLiteral("Einladung_JP.lrf"), exam, entries);
    const QString ovwHtml = filled(QStringLiteral("Pruefung_overview.lrf"), exam, entries);
    // Filling alone: the template with the values of 60 entries, without layout.
    Report fillOnly;
    fillOnly.loadFromFile(QStringLiteral(QENTA_REPORTS_DIR "/Pruefung_overview.lrf"));
    const double sources = measure([&] { fillOnly.setSources({examRecordSource(exam), entriesSource(entries)}); });
    const double bareBoth = measure([&] {
        bare(ovwHtml, map, out);
        bare(invHtml, map, out);
    });
    std::printf(
        "invitation + overview PDFs         %7.1f ms   (bare QTextDocument::print of the same HTML: %6.1f ms)\n", both,
        bareBoth);
    std::printf("  overview   (%d pages): load %5.1f  fill+layout %5.1f  draw+write %5.1f ms\n", ovw.pages, ovw.load,
                ovw.prepare, ovw.exportPdf);
    std::printf("  invitation (%d pages): load %5.1f  fill+layout %5.1f  draw+write %5.1f ms\n", inv.pages, inv.load,
                inv.prepare, inv.exportPdf);
    std::printf("  of it: data sources with derived values %4.2f ms, the bare layout and print of both %5.1f ms\n",
                sources, bareBoth);

    // EDV report.
    Phases edv;
    const double edvTime =
        measure([&] { edv = makeDocument(QStringLiteral("EDV_Bericht_JP.lrf"), exam, entries, out); });
    const QString edvHtml = filled(QStringLiteral("EDV_Bericht_JP.lrf"), exam, entries);
    const double bareEdv = measure([&] { bare(edvHtml, map, out); });
    std::printf("EDV report PDF                     %7.1f ms   (bare: %6.1f ms)\n", edvTime, bareEdv);
    std::printf("  EDV report (%d pages): load %5.1f  fill+layout %5.1f  draw+write %5.1f ms\n", edv.pages, edv.load,
                edv.prepare, edv.exportPdf);

    // Preview of the invitation: the laid-out pages shown in the preview window, first page drawn.
    Report report;
    report.loadFromFile(QStringLiteral(QENTA_REPORTS_DIR "/Einladung_JP.lrf"));
    report.setSources({examRecordSource(exam), entriesSource(entries)});
    report.prepare();
    const qenta::documents::ReportPages pages = report.pages();
    const double preview = measure([&] {
        qenta::ui::ReportPreview p(pages, QStringLiteral("Einladung_JP"), true);
        p.show();
        p.grab(); // paints the visible page
    });
    const double barePage = measure([&] { (void)pages.render(0, 1.0); });
    const double pdfBytes = measure([&] {
        report.prepare();
        (void)report.pdfData();
    });
    std::printf(
        "preview opening (window, first page) %5.1f ms   (bare: one page of the laid-out report drawn: %6.1f ms)\n",
        preview, barePage);
    std::printf("  preparing the invitation again and making its PDF in memory: %5.1f ms\n", pdfBytes);
    return 0;
}
