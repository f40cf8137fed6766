#include "reportpages.h"

#include "report.h"

#include <QBuffer>
#include <QDataStream>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QTextItem>
#include <limits>

#include <cmath>

#include <zlib.h>

using namespace Qt::StringLiterals;

namespace qenta::documents {

namespace {

// Name of the attached file that carries the pages, and the first bytes of its content.
constexpr char attachmentName[] = "QENTA-Seiten.dat";
constexpr char payloadMagic[] = "QENTA-Seiten";
constexpr quint32 payloadVersion = 1;
constexpr auto streamVersion = QDataStream::Qt_6_4;
// The pages of a long report with pictures take a few megabytes.
constexpr qsizetype payloadLimit = 64 * 1024 * 1024;

// Takes note of the texts a page draws, with their boxes in page units; draws nothing.
class TextEngine final : public QPaintEngine
{
  public:
    TextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    QList<PageText> found;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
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
    mutable TextEngine m_engine;
};

QByteArray payload(const QList<QPicture>& pages)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    out << QByteArray(payloadMagic) << payloadVersion << quint32(pages.size());
    for (const QPicture& page : pages)
        out << page;
    return bytes;
}

// The number after key in text from position from on ("/Length 12"), or -1.
qint64 numberAfter(const QByteArray& text, const QByteArray& key, qsizetype from, qsizetype to, qsizetype* end = nullptr)
{
    const qsizetype at = text.indexOf(key, from);
    if (at < 0 || at > to)
        return -1;
    qsizetype i = at + key.size();
    while (i < text.size() && (text.at(i) == ' ' || text.at(i) == '\n' || text.at(i) == '\r'))
        ++i;
    qsizetype digits = i;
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

ReportPages::ReportPages(int count, Painter painter) : m_count(count), m_painter(std::move(painter)) {}

void ReportPages::paint(QPainter& painter, int page) const
{
    if (page < 0 || page >= m_count)
        return;
    if (m_painter) {
        m_painter(painter, page);
        return;
    }
    QPicture picture = m_pictures.at(page); // shared, not copied: play() only reads
    picture.play(&painter);
}

QList<QPicture> ReportPages::recorded() const
{
    if (!m_painter)
        return m_pictures;
    QList<QPicture> pictures;
    for (int page = 0; page < m_count; ++page) {
        QPicture picture;
        QPainter painter(&picture);
        m_painter(painter, page);
        painter.end();
        pictures << picture;
    }
    return pictures;
}

QImage ReportPages::render(int page, qreal scale) const
{
    QImage image((pageSize() * scale).toSize(), QImage::Format_RGB32);
    const int dotsPerMetre = qRound(dpi / 0.0254); // fonts are laid out at 96 dpi, whatever the scale
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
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
        QPainter painter(&device);
        paint(painter, page);
    }
    return device.found();
}

QString ReportPages::text(int page) const
{
    QStringList lines;
    for (const PageText& piece : texts(page))
        lines << piece.text;
    return lines.join(u'\n');
}

void ReportPages::writePdf(QIODevice* device, const QString& title, bool embed) const
{
    QPdfWriter writer(device);
    // Drawn at 300 dpi; recorded pages are played at the 96 dpi they were recorded at.
    const int resolution = m_painter ? 300 : dpi;
    writer.setResolution(resolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    writer.setCreator(u"QENTA-Prüfungen"_s);
    writer.setTitle(title);
    if (embed)
        writer.addFileAttachment(QString::fromLatin1(attachmentName), recordedPayload(),
                                 u"application/octet-stream"_s);
    QPainter painter(&writer);
    painter.scale(qreal(resolution) / dpi, qreal(resolution) / dpi);
    for (int page = 0; page < m_count; ++page) {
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
    writePdf(&buffer, title, embed);
    return bytes;
}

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
        out.resize(before + std::min(chunk, limit - before));
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        stream.avail_out = uInt(out.size() - before);
        result = inflate(&stream, Z_NO_FLUSH);
        out.resize(out.size() - qsizetype(stream.avail_out));
        if (result == Z_BUF_ERROR && stream.avail_in == 0)
            break; // the data ends before the stream does
        if (result == Z_BUF_ERROR)
            result = Z_OK; // the output was full: go on
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        return std::nullopt;
    return out;
}

std::optional<ReportPages> ReportPages::fromPdf(const QByteArray& pdf)
{
    if (!pdf.startsWith("%PDF-"))
        return std::nullopt;
    // The attachment's entry names the file and the stream object that holds its bytes.
    const qsizetype entry = pdf.indexOf(QByteArray("/F (") + attachmentName + ')');
    if (entry < 0)
        return std::nullopt;
    const qint64 streamObject = numberAfter(pdf, "/EF <</F", entry, entry + 200);
    const qsizetype object = streamObject > 0 ? objectStart(pdf, streamObject) : -1;
    if (object < 0)
        return std::nullopt;
    const qsizetype streamKey = pdf.indexOf("stream", object);
    if (streamKey < 0 || !pdf.mid(object, streamKey - object).contains("/FlateDecode"))
        return std::nullopt;
    // The length stands in the dictionary or in an object of its own.
    qsizetype afterNumber = 0;
    qint64 length = numberAfter(pdf, "/Length", object, streamKey, &afterNumber);
    if (length >= 0 && pdf.mid(afterNumber, 6).trimmed().startsWith("0 R")) {
        const qsizetype lengthObject = objectStart(pdf, length);
        length = lengthObject < 0 ? -1 : numberAfter(pdf, "", lengthObject, lengthObject + 4);
    }
    qsizetype data = streamKey + 6;
    if (data < pdf.size() && pdf.at(data) == '\r')
        ++data;
    if (data < pdf.size() && pdf.at(data) == '\n')
        ++data;
    if (length <= 0 || data + length > pdf.size())
        return std::nullopt;
    const std::optional<QByteArray> unpacked = inflateLimited(QByteArrayView(pdf).sliced(data, length), payloadLimit);
    if (!unpacked || unpacked->isEmpty())
        return std::nullopt;
    return fromPayload(*unpacked);
}

QByteArray ReportPages::recordedPayload() const
{
    return payload(recorded());
}

std::optional<ReportPages> ReportPages::fromPayload(const QByteArray& bytes)
{
    // The drawings name the report's fonts; they must be there when the pages are played.
    ensureReportFonts();
    QDataStream in(bytes);
    in.setVersion(streamVersion);
    QByteArray magic;
    quint32 version = 0;
    quint32 count = 0;
    in >> magic >> version >> count;
    if (in.status() != QDataStream::Ok || magic != payloadMagic || version != payloadVersion || count > 100000)
        return std::nullopt;
    ReportPages pages;
    for (quint32 i = 0; i < count; ++i) {
        // Each page is its drawing's length and bytes, as QPicture writes itself. The length is
        // checked against what is left before anything is set aside for it: Qt's own reader
        // would reserve whatever a damaged length claims.
        quint32 length = 0;
        in >> length;
        if (in.status() != QDataStream::Ok || length > quint64(bytes.size() - in.device()->pos()))
            return std::nullopt;
        QByteArray drawing(qsizetype(length), Qt::Uninitialized);
        if (in.readRawData(drawing.data(), qint64(length)) != qint64(length))
            return std::nullopt;
        QPicture page;
        if (length > 0)
            page.setData(drawing.constData(), length);
        pages.m_pictures << page;
    }
    if (!in.atEnd())
        return std::nullopt;
    pages.m_count = int(count);
    return pages;
}

} // namespace qenta::documents
