#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPicture>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;
class QPainter;

namespace qenta::documents {

// A piece of text as it stands on a page: its box in page units and its characters.
struct PageText
{
    QRectF box;
    QString text;
};

// The laid-out pages of a report: one painter draws a whole A4 page in page units (1/96 inch), and
// the PDF file, the preview and the print are all drawn by it, so they cannot differ. A PDF
// written with the pages embedded carries them, each recorded as a drawing, in an attached file
// that PDF viewers list but need not read; fromPdf reads them back as pages drawn from those
// recordings.
class ReportPages final
{
  public:
    static constexpr int dpi = 96; // page units per inch
    // An A4 page in page units.
    static QSizeF pageSize();

    // Draws page (0-based) with painter on a device that lays out fonts at 96 dpi, scaled by the
    // painter's transformation to the device's size.
    using Painter = std::function<void(QPainter& painter, int page)>;
    ReportPages() = default;
    // The painter must stay valid as long as the pages are used (it draws a report's layout).
    ReportPages(int count, Painter painter);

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
    // embed the records themselves go along as an attached file.
    void writePdf(QIODevice* device, const QString& title, bool embed) const;
    QByteArray pdf(const QString& title, bool embed) const;
    // The pages embedded in a PDF written with embed; nothing for any other file (a PDF made
    // elsewhere, a damaged or cut-off file).
    static std::optional<ReportPages> fromPdf(const QByteArray& pdf);
    // The content of that attached file: the pages as recorded drawings.
    QByteArray recordedPayload() const;
    // The pages from the unpacked content of that attached file; nothing when it is not one.
    static std::optional<ReportPages> fromPayload(const QByteArray& bytes);

  private:
    QList<QPicture> recorded() const;

    int m_count = 0;
    Painter m_painter;
    // Pages read back from a file: played at 96 dpi without scaling, their fonts keep their size.
    QList<QPicture> m_pictures;
};

// The data of a zlib stream (a PDF's FlateDecode), unpacked; none when it is damaged or would
// unpack to more than limit bytes (a small file must not fill the memory).
std::optional<QByteArray> inflateLimited(QByteArrayView compressed, qsizetype limit);

} // namespace qenta::documents
