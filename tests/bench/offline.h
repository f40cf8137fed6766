#pragma once

#include <QByteArray>
#include <QtGlobal>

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
