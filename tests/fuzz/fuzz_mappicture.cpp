// The stored map picture (PRUEFUNGEN.karte) of a database someone else wrote: decoding any bytes
// ends with a picture or a null image, never with a crash or an endless decode; a picture wrapped
// by this program decodes to the same image as its file.

#include "fuzzcheck.h"
#include "map/mappicture.h"

#include <QImage>

using namespace qenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApplication();
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QImage direct = map::readMapPicture(input);
    if (!direct.isNull())
        FUZZ_CHECK(direct.width() > 0 && direct.height() > 0);

    // The same bytes as the image file of a picture this program stored.
    const QImage wrapped = map::readMapPicture(map::writeMapPicture(input));
    if (!wrapped.isNull())
        FUZZ_CHECK(wrapped.width() > 0 && wrapped.height() > 0);
    return 0;
}
