#include "mappicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <condition_variable>
#include <mutex>

namespace qenta::map {

namespace {

// Longest type text taken as one: file extensions are short, anything longer is foreign data.
constexpr qint32 kMaxTypeLength = 16;

bool isJpeg(const QByteArray& data)
{
    return data.startsWith("\xFF\xD8");
}

// A JPEG cut short still decodes into a partly grey picture; a complete one holds its end
// marker, which cannot occur inside the entropy-coded data.
bool isCompleteJpeg(const QByteArray& data)
{
    return data.lastIndexOf(QByteArrayView("\xFF\xD9", 2)) > 2;
}

// Decodes image bytes, as the given format or (empty format) recognised by content.
QImage decode(const QByteArray& data, const QByteArray& format = {})
{
    if (data.isEmpty() || (isJpeg(data) && !isCompleteJpeg(data)))
        return {};
    if ((format == "jpeg" || format == "jpg") && !isJpeg(data))
        return {};
    QByteArray copy = data; // QBuffer needs a non-const array
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(format.isEmpty());
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

bool isTypeText(const QByteArray& text)
{
    for (const char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return !text.isEmpty();
}

} // namespace

QByteArray writeMapPicture(const QByteArray& imageFile, const QByteArray& type)
{
    QByteArray out(4, '\0');
    qToLittleEndian<qint32>(static_cast<qint32>(type.size()), out.data());
    return out + type + imageFile;
}

namespace {

// The picture decoded ahead: its bytes while it is being decoded and after, until it is taken or
// another picture is read.
struct Ahead
{
    std::mutex mutex;
    std::condition_variable done;
    QByteArray bytes;
    bool decoding = false;
    QImage image;
};

Ahead& ahead()
{
    static Ahead instance;
    return instance;
}

QImage decodeStored(const QByteArray& stored)
{
    if (stored.isEmpty())
        return {};
    if (stored.size() >= 4) {
        const qint32 n = qFromLittleEndian<qint32>(stored.constData());
        if (n > 0 && n <= kMaxTypeLength && n <= stored.size() - 4) {
            const QByteArray type = stored.mid(4, n).toLower();
            if (isTypeText(type) && QImageReader::supportedImageFormats().contains(type)) {
                const QByteArray image = stored.mid(4 + n);
                QImage decoded = decode(image, type);
                // A picture stored under the wrong extension still shows.
                if (decoded.isNull())
                    decoded = decode(image);
                return decoded;
            }
        }
    }
    return decode(stored);
}

} // namespace

QImage readMapPicture(const QByteArray& stored)
{
    {
        Ahead& a = ahead();
        std::unique_lock lock(a.mutex);
        if (!a.bytes.isNull() && a.bytes == stored) {
            a.done.wait(lock, [&a] { return !a.decoding; });
            if (!a.bytes.isNull()) { // still kept: not dropped while it was decoded
                QImage image = std::move(a.image);
                a.bytes = QByteArray();
                a.image = QImage();
                return image;
            }
        } else {
            a.bytes = QByteArray();
            a.image = QImage();
        }
    }
    return decodeStored(stored);
}

void readMapPictureAhead(const QByteArray& stored)
{
    Ahead& a = ahead();
    {
        const std::lock_guard lock(a.mutex);
        if (a.decoding)
            return; // one at a time
        a.bytes = stored.isNull() ? QByteArray("") : stored;
        a.image = QImage();
        a.decoding = true;
    }
    QImage image;
    bool decoded = false;
    try {
        image = decodeStored(stored);
        decoded = true;
    } catch (...) {
        // dropped below: whoever reads this picture decodes it itself
    }
    {
        const std::lock_guard lock(a.mutex);
        a.decoding = false;
        if (!decoded || a.bytes.isNull()) { // failed, or dropped meanwhile: another picture was read
            a.bytes = QByteArray();
            image = QImage();
        }
        a.image = std::move(image);
    }
    a.done.notify_all();
}

} // namespace qenta::map
