#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>

namespace qenta::store {

// Reading and writing the program's mail table (schema.h, confirmTableName) on an open
// connection: the text of each kind of mail per exam and the date each entry last got one. kind
// is the stored key of the mail ("bestaetigung", "erinnerung"). Writing throws qenta::Error with
// a German text; reading a file without the table gives nothing.

inline constexpr auto confirmKindKey = "bestaetigung";
inline constexpr auto reminderKindKey = "erinnerung";

bool hasConfirmTable(const QSqlDatabase& db);

// The stored text; a null string when there is none (the page then offers the default text).
QString confirmText(const QSqlDatabase& db, qint64 exam, const QString& kind);
void storeConfirmText(const QSqlDatabase& db, qint64 exam, const QString& kind, const QString& text);

// Last send dates of the entries of one exam, by entry id.
struct SentDates
{
    QString confirmation;
    QString reminder;
};
QHash<qint64, SentDates> confirmSentDates(const QSqlDatabase& db, qint64 exam);
void storeConfirmSent(const QSqlDatabase& db, qint64 exam, qint64 entry, const QString& kind, const QString& date);

// Said when the table is missing because the file is read-only: nothing is stored.
QString confirmTableMissingText();

} // namespace qenta::store
