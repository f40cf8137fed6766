#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QSqlDatabase;

namespace qenta::exchange {

// How a column's values go into a workbook cell.
enum class CellKind { Text, Number, Date, YesNo };

struct ExportColumn
{
    QString column; // of MELDUNGEN
    QString header; // German, read back by the import's header matching
    CellKind kind = CellKind::Text;
};

// The columns the entries page shows for the exam type, in its order: running number, dog,
// owner, handler, fee, then the results of the type's result page.
QList<ExportColumn> exportColumns(const QString& examType);

struct ExportTable
{
    QList<ExportColumn> columns;
    QList<QStringList> rows;                   // values as stored ("Y"/"N" for yes/no columns)
    // caption, value: title, type, place, date, judges, number of entries, the day's figures, weather
    // and ground
    QList<QPair<QString, QString>> examFacts;
    QString examTitle;
};

// The entries of the exam in running order with the columns of its type, and the exam's facts.
// Throws qenta::Error when the database cannot be read.
ExportTable exportTable(const QSqlDatabase& db, qint64 examId);

// The text a cell shows: "ja"/"nein" for yes/no columns, the value otherwise.
QString cellText(const ExportColumn& column, const QString& value);

// The text with an apostrophe before it when a spreadsheet program would take it for a formula
// (it begins with "=", "+", "-", "@", a tab or a carriage return; "--" and "-3" are left as they
// are), and when it already begins with apostrophes before such a text.
QString formulaSafe(const QString& text);
// The text formulaSafe() was given: one apostrophe before a formula-like text dropped.
QString plainText(const QString& cell);

// CSV in UTF-8 with BOM, ";" between fields, CRLF line ends; fields with ";", quotes, line breaks
// or blanks at either end quoted; formula-like fields made safe with formulaSafe(). The header row
// first.
QByteArray csvText(const ExportTable& table);

// Writes the file: ".xlsx" gives a workbook (sheet "Meldungen" with typed cells, bold frozen
// header row and fitting column widths; sheet "Prüfung" with the exam's facts), anything else the
// CSV text. Throws qenta::Error with a German text when the file cannot be written.
void writeExport(const QString& path, const ExportTable& table);

} // namespace qenta::exchange
