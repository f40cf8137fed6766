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

// Creates or replaces the file with content (a failed opening fails the test).
inline void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

} // namespace testsupport
