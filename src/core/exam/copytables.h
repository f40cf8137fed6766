#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace qenta::exam {

// What the main window copies from master data into an exam or an entry, and what its "Löschen"
// buttons empty. Plain data, no state; the order of each table is the order of copying.

struct ColumnCopy
{
    QString source; // column of the master table
    QString target; // column of PRUEFUNGEN or MELDUNGEN
};

// The five judge slots of an exam, by column prefix: pl, ro, r2, r3, ra.
enum class JudgeSlot { Pl, Ro, R2, R3, Ra };
inline constexpr JudgeSlot allJudgeSlots[] = {JudgeSlot::Pl, JudgeSlot::Ro, JudgeSlot::R2, JudgeSlot::R3,
                                              JudgeSlot::Ra};

// Column prefix of the slot ("pl", "ro", "r2", "r3", "ra").
QString slotPrefix(JudgeSlot slot);

// RICHTER -> the slot's columns of PRUEFUNGEN: the twelve person columns (`richternummer` goes to
// `r2richternummer` in slot r2, to `<prefix>richternr` elsewhere), then `wsnr` into the slot's
// WS number column in the slots ro, r2 and ra only.
QList<ColumnCopy> judgeCopyTable(JudgeSlot slot);
// MELDESTELLE -> the registration office block (prefix m) of PRUEFUNGEN.
QList<ColumnCopy> officeCopyTable();
// HUNDE -> MELDUNGEN, every column under its own name: the dog and its owner. The entry's id, exam,
// handler, "wie Eigentümer", fee, order and results are not in it.
QList<ColumnCopy> dogCopyTable();

// Columns of PRUEFUNGEN emptied by "Löschen" of a slot: its twelve person columns; the WS number
// column stays as it is.
QStringList judgeSlotColumns(JudgeSlot slot);
// Columns of PRUEFUNGEN emptied by "Löschen" of the registration office.
QStringList officeColumns();

// The master tables a take-over reads from.
enum class MasterTable { Judges, Offices, Dogs };
// "Select * from <table> where ID = ?": the chosen id is the one bound value.
QString chosenRowStatement(MasterTable table);

} // namespace qenta::exam
