#pragma once

// Files and programs of the Linux host for the tests: the Python peers, and the tools that read
// documents back as any reader would (poppler-utils, zbar-tools). The Windows build runs its tests
// under Wine, where a Unix program is started but its pipes do not reach the Windows side and it
// sees only paths below the Linux root. So both exchange files in a folder they reach by the same
// path, and Linux goes the same way.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

namespace testsupport {

// A path for a host program's command line: under Wine a Windows program sees the Linux root as Z:.
inline QString hostPath(const QString& path)
{
#ifdef Q_OS_WIN
    if (path.startsWith(QLatin1String("Z:"), Qt::CaseInsensitive))
        return path.mid(2);
#endif
    return path;
}

// Whether this Windows program runs under Wine (whose ntdll has wine_get_version) rather than on
// Windows.
inline bool underWine()
{
#ifdef Q_OS_WIN
    return QLibrary::resolve(QStringLiteral("ntdll"), "wine_get_version") != nullptr;
#else
    return false;
#endif
}

// A path of the Linux host (as the build's folders are compiled in) for the test program: under
// Wine the Linux root is Z:, and a path without a drive would follow the working folder's drive.
inline QString fromHost(const QString& path)
{
#ifdef Q_OS_WIN
    if (path.startsWith(QLatin1Char('/')))
        return QStringLiteral("Z:") + path;
#endif
    return path;
}

// Template for a QTemporaryDir that a host program reads or writes. On Linux the temporary folder
// (a case run as another user has one of its own); under Wine below the build folder, with its drive
// (a test may have moved the working folder to C:).
inline QString hostFolderTemplate()
{
#ifdef Q_OS_WIN
    const QString folder = fromHost(QStringLiteral(QENTA_TEST_BINARY_DIR "/hostfiles"));
    QDir().mkpath(folder);
    return folder + QStringLiteral("/XXXXXX");
#else
    return QDir::tempPath() + QStringLiteral("/qenta-host-XXXXXX");
#endif
}

// Starts a program of the host; whether it started. Under Wine a Unix process's end is not seen
// through its handle (QProcess would warn that it still runs): it is started on its own there and
// must end by itself, which the peers and the tool script do.
inline bool startHostProgram(QProcess& process, const QString& program, const QStringList& arguments)
{
    if (underWine())
        return QProcess::startDetached(program, arguments);
    process.start(program, arguments);
    return process.waitForStarted();
}

// Ends a program startHostProgram started, when it has not ended within waitMs.
inline void endHostProgram(QProcess& process, int waitMs)
{
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(waitMs)) {
        process.kill();
        process.waitForFinished(2000);
    }
}

// Waits until the file is there (present) or gone; whether it came to be so in time.
inline bool waitForFile(const QString& path, int timeoutMs, bool present = true)
{
    QElapsedTimer timer;
    timer.start();
    while (QFile::exists(path) != present && timer.elapsed() < timeoutMs)
        QThread::msleep(10);
    return QFile::exists(path) == present;
}

struct HostToolResult
{
    int exitCode = -1; // -1: it did not end in time or could not be started
    QByteArray output;
};

// Runs a host tool (found on the host's PATH) through the shell; its standard output and exit code
// come back through files. Paths among the arguments must be host paths of files in a host folder.
inline HostToolResult runHostTool(const QString& tool, const QStringList& arguments, int timeoutMs = 120000)
{
    QTemporaryDir work(hostFolderTemplate());
    const auto quoted = [](QString s) {
        s.replace(QLatin1Char('\''), QLatin1String("'\\''"));
        return QLatin1Char('\'') + s + QLatin1Char('\'');
    };
    const QString out = work.filePath(QStringLiteral("out"));
    const QString done = work.filePath(QStringLiteral("done"));
    QString command = quoted(tool);
    for (const QString& argument : arguments)
        command += QLatin1Char(' ') + quoted(argument);
    // The exit code is written last, and moved into place whole.
    const QString script = command + QStringLiteral(" >") + quoted(hostPath(out)) + QStringLiteral(" 2>/dev/null\n") +
                           QStringLiteral("echo $? >") + quoted(hostPath(done) + QStringLiteral(".part")) +
                           QStringLiteral("\nmv ") + quoted(hostPath(done) + QStringLiteral(".part")) + QLatin1Char(' ') +
                           quoted(hostPath(done)) + QLatin1Char('\n');
    QFile scriptFile(work.filePath(QStringLiteral("run.sh")));
    if (!scriptFile.open(QIODevice::WriteOnly) || scriptFile.write(script.toUtf8()) < 0)
        return {};
    scriptFile.close();

    // The done file tells the end, also under Wine.
    QProcess shell;
    startHostProgram(shell, QStringLiteral("/bin/sh"), {hostPath(scriptFile.fileName())});
    waitForFile(done, timeoutMs);
    endHostProgram(shell, 5000);
    QFile doneFile(done);
    QFile outFile(out);
    if (!doneFile.open(QIODevice::ReadOnly) || !outFile.open(QIODevice::ReadOnly))
        return {};
    bool ok = false;
    const int code = doneFile.readAll().trimmed().toInt(&ok);
    return {ok ? code : -1, outFile.readAll()};
}

} // namespace testsupport
