#pragma once

// The text and pictures of a PDF for the tests, through poppler-utils (pdftotext, pdftoppm), as
// any PDF viewer reads the file: one string per page.

#include "hostfiles.h"
#include "testfiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRectF>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

namespace detail {

// The PDF in a host folder, where poppler-utils can read it; empty when it cannot be written.
inline QString hostCopy(const QTemporaryDir& dir, const QByteArray& pdf)
{
    const QString path = dir.filePath(QStringLiteral("dokument.pdf"));
    QFile file(path);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return {};
    return path;
}

} // namespace detail

// A poppler tool's standard output for the PDF (options, the file, then after); empty when it
// failed.
inline QByteArray pdfToolOutput(const QString& tool, const QStringList& options, const QByteArray& pdf,
                                const QStringList& after = {})
{
    const QTemporaryDir dir(hostFolderTemplate());
    const QString path = detail::hostCopy(dir, pdf);
    if (path.isEmpty())
        return {};
    const HostToolResult result = runHostTool(tool, options + QStringList{hostPath(path)} + after);
    return result.exitCode == 0 ? result.output : QByteArray();
}

// Empty when the PDF cannot be read.
inline QStringList pdfPages(const QByteArray& pdf)
{
    const QByteArray text = pdfToolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-enc"),
                                          QStringLiteral("UTF-8")}, pdf, {QStringLiteral("-")});
    QStringList pages = QString::fromUtf8(text).split(QChar(u'\f'));
    pages.removeLast(); // after the last page's form feed
    return pages;
}

inline QStringList pdfFilePages(const QString& path)
{
    const QByteArray pdf = fileBytes(path);
    return pdf.isEmpty() ? QStringList() : pdfPages(pdf);
}

// A word of a PDF page as a viewer finds it, with its box in points from the page's top left.
struct PdfWord
{
    QString text;
    QRectF box;
};

// The words of each page (pdftotext -bbox); empty when the PDF cannot be read.
inline QList<QList<PdfWord>> pdfPageWords(const QByteArray& pdf)
{
    const QString xhtml = QString::fromUtf8(pdfToolOutput(QStringLiteral("pdftotext"),
                                                          {QStringLiteral("-bbox"), QStringLiteral("-enc"),
                                                           QStringLiteral("UTF-8")},
                                                          pdf, {QStringLiteral("-")}));
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QList<QList<PdfWord>> pages;
    const QStringList parts = xhtml.split(QStringLiteral("<page "));
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QList<PdfWord> words;
        for (auto it = word.globalMatch(parts[i]); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            QString text = m.captured(5);
            text.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                .replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&apos;"), QStringLiteral("'"))
                .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            words << PdfWord{text, QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                          QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))};
        }
        pages << words;
    }
    return pages;
}

// Page (1-based) of the PDF drawn at dpi; a null image when it cannot be drawn.
inline QImage pdfPageImage(const QByteArray& pdf, int page, int dpi)
{
    const QTemporaryDir dir(hostFolderTemplate());
    const QString path = detail::hostCopy(dir, pdf);
    if (path.isEmpty())
        return {};
    const QString stem = dir.filePath(QStringLiteral("seite"));
    const QString number = QString::number(page);
    runHostTool(QStringLiteral("pdftoppm"), {QStringLiteral("-f"), number, QStringLiteral("-l"), number, QStringLiteral("-r"),
                                             QString::number(dpi), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                             hostPath(path), hostPath(stem)});
    return QImage(stem + QStringLiteral(".png"));
}

// Every page of the PDF drawn at dpi, in order; empty when it cannot be drawn.
inline QList<QImage> pdfPageImages(const QByteArray& pdf, int dpi)
{
    const QTemporaryDir dir(hostFolderTemplate());
    const QString path = detail::hostCopy(dir, pdf);
    if (path.isEmpty())
        return {};
    const QString stem = dir.filePath(QStringLiteral("seite"));
    if (runHostTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                                 hostPath(path), hostPath(stem)})
            .exitCode != 0)
        return {};
    QList<QImage> pages;
    const QStringList names = QDir(dir.path()).entryList({QStringLiteral("seite*.png")}, QDir::Files, QDir::Name);
    for (const QString& name : names)
        pages << QImage(dir.filePath(name));
    return pages;
}

inline QImage pdfFilePageImage(const QString& path, int page, int dpi)
{
    const QByteArray pdf = fileBytes(path);
    return pdf.isEmpty() ? QImage() : pdfPageImage(pdf, page, dpi);
}

} // namespace testsupport
