#pragma once

// The text of a PDF for the tests, through poppler's pdftotext: one string per page.

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryFile>

namespace testsupport {

// Empty when the data is no PDF that pdftotext can read.
inline QStringList pdfPages(const QByteArray& pdf)
{
    QTemporaryFile file;
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush())
        return {};
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), file.fileName(),
                                                  QStringLiteral("-")});
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitStatus() != QProcess::NormalExit
        || pdftotext.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast(); // after the last page's form feed
    return pages;
}

// Empty when the file cannot be read.
inline QStringList pdfFilePages(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? pdfPages(file.readAll()) : QStringList();
}

} // namespace testsupport
