#include "entryexport.h"

#include "app/error.h"
#include "app/librarytable.h"
#include "checks/inputchecks.h"
#include "exam/examrules.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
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

#define XLSXWRITER_FUNCTIONS(X)                                                                              \
    X(workbook_new) X(workbook_add_format) X(format_set_bold) X(format_set_num_format) X(workbook_add_worksheet) \
    X(worksheet_write_string) X(worksheet_write_number) X(worksheet_write_datetime) X(worksheet_set_column)      \
    X(worksheet_freeze_panes) X(workbook_close) X(lxw_strerror)

QENTA_LIBRARY_API(XlsxwriterApi, xlsx, "xlsxwriter", 4, XLSXWRITER_FUNCTIONS)

} // namespace

using namespace Qt::StringLiterals;

namespace qenta::exchange {

namespace {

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
    const double v = QLocale(QLocale::German).toDouble(t, &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

[[noreturn]] void writeFailed(const QString& path, const QString& cause)
{
    throw Error(u"Die Datei \"%1\" konnte nicht geschrieben werden: %2"_s.arg(QFileInfo(path).fileName(), cause));
}

void check(lxw_error error, const QString& path)
{
    if (error != LXW_NO_ERROR)
        writeFailed(path, QString::fromUtf8(xlsx().lxw_strerror(error)));
}

// libxlsxwriter writes numbers with the C library's printf, which follows the desktop's numeric
// locale ("185,5" on a German Linux desktop); the workbook's XML needs "185.5". While one lives, this
// thread formats numbers the C way. (Windows programs keep the C numbers; Qt sets no locale there.)
class CNumbers
{
  public:
#ifndef Q_OS_WIN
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
    ~CNumbers()
    {
        if (m_c) {
            uselocale(m_old);
            freelocale(m_c);
        }
    }

  private:
    locale_t m_c = locale_t(nullptr);
    locale_t m_old = locale_t(nullptr);
#else
    CNumbers() = default;
#endif
    Q_DISABLE_COPY_MOVE(CNumbers)
};

void writeWorkbook(const QString& path, const ExportTable& table)
{
    [[maybe_unused]] const CNumbers cNumbers;
    // libxlsxwriter opens the file itself and takes the name as UTF-8 (on Windows it converts it to
    // a wide name).
    const QByteArray name = path.toUtf8();
    lxw_workbook* book = xlsx().workbook_new(name.constData());
    if (!book)
        writeFailed(path, u"Die Arbeitsmappe kann nicht angelegt werden."_s);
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
            check(xlsx().worksheet_write_string(sheet, 0, lxw_col_t(c), utf8(columns.at(c).header).constData(), bold),
                  path);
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
                if (shown.isEmpty())
                    continue;
                if (column.kind == CellKind::Number) {
                    if (const auto n = numberValue(value)) {
                        check(xlsx().worksheet_write_number(sheet, excelRow, excelColumn, *n, nullptr), path);
                        continue;
                    }
                } else if (column.kind == CellKind::Date && checks::isValidDate(value)) {
                    const QDate d = QDate::fromString(value, u"dd.MM.yyyy"_s);
                    lxw_datetime dt{d.year(), uint8_t(d.month()), uint8_t(d.day()), 0, 0, 0.0};
                    check(xlsx().worksheet_write_datetime(sheet, excelRow, excelColumn, &dt, date), path);
                    continue;
                }
                check(xlsx().worksheet_write_string(sheet, excelRow, excelColumn, utf8(shown).constData(), nullptr),
                      path);
            }
        }
        for (qsizetype c = 0; c < columns.size(); ++c)
            xlsx().worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c),
                                        double(std::clamp<qsizetype>(widths[c] + 2, 6, 60)), nullptr);
        xlsx().worksheet_freeze_panes(sheet, 1, 0);

        lxw_worksheet* facts = xlsx().workbook_add_worksheet(book, "Prüfung");
        qsizetype factWidth = 0;
        for (qsizetype r = 0; r < table.examFacts.size(); ++r) {
            const auto& [caption, value] = table.examFacts.at(r);
            check(xlsx().worksheet_write_string(facts, lxw_row_t(r), 0, utf8(caption).constData(), bold), path);
            if (!value.isEmpty())
                check(xlsx().worksheet_write_string(facts, lxw_row_t(r), 1, utf8(value).constData(), nullptr), path);
            factWidth = std::max(factWidth, value.size());
        }
        xlsx().worksheet_set_column(facts, 0, 0, 20, nullptr);
        xlsx().worksheet_set_column(facts, 1, 1, double(std::clamp<qsizetype>(factWidth + 2, 10, 80)), nullptr);

        closed = true;
        check(xlsx().workbook_close(book), path);
    } catch (...) {
        if (!closed)
            xlsx().workbook_close(book);
        throw;
    }
}

} // namespace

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
    for (const auto& [suffix, caption] : person)
        columns << ExportColumn{u"b"_s + suffix, u"Eigentümer "_s + caption};
    columns << ExportColumn{u"wieeigentuemer"_s, u"wie Eigentümer"_s, CellKind::YesNo};
    for (const auto& [suffix, caption] : person)
        columns << ExportColumn{u"f"_s + suffix, u"Hundeführer "_s + caption};
    columns << ExportColumn{u"zahlung"_s, u"Meldegeld bezahlt"_s, CellKind::YesNo}
            << ExportColumn{u"betragdatum"_s, u"Betrag und Datum"_s};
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
    if (!exam.next())
        throw Error(u"Die Prüfung ist nicht mehr in der Datenbank."_s);
    const auto examValue = [&](const QString& column) { return exam.value(column).toString(); };

    ExportTable table;
    const QString type = examValue(u"pruefungart"_s);
    table.columns = exportColumns(type);
    table.examTitle = examValue(u"pruefung"_s);
    table.examFacts << qMakePair(u"Prüfung"_s, table.examTitle) << qMakePair(u"Art"_s, type)
                    << qMakePair(u"Ort"_s, examValue(u"port"_s)) << qMakePair(u"Datum"_s, examValue(u"datum"_s))
                    << qMakePair(u"Uhrzeit"_s, examValue(u"puhrzeit"_s));
    const exam::TypeState state = exam::typeState(type);
    QList<std::pair<QString, QString>> judgeSlots{{u"pl"_s, u"Prüfungsleitung"_s},
                                             {u"ro"_s, state.slot2Caption},
                                             {u"r2"_s, state.slot3Caption}};
    if (state.judge3Shown)
        judgeSlots.append({u"r3"_s, u"Richter 3"_s});
    judgeSlots.append({u"ra"_s, state.slot5Caption});
    for (const auto& [prefix, caption] : judgeSlots) {
        const QString person =
            (examValue(prefix + u"vorname"_s) + u' ' + examValue(prefix + u"name"_s)).trimmed();
        table.examFacts << qMakePair(caption, person);
    }
    table.examFacts << qMakePair(u"Meldungen"_s, QString());

    QStringList quoted;
    for (const ExportColumn& c : table.columns)
        quoted << u'"' + c.column + u'"';
    QSqlQuery q(db);
    q.setForwardOnly(true);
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
    return table;
}

QByteArray csvText(const ExportTable& table)
{
    const auto field = [](const QString& text) {
        const bool quote = text.contains(u';') || text.contains(u'"') || text.contains(u'\n')
                           || text.contains(u'\r') || text.startsWith(u' ') || text.endsWith(u' ');
        if (!quote)
            return text;
        QString q = text;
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
        for (qsizetype c = 0; c < table.columns.size(); ++c)
            line << field(cellText(table.columns.at(c), c < row.size() ? row.at(c) : QString()));
        out += line.join(u';') + u"\r\n"_s;
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

void writeExport(const QString& path, const ExportTable& table)
{
    if (QFileInfo(path).suffix().compare(u"xlsx"_s, Qt::CaseInsensitive) == 0) {
        writeWorkbook(path, table);
        return;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        writeFailed(path, file.errorString());
    file.write(csvText(table));
    if (!file.commit())
        writeFailed(path, file.errorString());
}

} // namespace qenta::exchange
