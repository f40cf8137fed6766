#pragma once

#include "app/error.h"

#include <QLibrary>
#include <QString>

#include <mutex>
#include <type_traits>

// C libraries that only some actions need (sending mail, spreadsheets in and out, the payment code
// of the invitation, the mail password of the settings file) are, on Linux, loaded with their
// first use instead of at the program's start: each library, with those it brings along, costs the
// start its mapping and relocation, together some milliseconds. On Windows they are linked, so that
// packaging finds their DLLs among the executable's imports.
//
// A user lists the functions it calls once, as X(name), and defines a table of pointers to them
// with the function that loads it (throwing an Error naming the library when it cannot be loaded):
//
//   #define ZIP_FUNCTIONS(X) X(unzOpen2_64) X(unzClose)
//   QENTA_LIBRARY_API(ZipApi, zip, "minizip", 1, ZIP_FUNCTIONS)   // zip().unzClose(file)
//
// QENTA_LIBRARY_MEMBER and QENTA_LIBRARY_TAKE are its parts, for a table declared elsewhere; they
// expect the table as `t` and the resolver as `take` in the fill function.
#define QENTA_LIBRARY_MEMBER(f) decltype(&::f) f = nullptr;
#if defined(QENTA_LIBRARIES_LOADED_ON_USE)
#define QENTA_LIBRARY_TAKE(f) take(t.f, #f);
#else
#define QENTA_LIBRARY_TAKE(f) t.f = &::f;
#endif
#define QENTA_LIBRARY_API(Api, accessor, fileName, version, FUNCTIONS)                                      \
    struct Api                                                                                               \
    {                                                                                                        \
        FUNCTIONS(QENTA_LIBRARY_MEMBER)                                                                      \
    };                                                                                                       \
    const Api& accessor()                                                                                    \
    {                                                                                                        \
        return ::qenta::app::libraryTable<Api>(fileName, version, [](Api& t, [[maybe_unused]] auto&& take) { \
            FUNCTIONS(QENTA_LIBRARY_TAKE)                                                                    \
        });                                                                                                  \
    }

namespace qenta::app {

// The outcome of loading one library: its table, or why there is none.
template<typename Table>
struct LoadedTable
{
    Table table;
    bool complete = false;
    QString reason;
};

namespace detail {
// One outcome per table type, whichever call site asks first.
template<typename Table>
struct LibrarySlot
{
    static inline LoadedTable<Table> loaded;
    static inline std::once_flag once;
};
} // namespace detail

// Loads the library (when loaded on use) and fills the table once; later calls return the same
// outcome, whichever fill they bring. `fileName` is the library's name without prefix and suffix,
// `version` its major version.
template<typename Table, typename Fill>
const LoadedTable<Table>& loadLibraryTable(const char* fileName, int version, Fill fill)
{
    using Slot = detail::LibrarySlot<Table>;
    std::call_once(Slot::once, [&] {
        LoadedTable<Table>& loaded = Slot::loaded;
#if defined(QENTA_LIBRARIES_LOADED_ON_USE)
        static QLibrary library(QString::fromLatin1(fileName), version);
        if (!library.load()) {
            loaded.reason = library.errorString();
            return;
        }
        bool complete = true;
        fill(loaded.table, [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
            if (!function && complete) {
                loaded.reason = QStringLiteral("die Funktion \"%1\" fehlt in %2")
                                    .arg(QString::fromLatin1(name), library.fileName());
                complete = false;
            }
        });
        loaded.complete = complete;
#else
        Q_UNUSED(fileName);
        Q_UNUSED(version);
        fill(loaded.table, [](auto&, const char*) {});
        loaded.complete = true;
#endif
    });
    return Slot::loaded;
}

// The table; throws an Error naming the library when it cannot be loaded.
template<typename Table, typename Fill>
const Table& libraryTable(const char* fileName, int version, Fill fill)
{
    const LoadedTable<Table>& loaded = loadLibraryTable<Table>(fileName, version, fill);
    if (!loaded.complete)
        throw Error(QStringLiteral("Die Programmbibliothek \"%1\" konnte nicht geladen werden (%2).")
                        .arg(QString::fromLatin1(fileName), loaded.reason));
    return loaded.table;
}

} // namespace qenta::app
