#include "mappicture.h"

#include <QImageReader>
#include <QtEndian>

namespace qenta::map {

QByteArray writeMapPicture(const QByteArray& imageFile, const QByteArray& type)
{
    QByteArray out(4, '\0');
    qToLittleEndian<qint32>(static_cast<qint32>(type.size()), out.data());
    return out + type + imageFile;
}

QImage readMapPicture(const QByteArray& stored)
{
    if (stored.isEmpty())
        return {};
    if (stored.size() >= 4) {
        const qint32 n = qFromLittleEndian<qint32>(stored.constData());
        if (n > 0 && n <= 16 && n <= stored.size() - 4) {
            const QByteArray type = stored.mid(4, n).toLower();
            if (QImageReader::supportedImageFormats().contains(type)) {
                QImage image;
                if (image.loadFromData(stored.mid(4 + n), type.constData()))
                    return image;
            }
        }
    }
    return QImage::fromData(stored);
}

} // namespace qenta::map
