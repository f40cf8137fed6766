/*
 * Exports the entries of one exam as an Excel workbook or as CSV text. exportTable reads the exam
 * and its entries into a table of raw strings; writeExport then picks the format by the path's
 * suffix and hands the table to writeWorkbook or csvText. Both formats turn raw values into shown
 * ones through cellText, and both add apostrophes that plainText takes off again. Failures travel
 * as exceptions carrying a German text, and the workbook is built in a separate file so that they
 * leave the target alone.
 */
#include "entryexport.h"

#include "app/error.h"
#include "app/librarytable.h"
#include "checks/inputchecks.h"
#include "exam/examrules.h"
#include "store/sqlitefile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <xlsxwriter.h>

#include <algorithm>

#ifndef Q_OS_WIN
#include <locale.h>
#endif

namespace {

// The library functions called below through xlsx(); a call to a further one needs its name in
// this list.
#define XLSXWRITER_FUNCTIONS(X)                                                                              \
    X(workbook_new) X(workbook_add_format) X(format_set_bold) X(format_set_num_format) X(workbook_add_worksheet) \
    X(worksheet_write_string) X(worksheet_write_number) X(worksheet_write_datetime) X(worksheet_set_column)      \
    X(worksheet_freeze_panes) X(workbook_close) X(lxw_workbook_free) X(lxw_strerror)

QENTA_LIBRARY_API(XlsxwriterApi, xlsx, "xlsxwriter", 4, XLSXWRITER_FUNCTIONS)

} // namespace

using namespace Qt::StringLiterals;

namespace qenta::exchange {

namespace {

// Not trimmed, and anything but "Y" or "y" counts as no, the empty text included.
bool isYes(const QString& value)
{
    return value.compare(u"Y"_s, Qt::CaseInsensitive) == 0;
}

// A value of a number column read the German way ("185", "12,5"); nullopt for anything else.
std::optional<double> numberValue(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    // In the German locale a point groups thousands: "1.234" reads as 1234. On a failed conversion
    // writeWorkbook stores the text itself, so nothing the user typed is lost.
    const double v = QLocale(QLocale::German).toDouble(t, &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// A text a spreadsheet program would take for a formula (or for the start of one, after a tab or a
// carriage return). A run of dashes ("--", a choice of the result page) and a plain number
// ("-3", "+1,5") are values, not formulas.
bool formulaLike(QStringView text)
{
    static const QString starts = u"=+-@\t\r"_s;
    if (text.isEmpty() || !starts.contains(text.front()))
        return false;
    // Anchored with \z because $ would also match before a final line break. "---" and "+1,5"
    // match and count as values; "-3+2" and "-A1" do not and count as formulas.
    static const QRegularExpression value(u"\\A(?:-+|[+-]\\d+(?:[.,]\\d+)?)\\z"_s);
    return !value.match(text).hasMatch();
}

// Whether the text is apostrophes before a formula-like text.
bool isGuarded(const QString& cell)
{
    // For "''=1" n is 2 and the rest "=1" is formula-like, so the cell is guarded. "'tis" is not,
    // since its rest starts with a plain letter, and "=1" is not, since n is 0.
    qsizetype n = 0;
    while (n < cell.size() && cell.at(n) == u'\'')
        ++n;
    return n > 0 && formulaLike(QStringView(cell).mid(n));
}

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

[[noreturn]] void writeFailed(const QString& path, const QString& cause)
{
    // The two-argument arg fills both places in one pass, so a "%2" in the file name is not taken
    // for the cause's place.
    QString text = u"Die Datei \"%1\" konnte nicht geschrieben werden: %2"_s.arg(QFileInfo(path).fileName(), cause);
    // This sentence holds only while the target is untouched, so call this function before the new
    // file has taken its place.
    if (QFileInfo(path).isFile())
        text += u" Die vorhandene Datei ist unverändert."_s;
    throw Error(text);
}

// What a library error means to the user; the files' errors as the disk's cause.
QString workbookCause(lxw_error error, const QString& part)
{
    // File and zip errors concern the part file, so the store layer is asked for the cause at that
    // path. Codes without a case of their own show the library's own message.
    switch (error) {
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
        return store::writeFailureCause(part, 0, QString());
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        // The library stages the workbook's parts in the temporary folder.
        return store::writeFailureCause(QDir::temp().filePath(u"qenta-xlsx"_s), 0, QString());
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return u"Der Arbeitsspeicher reicht nicht aus."_s;
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
        return u"Ein Text ist länger als 32.767 Zeichen; so viel nimmt eine Zelle der Arbeitsmappe nicht auf."_s;
    default:
        return u"Die Arbeitsmappe kann nicht geschrieben werden (%1)."_s.arg(
            QString::fromUtf8(xlsx().lxw_strerror(error)));
    }
}

void checkWorkbook(lxw_error error, const QString& part, const QString& path)
{
    // Turns the library's return codes into exceptions, so that writeWorkbook can clean up in a
    // single catch block.
    if (error != LXW_NO_ERROR)
        writeFailed(path, workbookCause(error, part));
}

// libxlsxwriter writes numbers with the C library's printf, which follows the desktop's numeric
// locale ("185,5" on a German Linux desktop); the workbook's XML needs "185.5". While one lives, this
// thread formats numbers the C way. (Windows programs keep the C numbers; Qt sets no locale there.)
class CNumbers
{
  public:
#ifndef Q_OS_WIN
    // uselocale with a null argument only reports the thread's locale, which is copied because
    // newlocale changes its base. On success newlocale takes the copy over; on failure the copy is
    // still ours and is freed here. If either step fails, the thread keeps its locale.
    CNumbers()
    {
        if (const locale_t base = duplocale(uselocale(locale_t(nullptr)))) {
            m_c = newlocale(LC_NUMERIC_MASK, "C", base);
            if (m_c)
                m_old = uselocale(m_c);
            else
                freelocale(base);
        }
    }
    // The old locale is put back first, because a locale must not be freed while the thread uses
    // it.
    ~CNumbers()
    {
        if (m_c) {
            uselocale(m_old);
            freelocale(m_c);
        }
    }

  private:
    // Null unless the switch took place, which tells the destructor whether there is something to
    // undo.
    locale_t m_c = locale_t(nullptr);
    // The thread's locale before the switch: borrowed, so it is put back but not freed.
    locale_t m_old = locale_t(nullptr);
#else
    CNumbers() = default;
#endif
    // A copy would free the same locale a second time.
    Q_DISABLE_COPY_MOVE(CNumbers)
};

// An Excel cell holds at most this many characters; the library refuses a longer text.
constexpr qsizetype cellLimit = 32767;

// Writes the workbook for path into part, a new file beside it.
void writeWorkbook(const QString& part, const QString& path, const ExportTable& table)
{
    // Done before the library is called, because its error code could not say which entry and
    // column are too long. row.value(0) is the entry's number, as exportColumns puts that column
    // first.
    for (const QStringList& row : table.rows)
        for (qsizetype c = 0; c < table.columns.size() && c < row.size(); ++c)
            if (cellText(table.columns.at(c), row.at(c)).size() > cellLimit)
                writeFailed(path, u"Die Meldung Nr. %1 hat unter \"%2\" einen Text von mehr als 32.767 Zeichen; so "
                                  u"viel nimmt eine Zelle der Arbeitsmappe nicht auf."_s
                                      .arg(row.value(0), table.columns.at(c).header));
    // Has to live until the function ends, so that workbook_close, which puts the file together,
    // still runs under the C number format.
    [[maybe_unused]] const CNumbers cNumbers;
    // libxlsxwriter opens the file itself and takes the name as UTF-8 (on Windows it converts it to
    // a wide name).
    const QByteArray name = part.toUtf8();
    lxw_workbook* book = xlsx().workbook_new(name.constData());
    if (!book)
        writeFailed(path, u"Der Arbeitsspeicher reicht nicht aus."_s);
    const auto check = [&](lxw_error error) { checkWorkbook(error, part, path); };
    // Says who frees the book: the catch block while this is false, workbook_close once it is
    // true.
    bool closed = false;
    try {
        lxw_format* bold = xlsx().workbook_add_format(book);
        xlsx().format_set_bold(bold);
        lxw_format* date = xlsx().workbook_add_format(book);
        xlsx().format_set_num_format(date, "dd.mm.yyyy");

        lxw_worksheet* sheet = xlsx().workbook_add_worksheet(book, "Meldungen");
        const QList<ExportColumn>& columns = table.columns;
        QList<qsizetype> widths(columns.size(), 0);
        for (qsizetype c = 0; c < columns.size(); ++c) {
            check(xlsx().worksheet_write_string(sheet, 0, lxw_col_t(c), utf8(columns.at(c).header).constData(), bold));
            // Widths are counted in characters, starting with the header and growing with the
            // longest shown value.
            widths[c] = columns.at(c).header.size();
        }
        for (qsizetype r = 0; r < table.rows.size(); ++r) {
            const QStringList& row = table.rows.at(r);
            const auto excelRow = lxw_row_t(r + 1);
            for (qsizetype c = 0; c < columns.size() && c < row.size(); ++c) {
                const ExportColumn& column = columns.at(c);
                const QString& value = row.at(c);
                const auto excelColumn = lxw_col_t(c);
                const QString shown = cellText(column, value);
                widths[c] = std::max(widths[c], shown.size());
                // Leaves the cell out of the sheet altogether; yes/no columns do not get here,
                // since cellText gives them "ja" or "nein".
                if (shown.isEmpty())
                    continue;
                if (column.kind == CellKind::Number) {
                    // Text that is no number, such as "12 P.", falls through to the string cell
                    // below.
                    if (const auto n = numberValue(value)) {
                        check(xlsx().worksheet_write_number(sheet, excelRow, excelColumn, *n, nullptr));
                        continue;
                    }
                } else if (column.kind == CellKind::Date && checks::isValidDate(value)) {
                    const QDate d = QDate::fromString(value, u"dd.MM.yyyy"_s);
                    lxw_datetime dt{d.year(), uint8_t(d.month()), uint8_t(d.day()), 0, 0, 0.0};
                    // Stored as a real date, so it sorts and calculates; without the date format
                    // Excel would show its serial number. A text that is no valid date is written
                    // as a string instead.
                    check(xlsx().worksheet_write_datetime(sheet, excelRow, excelColumn, &dt, date));
                    continue;
                }
                // Apostrophes before a formula-like text are ones the import drops; one more keeps them.
                const QString text = isGuarded(shown) ? u'\'' + shown : shown;
                // A bare "=1" gets no apostrophe here, unlike in csvText, because a string cell is
                // not evaluated as a formula.
                check(xlsx().worksheet_write_string(sheet, excelRow, excelColumn, utf8(text).constData(), nullptr));
            }
        }
        // Two characters of margin, kept between 6 and 60: a longest text of 18 gives 20, one of 3
        // gives 6, one of 200 gives 60.
        for (qsizetype c = 0; c < columns.size(); ++c)
            xlsx().worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c),
                                        double(std::clamp<qsizetype>(widths[c] + 2, 6, 60)), nullptr);
        // Keeps the header row in view while scrolling; no column is frozen.
        xlsx().worksheet_freeze_panes(sheet, 1, 0);

        lxw_worksheet* facts = xlsx().workbook_add_worksheet(book, "Prüfung");
        qsizetype factWidth = 0;
        for (qsizetype r = 0; r < table.examFacts.size(); ++r) {
            const auto& [caption, value] = table.examFacts.at(r);
            check(xlsx().worksheet_write_string(facts, lxw_row_t(r), 0, utf8(caption).constData(), bold));
            // A count ("12") as a number.
            const bool count = !value.isEmpty() && value.size() < 6
                               && std::all_of(value.cbegin(), value.cend(),
                                              [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
            // At most five digits, so toInt cannot overflow. Mixed text such as "14:30" stays a
            // string, and an empty value leaves just its caption.
            if (count)
                check(xlsx().worksheet_write_number(facts, lxw_row_t(r), 1, value.toInt(), nullptr));
            else if (!value.isEmpty())
                check(xlsx().worksheet_write_string(facts, lxw_row_t(r), 1, utf8(value).constData(), nullptr));
            factWidth = std::max(factWidth, value.size());
        }
        xlsx().worksheet_set_column(facts, 0, 0, 20, nullptr);
        xlsx().worksheet_set_column(facts, 1, 1, double(std::clamp<qsizetype>(factWidth + 2, 10, 80)), nullptr);

        // Set before the call, because workbook_close frees the book even when it returns an
        // error; freeing it again in the catch block would be a double free.
        closed = true;
        check(xlsx().workbook_close(book));
    } catch (...) {
        // Not closed: closing would write the file.
        if (!closed)
            xlsx().lxw_workbook_free(book);
        // Passed on so that writeExport's scope guard removes the unfinished part file.
        throw;
    }
}

} // namespace

// The order set here is the order of the select list, of the row values and of the columns in both
// file formats. "reihenfolge" has to stay first, because writeWorkbook names an entry by its first
// value.
QList<ExportColumn> exportColumns(const QString& examType)
{
    QList<ExportColumn> columns{
        {u"reihenfolge"_s, u"Nr."_s, CellKind::Number},
        {u"name"_s, u"Name des Hundes"_s},
        {u"zbnr"_s, u"ZB-Nr."_s},
        {u"verein"_s, u"Verein"_s},
        {u"wtag"_s, u"Wurftag"_s, CellKind::Date},
        {u"chip"_s, u"Chip"_s},
        {u"rh"_s, u"R/H"_s},
        {u"mutter"_s, u"Mutter"_s},
        {u"vater"_s, u"Vater"_s},
    };
    const QList<std::pair<QString, QString>> person{
        {u"anrede"_s, u"Anrede"_s}, {u"name"_s, u"Name"_s}, {u"vorname"_s, u"Vorname"_s},
        {u"strasse"_s, u"Straße"_s}, {u"plz"_s, u"PLZ"_s}, {u"ort"_s, u"Ort"_s},
        {u"telefon"_s, u"Telefon"_s}, {u"email"_s, u"E-Mail"_s}};
    // Owner and handler share these captions and differ in the column prefix: "name" becomes
    // "bname" for the owner and "fname" for the handler.
    for (const auto& [suffix, caption] : person)
        columns << ExportColumn{u"b"_s + suffix, u"Eigentümer "_s + caption};
    columns << ExportColumn{u"wieeigentuemer"_s, u"wie Eigentümer"_s, CellKind::YesNo};
    for (const auto& [suffix, caption] : person)
        columns << ExportColumn{u"f"_s + suffix, u"Hundeführer "_s + caption};
    columns << ExportColumn{u"zahlung"_s, u"Meldegeld bezahlt"_s, CellKind::YesNo}
            << ExportColumn{u"betragdatum"_s, u"Betrag und Datum"_s};
    // Only the results of the exam's own type are exported; an unknown type gets the Exam columns,
    // as typeState falls back to that page.
    switch (exam::typeState(examType).resultPage) {
    case exam::ResultPage::Exam:
        columns << ExportColumn{u"preis"_s, u"Preis"_s} << ExportColumn{u"punkte"_s, u"Punkte"_s, CellKind::Number}
                << ExportColumn{u"laut"_s, u"Laut"_s};
        break;
    case exam::ResultPage::Wt:
        columns << ExportColumn{u"wtbestanden"_s, u"bestanden"_s, CellKind::YesNo}
                << ExportColumn{u"wttermin"_s, u"zurückgestellt bis"_s, CellKind::Date};
        break;
    case exam::ResultPage::Zs:
        columns << ExportColumn{u"fw"_s, u"Formwert"_s} << ExportColumn{u"wh"_s, u"WH"_s}
                << ExportColumn{u"bu"_s, u"Bu"_s} << ExportColumn{u"haar"_s, u"Haar"_s}
                << ExportColumn{u"gebiss"_s, u"Gebiss"_s};
        break;
    }
    return columns;
}

// Also used for the length check and the column widths, so these measure what is really shown.
QString cellText(const ExportColumn& column, const QString& value)
{
    if (column.kind == CellKind::YesNo)
        return isYes(value) ? u"ja"_s : u"nein"_s;
    return value;
}

ExportTable exportTable(const QSqlDatabase& db, qint64 examId)
{
    const auto readFailed = [](const QSqlQuery& q) {
        throw Error(u"Die Meldungen können nicht gelesen werden: "_s + q.lastError().text());
    };
    QSqlQuery exam(db);
    exam.prepare(u"select * from PRUEFUNGEN where id = ?"_s);
    exam.addBindValue(examId);
    if (!exam.exec())
        readFailed(exam);
    // The query worked but found no row, so the exam is gone; that gets its own message rather
    // than a database error.
    if (!exam.next())
        throw Error(u"Die Prüfung ist nicht mehr in der Datenbank."_s);
    // Reads from the row the exam query stands on, so that query must not be moved or reused
    // before the last fact is added at the end.
    const auto examValue = [&](const QString& column) { return exam.value(column).toString(); };

    ExportTable table;
    const QString type = examValue(u"pruefungart"_s);
    table.columns = exportColumns(type);
    table.examTitle = examValue(u"pruefung"_s);
    table.examFacts << qMakePair(u"Prüfung"_s, table.examTitle) << qMakePair(u"Art"_s, type)
                    << qMakePair(u"Ort"_s, examValue(u"port"_s)) << qMakePair(u"Datum"_s, examValue(u"datum"_s))
                    << qMakePair(u"Uhrzeit"_s, examValue(u"puhrzeit"_s));
    // The local query named exam does not get in the way, because a name before :: is looked up
    // only among namespaces and types.
    const exam::TypeState state = exam::typeState(type);
    QList<std::pair<QString, QString>> judgeSlots{{u"pl"_s, u"Prüfungsleitung"_s},
                                             {u"ro"_s, state.slot2Caption},
                                             {u"r2"_s, state.slot3Caption}};
    if (state.judge3Shown)
        judgeSlots.append({u"r3"_s, u"Richter 3"_s});
    // Appended after the optional third judge, to keep the slots in order.
    judgeSlots.append({u"ra"_s, state.slot5Caption});
    for (const auto& [prefix, caption] : judgeSlots) {
        // Trimming drops the blank left over when first name or name is missing; an empty slot
        // gives an empty value.
        const QString person =
            (examValue(prefix + u"vorname"_s) + u' ' + examValue(prefix + u"name"_s)).trimmed();
        table.examFacts << qMakePair(caption, person);
    }
    // A placeholder, as the entries are not read yet. It is filled through last() further down, so
    // no other fact may be appended before that.
    table.examFacts << qMakePair(u"Meldungen"_s, QString());

    QStringList quoted;
    // Column names cannot be bound as values; these are the constants from exportColumns, in the
    // order in which the rows are read back by index.
    for (const ExportColumn& c : table.columns)
        quoted << u'"' + c.column + u'"';
    QSqlQuery q(db);
    // The rows are read once from first to last, so the driver need not keep them; this has to be
    // set before the query runs.
    q.setForwardOnly(true);
    // The order number is compared as an integer, since as text "10" would come before "9".
    // Entries with the same number follow by id.
    q.prepare(u"select "_s + quoted.join(u", "_s)
              + u" from MELDUNGEN where pruefung = ? order by cast(reihenfolge as integer), id"_s);
    q.addBindValue(examId);
    if (!q.exec())
        readFailed(q);
    const int count = int(table.columns.size());
    while (q.next()) {
        QStringList row;
        row.reserve(count);
        for (int c = 0; c < count; ++c)
            row << q.value(c).toString();
        table.rows << row;
    }
    table.examFacts.last().second = QString::number(table.rows.size());
    // The day as the result page records it.
    const QList<std::pair<QString, QString>> day{
        {u"gemeldet"_s, u"gemeldet"_s},          {u"erschienen"_s, u"erschienen"_s},
        {u"durchgeprueft"_s, u"durchgeprüft"_s}, {u"bestanden"_s, u"bestanden"_s},
        {u"witterung"_s, u"Witterung"_s},        {u"revier"_s, u"Revierverhältnisse"_s},
        {u"wasser"_s, u"Wasserverhältnisse"_s},  {u"wildbesatz"_s, u"Wildbesatz Hase"_s},
        {u"vorkommnisse"_s, u"besondere Vorkommnisse"_s}};
    for (const auto& [column, caption] : day)
        table.examFacts << qMakePair(caption, examValue(column));
    return table;
}

QString formulaSafe(const QString& text)
{
    // "=1" becomes "'=1". A text that already looks guarded gets one more, "'=1" becoming "''=1",
    // so that plainText gives back the exact original in either case.
    return formulaLike(text) || isGuarded(text) ? u'\'' + text : text;
}

QString plainText(const QString& cell)
{
    // Takes off one apostrophe only, the one formulaSafe added; an unguarded text such as "'tis"
    // keeps its own.
    return isGuarded(cell) ? cell.mid(1) : cell;
}

QByteArray csvText(const ExportTable& table)
{
    const auto field = [](const QString& value) {
        // The apostrophe goes in before quoting, so that it ends up inside the quotes as part of
        // the value.
        const QString text = formulaSafe(value);
        const bool quote = text.contains(u';') || text.contains(u'"') || text.contains(u'\n')
                           || text.contains(u'\r') || text.startsWith(u' ') || text.endsWith(u' ');
        if (!quote)
            return text;
        QString q = text;
        // Quotes within a quoted field are doubled: a"b is written as "a""b".
        q.replace(u"\""_s, u"\"\""_s);
        return u'"' + q + u'"';
    };
    QString out;
    QStringList line;
    for (const ExportColumn& c : table.columns)
        line << field(c.header);
    out += line.join(u';') + u"\r\n"_s;
    for (const QStringList& row : table.rows) {
        line.clear();
        // A row that is too short is filled up, so that each line has as many fields as the
        // header.
        for (qsizetype c = 0; c < table.columns.size(); ++c)
            line << field(cellText(table.columns.at(c), c < row.size() ? row.at(c) : QString()));
        out += line.join(u';') + u"\r\n"_s;
    }
    // The byte order mark lets Excel recognise the text as UTF-8; without it umlauts could come
    // out garbled.
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

void writeExport(const QString& path, const ExportTable& table)
{
    // The suffix alone decides, in upper or lower case; a path with another suffix, or none, gets
    // CSV text.
    if (QFileInfo(path).suffix().compare(u"xlsx"_s, Qt::CaseInsensitive) == 0) {
        // The library writes the file as it goes: a failure would leave a broken workbook in place
        // of the old one. It is written beside it and takes its place only when complete.
        store::removeStrayCopies(path);
        const QString part = store::copyBeside(path);
        // Runs on success as well as on an exception; after a successful rename nothing is left
        // under this name and the removal has no effect.
        const auto removePart = qScopeGuard([&] { QFile::remove(part); });
        writeWorkbook(part, path, table);
        store::syncFile(part);
        QString why;
        // The first step that touches the target itself, so a failure further up leaves the old
        // workbook as it was.
        if (!store::renameOver(part, path, &why))
            writeFailed(path, why);
        return;
    }
    QString why;
    if (!store::replaceFile(path, csvText(table), &why))
        writeFailed(path, why);
}

} // namespace qenta::exchange
