#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace qenta::exchange {

// The cells of the first sheet of a table file, row by row, as text. Rows may differ in length;
// trailing empty rows are dropped.
using Sheet = QList<QStringList>;

// Limits that keep a hostile file from taking the program's memory or time.
inline constexpr qint64 maxWorkbookEntryBytes = 64 * 1024 * 1024; // one uncompressed part of a workbook
inline constexpr qint64 maxCells = 2'000'000;                       // cells read from one sheet
inline constexpr int maxCellChars = 32'767;                         // a spreadsheet program's own cell limit
// Characters of one sheet, a cell counted for every place it stands (a shared string, a repeated row).
inline constexpr qint64 maxSheetChars = 16'000'000;
inline constexpr int maxColumns = 1'000;

// Reads a CSV text: UTF-8 (with or without BOM) or Windows-1252, told apart by whether the bytes
// are valid UTF-8; ";", "," or a tab as separator, whichever occurs most often outside quotes in
// the first line; quoted fields may hold separators, doubled quotes and line breaks.
// Throws qenta::Error with a German text when a limit is passed.
Sheet readCsv(const QByteArray& data);

// The first sheet of an Office Open XML workbook (.xlsx): shared and inline strings, numbers,
// booleans; numbers in a cell whose style has a date format become dd.mm.yyyy.
Sheet readXlsx(const QByteArray& data);

// The first table of an OpenDocument spreadsheet (.ods): repeated rows and columns are expanded
// only where a later cell has content; dates become dd.mm.yyyy.
Sheet readOds(const QByteArray& data);

// Reads a file by its ending (.csv, .xlsx, .ods; case ignored). Throws qenta::Error with a German
// text naming the file when it cannot be read, is not such a table or has no row below its
// header row.
Sheet readTableFile(const QString& path);

// One part of a workbook (a zip archive), uncompressed, within maxWorkbookEntryBytes.
QByteArray workbookPart(const QByteArray& archive, const QString& name);

// Serial day number of a spreadsheet date (1900 date system: 1 is 01.01.1900, with the
// non-existent 29.02.1900 counted) as dd.mm.yyyy; empty outside 1 to 2958465.
QString serialToDate(double serial);

} // namespace qenta::exchange
