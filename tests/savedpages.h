#pragma once

// Saved preview files made by hand, as someone crafting one would: the attached content written
// field by field, and a file of the earlier version that kept the pages as recorded drawings.

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QPolygonF>
#include <QtEndian>

#include <functional>

namespace testsupport {

// The content of a saved file that was made by hand, as one would craft it.
inline QByteArray savedContent(quint32 version, const std::function<void(QDataStream&)>& fields)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << QByteArray("QENTA-Seiten") << version;
    fields(out);
    return bytes;
}

inline QByteArray pdfWithSavedContent(const QByteArray& content)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.addFileAttachment(QStringLiteral("QENTA-Seiten.dat"), content, QStringLiteral("application/octet-stream"));
    QPainter painter(&writer);
    painter.drawText(100, 100, QStringLiteral("Einladung"));
    painter.end();
    return pdf;
}

// Saved by an earlier version: the page as a recorded drawing, one polygon whose point count is
// changed to almost 4 billion, the drawing's checksum made to fit again.
inline QByteArray recordedPolygonPdf()
{
    QPicture picture;
    {
        QPainter painter(&picture);
        painter.drawPolygon(QPolygonF({QPointF(1.5, 2.5), QPointF(30.5, 2.5), QPointF(30.5, 40.5)}));
    }
    QByteArray drawing(picture.data(), picture.size());
    QByteArray points;
    QDataStream pointStream(&points, QIODevice::WriteOnly);
    pointStream << quint32(3) << 1.5 << 2.5;
    const qsizetype count = drawing.indexOf(points);
    if (count < 0)
        return {};
    qToBigEndian<quint32>(0xFFFFFFF0, drawing.data() + count);
    const quint16 checksum = qChecksum(QByteArrayView(drawing).sliced(6));
    qToBigEndian<quint16>(checksum, drawing.data() + 4);
    return pdfWithSavedContent(savedContent(1, [&](QDataStream& out) { out << quint32(1) << drawing; }));
}

} // namespace testsupport
