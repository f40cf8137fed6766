/*
 * Draws the pages of a laid-out report as images, text and PDF, and restores them from a PDF
 * written here. Drawing goes through paint(), which hands the page to a stored callable; render(),
 * texts() and writePdf() differ in the device behind the painter. With embed set, the PDF also
 * carries the report's filled parts and pictures as an attachment encoded by payload(). fromPdf()
 * searches the bytes for that attachment, unpacks it and passes it to fromPayload(), which decodes
 * and checks the parts and has a new Report lay them out. payload() and fromPayload() must keep
 * the same field order.
 */
#include "reportpages.h"

#include "report.h"

#include "app/error.h"

#include <QBuffer>
#include <QDataStream>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QTextItem>
#include <QtEndian>

#include <cmath>
#include <limits>
#include <memory>

#include <zlib.h>

using namespace Qt::StringLiterals;

namespace qenta::documents {

namespace {

// Name of the attached file that carries the pages, and the first bytes of its content.
constexpr char attachmentName[] = "QENTA-Seiten.dat";
constexpr char payloadMagic[] = "QENTA-Seiten";
// Version 1 kept the pages as recorded drawings, which are not read any more.
constexpr quint32 recordedVersion = 1;
constexpr quint32 payloadVersion = 2;
// Fixed for writing and reading alike, so that a file stays readable when the program is built
// with a newer Qt. PayloadReader also decodes texts and byte arrays by hand and relies on this
// encoding.
constexpr auto streamVersion = QDataStream::Qt_6_4;
// A long report with pictures takes a few megabytes.
constexpr qsizetype payloadLimit = 64 * 1024 * 1024;
// A filled part is at most what the filling of a report may give; a report has at most as many
// pages as its layout makes.
constexpr qsizetype maxPartChars = 4 * 1024 * 1024;
constexpr quint32 maxPages = 10000;
constexpr quint32 maxPictures = 256;
// 16,777,216 pixels: a picture of 4096 by 4096 just passes.
constexpr qint64 maxPicturePixels = 16 * 1024 * 1024;

// Takes note of the texts a page draws, with their boxes in page units; draws nothing.
class TextEngine final : public QPaintEngine
{
  public:
    // With all features claimed, QPainter passes its calls on as they are instead of emulating
    // some of them by other drawing calls.
    TextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    QList<PageText> found;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override
    {
        // The transform in state is valid only when its dirty flag is set; until the next change
        // the stored one goes on applying to each text.
        if (state.state() & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // p is the left end of the baseline, so the box starts one ascent above it: baseline 100,
        // ascent 12 and descent 3 give a top of 88 and a height of 15.
        const QRectF box(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        found << PageText{m_transform.mapRect(box), item.text()};
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawLines(const QLineF*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawPoints(const QPointF*, int) override {}
    Type type() const override { return QPaintEngine::User; }

  private:
    QTransform m_transform;
};

class TextDevice final : public QPaintDevice
{
  public:
    QPaintEngine* paintEngine() const override { return &m_engine; }
    QList<PageText> found() const { return m_engine.found; }

  protected:
    // The painter takes size and resolution from here. At 96 dpi A4 comes to about 794 by 1123
    // units, rounded up so that the page's edge is inside, and 210 by 297 mm.
    int metric(PaintDeviceMetric metric) const override
    {
        const QSizeF size = ReportPages::pageSize();
        switch (metric) {
        case PdmWidth:
            return int(std::ceil(size.width()));
        case PdmHeight:
            return int(std::ceil(size.height()));
        case PdmWidthMM:
            return qRound(size.width() * 25.4 / ReportPages::dpi);
        case PdmHeightMM:
            return qRound(size.height() * 25.4 / ReportPages::dpi);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return ReportPages::dpi;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

  private:
    // Mutable because paintEngine() is const in QPaintDevice but has to return an engine that can
    // be changed.
    mutable TextEngine m_engine;
};

QByteArray payload(const FilledReport& filled)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    out << QByteArray(payloadMagic) << payloadVersion << filled.style << filled.content << filled.roomHeader
        << filled.roomFooter << quint32(filled.headers.size());
    // The headers set the number of pages; value() gives an empty text where a page has no footer,
    // so a pair is written for every page.
    for (qsizetype page = 0; page < filled.headers.size(); ++page)
        out << filled.headers.at(page) << filled.footers.value(page);
    out << quint32(filled.pictures.size());
    for (const auto& [name, image] : filled.pictures) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        out << name << png;
    }
    return bytes;
}

// Does not return, so callers need no return statement after it. The text starts at the verb and
// names no file.
[[noreturn]] void damaged()
{
    throw Error(u"ist beschädigt: die Seiten des Berichts darin können nicht gelesen werden."_s);
}

// Reads the attached file's fields, each length checked against its limit and the bytes left
// before anything is set aside for it.
class PayloadReader final
{
  public:
    explicit PayloadReader(const QByteArray& bytes) : m_size(bytes.size()), m_in(bytes)
    {
        m_in.setVersion(streamVersion);
    }

    // The limit itself is still allowed. A read past the end shows in the stream's status, since
    // the value alone would look like a valid 0.
    quint32 number(quint32 limit)
    {
        quint32 value = 0;
        m_in >> value;
        if (m_in.status() != QDataStream::Ok || value > limit)
            damaged();
        return value;
    }
    QByteArray bytes(qsizetype limit)
    {
        const quint32 length = lengthWithin(limit);
        QByteArray value(qsizetype(length), Qt::Uninitialized);
        if (m_in.readRawData(value.data(), qint64(length)) != qint64(length))
            damaged();
        return value;
    }
    // limit counts characters, while the stored length counts bytes, two per UTF-16 unit: "ab" is
    // stored as length 4 and the bytes 00 61 00 62. An odd length can't be a text.
    QString text(qsizetype limit)
    {
        const quint32 length = lengthWithin(limit * 2);
        if (length % 2)
            damaged();
        QString value(qsizetype(length / 2), Qt::Uninitialized);
        if (m_in.readRawData(reinterpret_cast<char*>(value.data()), qint64(length)) != qint64(length))
            damaged();
        for (QChar& c : value) // written big-endian
            c = QChar(qFromBigEndian<quint16>(c.unicode()));
        return value;
    }
    bool atEnd() const { return m_in.atEnd(); }

  private:
    // Reads the length that stands before a text or byte array. The position is then just behind
    // that field, so in 100 bytes with the position at 60 a length of 41 is refused. A null value
    // comes back as length 0, thus as empty.
    quint32 lengthWithin(qsizetype limit)
    {
        quint32 length = 0;
        m_in >> length;
        if (m_in.status() != QDataStream::Ok)
            damaged();
        if (length == 0xFFFFFFFF) // null
            return 0;
        if (length > limit || length > m_size - m_in.device()->pos())
            damaged();
        return length;
    }

    qsizetype m_size;
    QDataStream m_in;
};

// Whether a filled part nests no deeper than a report does: the layout's time grows with the
// depth every element stands at, and doubles with each table inside a table. End tags that HTML
// may leave out, and elements without content, do not count.
bool nestedWithinLimits(const QString& html)
{
    constexpr int maxElementDepth = 64;
    constexpr int maxTableDepth = 4;
    static const QSet<QString> uncounted{u"br"_s,  u"img"_s,   u"hr"_s,    u"meta"_s,     u"link"_s,  u"input"_s,
                                         u"col"_s, u"area"_s,  u"base"_s,  u"param"_s,    u"source"_s, u"wbr"_s,
                                         u"p"_s,   u"li"_s,    u"td"_s,    u"th"_s,       u"tr"_s,    u"dt"_s,
                                         u"dd"_s,  u"option"_s, u"thead"_s, u"tbody"_s,   u"tfoot"_s, u"colgroup"_s};
    int depth = 0;
    int tables = 0;
    // Kept between rounds and searched again only once it lies behind the current '<', so that a
    // long text is not scanned anew for every tag.
    qsizetype close = -1; // the next '>'
    for (qsizetype at = html.indexOf(u'<'); at >= 0; at = html.indexOf(u'<', at + 1)) {
        if (close < at && (close = html.indexOf(u'>', at)) < 0)
            break; // no tag is closed after here
        const bool end = at + 1 < html.size() && html.at(at + 1) == u'/';
        qsizetype nameEnd = at + (end ? 2 : 1);
        const qsizetype nameStart = nameEnd;
        while (nameEnd < html.size() && nameEnd - nameStart < 16 && html.at(nameEnd).isLetterOrNumber())
            ++nameEnd;
        // No letter or digit follows "<" or "</", as in "<!--" or "a < b".
        if (nameEnd == nameStart)
            continue; // a comment, or text
        const QString name = html.sliced(nameStart, nameEnd - nameStart).toLower();
        if (name == u"table") {
            // Never below zero: surplus end tags at the start must not make room for deeper
            // nesting later. A table counts here and again in depth below.
            tables = std::max(0, tables + (end ? -1 : 1));
            if (tables > maxTableDepth)
                return false;
        }
        if (uncounted.contains(name) || html.at(close - 1) == u'/')
            continue;
        depth = std::max(0, depth + (end ? -1 : 1));
        if (depth > maxElementDepth)
            return false;
    }
    return true;
}

// A picture of a saved report: a PNG file whose size is checked before it is decoded.
QImage savedPicture(const QByteArray& png)
{
    QByteArray copy = png; // QBuffer needs a non-const array
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // Together with the format given above, this keeps Qt from choosing another image format by
    // the content.
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    // The size comes from the file's header, before memory for the pixels is needed. The product
    // is taken in 64 bits, as 65536 by 65536 would overflow an int.
    if (!size.isValid() || qint64(size.width()) * size.height() > maxPicturePixels)
        damaged();
    QImage image;
    if (!reader.read(&image))
        damaged();
    return image;
}

// The number after key in text from position from on ("/Length 12"), or -1.
qint64 numberAfter(const QByteArray& text, const QByteArray& key, qsizetype from, qsizetype to, qsizetype* end = nullptr)
{
    // to bounds where the key may start, not where the number ends. An empty key matches at from
    // itself, which reads a number standing right there.
    const qsizetype at = text.indexOf(key, from);
    if (at < 0 || at > to)
        return -1;
    qsizetype i = at + key.size();
    while (i < text.size() && (text.at(i) == ' ' || text.at(i) == '\n' || text.at(i) == '\r'))
        ++i;
    qsizetype digits = i;
    // At most 12 digits are taken, so the value always fits into qint64 and sums with a file
    // position don't overflow.
    while (digits < text.size() && digits - i < 12 && text.at(digits) >= '0' && text.at(digits) <= '9')
        ++digits;
    if (digits == i)
        return -1;
    if (end)
        *end = digits;
    return text.mid(i, digits - i).toLongLong();
}

// Start of the object number's body ("12 0 obj"), or -1.
qsizetype objectStart(const QByteArray& pdf, qint64 number)
{
    const QByteArray head = QByteArray::number(number) + " 0 obj";
    // The number must start a line, or else looking for "12 0 obj" would also stop inside "112 0
    // obj".
    for (qsizetype at = pdf.indexOf(head); at >= 0; at = pdf.indexOf(head, at + 1))
        if (at == 0 || pdf.at(at - 1) == '\n' || pdf.at(at - 1) == '\r')
            return at + head.size();
    return -1;
}

} // namespace

QSizeF ReportPages::pageSize()
{
    return QPageSize(QPageSize::A4).size(QPageSize::Inch) * dpi;
}

ReportPages::ReportPages(int count, Painter painter, Filled filled)
    : m_count(count), m_painter(std::move(painter)), m_filled(std::move(filled))
{
}

// page counts from 0 here, unlike Report::paintPage(), which counts from 1. A page out of range,
// or an object without a painter, draws nothing.
void ReportPages::paint(QPainter& painter, int page) const
{
    if (page >= 0 && page < m_count && m_painter)
        m_painter(painter, page);
}

QImage ReportPages::render(int page, qreal scale) const
{
    QImage image((pageSize() * scale).toSize(), QImage::Format_RGB32);
    // 96 / 0.0254 gives 3780 dots per metre. Raising it with scale would enlarge the fonts twice,
    // as the painter is scaled already.
    const int dotsPerMetre = qRound(dpi / 0.0254); // fonts are laid out at 96 dpi, whatever the scale
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    // A new QImage holds undefined pixels, so the background must be filled before drawing.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    paint(painter, page);
    return image;
}

QList<PageText> ReportPages::texts(int page) const
{
    TextDevice device;
    {
        // The inner block ends the painter before the device is read and destroyed.
        QPainter painter(&device);
        paint(painter, page);
    }
    return device.found();
}

QString ReportPages::text(int page) const
{
    QStringList lines;
    // One line per drawn piece in drawing order, so a printed line drawn in several pieces gives
    // several lines.
    for (const PageText& piece : texts(page))
        lines << piece.text;
    return lines.join(u'\n');
}

void ReportPages::writePdf(QIODevice* device, const QString& title, bool embed) const
{
    QPdfWriter writer(device);
    constexpr int resolution = 300;
    writer.setResolution(resolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    writer.setCreator(u"QENTA-Prüfungen"_s);
    writer.setTitle(title);
    if (embed)
        writer.addFileAttachment(QString::fromLatin1(attachmentName), savedPayload(),
                                 u"application/octet-stream"_s);
    QPainter painter(&writer);
    // Page units are 1/96 inch and the writer's are 1/300 inch, so everything is enlarged by
    // 3.125. With zero margins the origin is the paper's corner.
    painter.scale(qreal(resolution) / dpi, qreal(resolution) / dpi);
    for (int page = 0; page < m_count; ++page) {
        // The writer starts with a first page of its own; a call before page 0 would put an empty
        // sheet in front.
        if (page > 0)
            writer.newPage();
        paint(painter, page);
    }
}

QByteArray ReportPages::pdf(const QString& title, bool embed) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Writer and painter are gone when this returns, so the PDF is complete before bytes is handed
    // out.
    writePdf(&buffer, title, embed);
    return bytes;
}

// Unpacks a zlib stream, giving nothing when it is damaged, cut short or larger than limit. Bytes
// behind the stream's end are ignored.
std::optional<QByteArray> inflateLimited(QByteArrayView compressed, qsizetype limit)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    QByteArray out;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = uInt(std::min<qsizetype>(compressed.size(), std::numeric_limits<uInt>::max()));
    constexpr qsizetype chunk = 64 * 1024;
    int result = Z_OK;
    while (result == Z_OK) {
        if (out.size() >= limit) {
            result = Z_MEM_ERROR; // more than allowed
            break;
        }
        const qsizetype before = out.size();
        // Grows by one chunk at a time but never past limit: with a limit of 100,000 the steps are
        // 65,536 and 34,464 bytes.
        out.resize(before + std::min(chunk, limit - before));
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        stream.avail_out = uInt(out.size() - before);
        result = inflate(&stream, Z_NO_FLUSH);
        // Cuts off the part inflate() left unused, so that out.size() is again the number of bytes
        // unpacked.
        out.resize(out.size() - qsizetype(stream.avail_out));
        if (result == Z_BUF_ERROR && stream.avail_in == 0)
            break; // the data ends before the stream does
        if (result == Z_BUF_ERROR)
            result = Z_OK; // the output was full: go on
    }
    // Every way out of the loop leads here, because the memory taken by inflateInit() must be
    // released; hence break and not return above.
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        return std::nullopt;
    return out;
}

// An empty result means that the bytes are no PDF or hold no such attachment. Once the entry is
// found, anything unreadable throws instead.
std::optional<ReportPages> ReportPages::fromPdf(const QByteArray& pdf)
{
    if (!pdf.startsWith("%PDF-"))
        return std::nullopt;
    // The attachment's entry names the file and the stream object that holds its bytes.
    const qsizetype entry = pdf.indexOf(QByteArray("/F (") + attachmentName + ')');
    if (entry < 0)
        return std::nullopt;
    // For "/EF <</F 12 0 R" this gives 12, and the search goes on at "12 0 obj". The key must
    // start within 200 bytes of the entry, so that another file's entry further on is not taken.
    const qint64 streamObject = numberAfter(pdf, "/EF <</F", entry, entry + 200);
    const qsizetype object = streamObject > 0 ? objectStart(pdf, streamObject) : -1;
    if (object < 0)
        damaged();
    const qsizetype streamKey = pdf.indexOf("stream", object);
    if (streamKey < 0 || !pdf.mid(object, streamKey - object).contains("/FlateDecode"))
        damaged();
    // The length stands in the dictionary or in an object of its own.
    qsizetype afterNumber = 0;
    // With "/Length 13 0 R" the number read is 13 and "0 R" follows, so it names an object; the
    // true length is then the number at the start of object 13's body.
    qint64 length = numberAfter(pdf, "/Length", object, streamKey, &afterNumber);
    if (length >= 0 && pdf.mid(afterNumber, 6).trimmed().startsWith("0 R")) {
        const qsizetype lengthObject = objectStart(pdf, length);
        length = lengthObject < 0 ? -1 : numberAfter(pdf, "", lengthObject, lengthObject + 4);
    }
    // Skips the word "stream" and the line end after it, CR LF or LF, which is not part of the
    // data.
    qsizetype data = streamKey + 6;
    if (data < pdf.size() && pdf.at(data) == '\r')
        ++data;
    if (data < pdf.size() && pdf.at(data) == '\n')
        ++data;
    if (length <= 0 || data + length > pdf.size())
        damaged();
    const std::optional<QByteArray> unpacked = inflateLimited(QByteArrayView(pdf).sliced(data, length), payloadLimit);
    if (!unpacked || unpacked->isEmpty())
        damaged();
    return fromPayload(*unpacked);
}

QByteArray ReportPages::savedPayload() const
{
    return payload(m_filled ? m_filled() : FilledReport());
}

ReportPages ReportPages::fromPayload(const QByteArray& bytes)
{
    PayloadReader in(bytes);
    // sizeof counts the closing zero too, so the limit is 13 for the 12 characters written; a
    // longer field is refused before it is read.
    if (in.bytes(qsizetype(sizeof payloadMagic)) != payloadMagic)
        damaged();
    // Any number is let through here, so that the old version gets its own message below.
    const quint32 version = in.number(std::numeric_limits<quint32>::max());
    if (version == recordedVersion)
        throw Error(u"wurde mit einer früheren Version von QENTA-Prüfungen gespeichert; ihre Seiten kann die "
                    u"Vorschau nicht mehr lesen. Das PDF-Programm des Systems zeigt und druckt sie."_s);
    if (version != payloadVersion)
        damaged();
    FilledReport filled;
    filled.style = in.text(maxPartChars);
    filled.content = in.text(maxPartChars);
    filled.roomHeader = in.text(maxPartChars);
    filled.roomFooter = in.text(maxPartChars);
    const quint32 pages = in.number(maxPages);
    for (quint32 page = 0; page < pages; ++page) {
        filled.headers << in.text(maxPartChars);
        filled.footers << in.text(maxPartChars);
    }
    const quint32 pictures = in.number(maxPictures);
    for (quint32 i = 0; i < pictures; ++i) {
        QString name = in.text(maxPartChars);
        filled.pictures.emplace_back(std::move(name), savedPicture(in.bytes(payloadLimit)));
    }
    if (!in.atEnd())
        damaged();
    // Checked before prepare(), since the layout is the step whose time grows with the nesting.
    for (const QStringList& parts : {QStringList{filled.content, filled.roomHeader, filled.roomFooter}, filled.headers,
                                     filled.footers})
        for (const QString& part : parts)
            if (!nestedWithinLimits(part))
                damaged();

    auto report = std::make_shared<Report>();
    if (!report->prepare(filled) || report->pageCount() == 0)
        damaged();
    const ReportPages laidOut = report->pages();
    // pages() is valid only while its Report lives, so both callables share ownership of it. The
    // second one lets the restored pages be embedded again when they are written to a new PDF.
    return ReportPages(
        laidOut.count(), [report, laidOut](QPainter& painter, int page) { laidOut.paint(painter, page); },
        [report] { return report->filled(); });
}

} // namespace qenta::documents
