#pragma once

// QR codes read back from a picture as a banking app's scanner would, by zbarimg (zbar-tools).

#include "hostfiles.h"

#include <QImage>
#include <QTemporaryDir>

namespace testsupport {

// zbarimg's exit code (0: read, 4: no code found, 127: zbarimg is missing) and the codes' bytes.
inline HostToolResult readQrCodes(const QImage& picture)
{
    const QTemporaryDir dir(hostFolderTemplate());
    const QString png = dir.filePath(QStringLiteral("bild.png"));
    if (!dir.isValid() || !picture.save(png))
        return {};
    return runHostTool(QStringLiteral("zbarimg"),
                       {QStringLiteral("-q"), QStringLiteral("--raw"), QStringLiteral("-Sbinary"), hostPath(png)}, 60000);
}

} // namespace testsupport
