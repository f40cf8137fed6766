/*
 * Keeps two kinds of data in MAILVERSAND, one row per pruefung, meldung and art: a row with
 * meldung 0 holds an exam's mail text, a row with another meldung holds the send date for that
 * entry. Both store functions go through write(), which checks for the table first and throws on
 * failure. The readers instead return an empty result when the table is missing or the query
 * fails.
 */
#include "confirmstore.h"

#include "app/error.h"
#include "database.h"
#include "schema.h"
#include "sqlitefile.h"

#include <QSqlError>
#include <QSqlQuery>

namespace qenta::store {

namespace {

// What keeps a change of the mail data from being stored: the engine's trouble with the file in
// German where there is a text for it (another program writing to it, for one).
Error notStored(const QSqlDatabase& db, const QSqlError& error)
{
    const QString known = knownDatabaseProblemText(db.databaseName(), sqlCause(error));
    // A known text is a sentence of its own and follows a full stop; the engine's raw cause
    // follows a colon.
    return Error(QStringLiteral("Die Mail-Daten konnten nicht gespeichert werden")
                 + (known.isEmpty() ? QStringLiteral(": ") + sqlCause(error) : QStringLiteral(". ") + known));
}

void write(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    // A database that cannot be asked (busy) is not one without the table.
    // A statement is prepared against the schema: preparing it already meets the busy file.
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = ?")))
        throw notStored(db, q.lastError());
    q.addBindValue(QString::fromLatin1(confirmTableName));
    if (!q.exec() || !q.next())
        throw notStored(db, q.lastError());
    if (q.value(0).toInt() != 1)
        throw Error(confirmTableMissingText());
    q.finish();
    if (!q.prepare(sql))
        throw notStored(db, q.lastError());
    // Values bind by position, so their order must match the question marks in sql.
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw notStored(db, q.lastError());
}

} // namespace

bool hasConfirmTable(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = ?"));
    q.addBindValue(QString::fromLatin1(confirmTableName));
    // A failed query also gives false, so a busy file looks like one without the table; write()
    // therefore runs its own check.
    return q.exec() && q.next() && q.value(0).toInt() == 1;
}

QString confirmText(const QSqlDatabase& db, qint64 exam, const QString& kind)
{
    if (!hasConfirmTable(db))
        return {};
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select text from MAILVERSAND where pruefung = ? and meldung = 0 and art = ?"));
    q.addBindValue(exam);
    q.addBindValue(kind);
    if (!q.exec() || !q.next())
        return {};
    // A NULL column gives the same null string as a missing row.
    return q.value(0).isNull() ? QString() : q.value(0).toString();
}

void storeConfirmText(const QSqlDatabase& db, qint64 exam, const QString& kind, const QString& text)
{
    // On a conflict only text changes; a gesendet value in that row stays.
    write(db,
          QStringLiteral("insert into MAILVERSAND (pruefung, meldung, art, text) values (?, 0, ?, ?) "
                         "on conflict (pruefung, meldung, art) do update set text = excluded.text"),
          {exam, kind, text});
}

QHash<qint64, SentDates> confirmSentDates(const QSqlDatabase& db, qint64 exam)
{
    QHash<qint64, SentDates> dates;
    if (!hasConfirmTable(db))
        return dates;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select meldung, art, gesendet from MAILVERSAND where pruefung = ? and meldung <> 0"));
    q.addBindValue(exam);
    if (!q.exec())
        return dates;
    while (q.next()) {
        // Creates the element on first sight, so both kinds share it: rows (7, bestaetigung) and
        // (7, erinnerung) fill the two fields of dates[7].
        SentDates& d = dates[q.value(0).toLongLong()];
        if (q.value(1).toString() == QLatin1String(confirmKindKey))
            d.confirmation = q.value(2).toString();
        else if (q.value(1).toString() == QLatin1String(reminderKindKey))
            d.reminder = q.value(2).toString();
    }
    return dates;
}

void storeConfirmSent(const QSqlDatabase& db, qint64 exam, qint64 entry, const QString& kind, const QString& date)
{
    // A repeated send overwrites the date, so only the latest is kept. An entry of 0 would land in
    // the text row, which confirmSentDates() skips.
    write(db,
          QStringLiteral("insert into MAILVERSAND (pruefung, meldung, art, gesendet) values (?, ?, ?, ?) "
                         "on conflict (pruefung, meldung, art) do update set gesendet = excluded.gesendet"),
          {exam, entry, kind, date});
}

QString confirmTableMissingText()
{
    return QStringLiteral("Die Datenbank ist schreibgeschützt: Texte und Versanddaten der Meldebestätigungen "
                          "werden nicht gespeichert. Die Mails können trotzdem gesendet werden.");
}

} // namespace qenta::store
