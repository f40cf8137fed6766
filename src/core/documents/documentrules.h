#pragma once

#include "report.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace qenta::documents {

// Which template each document reads, and the values the program hands to templates. Plain
// functions, no state.

// "_" + type for JP, BP, ZP, GP, WT, ZS, SJG and VStP (exact comparison), else empty.
QString invitationSuffix(const QString& examType);
// The EDV report knows fewer types: "_" + type for JP, BP, ZP, GP, WT and ZS only.
QString edvSuffix(const QString& examType);

// Template paths relative to the program folder.
QString invitationTemplate(const QString& examType); // "Reports/Einladung" + suffix + ".lrf"
QString overviewTemplate(const QString& examType);   // "Reports/Pruefung_overview[_WT|_ZS].lrf"
QString edvTemplate(const QString& examType);        // "Reports/EDV_Bericht" + EDV suffix + ".lrf"
QString judgeListTemplate();                         // "Reports/Richterliste.lrf"

// program folder + "PDF/EDV_Bericht.pdf"
QString edvReportPath(const QString& programFolder);

// The data sources, from rows as the database gives them (boolean columns as "Y"/"N", texts of
// BLOB columns as UTF-8 bytes), with the derived values that Reports/README.md lists.
// frDBDataSet1 of the main window: the exam record.
ReportSource examRecordSource(const ReportRow& exam);
// frDBDataSet2: the entries in the order given.
ReportSource entriesSource(const QList<ReportRow>& entries);
// frDBDataSet1 of the judges window: the judges in the order given.
ReportSource judgesSource(const QList<ReportRow>& judges);

// "Samstag, 12. Oktober 2024" for "12.10.2024"; any other text as it is.
QString longDate(const QString& date);
// "08:00 Uhr" for "8:00", "08.00", "8" or "8:00 Uhr"; any other text as it is.
QString timeText(const QString& time);
// IBAN in blocks of four: "DE12 3456 7890 1234 5678 90".
QString ibanBlocks(const QString& iban);

// What a letter text typed into the invitation brings of its own: a greeting on its first line
// ("Sehr geehrte …", "Liebe …", "Hallo …", "Guten Tag …") and a closing on one of its last four
// lines ("Mit freundlichen Grüßen", "Viele Grüße", "Waidmannsheil", …, followed by a name or a
// function at most). The invitation then leaves out its own.
struct LetterFrame
{
    bool greeting = false;
    bool closing = false;
};
LetterFrame letterFrame(const QString& text);
// The line under the invitation's text field: what the template adds around the text.
QString letterFrameNote(const LetterFrame& frame);

// The pictures the exam record offers to templates, by the object name (exactly): "karte" the
// map picture stored with the exam, "girocode" the payment code of the entry fee (only when the
// registration office's IBAN passes the IBAN check). A null image for every other name and when
// the exam has no such picture.
QImage examPicture(const QString& objectName, const ReportRow& exam);

} // namespace qenta::documents
