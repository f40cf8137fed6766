#pragma once

// The text and pictures of a PDF for the tests, through poppler-utils (pdftotext, pdftoppm), as
// any PDF viewer reads the file: one string per page.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// Runs a poppler tool; its standard output, empty when it failed.
inline QByteArray popplerOutput(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(tool), arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

// Empty when the file cannot be read.
inline QStringList pdfFilePages(const QString& path)
{
    const QByteArray out =
        popplerOutput(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    QStringList pages = QString::fromUtf8(out).split(QChar(u'\f'));
    pages.removeLast(); // after the last page's form feed
    return pages;
}

inline QStringList pdfPages(const QByteArray& pdf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dokument.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return {};
    file.close();
    return pdfFilePages(path);
}

// Page (1-based) of the PDF file drawn at dpi; a null image when it cannot be drawn.
inline QImage pdfFilePageImage(const QString& path, int page, int dpi)
{
    QTemporaryDir dir;
    const QString stem = dir.filePath(QStringLiteral("seite"));
    const QString number = QString::number(page);
    popplerOutput(QStringLiteral("pdftoppm"), {QStringLiteral("-f"), number, QStringLiteral("-l"), number,
                                              QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                              QStringLiteral("-singlefile"), path, stem});
    return QImage(stem + QStringLiteral(".png"));
}

inline QImage pdfPageImage(const QByteArray& pdf, int page, int dpi)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dokument.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return {};
    file.close();
    return pdfFilePageImage(path, page, dpi);
}

} // namespace testsupport
