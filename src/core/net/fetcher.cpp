/*
 * Hands out network fetchers made by a factory function, which is either linked into the program
 * or, in the build that loads libraries on use, resolved from a module during the first
 * makeFetcher call. The folder given to setModuleFolder is read only in that one load, so it has
 * to be set before.
 */
#include "fetcher.h"

#if defined(QENTA_LIBRARIES_LOADED_ON_USE)
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#else
extern "C" qenta::net::Fetcher* qenta_make_fetcher();
#endif

namespace qenta::net {

#if defined(QENTA_LIBRARIES_LOADED_ON_USE)

namespace {

using Make = Fetcher* (*)();

struct Module
{
    Make make = nullptr;
    QString reason;
};

QString& moduleFolder()
{
    static QString folder;
    return folder;
}

// The module in the program folder, beside the executable, and nowhere else: a library of that
// name in a folder the program happens to know (the build tree) would run as part of it.
Module loadModule()
{
    Module module;
    const QString name = QStringLiteral(QENTA_NETWORK_MODULE);
    const QString folder = moduleFolder().isEmpty() ? QCoreApplication::applicationDirPath() : moduleFolder();
    const QString path = folder + QLatin1Char('/') + name;
    // With an empty folder the path would point into the file system root, so that case counts as
    // missing too.
    if (folder.isEmpty() || !QFileInfo::exists(path)) {
        module.reason = QStringLiteral("%1 fehlt neben dem Programm").arg(name);
        return module;
    }
    static QLibrary library;
    library.setFileName(path);
    if (!library.load()) {
        module.reason = library.errorString();
        return module;
    }
    module.make = reinterpret_cast<Make>(library.resolve("qenta_make_fetcher"));
    if (!module.make)
        module.reason = QStringLiteral("die Funktion \"qenta_make_fetcher\" fehlt in %1").arg(QDir::toNativeSeparators(path));
    return module;
}

} // namespace

void setModuleFolder(const QString& folder)
{
    moduleFolder() = folder;
}

std::unique_ptr<Fetcher> makeFetcher(QString* error)
{
    // The load runs once and its failure is kept as well: later calls report the same reason
    // without trying again.
    static const Module module = loadModule();
    if (!module.make) {
        if (error)
            *error = QStringLiteral("Das Netzwerkmodul konnte nicht geladen werden (%1).").arg(module.reason);
        return nullptr;
    }
    return std::unique_ptr<Fetcher>(module.make());
}

#else

// The linked factory has no load step that could fail, so no error text is written.
std::unique_ptr<Fetcher> makeFetcher(QString*)
{
    return std::unique_ptr<Fetcher>(qenta_make_fetcher());
}

void setModuleFolder(const QString&)
{
}

#endif

} // namespace qenta::net
