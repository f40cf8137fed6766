#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class QIODevice;
class QPainter;

namespace qenta::documents {

// A piece of text as it stands on a page: its box in page units and its characters.
struct PageText
{
    QRectF box;
    QString text;
};

// What a saved report keeps of itself: the filled parts it was laid out from and the pictures
// they show. Laid out again when read back, they give the same pages, and nothing in a saved file
// is drawn that the report layer did not lay out itself.
struct FilledReport
{
    QString style;
    QString content;
    QStringList headers; // of each page, filled for it
    QStringList footers;
    QString roomHeader; // the header and footer whose heights leave the content its room
    QString roomFooter;
    QList<std::pair<QString, QImage>> pictures; // by the names the parts give them
};

// The laid-out pages of a report: one painter draws a whole A4 page in page units (1/96 inch), and
// the PDF file, the preview and the print are all drawn by it, so they cannot differ. A PDF
// written with the pages embedded carries the filled report in an attached file that PDF viewers
// list but need not read; fromPdf reads it back and lays it out again.
class ReportPages final
{
  public:
    static constexpr int dpi = 96; // page units per inch
    // An A4 page in page units.
    static QSizeF pageSize();

    // Draws page (0-based) with painter on a device that lays out fonts at 96 dpi, scaled by the
    // painter's transformation to the device's size.
    using Painter = std::function<void(QPainter& painter, int page)>;
    using Filled = std::function<FilledReport()>;
    ReportPages() = default;
    // The painter must stay valid as long as the pages are used (it draws a report's layout);
    // filled gives what a saved file keeps of them.
    ReportPages(int count, Painter painter, Filled filled = {});

    int count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }

    // Draws page (0-based) with painter, whose device must lay out fonts at 96 dpi (a PDF writer
    // or image of that resolution); scale the painter for other sizes.
    void paint(QPainter& painter, int page) const;
    // Page (0-based) as a white image of the page's size times scale.
    QImage render(int page, qreal scale) const;
    // The texts drawn on page (0-based), in drawing order.
    QList<PageText> texts(int page) const;
    // The characters of page (0-based), one line per text piece.
    QString text(int page) const;

    // Writes the pages as a PDF file's bytes to device, with title as the document's title; with
    // embed the filled report goes along as an attached file.
    void writePdf(QIODevice* device, const QString& title, bool embed) const;
    QByteArray pdf(const QString& title, bool embed) const;
    // The pages of a PDF written with embed, laid out again; nothing for a PDF without them (made
    // elsewhere) or a file that is no PDF. Throws qenta::Error with a German text (completing
    // "Die Datei … ") when the file carries pages that cannot be read: damaged, beyond the
    // limits, or saved by an earlier version that kept recorded drawings.
    static std::optional<ReportPages> fromPdf(const QByteArray& pdf);
    // The content of that attached file.
    QByteArray savedPayload() const;
    // The pages from the unpacked content of that attached file; throws as fromPdf.
    static ReportPages fromPayload(const QByteArray& bytes);

  private:
    int m_count = 0;
    Painter m_painter;
    Filled m_filled;
};

// The data of a zlib stream (a PDF's FlateDecode), unpacked; none when it is damaged or would
// unpack to more than limit bytes (a small file must not fill the memory).
std::optional<QByteArray> inflateLimited(QByteArrayView compressed, qsizetype limit);

} // namespace qenta::documents
