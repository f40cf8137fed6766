// "Öffnen …" in the preview reads any file the user picks: a PDF the preview saved, with the
// report's pages attached as recorded drawings, a PDF from elsewhere, or a damaged file. Reading
// ends with pages or with nothing, never with a crash; pages read back can be drawn.
//
// Input: first byte even: the rest is the whole file. Odd: the rest patches the recorded pages of
// a small report (pairs of a two-byte offset and a byte value); with bit 1 set the recording is
// cut at the offset the first two bytes give.

#include "documents/report.h"
#include "documents/reportpages.h"
#include "fuzzcheck.h"

#include <QImage>

using namespace qenta;
using namespace qenta::documents;
using namespace Qt::StringLiterals;

namespace {

// The recorded pages of a two-page report with a table, made once.
const QByteArray& recording()
{
    static const QByteArray bytes = [] {
        QString rows;
        for (int i = 1; i <= 60; ++i)
            rows += u"<tr><td>Hund %1</td><td><b>DD %1/24</b></td></tr>"_s.arg(i);
        Report report;
        report.loadFromText(u"<!-- QENTA-Vorlage -->\n<!-- Fuß -->\n<p>Seite {{Seite}} von {{Seiten}}</p>\n"
                            u"<!-- Inhalt -->\n<h1>Meldungen</h1><table border=\"1\">%1</table>"_s.arg(rows),
                            u"fuzz"_s);
        FUZZ_CHECK(report.prepare());
        return report.pages().recordedPayload();
    }();
    return bytes;
}

void drawAll(const ReportPages& pages)
{
    FUZZ_CHECK(pages.count() >= 0);
    for (int page = 0; page < std::min(pages.count(), 3); ++page) {
        const QImage image = pages.render(page, 0.2);
        FUZZ_CHECK(!image.isNull());
        (void)pages.text(page);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureGuiApplication();
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size) - 1);
    if ((data[0] & 1) == 0) {
        if (const auto pages = ReportPages::fromPdf(rest))
            drawAll(*pages);
        return 0;
    }
    QByteArray bytes = recording();
    for (qsizetype i = 0; i + 2 < rest.size(); i += 3) {
        const qsizetype at = ((uchar(rest[i]) << 8) | uchar(rest[i + 1])) % bytes.size();
        bytes[at] = rest[i + 2];
    }
    if ((data[0] & 2) && rest.size() >= 2)
        bytes.truncate(((uchar(rest[0]) << 8) | uchar(rest[1])) % bytes.size());
    if (const auto pages = ReportPages::fromPayload(bytes))
        drawAll(*pages);
    return 0;
}
