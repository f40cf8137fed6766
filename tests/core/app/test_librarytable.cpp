// The C libraries of single actions: not part of the start on Linux, loaded with their first use,
// and a library that cannot be loaded is a message naming it, not a crash.
#include "app/error.h"
#include "app/librarytable.h"
#include "net/fetcher.h"
#include "payment/girocode.h"
#include "store/passwordcipher.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <zlib.h>

using namespace qenta;

#if defined(QENTA_LIBRARIES_LOADED_ON_USE)
namespace {

bool mapped(const QByteArray& library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/" + library + ".so");
}

struct ZlibApi
{
    decltype(&::zlibVersion) zlibVersion = nullptr;
};

} // namespace
#endif

class TestLibraryTable : public QObject
{
    Q_OBJECT

private slots:
    void loadedWithTheFirstUse()
    {
#if !defined(QENTA_LIBRARIES_LOADED_ON_USE)
        QSKIP("the program is linked against these libraries here");
#else
        for (const char* library : {"libcrypto", "libqrencode", "libminizip", "libcsv", "libxlsxwriter", "libcurl"})
            QVERIFY2(!mapped(library), library);
        QCOMPARE(store::decryptPassword(store::encryptPassword(u"geheim"_qs, u"Satz"_qs), u"Satz"_qs), u"geheim"_qs);
        QVERIFY(mapped("libcrypto"));
        QVERIFY(!payment::girocodeImage("BCD").isNull());
        QVERIFY(mapped("libqrencode"));
#endif
    }

    void missingLibraryOrFunctionIsAMessage()
    {
#if !defined(QENTA_LIBRARIES_LOADED_ON_USE)
        QSKIP("the program is linked against these libraries here");
#else
        try {
            app::libraryTable<ZlibApi>("qenta-gibt-es-nicht", 1, [](ZlibApi& t, auto&& take) {
                take(t.zlibVersion, "zlibVersion");
            });
            QFAIL("no error");
        } catch (const Error& e) {
            QVERIFY2(e.text().startsWith(
                         u"Die Programmbibliothek \"qenta-gibt-es-nicht\" konnte nicht geladen werden ("_qs),
                     qPrintable(e.text()));
        }
        // The library is there, one of the functions is not: nothing of it is used.
        struct Partial
        {
            decltype(&::zlibVersion) zlibVersion = nullptr;
            decltype(&::zlibVersion) missing = nullptr;
        };
        try {
            app::libraryTable<Partial>("z", 1, [](Partial& t, auto&& take) {
                take(t.zlibVersion, "zlibVersion");
                take(t.missing, "qenta_gibt_es_nicht");
            });
            QFAIL("no error");
        } catch (const Error& e) {
            QVERIFY2(e.text().contains(u"qenta_gibt_es_nicht"_qs), qPrintable(e.text()));
        }
        // The outcome is kept: the next use says the same without trying again.
        const auto& again = app::loadLibraryTable<Partial>("z", 1, [](Partial&, auto&&) { QFAIL("loaded twice"); });
        QVERIFY(!again.complete);
        QVERIFY2(again.reason.contains(u"qenta_gibt_es_nicht"_qs), qPrintable(again.reason));
        try {
            app::libraryTable<Partial>("z", 1, [](Partial&, auto&&) { QFAIL("loaded twice"); });
            QFAIL("no error the second time");
        } catch (const Error& e) {
            QVERIFY2(e.text().contains(u"qenta_gibt_es_nicht"_qs), qPrintable(e.text()));
        }
#endif
    }

    // The network module is loaded from the program folder only, the executable's: this test
    // program names no other, and the module of the build tree is not taken in its stead.
    void networkModuleOnlyFromTheProgramFolder()
    {
#if !defined(QENTA_LIBRARIES_LOADED_ON_USE)
        QSKIP("the program is linked against Qt Network here");
#else
        QVERIFY(!QFileInfo::exists(QCoreApplication::applicationDirPath() + u"/libqenta_network.so"_qs));
        QString error;
        QVERIFY(!net::makeFetcher(&error));
        QCOMPARE(error, u"Das Netzwerkmodul konnte nicht geladen werden (libqenta_network.so fehlt neben dem "
                        u"Programm)."_qs);
#endif
    }
};

QTEST_GUILESS_MAIN(TestLibraryTable)
#include "test_librarytable.moc"
