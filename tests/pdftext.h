#pragma once

// The text of a PDF for the tests, through QtPdf: one string per page.

#include <QBuffer>
#include <QFile>
#include <QPdfDocument>
#include <QStringList>

namespace testsupport {

inline QStringList pdfPages(const QByteArray& pdf)
{
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    QStringList pages;
    for (int i = 0; i < doc.pageCount(); ++i)
        pages << doc.getAllText(i).text();
    return pages;
}

// Empty when the file cannot be read.
inline QStringList pdfFilePages(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? pdfPages(file.readAll()) : QStringList();
}

} // namespace testsupport
