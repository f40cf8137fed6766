#pragma once

#include "sheetreader.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

class QSqlDatabase;

namespace qenta::exchange {

// A field of an entry that the import fills: its column of MELDUNGEN and its German caption.
struct EntryField
{
    QString column;
    QString caption;
};

// The fields in the order the mapping table lists them: dog, owner, handler, "wie Eigentümer",
// fee.
const QList<EntryField>& entryFields();

// A header reduced to what matching compares: lower case, umlauts and ß spelt out (ä -> ae,
// ß -> ss), everything but letters and digits dropped ("E-Mail-Adresse" -> "emailadresse").
QString normalizedHeader(const QString& header);

// The field a header names (its column of MELDUNGEN), or an empty text when it names none.
QString fieldForHeader(const QString& header);

// A whole name split into first name and family name: "Öztürk, Mehmet" and "Mehmet Öztürk" give
// {"Mehmet", "Öztürk"}, "Klaus von der Heide" {"Klaus", "von der Heide"}, a single word only the
// family name.
std::pair<QString, QString> splitName(const QString& text);

// For each field of entryFields(): the index of the column whose header (the sheet's first row)
// names it, or -1. A header names at most one field, and a field takes the first header that
// names it. Besides, a yes/no field is not given a column that holds amounts, numbers or dates; a
// column of whole names ("Eigentümer": "Mehmet Öztürk") gives the first name too when no column
// names it, and one of whole addresses ("Am Wehr 3, 36199 Rotenburg") the postcode and town.
QList<int> matchColumns(const Sheet& sheet);

// Rows below the header row that one import takes; a whole club's season stays far below.
inline constexpr int maxImportRows = 10'000;

// The table file of an entry import (readTableFile()), refused with a German text naming the file
// when it has more rows than an import takes.
Sheet readEntryTable(const QString& path);

// One row of the file as it will be entered.
struct ImportRow
{
    int line = 0;                  // row number in the file (the header row is 1)
    QMap<QString, QString> values; // MELDUNGEN column -> value to store
    QStringList problems;          // German, shown in the preview
    bool skipped = false;
};

struct ImportPlan
{
    QList<ImportRow> rows;
    QStringList splits; // German: which columns are split into several fields
    int taken = 0;
    int skipped = 0;
};

// The rows of the sheet below its header row as they will be entered, with mapping from
// matchColumns() (or as the user changed it). Where the name and the first name of a person share
// a column, its value is split with splitName(); where the street shares one with the postcode or
// the town, an address is split into them. A cell that the CSV export made safe from formulas
// ("'=…") is read as it was. A row without a dog's name is skipped; so is a
// ZB-Nr. already in existingZbNrs or earlier in the file, unless takeDuplicates. E-mail addresses
// and the Wurftag are checked with the program's checks; a date that is not one is kept as typed.
// Throws qenta::Error when the sheet has more than maxImportRows rows below its header.
ImportPlan planImport(const Sheet& sheet, const QList<int>& mapping, const QSet<QString>& existingZbNrs,
                      bool takeDuplicates);

// "24 Meldungen werden übernommen, 2 übersprungen"
QString summaryText(const ImportPlan& plan);

// The ZB-Nr. of the entries of the exam (blanks around them removed, empty ones left out).
QSet<QString> enteredZbNrs(const QSqlDatabase& db, qint64 examId);

// Enters the rows of the plan that are not skipped into the exam in one transaction, the running
// order continuing after the exam's highest; with addDogs, dogs whose ZB-Nr. is not yet in HUNDE
// are added there. On any failure nothing is stored and a qenta::Error says why. Returns the
// number of entries stored.
int importEntries(QSqlDatabase db, qint64 examId, const ImportPlan& plan, bool addDogs);

} // namespace qenta::exchange
