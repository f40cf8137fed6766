/*
 * Reads CSV, XLSX and ODS files into one form, a list of rows of text. readTableFile() picks the
 * reader by the file's suffix; the workbook readers unpack parts with Workbook and walk them with
 * PartReader, the CSV reader gets its fields through callbacks of libcsv. All three hand their
 * rows to a SheetBuilder, which drops empty rows and enforces the limits on columns, cells and
 * characters. Limits are tested before or while data grows, since a small file can describe a huge
 * table. Dates and numbers are turned into German text here, so callers see no types.
 */
#include "sheetreader.h"

#include "app/error.h"
#include "app/librarytable.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStringDecoder>
#include <QSet>
#include <QXmlStreamReader>

#include <minizip/unzip.h>

#include <csv.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The minizip functions used through minizip(). A further function has to be listed here before it
// can be called that way.
#define MINIZIP_FUNCTIONS(X)                                                                                 \
    X(unzOpen2_64) X(unzClose) X(unzLocateFile) X(unzOpenCurrentFile) X(unzReadCurrentFile) X(unzCloseCurrentFile)

QENTA_LIBRARY_API(MinizipApi, minizip, "minizip", 1, MINIZIP_FUNCTIONS)

#define CSV_FUNCTIONS(X)                                                                                     \
    X(csv_init) X(csv_set_delim) X(csv_set_space_func) X(csv_set_blk_size) X(csv_parse) X(csv_fini) X(csv_error) \
    X(csv_free) X(csv_strerror)

QENTA_LIBRARY_API(CsvApi, libcsv, "csv", 3, CSV_FUNCTIONS)

} // namespace

using namespace Qt::StringLiterals;

namespace qenta::exchange {

namespace {

// Whole megabytes, rounded down.
QString megabytes(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024));
}

[[noreturn]] void tooManyCells()
{
    throw Error(u"Die Tabelle hat mehr als %1 Zellen; so große Tabellen werden nicht eingelesen."_s.arg(
        QLocale(QLocale::German).toString(maxCells)));
}

[[noreturn]] void tooLongCell()
{
    throw Error(u"Ein Feld der Tabelle ist länger als %1 Zeichen; so lange Felder werden nicht eingelesen."_s.arg(
        QLocale(QLocale::German).toString(maxCellChars)));
}

[[noreturn]] void tooManyChars()
{
    throw Error(u"Die Tabelle enthält mehr als %1 Zeichen; so große Tabellen werden nicht eingelesen."_s.arg(
        QLocale(QLocale::German).toString(maxSheetChars)));
}

[[noreturn]] void tooManyColumns()
{
    throw Error(u"Die Tabelle hat mehr als %1 Spalten; so breite Tabellen werden nicht eingelesen."_s.arg(
        QLocale(QLocale::German).toString(maxColumns)));
}

// Also true for a row without any cells.
bool isEmptyRow(const QStringList& row)
{
    for (const QString& cell : row)
        if (!cell.isEmpty())
            return false;
    return true;
}

// Collects rows, dropping empty ones, and keeps count of the cells and their characters. A cell
// the file gives once for many places (a shared string, a repeated row) counts for each: whoever
// takes the rows apart makes a copy for each place.
class SheetBuilder
{
public:
    // The order matters: empty cells at the end go first, so that they neither count towards the
    // column limit nor keep an empty row alive, and the character limit is tested before the row
    // is repeated.
    void addRow(QStringList row, qint64 repeat = 1)
    {
        while (!row.isEmpty() && row.constLast().isEmpty())
            row.removeLast();
        if (row.isEmpty())
            return;
        if (row.size() > maxColumns)
            tooManyColumns();
        qint64 chars = 0;
        for (const QString& cell : std::as_const(row))
            chars += cell.size();
        // Divides rather than multiplies, because chars * repeat could overflow with a repeat
        // count taken from the file. With a limit of 100, 40 characters used and 7 in the row, 60
        // / 7 allows 8 repeats and refuses 9.
        if (chars > 0 && repeat > (maxSheetChars - m_chars) / chars)
            tooManyChars();
        m_chars += chars * repeat;
        // The cells are counted with each repetition, so that a huge repeat count stops at the
        // limit and not after the sheet has grown.
        for (qint64 i = 0; i < repeat; ++i) {
            m_cells += row.size();
            if (m_cells > maxCells)
                tooManyCells();
            m_sheet << row;
        }
    }
    // Moves the rows out, so it is to be called once, at the end.
    Sheet take() { return std::move(m_sheet); }

private:
    Sheet m_sheet;
    qint64 m_cells = 0;
    qint64 m_chars = 0;
};

// ---- CSV ----------------------------------------------------------------------------------------

// Windows-1252 characters of the bytes 0x80-0x9F (the rest is Latin-1); 0 where the byte is unused.
constexpr char16_t cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Each byte gives exactly one character, so the text gets its final size at once and can stay
// uninitialized until the loop fills it.
QString fromWindows1252(const char* data, size_t size)
{
    QString text(qsizetype(size), Qt::Uninitialized);
    QChar* out = text.data();
    for (size_t i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        char16_t c = b;
        // Bytes outside this range are their own character code. Inside it the table decides, and
        // a zero entry leaves the byte's value: 0x80 becomes 0x20AC, 0x81 stays 0x81.
        if (b >= 0x80 && b < 0xA0)
            c = cp1252High[b - 0x80] ? cp1252High[b - 0x80] : char16_t(b);
        out[i] = QChar(c);
    }
    return text;
}

// Decodes everything and keeps only whether an error occurred. Plain ASCII passes, which does no
// harm, as both decodings read it alike.
bool isUtf8(const QByteArray& data)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(data);
    return !decoder.hasError();
}

// Counts the candidates in the first line only, outside quotes. A doubled quote flips the state
// twice and so changes nothing. "Name;Ort, PLZ;Telefon" has two semicolons and one comma and gives
// ';'.
char detectSeparator(const QByteArray& data)
{
    int semicolons = 0, commas = 0, tabs = 0;
    bool quoted = false;
    for (const char c : data) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r'))
            break;
        else if (!quoted && c == ';')
            ++semicolons;
        else if (!quoted && c == ',')
            ++commas;
        else if (!quoted && c == '\t')
            ++tabs;
    }
    // The tab has to beat both others and the comma the semicolon. On a tie, or in a single-column
    // file without separators, the semicolon remains.
    if (tabs > semicolons && tabs > commas)
        return '\t';
    if (commas > semicolons)
        return ',';
    return ';';
}

// What the libcsv callbacks share. The error is either a keyword ("cell", "columns") that
// readCsv() turns into its message or a finished German text. Once it is set, the callbacks do
// nothing more, so the first error is the one reported.
struct CsvState
{
    bool utf8 = true;
    QStringList row;
    SheetBuilder sheet;
    qint64 rowCells = 0;
    QString error;
};

// Called from within a C library, through which no exception may pass. Failures are therefore
// noted in the state and thrown by readCsv() after the parser has been freed.
void csvField(void* data, size_t size, void* context)
{
    auto* state = static_cast<CsvState*>(context);
    if (!state->error.isEmpty())
        return;
    // A field longer than the limit in bytes may still be within it in characters; decoding
    // decides, but only for fields that can be within it at all.
    if (size > size_t(maxCellChars) * 4) {
        state->error = u"cell"_s;
        return;
    }
    const auto* bytes = static_cast<const char*>(data);
    QString text = state->utf8 ? QString::fromUtf8(bytes, qsizetype(size)) : fromWindows1252(bytes, size);
    if (text.size() > maxCellChars) {
        state->error = u"cell"_s;
        return;
    }
    // Empty fields past the limit are dropped, so rows padded with separators are still read; one
    // with content is an error.
    if (state->row.size() >= maxColumns) {
        if (!text.isEmpty())
            state->error = u"columns"_s;
        return;
    }
    state->row << text;
}

void csvRow(int, void* context)
{
    auto* state = static_cast<CsvState*>(context);
    if (!state->error.isEmpty())
        return;
    // addRow() throws when a limit is passed. The exception is caught here for the same reason and
    // kept as text.
    try {
        state->sheet.addRow(std::move(state->row));
    } catch (const Error& e) {
        state->error = e.text();
    }
    // Brings the moved-from list back to a defined empty state for the next row.
    state->row.clear();
}

// Makes the blank the only character trimmed around unquoted fields. By default libcsv counts the
// tab as well, which here may be the separator or part of a value.
int csvSpace(unsigned char c)
{
    return c == ' ';
}

// ---- workbooks ----------------------------------------------------------------------------------

// minizip's file functions over an archive held in memory.
struct MemoryArchive
{
    // Not owned; the bytes have to outlive the archive handle.
    const QByteArray* data = nullptr;
    // memoryRead() and memorySeek() keep it between 0 and the size of the data.
    qint64 position = 0;
};

// There is nothing to open: the MemoryArchive given as opaque pointer becomes the stream that
// minizip passes to the functions below. The file name is ignored.
voidpf memoryOpen(voidpf opaque, const void*, int)
{
    return opaque;
}

uLong memoryRead(voidpf, voidpf stream, void* buffer, uLong size)
{
    auto* archive = static_cast<MemoryArchive*>(stream);
    const qint64 left = archive->data->size() - archive->position;
    // Cuts the request to what is left: at position 990 of 1000 bytes, a request for 50 gives 10.
    // At the end it gives 0, which minizip takes as a short read.
    const qint64 n = std::clamp<qint64>(qint64(size), 0, std::max<qint64>(left, 0));
    memcpy(buffer, archive->data->constData() + archive->position, size_t(n));
    archive->position += n;
    return uLong(n);
}

// The archive is read-only; 0 says that no byte was written.
uLong memoryWrite(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T memoryTell(voidpf, voidpf stream)
{
    return ZPOS64_T(static_cast<MemoryArchive*>(stream)->position);
}

long memorySeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* archive = static_cast<MemoryArchive*>(stream);
    qint64 base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = archive->position;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = archive->data->size();
    // The offset comes from the archive and is unsigned. It is compared with the room left above
    // base first, because the sum could otherwise overflow.
    if (offset > ZPOS64_T(std::numeric_limits<qint64>::max() - base))
        return -1;
    const qint64 target = base + qint64(offset);
    // The position just behind the last byte is allowed: minizip goes to the end to learn the size
    // and to look for the directory.
    if (target > archive->data->size())
        return -1;
    archive->position = target;
    return 0;
}

// Nothing to release, as the bytes belong to the Workbook.
int memoryClose(voidpf, voidpf)
{
    return 0;
}

int memoryError(voidpf, voidpf)
{
    return 0;
}

// An open ZIP archive in memory. minizip holds a pointer to m_archive, which in turn points to
// m_data, so the object must stay at its address; that is why it can't be copied.
class Workbook
{
public:
    explicit Workbook(const QByteArray& data)
        : m_data(data)
    {
        // Has to be set before the archive is opened, since opening already reads the directory
        // through these functions.
        m_archive.data = &m_data;
        // The order is that of the members of zlib_filefunc64_def, with the opaque pointer last.
        zlib_filefunc64_def functions{memoryOpen, memoryRead, memoryWrite, memoryTell,
                                      memorySeek, memoryClose, memoryError, &m_archive};
        m_zip = minizip().unzOpen2_64("", &functions);
        // When the constructor throws, the destructor does not run, so unzClose() is not called
        // with a null handle.
        if (!m_zip)
            throw Error(u"Die Datei ist keine Arbeitsmappe (kein gültiges ZIP-Archiv)."_s);
    }
    ~Workbook() { minizip().unzClose(m_zip); }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Besides answering, this makes the part the archive's current one, which read() relies on.
    // The 1 asks for a case-sensitive comparison.
    bool has(const QString& name) { return minizip().unzLocateFile(m_zip, name.toUtf8().constData(), 1) == UNZ_OK; }

    // The uncompressed part, read in pieces and stopped at the limit: the size the archive
    // states for a part may be a lie.
    QByteArray read(const QString& name)
    {
        if (!has(name))
            throw Error(u"Der Arbeitsmappe fehlt der Teil \"%1\"."_s.arg(name));
        if (minizip().unzOpenCurrentFile(m_zip) != UNZ_OK)
            throw Error(u"Der Teil \"%1\" der Arbeitsmappe lässt sich nicht entpacken."_s.arg(name));
        QByteArray out;
        char chunk[64 * 1024];
        int n = 0;
        // Positive results are bytes read, 0 is the end of the part, and a negative one is an
        // error, which is examined after the loop.
        while ((n = minizip().unzReadCurrentFile(m_zip, chunk, sizeof chunk)) > 0) {
            // Tested before appending, so the result never grows past the limit.
            if (out.size() + n > maxWorkbookEntryBytes) {
                minizip().unzCloseCurrentFile(m_zip);
                throw Error(u"Der Teil \"%1\" der Arbeitsmappe ist entpackt größer als %2 MB; so große "
                            u"Arbeitsmappen werden nicht eingelesen (die Datei kann eine „ZIP-Bombe“ sein)."_s
                                .arg(name, megabytes(maxWorkbookEntryBytes)));
            }
            out.append(chunk, n);
        }
        // Closing comes first in the condition so that it happens in any case. It is also where
        // minizip reports a wrong checksum, which it knows once the part has been read to its end.
        if (minizip().unzCloseCurrentFile(m_zip) != UNZ_OK || n < 0)
            throw Error(u"Der Teil \"%1\" der Arbeitsmappe ist beschädigt."_s.arg(name));
        return out;
    }

private:
    QByteArray m_data;
    MemoryArchive m_archive;
    unzFile m_zip = nullptr;
};

// Deeper than any spreadsheet program nests its parts; refused before the reader's stack of open
// elements grows with a file that nests millions.
constexpr int maxXmlDepth = 256;

// Reads a part of a workbook within maxXmlDepth. Only the functions here walk the elements:
// QXmlStreamReader's own readElementText() and skipCurrentElement() would pass the bound.
class PartReader final : public QXmlStreamReader
{
public:
    PartReader(const QByteArray& data, const QString& part)
        : QXmlStreamReader(data)
        , m_part(part)
    {
    }

    // Hides the base class function, which is not virtual. Elements therefore have to be read
    // through a PartReader; a call through a QXmlStreamReader reference would leave the depth
    // uncounted. After a start tag m_depth includes the new element, after an end tag no longer.
    TokenType readNext()
    {
        const TokenType token = QXmlStreamReader::readNext();
        if (token == StartElement && ++m_depth > maxXmlDepth)
            throw qenta::Error(u"Der Teil \"%1\" der Arbeitsmappe ist tiefer als %2 Ebenen verschachtelt; so gebaute "
                        u"Dateien werden nicht eingelesen."_s.arg(m_part, QString::number(maxXmlDepth)));
        if (token == EndElement)
            --m_depth;
        return token;
    }
    // The text of the current element and the elements in it.
    QString elementText()
    {
        QString text;
        // Expects the reader on a start tag. Begun at depth 3, a child goes to 4 and back to 3,
        // and only the element's own end tag gives 2 and ends the loop. Broken XML ends it through
        // atEnd(), and the caller finds the error with hasError().
        const int depth = m_depth;
        while (!atEnd() && m_depth >= depth) {
            readNext();
            if (isCharacters())
                text += QXmlStreamReader::text();
            // Tested after each token, so a long text is refused while it is being collected.
            if (text.size() > maxCellChars)
                tooLongCell();
        }
        return text;
    }
    void skipElement()
    {
        // Same walk as in elementText(): afterwards the reader is on the end tag of the skipped
        // element, which the caller will not see again.
        const int depth = m_depth;
        while (!atEnd() && m_depth >= depth)
            readNext();
    }

private:
    QString m_part;
    int m_depth = 0;
};

// An attribute by its local name, whatever its prefix.
QStringView attr(const QXmlStreamAttributes& attributes, QStringView name)
{
    // The result is a view into the attribute's text and is valid only as long as the attributes
    // are. Without a match it is a null view, which toInt() reads as 0.
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == name)
            return a.value();
    return {};
}

[[noreturn]] void badXml(const QString& part, const QXmlStreamReader& xml)
{
    throw Error(u"Der Teil \"%1\" der Arbeitsmappe ist kein gültiges XML (Zeile %2: %3)."_s.arg(
        part, QString::number(xml.lineNumber()), xml.errorString()));
}

// The column index of a cell reference such as "AB12" (0-based), -1 when there is none.
int columnOfReference(QStringView ref)
{
    // Reads the letters as a number in base 26 with A = 1. "AB12" gives 1, then 1 * 26 + 2 = 28,
    // so index 27; the digits end the loop.
    qint64 column = 0;
    int letters = 0;
    for (const QChar c : ref) {
        if (c >= u'A' && c <= u'Z')
            column = column * 26 + (c.unicode() - u'A' + 1);
        else if (c >= u'a' && c <= u'z')
            column = column * 26 + (c.unicode() - u'a' + 1);
        else
            break;
        // Four letters reach at most 475254, which fits an int. Longer runs are refused before
        // they could overflow.
        if (++letters > 4)
            return -1;
    }
    return letters == 0 ? -1 : int(column - 1);
}

// A number as a German program shows it: "12,5", "185", no exponent for whole numbers up to 15
// digits.
QString numberText(double value)
{
    // Fifteen significant digits hide the rounding of binary fractions: a stored
    // 0.30000000000000004 is shown as "0,3".
    QString text = QString::number(value, 'g', 15);
    text.replace(u'.', u',');
    return text;
}

// True for a number format that shows a date: the built-in date formats, or a format code with a
// day or year part outside quoted text and brackets.
bool isDateFormat(int id, const QString& code)
{
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return true;
    // "[Red]0" and "0\" Hunde\"" contain a d but no date, hence the two flags. The j is the year
    // of German format codes. A code with just m doesn't count, because m also stands for minutes,
    // as in "hh:mm".
    bool quoted = false;
    bool bracket = false;
    for (const QChar c : code) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'[')
            bracket = true;
        else if (!quoted && c == u']')
            bracket = false;
        else if (!quoted && !bracket && (c == u'd' || c == u'D' || c == u'y' || c == u'Y' || c == u'j' || c == u'J'))
            return true;
    }
    return false;
}

// Follows the workbook's own links: the first sheet's relation id from workbook.xml, then that
// relation's target. On the way it notes which date system applies; *date1904 is left alone when
// the workbook doesn't say.
QString firstSheetPath(Workbook& book, bool* date1904)
{
    const QString workbookPart = u"xl/workbook.xml"_s;
    QString relId;
    {
        const QByteArray data = book.read(workbookPart);
        PartReader xml(data, workbookPart);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"workbookPr") {
                const QXmlStreamAttributes attrs = xml.attributes();
                *date1904 = attr(attrs, u"date1904") == u"1" || attr(attrs, u"date1904") == u"true";
            } else if (xml.name() == u"sheet" && relId.isEmpty()) {
                // Compares the local name, so "r:id" is found under any prefix, while "sheetId" is
                // a different name.
                for (const QXmlStreamAttribute& a : xml.attributes())
                    if (a.name() == u"id")
                        relId = a.value().toString();
            }
        }
        if (xml.hasError())
            badXml(workbookPart, xml);
    }
    QString target;
    const QString relsPart = u"xl/_rels/workbook.xml.rels"_s;
    // Without an id or the relations part the target stays empty, and the usual path of the first
    // sheet is used.
    if (!relId.isEmpty() && book.has(relsPart)) {
        const QByteArray data = book.read(relsPart);
        PartReader xml(data, relsPart);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"Relationship"
                && attr(xml.attributes(), u"Id") == relId)
                target = attr(xml.attributes(), u"Target").toString();
        }
        if (xml.hasError())
            badXml(relsPart, xml);
    }
    if (target.isEmpty())
        return u"xl/worksheets/sheet1.xml"_s;
    // A target with a leading slash counts from the root of the archive, where names have no
    // slash. Others are relative to "xl/": "worksheets/sheet2.xml" becomes
    // "xl/worksheets/sheet2.xml".
    if (target.startsWith(u'/'))
        return target.mid(1);
    return u"xl/"_s + target;
}

// Text of the <t> elements inside the current element (a shared string or an inline string);
// phonetic runs are left out.
QString readRichText(PartReader& xml)
{
    QString text;
    // Copied, because the view from name() goes with the next token. Shared strings end with "si",
    // inline strings with "is".
    const QString end = xml.name().toString();
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0) {
                // Formatted text comes in several runs, which are joined here. elementText()
                // checks each run by itself, hence the further test of the sum.
                text += xml.elementText();
                if (text.size() > maxCellChars)
                    tooLongCell();
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == u"rPh")
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

QStringList sharedStrings(Workbook& book)
{
    const QString part = u"xl/sharedStrings.xml"_s;
    QStringList strings;
    // A workbook without this part is valid; it then has no shared strings.
    if (!book.has(part))
        return strings;
    const QByteArray data = book.read(part);
    PartReader xml(data, part);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"si") {
            // Each <si> adds an entry, even an empty one, because cells refer to the strings by
            // position.
            strings << readRichText(xml);
            if (strings.size() > maxCells)
                tooManyCells();
        }
    }
    if (xml.hasError())
        badXml(part, xml);
    return strings;
}

// For each cell style (index into cellXfs): whether it shows a date.
QList<bool> dateStyles(Workbook& book)
{
    const QString part = u"xl/styles.xml"_s;
    // Stays empty when the part is missing; readXlsx() then shows dates as plain numbers.
    QList<bool> styles;
    if (!book.has(part))
        return styles;
    const QByteArray data = book.read(part);
    PartReader xml(data, part);
    // Codes of the workbook's own formats. They come before the cell styles in the part, so they
    // are known when a style refers to them. Built-in formats have no entry and are recognized by
    // their id.
    QHash<int, QString> formats;
    // Styles outside cellXfs also contain <xf> elements. Counting those would shift the positions
    // that the cells refer to.
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"numFmt")
                formats.insert(attr(xml.attributes(), u"numFmtId").toInt(),
                               attr(xml.attributes(), u"formatCode").toString());
            else if (xml.name() == u"cellXfs")
                inCellXfs = true;
            else if (inCellXfs && xml.name() == u"xf") {
                const int id = attr(xml.attributes(), u"numFmtId").toInt();
                styles << isDateFormat(id, formats.value(id));
                if (styles.size() > maxCells)
                    tooManyCells();
            }
        } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    if (xml.hasError())
        badXml(part, xml);
    return styles;
}

// The 1904 system starts 1462 days later: its serial 0 is the 1st of January 1904, which is 1462
// in the 1900 system.
QString dateFromSerial(double serial, bool date1904)
{
    return serialToDate(date1904 ? serial + 1462 : serial);
}

// Puts text into the row at column, padding with empty cells; cells past the column limit are
// accepted only when empty.
void putCell(QStringList& row, int column, QString text)
{
    // Empty cells add nothing, so formatted but empty cells far to the right do not trip the
    // column limit.
    if (text.isEmpty())
        return;
    if (column < 0)
        column = int(row.size());
    if (column >= maxColumns)
        tooManyColumns();
    // Sheets leave out empty cells. With 2 cells in the row and a value for index 5, three empty
    // ones are added and the value lands at 5.
    while (row.size() < column)
        row << QString();
    // If a cell is given twice, the later value replaces the earlier one.
    if (row.size() == column)
        row << std::move(text);
    else
        row[column] = std::move(text);
}

// ---- ODS text ------------------------------------------------------------------------------------

// The text of a cell: its paragraphs joined by line breaks, with text:s, text:tab and
// text:line-break expanded.
QString readOdsCellText(PartReader& xml)
{
    QString text;
    int paragraphs = 0;
    // Counts the cell itself as 1, so the loop ends on the cell's own end tag.
    int depth = 1;
    while (!xml.atEnd() && depth > 0) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            const QStringView name = xml.name();
            if (name == u"p" || name == u"h") {
                // The break goes before every paragraph but the first, so the text neither starts
                // nor ends with one because of it.
                if (paragraphs++ > 0)
                    text += u'\n';
            } else if (name == u"s") {
                // A missing count reads as 0 and becomes one blank. The upper bound applies before
                // the blanks are created, so a huge count can't claim the memory first.
                const int count = std::clamp(attr(xml.attributes(), u"c").toInt(), 1, maxCellChars);
                text += QString(count, u' ');
            } else if (name == u"tab") {
                text += u'\t';
            } else if (name == u"line-break") {
                text += u'\n';
            } else if (name == u"annotation") {
                // A note attached to the cell is not part of its value. skipElement() has consumed
                // the end tag, so the depth is taken back here.
                xml.skipElement();
                --depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
        } else if (xml.isCharacters()) {
            text += xml.text();
        }
        if (text.size() > maxCellChars)
            tooLongCell();
    }
    return text;
}

QString odsDate(QStringView value)
{
    // The value may carry a time: of "2024-05-03T10:00:00" the first ten characters give
    // "03.05.2024". A value that is no date is passed on as it is.
    const QDate date = QDate::fromString(value.left(10).toString(), Qt::ISODate);
    return date.isValid() ? date.toString(u"dd.MM.yyyy"_s) : value.toString();
}

} // namespace

QByteArray workbookPart(const QByteArray& archive, const QString& name)
{
    Workbook book(archive);
    return book.read(name);
}

QString serialToDate(double serial)
{
    // Has to come before the conversion to an integer, which is undefined for NaN or infinite
    // values. Serials below 1 are times without a day; 2958465 is the 31st of December 9999, the
    // last day accepted.
    if (!std::isfinite(serial) || serial < 1 || serial >= 2958466)
        return QString();
    const qint64 day = qint64(std::floor(serial));
    // Spreadsheets count a 29th of February 1900 that did not exist. QDate can't hold it, so the
    // text is given directly.
    if (day == 60)
        return u"29.02.1900"_s;
    // Because of that extra day the base moves by one: 59 from the 31st of December gives
    // 28.02.1900, and 61 from the 30th gives 01.03.1900.
    const QDate base = day < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
    return base.addDays(day).toString(u"dd.MM.yyyy"_s);
}

Sheet readCsv(const QByteArray& input)
{
    QByteArray data = input;
    // Left in place, the byte order mark would become part of the first header.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    CsvState state;
    // Decided once for the whole file: a single invalid sequence makes it Windows-1252 throughout.
    state.utf8 = isUtf8(data);
    csv_parser parser;
    if (libcsv().csv_init(&parser, 0) != 0)
        throw Error(u"Die CSV-Datei kann nicht gelesen werden (zu wenig Speicher)."_s);
    libcsv().csv_set_delim(&parser, static_cast<unsigned char>(detectSeparator(data)));
    libcsv().csv_set_space_func(&parser, csvSpace);
    // The parser's buffer grows by this much; a field never needs more than the limit.
    libcsv().csv_set_blk_size(&parser, 64 * 1024);
    // A return value below the size means that the parser stopped early; this is examined once it
    // has been freed.
    const size_t parsed = libcsv().csv_parse(&parser, data.constData(), size_t(data.size()), csvField, csvRow, &state);
    // Delivers the last field and row when the file doesn't end with a line break. After an error
    // it is left out, as the result is discarded anyway.
    if (parsed == size_t(data.size()) && state.error.isEmpty())
        libcsv().csv_fini(&parser, csvField, csvRow, &state);
    // Read before csv_free(), while the parser is still valid. From csv_init() up to that call
    // nothing here throws on purpose, so the parser gets freed.
    const int failure = libcsv().csv_error(&parser);
    libcsv().csv_free(&parser);
    if (state.error == u"cell")
        tooLongCell();
    if (state.error == u"columns")
        tooManyColumns();
    if (!state.error.isEmpty())
        throw Error(state.error);
    if (parsed != size_t(data.size()) || failure == CSV_ENOMEM)
        throw Error(u"Die CSV-Datei kann nicht gelesen werden: %1."_s.arg(
            QString::fromUtf8(libcsv().csv_strerror(failure))));
    return state.sheet.take();
}

Sheet readXlsx(const QByteArray& data)
{
    Workbook book(data);
    bool date1904 = false;
    // The archive has one current part at a time, so the parts are read one after the other and
    // each completely. Strings and styles have to be there before the cells that refer to them.
    const QString sheetPart = firstSheetPath(book, &date1904);
    const QStringList strings = sharedStrings(book);
    const QList<bool> dates = dateStyles(book);
    const QByteArray sheetData = book.read(sheetPart);

    SheetBuilder sheet;
    PartReader xml(sheetData, sheetPart);
    QStringList row;
    bool inRow = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"row") {
                inRow = true;
                row.clear();
            } else if (xml.name() == u"c" && inRow) {
                // A copy is kept because type is a view into it and is still needed after the
                // reader has moved on to the cell's content.
                const QXmlStreamAttributes attrs = xml.attributes();
                const int column = columnOfReference(attr(attrs, u"r"));
                const QStringView type = attr(attrs, u"t");
                // A cell without a style has style 0, which is also what the missing attribute
                // reads as.
                const qsizetype style = attr(attrs, u"s").toInt();
                QString value;
                QString inlineText;
                // Reads up to the cell's end tag. Each branch consumes its element entirely,
                // including a formula, which is skipped in favour of its stored result in <v>.
                while (!xml.atEnd()) {
                    xml.readNext();
                    if (xml.isStartElement()) {
                        if (xml.name() == u"v")
                            value = xml.elementText();
                        else if (xml.name() == u"is")
                            inlineText = readRichText(xml);
                        else
                            xml.skipElement();
                    } else if (xml.isEndElement() && xml.name() == u"c") {
                        break;
                    }
                }
                QString text;
                if (type == u"s") {
                    bool ok = false;
                    const qsizetype index = value.toLongLong(&ok);
                    // An index that is no number or lies outside the list gives an empty cell.
                    text = ok && index >= 0 && index < strings.size() ? strings.at(index) : QString();
                } else if (type == u"inlineStr") {
                    text = inlineText;
                } else if (type == u"str" || type == u"e") {
                    text = value;
                } else if (type == u"b") {
                    // The words German spreadsheet programs show; isYes() and isNo() of the import
                    // know both.
                    text = value == u"1" ? u"WAHR"_s : u"FALSCH"_s;
                } else if (!value.isEmpty()) {
                    // Without one of the types above the value is a number, and only its style
                    // tells whether it means a date.
                    bool ok = false;
                    const double number = value.toDouble(&ok);
                    if (!ok)
                        text = value;
                    else if (style >= 0 && style < dates.size() && dates.at(style)) {
                        text = dateFromSerial(number, date1904);
                        // A serial without a day, such as 0.5 for noon, gives no date and is shown
                        // as the number "0,5".
                        if (text.isEmpty())
                            text = numberText(number);
                    } else
                        text = numberText(number);
                }
                if (text.size() > maxCellChars)
                    tooLongCell();
                putCell(row, column, std::move(text));
            }
        } else if (xml.isEndElement() && xml.name() == u"row") {
            inRow = false;
            sheet.addRow(std::move(row));
            row.clear();
        }
    }
    if (xml.hasError())
        badXml(sheetPart, xml);
    return sheet.take();
}

Sheet readOds(const QByteArray& data)
{
    Workbook book(data);
    const QString part = u"content.xml"_s;
    const QByteArray content = book.read(part);

    SheetBuilder sheet;
    PartReader xml(content, part);
    int tableDepth = 0;
    bool done = false;
    QStringList row;
    qint64 rowRepeat = 1;
    qint64 pendingEmpty = 0; // empty cells before the next cell with content
    while (!xml.atEnd() && !done) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            // The namespace is checked too, because other vocabularies may also have an element
            // "table". Rows count only at depth 1, so those of nested tables are left out.
            if (name == u"table" && xml.namespaceUri().endsWith(u":table:1.0")) {
                ++tableDepth;
            } else if (tableDepth == 1 && name == u"table-row") {
                row.clear();
                pendingEmpty = 0;
                // A missing, unreadable or negative count becomes 1. The view is used up within
                // the statement, as long as the temporary attributes live.
                rowRepeat = std::max<qint64>(1, attr(xml.attributes(), u"number-rows-repeated").toLongLong());
            } else if (tableDepth == 1 && (name == u"table-cell" || name == u"covered-table-cell")) {
                const QXmlStreamAttributes attrs = xml.attributes();
                const qint64 repeat = std::max<qint64>(1, attr(attrs, u"number-columns-repeated").toLongLong());
                const QStringView type = attr(attrs, u"value-type");
                // Consumes the cell up to its end tag, even where an attribute replaces the text
                // below.
                QString text = readOdsCellText(xml);
                if (type == u"date")
                    text = odsDate(attr(attrs, u"date-value"));
                else if (type == u"float" || type == u"percentage" || type == u"currency") {
                    bool ok = false;
                    const double number = attr(attrs, u"value").toDouble(&ok);
                    // Plain numbers come from the attribute, with the full precision rather than
                    // the rounded display. Percentages and currencies keep the text shown, with
                    // their sign or unit.
                    if (ok && type == u"float")
                        text = numberText(number);
                }
                if (text.isEmpty()) {
                    // Saturated: only whether a later cell lies past the column limit matters.
                    pendingEmpty = std::min<qint64>(pendingEmpty + std::min<qint64>(repeat, maxColumns + 1),
                                                    maxColumns + 1);
                } else {
                    // Tested before any cell is added. The test of repeat alone comes first, so
                    // that the sum can't overflow.
                    if (repeat > maxColumns || row.size() + pendingEmpty + repeat > maxColumns)
                        tooManyColumns();
                    // Held-back empty cells are added only once content follows, so a row that
                    // ends with a thousand repeated empty cells stays short.
                    for (qint64 i = 0; i < pendingEmpty; ++i)
                        row << QString();
                    pendingEmpty = 0;
                    for (qint64 i = 0; i < repeat; ++i)
                        row << text;
                }
            }
        } else if (xml.isEndElement()) {
            const QStringView name = xml.name();
            if (name == u"table" && xml.namespaceUri().endsWith(u":table:1.0")) {
                // The end of the first table ends the reading; further sheets are ignored.
                if (--tableDepth == 0)
                    done = true;
            } else if (tableDepth == 1 && name == u"table-row") {
                // An empty row costs nothing however often it is repeated.
                if (!isEmptyRow(row)) {
                    // Refuses the repeat count before the rows are copied. With a limit of 1000
                    // cells, a row of 3 may be repeated 333 times. The row isn't empty here, so
                    // its size is not 0.
                    if (rowRepeat > maxCells / row.size())
                        tooManyCells();
                    sheet.addRow(std::move(row), rowRepeat);
                }
                row.clear();
            }
        }
    }
    // When the loop stopped after the first table, the rest of the part has not been parsed, so
    // errors there go unnoticed.
    if (xml.hasError())
        badXml(part, xml);
    return sheet.take();
}

Sheet readTableFile(const QString& path)
{
    const QString shown = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(u"Die Datei \"%1\" kann nicht gelesen werden: %2"_s.arg(shown, file.errorString()));
    // Tested before reading, so that a huge file isn't loaded first.
    if (file.size() > maxWorkbookEntryBytes)
        throw Error(u"Die Datei \"%1\" ist größer als %2 MB; so große Tabellen werden nicht eingelesen."_s.arg(
            shown, megabytes(maxWorkbookEntryBytes)));
    const QByteArray data = file.readAll();
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Suffixes are compared in lower case, so "LISTE.XLSX" is accepted; "txt" is read like "csv".
    if (suffix != u"xlsx" && suffix != u"ods" && suffix != u"csv" && suffix != u"txt")
        throw Error(u"Die Datei \"%1\" ist keine Tabelle (erwartet: .csv, .xlsx oder .ods)."_s.arg(shown));
    try {
        Sheet sheet = suffix == u"xlsx" ? readXlsx(data) : suffix == u"ods" ? readOds(data) : readCsv(data);
        // The header row and at least one more are needed. Empty rows have been dropped by now and
        // don't count.
        if (sheet.size() < 2)
            throw Error(u"Die Tabelle enthält unter der Kopfzeile keine Zeilen."_s);
        return sheet;
    } catch (const Error& e) {
        // Puts the file name before the readers' messages, which know nothing of the file. The
        // errors above name it themselves and are thrown outside this block.
        throw Error(u"Die Datei \"%1\" kann nicht eingelesen werden. %2"_s.arg(shown, e.text()));
    }
}

} // namespace qenta::exchange
