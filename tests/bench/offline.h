#pragma once

#include "app/appcontext.h"
#include "common/prompts.h"

#include <QByteArray>
#include <QDir>
#include <QtGlobal>

#include <cstdio>

// Benchmarks run the program's windows offscreen and offline: map tiles from a closed port, no
// update check. Called before the application object is made; the program's deployment
// settings are read again after it (qenta::app::reloadDeployment()).
inline void useOfflineEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QENTA_TILE_URL", "http://127.0.0.1:9/{z}/{x}/{y}.png");
    qputenv("QENTA_UPDATE_HOST", "");
}

// Message boxes are printed instead of shown.
inline void printPrompts()
{
    qenta::ui::Prompts::setHook([](const qenta::ui::PromptRequest& r) {
        std::printf("prompt: %s\n", qPrintable(r.text));
        return qenta::ui::PromptAnswer{};
    });
}

// A program folder "program/" (with its PDF folder) inside folder, which becomes the working
// directory; message boxes are printed.
inline void useProgramFolderIn(const QString& folder)
{
    QDir().mkpath(folder + QStringLiteral("/program/PDF"));
    qenta::app::setProgramFolder(folder + QStringLiteral("/program/"));
    QDir::setCurrent(folder);
    printPrompts();
}
