#pragma once

// Shared by the fuzz harnesses: a property that must hold for every input. A violation aborts,
// which libFuzzer (and the replay runner) report as a crash with the input that caused it.

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                                  \
    do {                                                                                                       \
        if (!(condition)) {                                                                                    \
            std::fprintf(stderr, "%s:%d: property violated: %s\n", __FILE__, __LINE__, #condition);          \
            std::abort();                                                                                      \
        }                                                                                                      \
    } while (false)

namespace qenta::fuzz {

// Image plugins and the text codecs are found through the application object.
inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "qenta-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

// Text layout and fonts (the report engine) need the GUI application object; the platform is
// "offscreen" (QT_QPA_PLATFORM, set by scripts/fuzz.sh and the replay tests).
inline void ensureGuiApplication()
{
    static int argc = 1;
    static char name[] = "qenta-fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = QCoreApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    (void)app;
}

} // namespace qenta::fuzz
