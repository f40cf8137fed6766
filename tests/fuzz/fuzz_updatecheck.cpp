// The update page as any server (or anyone in between) may answer: finding the program's line
// and its offered version never crashes, whatever the bytes, line ends or encoding.

#include "fuzzcheck.h"
#include "update/updatecheck.h"

using namespace qenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApplication();
    const QByteArray page(reinterpret_cast<const char*>(data), qsizetype(size));
    const update::VersionState state = update::compareWithPage(page, QStringLiteral("/download/120/"),
                                                               QStringLiteral("0.0.1.6"));
    if (!page.contains("/download/120/"))
        FUZZ_CHECK(state == update::VersionState::NoMatchingLine);

    const QString line = QString::fromUtf8(page);
    const QString offered = update::offeredVersion(line);
    FUZZ_CHECK(offered.size() <= line.size());
    FUZZ_CHECK(!offered.contains(QLatin1Char('"')));
    return 0;
}
