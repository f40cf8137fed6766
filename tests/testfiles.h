#pragma once

// Reading and writing whole files in the tests.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtTest>

namespace testsupport {

// The file's content; empty when it cannot be read.
inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file as UTF-8 text with "\n" line ends (a settings file the Windows program writes has CRLF);
// empty when it cannot be read.
inline QString fileText(const QString& path)
{
    return QString::fromUtf8(fileBytes(path)).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Creates or replaces the file with content (a failed opening fails the test).
inline void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

} // namespace testsupport
