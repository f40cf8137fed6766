// "Öffnen …" in the preview reads any file the user picks: a PDF the preview saved, with the
// filled report attached, a PDF from elsewhere, or a damaged or crafted file. Reading ends with
// pages laid out again or with a German reason, never with a crash or a huge allocation; pages
// read back can be drawn and searched, and saved again they read back the same.
//
// Input: first byte even: the rest is the whole file. Odd: the rest patches the saved content of
// a small report (pairs of a two-byte offset and a byte value); with bit 1 set the content is
// cut at the offset the first two bytes give.

#include "app/error.h"
#include "documents/report.h"
#include "documents/reportpages.h"
#include "fuzzcheck.h"

#include <QImage>

using namespace qenta;
using namespace qenta::documents;
using namespace Qt::StringLiterals;

namespace {

// The report the saved content comes from: two pages with a table, laid out once.
const ReportPages& original()
{
    static Report report;
    static const ReportPages pages = [] {
        QString rows;
        for (int i = 1; i <= 60; ++i)
            rows += u"<tr><td>Hund %1</td><td><b>DD %1/24</b></td></tr>"_s.arg(i);
        report.loadFromText(u"<!-- QENTA-Vorlage -->\n<!-- Fuß -->\n<p>Seite {{Seite}} von {{Seiten}}</p>\n"
                            u"<!-- Inhalt -->\n<h1>Meldungen</h1><table border=\"1\">%1</table>"_s.arg(rows),
                            u"fuzz"_s);
        FUZZ_CHECK(report.prepare());
        return report.pages();
    }();
    return pages;
}

QStringList textsOf(const ReportPages& pages)
{
    QStringList texts;
    for (int page = 0; page < pages.count(); ++page)
        texts << pages.text(page);
    return texts;
}

void check(const ReportPages& pages)
{
    FUZZ_CHECK(pages.count() >= 1 && pages.count() <= 10000);
    const QStringList texts = textsOf(pages);
    for (int page = 0; page < std::min(pages.count(), 2); ++page) {
        const QImage image = pages.render(page, 0.2);
        FUZZ_CHECK(image.size() == (ReportPages::pageSize() * 0.2).toSize());
    }
    // What a saved file keeps of pages read back lays out to the same pages once more.
    const ReportPages again = ReportPages::fromPayload(pages.savedPayload());
    FUZZ_CHECK(again.count() == pages.count());
    FUZZ_CHECK(textsOf(again) == texts);
}

// Reading ends in pages, in nothing (no saved report) or in one of the two German reasons.
template <typename Read>
void read(Read&& reading)
{
    try {
        if (const std::optional<ReportPages> pages = reading())
            check(*pages);
    } catch (const Error& e) {
        FUZZ_CHECK(e.text().startsWith(u"ist beschädigt: "_s) || e.text().startsWith(u"wurde mit einer früheren Version"_s));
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
        read([&] { return ReportPages::fromPdf(rest); });
        return 0;
    }
    static const QByteArray saved = original().savedPayload();
    QByteArray bytes = saved;
    for (qsizetype i = 0; i + 2 < rest.size(); i += 3) {
        const qsizetype at = ((uchar(rest[i]) << 8) | uchar(rest[i + 1])) % bytes.size();
        bytes[at] = rest[i + 2];
    }
    if ((data[0] & 2) && rest.size() >= 2)
        bytes.truncate(((uchar(rest[0]) << 8) | uchar(rest[1])) % bytes.size());
    // The content as saved comes back as the pages it was saved from.
    if (bytes == saved)
        FUZZ_CHECK(textsOf(ReportPages::fromPayload(bytes)) == textsOf(original()));
    read([&] { return std::optional<ReportPages>(ReportPages::fromPayload(bytes)); });
    return 0;
}
