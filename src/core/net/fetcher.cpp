#include "fetcher.h"

#if defined(QENTA_LIBRARIES_LOADED_ON_USE)
#include <QCoreApplication>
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

// The module beside the executable, as in the program folder; a program or test run from the
// build tree finds it in the build's program folder.
Module loadModule()
{
    Module module;
    const QString name = QStringLiteral(QENTA_NETWORK_MODULE);
    for (const QString& folder : {QCoreApplication::applicationDirPath(), QStringLiteral(QENTA_NETWORK_MODULE_DIR)}) {
        const QString path = folder + QLatin1Char('/') + name;
        if (folder.isEmpty() || !QFileInfo::exists(path))
            continue;
        static QLibrary library;
        library.setFileName(path);
        if (!library.load()) {
            module.reason = library.errorString();
            return module;
        }
        module.make = reinterpret_cast<Make>(library.resolve("qenta_make_fetcher"));
        if (!module.make)
            module.reason = QStringLiteral("die Funktion \"qenta_make_fetcher\" fehlt in %1").arg(path);
        return module;
    }
    module.reason = QStringLiteral("%1 fehlt neben dem Programm").arg(name);
    return module;
}

} // namespace

std::unique_ptr<Fetcher> makeFetcher(QString* error)
{
    static const Module module = loadModule();
    if (!module.make) {
        if (error)
            *error = QStringLiteral("Das Netzwerkmodul konnte nicht geladen werden (%1).").arg(module.reason);
        return nullptr;
    }
    return std::unique_ptr<Fetcher>(module.make());
}

#else

std::unique_ptr<Fetcher> makeFetcher(QString*)
{
    return std::unique_ptr<Fetcher>(qenta_make_fetcher());
}

#endif

} // namespace qenta::net
