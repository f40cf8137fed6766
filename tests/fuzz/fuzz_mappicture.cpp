// The stored map picture (PRUEFUNGEN.karte) of a database someone else wrote: decoding any bytes
// ends with a picture or a null image, never with a crash or an endless decode; a picture wrapped
// by this program decodes to the same image as its file.

#include "fuzzcheck.h"
#include "map/mappicture.h"

#include <QImage>
#include <QtEndian>

using namespace qenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApplication();
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QImage direct = map::readMapPicture(input);
    if (!direct.isNull())
        FUZZ_CHECK(direct.width() > 0 && direct.height() > 0);

    // The same bytes as the image file of a picture this program stored: the picture is the
    // file's image, pixel for pixel, or nothing when the file is no picture. The file's image is
    // what the bytes give read on their own, unless they begin like a stored picture themselves
    // (a length of a type text first), since then they are read as one.
    const QImage wrapped = map::readMapPicture(map::writeMapPicture(input));
    if (!wrapped.isNull())
        FUZZ_CHECK(wrapped.width() > 0 && wrapped.height() > 0);
    const qint32 typeLength = input.size() >= 4 ? qFromLittleEndian<qint32>(input.constData()) : 0;
    const bool beginsLikeStored = typeLength > 0 && typeLength <= 16 && typeLength <= input.size() - 4;
    if (!beginsLikeStored)
        FUZZ_CHECK(wrapped == direct);
    return 0;
}
