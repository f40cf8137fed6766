// A table file for "Meldungen importieren" may be anything: reading it and planning the import
// end with rows within the limits (a cell counted for every place it stands) or a German reason,
// never with a crash, a hang or a huge allocation.
//
// Input: the first byte chooses what the rest is. 0: a CSV file. 1: the first sheet of a workbook
// (xl/worksheets/sheet1.xml), packed with fixed shared strings and styles. 2: the content.xml of
// an OpenDocument spreadsheet. 3: a whole archive, read both as .xlsx and as .ods.

#include "app/error.h"
#include "exchange/entryimport.h"
#include "exchange/sheetreader.h"
#include "fuzzcheck.h"

#include <QFile>
#include <QTemporaryDir>

#include <minizip/zip.h>

using namespace qenta;

namespace {

QByteArray zipOf(const QList<QPair<QByteArray, QByteArray>>& parts)
{
    static QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("fuzz.zip")));
    zipFile zip = zipOpen64(path.constData(), APPEND_STATUS_CREATE);
    FUZZ_CHECK(zip);
    for (const auto& [name, content] : parts) {
        zip_fileinfo info{};
        zipOpenNewFileInZip64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1, 0);
        zipWriteInFileInZip(zip, content.constData(), unsigned(content.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    QFile f(QFile::decodeName(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray workbook = "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheets>"
                            "<sheet name=\"A\" sheetId=\"1\"/></sheets></workbook>";
const QByteArray shared = "<sst><si><t>Hund</t></si><si><r><t>ZB</t></r><rPh><t>x</t></rPh></si></sst>";
const QByteArray styles = "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yy\"/></numFmts>"
                          "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/></cellXfs>"
                          "</styleSheet>";

void checkSheet(const exchange::Sheet& sheet)
{
    qint64 chars = 0;
    for (const QStringList& row : sheet) {
        FUZZ_CHECK(row.size() <= exchange::maxColumns);
        for (const QString& cell : row) {
            FUZZ_CHECK(cell.size() <= exchange::maxCellChars);
            chars += cell.size();
        }
    }
    FUZZ_CHECK(chars <= exchange::maxSheetChars);
    const exchange::ImportPlan plan =
        exchange::planImport(sheet, exchange::matchColumns(sheet), {}, false);
    FUZZ_CHECK(plan.taken + plan.skipped == plan.rows.size());
    FUZZ_CHECK(plan.rows.size() == std::max<qsizetype>(sheet.size() - 1, 0));
}

void read(const std::function<exchange::Sheet()>& reader)
{
    try {
        checkSheet(reader());
    } catch (const Error& e) {
        FUZZ_CHECK(!e.text().isEmpty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApplication();
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 4) {
    case 0:
        read([&] { return exchange::readCsv(rest); });
        break;
    case 1: {
        const QByteArray book = zipOf({{"xl/workbook.xml", workbook}, {"xl/sharedStrings.xml", shared},
                                       {"xl/styles.xml", styles}, {"xl/worksheets/sheet1.xml", rest}});
        read([&] { return exchange::readXlsx(book); });
        break;
    }
    case 2: {
        const QByteArray book = zipOf({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                       {"content.xml", rest}});
        read([&] { return exchange::readOds(book); });
        break;
    }
    default:
        read([&] { return exchange::readXlsx(rest); });
        read([&] { return exchange::readOds(rest); });
    }
    return 0;
}
