// Build tool: renders a template of the program's own report format into a PDF file, the way the
// program renders its documents. Used by the build for the documents it ships in System/.
//
//   qenta_make_document <template.lrf> <output.pdf> [--fonts <folder>] [--window-pictures]
//
// --fonts loads the report font from folder (as the program loads Reports/Schrift).
// --window-pictures renders the program's windows on example data (see windowpictures.h) and
// hands them to the template as pictures by name; a window picture (fenster_…) the template asks
// for that was not rendered is an error. The windows are drawn offscreen.
// A template with a data source "Inhaltsverzeichnis" gets the list of its headings with their
// pages: rows with "titel", "seite" and the yes/no values "ebene1", "ebene2".

#include "app/appcontext.h"
#include "app/error.h"
#include "common/translations.h"
#include "documents/report.h"
#include "net/fetcher.h"
#include "windowpictures.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace qenta;

namespace {

documents::ReportSource tableOfContents(const QList<documents::ReportHeading>& headings)
{
    documents::ReportSource source{u"Inhaltsverzeichnis"_s, documents::ReportSource::Kind::Rows, {}, {}};
    for (const documents::ReportHeading& h : headings)
        source.rows << documents::ReportRow{{u"titel"_s, h.text},
                                            {u"seite"_s, QString::number(h.page)},
                                            {u"ebene1"_s, h.level == 1},
                                            {u"ebene2"_s, h.level == 2}};
    return source;
}

// The offscreen platform says for every shown window that it cannot pass on size hints.
QtMessageHandler defaultHandler = nullptr;

void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.contains(u"propagateSizeHints"_s))
        return;
    defaultHandler(type, context, message);
}

bool samePages(const QList<documents::ReportHeading>& a, const QList<documents::ReportHeading>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].page != b[i].page || a[i].text != b[i].text)
            return false;
    return true;
}

void makeDocument(const QString& templatePath, const QString& outputPath, const QHash<QString, QImage>& pictures)
{
    documents::Report report;
    report.loadFromFile(templatePath);
    report.setVariableHook([](const QString& name, QString& value) {
        if (name != u"Version"_s)
            return false;
        value = app::programVersion();
        return true;
    });
    // A window picture the template asks for but the build did not render would leave blank space.
    QStringList missing;
    report.setPictureHook([&pictures, &missing](const QString& name) {
        if (name.startsWith(u"fenster_"_s) && !pictures.contains(name) && !missing.contains(name))
            missing << name;
        return pictures.value(name);
    });

    // The table of contents takes the same room in every pass; only its page numbers change, and
    // they settle after a pass or two.
    QList<documents::ReportHeading> headings;
    for (int pass = 0; pass < 4; ++pass) {
        report.setSources({tableOfContents(headings)});
        if (!report.prepare())
            throw Error(report.errorText());
        const QList<documents::ReportHeading> found = report.headings();
        const bool settled = pass > 0 && samePages(found, headings);
        headings = found;
        if (settled)
            break;
    }
    if (!missing.isEmpty())
        throw Error(u"Die Vorlage „%1“ verlangt Fensterbilder, die nicht gezeichnet wurden: %2"_s.arg(
            templatePath, missing.join(u", "_s)));
    report.exportPdf(outputPath);
}

} // namespace

int main(int argc, char* argv[])
{
    defaultHandler = qInstallMessageHandler(quietHandler);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qenta::net::setModuleFolder(QStringLiteral(QENTA_NETWORK_MODULE_DIR));
    const QStringList args = app.arguments().mid(1);
    QStringList files;
    QString fonts;
    bool windowPictures = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--fonts"_s && i + 1 < args.size())
            fonts = args[++i];
        else if (args[i] == u"--window-pictures"_s)
            windowPictures = true;
        else
            files << args[i];
    }
    if (files.size() != 2) {
        std::fputs("usage: qenta_make_document <template.lrf> <output.pdf> [--fonts <folder>] [--window-pictures]\n",
                   stderr);
        return 2;
    }
    try {
        ui::installGermanTranslations(app);
        if (!fonts.isEmpty() && documents::loadReportFonts(fonts) == 0)
            throw Error(u"Im Ordner „%1“ ist keine Schrift."_s.arg(fonts));
        QHash<QString, QImage> pictures;
        if (windowPictures)
            pictures = tools::renderWindowPictures();
        makeDocument(files[0], files[1], pictures);
    } catch (const Error& e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(files[1]), qPrintable(e.text()));
        return 1;
    }
    return 0;
}
