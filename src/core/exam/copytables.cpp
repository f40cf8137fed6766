/*
 * Expands small static arrays into lists of source and target column names, and gives the query
 * text whose result row holds the source columns; no database is touched here. The judge copy
 * table and the list of columns to empty both pass judgeColumns through slotTarget, so a slot is
 * emptied under the very names it was filled under. The office list is read off the office copy
 * table for the same reason. A column added to one of the arrays therefore reaches copying and,
 * for judges and offices, emptying too.
 */
#include "copytables.h"

namespace qenta::exam {

namespace {

// Person columns of RICHTER in copying order, with the suffix of the slot column they fill.
const char* const judgeColumns[][2] = {
    {"anrede", "anrede"}, {"name", "name"},   {"vorname", "vorname"}, {"strasse", "strasse"},
    {"plz", "plz"},       {"ort", "ort"},     {"telefon", "telefon"}, {"email", "email"},
    {"bank", "bank"},     {"iban", "iban"},   {"verein", "verein"},   {"richternummer", "richternr"},
};

// One suffix serves as both source and target: "email" is copied to "memail".
const char* const officeSuffixes[] = {"anrede", "name", "vorname", "strasse", "plz",
                                      "ort",    "telefon", "email", "bank",   "iban"};

const char* const dogColumns[] = {"name",    "zbnr",  "verein",   "wtag",      "chip",     "mutter",
                                  "vater",   "rh",    "banrede",  "bname",     "bvorname", "bstrasse",
                                  "bplz",    "bort",  "btelefon", "bemail"};

QString slotTarget(JudgeSlot slot, const QString& suffix)
{
    // The one target that is not prefix plus suffix: R2 gives "r2richternummer", while Ro gives
    // "rorichternr".
    if (slot == JudgeSlot::R2 && suffix == QLatin1String("richternr"))
        return QStringLiteral("r2richternummer");
    return slotPrefix(slot) + suffix;
}

bool hasWsNumber(JudgeSlot slot)
{
    return slot == JudgeSlot::Ro || slot == JudgeSlot::R2 || slot == JudgeSlot::Ra;
}

} // namespace

QString slotPrefix(JudgeSlot slot)
{
    switch (slot) {
    case JudgeSlot::Pl:
        return QStringLiteral("pl");
    case JudgeSlot::Ro:
        return QStringLiteral("ro");
    case JudgeSlot::R2:
        return QStringLiteral("r2");
    case JudgeSlot::R3:
        return QStringLiteral("r3");
    case JudgeSlot::Ra:
        return QStringLiteral("ra");
    }
    // Reached only by a value outside the enumeration; each slot returns inside the switch.
    return {};
}

QList<ColumnCopy> judgeCopyTable(JudgeSlot slot)
{
    QList<ColumnCopy> table;
    for (const auto& c : judgeColumns)
        table.append({QString::fromLatin1(c[0]), slotTarget(slot, QString::fromLatin1(c[1]))});
    // Added apart from judgeColumns, because judgeSlotColumns walks that array and must not list
    // the WS number.
    if (hasWsNumber(slot))
        table.append({QStringLiteral("wsnr"), slotPrefix(slot) + QStringLiteral("wsnr")});
    return table;
}

QList<ColumnCopy> officeCopyTable()
{
    QList<ColumnCopy> table;
    for (const char* suffix : officeSuffixes)
        table.append({QString::fromLatin1(suffix), QLatin1Char('m') + QString::fromLatin1(suffix)});
    return table;
}

QList<ColumnCopy> dogCopyTable()
{
    QList<ColumnCopy> table;
    for (const char* column : dogColumns)
        table.append({QString::fromLatin1(column), QString::fromLatin1(column)});
    return table;
}

QStringList judgeSlotColumns(JudgeSlot slot)
{
    QStringList columns;
    for (const auto& c : judgeColumns)
        columns << slotTarget(slot, QString::fromLatin1(c[1]));
    return columns;
}

QStringList officeColumns()
{
    QStringList columns;
    for (const ColumnCopy& c : officeCopyTable())
        columns << c.target;
    return columns;
}

QString chosenRowStatement(MasterTable table)
{
    switch (table) {
    case MasterTable::Judges:
        return QStringLiteral("Select * from Richter where ID = ?");
    case MasterTable::Offices:
        return QStringLiteral("Select * from MELDESTELLE where ID = ?");
    case MasterTable::Dogs:
        return QStringLiteral("Select * from Hunde where ID = ?");
    }
    return {};
}

} // namespace qenta::exam
