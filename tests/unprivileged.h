#pragma once

// File permissions do not bind the superuser. A test case about read-only files that finds
// itself running as root runs again in a child process of the unprivileged user "nobody"
// (setpriv of util-linux) and is judged by the child's result:
//
//     void readOnlyFile()
//     {
//         QENTA_UNPRIVILEGED_WHEN_ROOT();
//         ... the case itself ...
//     }

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_WIN
// Windows has no superuser to leave and no "nobody" to become; under Wine the process is the Unix
// user that started it, and a root there ignores the read-only attribute. These cases are skipped.
#define QENTA_UNPRIVILEGED_WHEN_ROOT() \
    QSKIP("runs as another user (setpriv), which the Windows build cannot do")
#else
#include <unistd.h>

#include <algorithm>

namespace testsupport {

// Runs function (with the current data tag) of this test executable as "nobody", with a home
// and temporary folder of its own. Empty when it passed there, else what the child printed.
inline QString runAsNobody(const char* function)
{
    QTemporaryDir home;
    if (::chown(QFile::encodeName(home.path()).constData(), 65534, 65534) != 0)
        return QStringLiteral("cannot hand a folder to the user nobody");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "TMPDIR", "XDG_RUNTIME_DIR"})
        environment.insert(QString::fromLatin1(name), home.path());
    QString testCase = QString::fromLatin1(function);
    if (QTest::currentDataTag())
        testCase += QLatin1Char(':') + QString::fromUtf8(QTest::currentDataTag());
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                           QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                                           testCase});
    if (!child.waitForFinished(120000))
        return QStringLiteral("the child did not finish: ") + child.errorString();
    const QString out = QString::fromUtf8(child.readAll());
    const QString passed = QStringLiteral("::") + QString::fromLatin1(function) + QLatin1Char('(');
    const QStringList lines = out.split(QLatin1Char('\n'));
    const bool ran = std::any_of(lines.cbegin(), lines.cend(), [&](const QString& line) {
        return line.startsWith(QStringLiteral("PASS   : ")) && line.contains(passed);
    });
    return child.exitCode() == 0 && ran ? QString() : out;
}

} // namespace testsupport

#define QENTA_UNPRIVILEGED_WHEN_ROOT()                                                                       \
    do {                                                                                                     \
        if (::geteuid() == 0) {                                                                              \
            const QString childOutput = testsupport::runAsNobody(QTest::currentTestFunction());              \
            QVERIFY2(childOutput.isEmpty(), qPrintable(childOutput));                                        \
            return;                                                                                          \
        }                                                                                                    \
    } while (false)
#endif
