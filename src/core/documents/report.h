#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>

#include "documents/reportpages.h"

#include <functional>
#include <memory>

class QPainter;

namespace qenta::documents {

// One row of a data source: column (or derived value) name -> value. A text is printed escaped,
// with its line breaks kept, and an empty text counts as "no" in a section; a bool is a yes/no
// value for sections only; a QVariantList of rows is a nested list; bytes (a picture) are never
// printed.
using ReportRow = QVariantHash;

// A heading of the laid-out content (<h1> to <h6>) and the page it starts on.
struct ReportHeading
{
    int level = 1;
    QString text;
    int page = 1;
};

// A data source as a template names it. A record source is one row (an object in the template,
// empty when there is no row); a rows source is a list. Extra values are added at the top level.
struct ReportSource
{
    enum class Kind { Record, Rows };
    QString name;
    Kind kind = Kind::Rows;
    QList<ReportRow> rows;
    ReportRow extras;
};

// The report engine. A template is an HTML text with Mustache tags in sections (style, page
// header, first-page header, page footer, content); it is laid out by QTextDocument on A4 pages
// and written as PDF. Reports/README.md describes the format for those who edit templates.
class Report final
{
  public:
    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // Replaces the current template by the file's content. Throws qenta::Error naming the file
    // when it is missing or unreadable, or when it is not a template of this program (for
    // instance the XML of another report designer) or its tags do not pair up.
    void loadFromFile(const QString& path);
    // The same from a text; name stands for the file in error texts.
    void loadFromText(const QString& text, const QString& name);
    QString fileName() const;

    // The data sources the template reads, by their names.
    void setSources(const QList<ReportSource>& sources);

    // Get-value hook: asked for every name that neither a data source, the current row nor the
    // engine's own values answer. It sets value and returns true when it knows the name; a name
    // nobody answers is printed as it stands in the template, tags included.
    using VariableHook = std::function<bool(const QString& name, QString& value)>;
    void setVariableHook(VariableHook hook);

    // Enter-object hook for pictures: called with the name of each picture object (the src of an
    // <img>) just before it is output. A null image leaves the picture empty; the engine then
    // looks for a file of that name beside the template, and else prints blank space.
    using PictureHook = std::function<QImage(const QString& name)>;
    void setPictureHook(PictureHook hook);

    // Builds the pages from the template and the sources. False (with errorText()) when the
    // pages could not be built; no template loaded is such a failure.
    bool prepare();
    // Lays out a report read back from a saved file the way prepare() lays out its own, so the
    // pages come out the same. Its parts load nothing from outside: pictures come from its own
    // list, other resources (style sheets) not at all. False (with errorText()) as prepare().
    bool prepare(const FilledReport& filled);
    // The prepared report's filled parts and the pictures they show, as a saved file keeps them.
    FilledReport filled() const;
    QString errorText() const;
    int pageCount() const;

    // The content section after filling in the values, as HTML (what the pages are laid out from).
    QString filledContent() const;
    // The headings of the prepared pages in document order, for a table of contents: a template
    // that lists them (through a data source) is prepared once more with the pages found here.
    QList<ReportHeading> headings() const;

    // Writes the prepared pages as one PDF file, created or replaced. Throws qenta::Error with the
    // file-creation error (folder missing, file not writable or held by another program); the
    // earlier file then stays as it was.
    void exportPdf(const QString& path) const;
    // The prepared pages as PDF bytes.
    QByteArray pdfData() const;
    // The prepared pages as the PDF, the preview and the print draw them; valid while this report
    // lives and is not prepared again.
    ReportPages pages() const;

  private:
    struct Private;
    // Draws page (1-based) into the page's printable area, in layout units (1/96 inch).
    void paintPage(QPainter& painter, int page) const;
    std::unique_ptr<Private> d;
};

// Family name of the font the templates are printed in: the font shipped with the program once
// loadReportFonts() found it, otherwise the system's sans-serif.
QString reportFontFamily();
// Loads every .ttf and .otf file of folder into the application's fonts. Returns how many.
int loadReportFonts(const QString& folder);
// The folder of the fonts to print in, loaded when they are first needed (ensureReportFonts()),
// not at start.
void setReportFontFolder(const QString& folder);
// Loads the fonts of setReportFontFolder() unless they are loaded: before a report is laid out
// (reportFontFamily()) and before pages read back from a PDF are drawn.
void ensureReportFonts();

} // namespace qenta::documents
