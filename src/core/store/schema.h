#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace qenta::store {

// The database schema: one source for the CREATE TABLE statements, the upgrade and the input
// limits of bound fields.

inline constexpr auto currentDbVersion = "0.0.2";
inline constexpr auto previousDbVersion = "0.0.1";

struct Column
{
    QString name;
    QString type;         // declared type as written in the statement, e.g. "VARCHAR(50)"
    QString defaultValue; // SQL literal such as "'N'", or empty
    bool sinceV002 = false; // appended by the upgrade from "0.0.1"

    // Characters a bound field accepts: the length of a VARCHAR, 0 for other types.
    int width() const;
    bool isBoolean() const { return type == QLatin1String("BOOLEAN"); }
    bool isBlob() const { return type == QLatin1String("BLOB"); }
};

struct Table
{
    QString name;
    QList<Column> columns;
    bool hasKey = true; // PRIMARY KEY("id" AUTOINCREMENT) after the last column

    const Column* column(const QString& name) const; // case-insensitive; nullptr if unknown
    QStringList columnNames() const;
};

// All tables in creation order: HUNDE, MELDESTELLE, MELDUNGEN, PRUEFUNGEN, RICHTER, VERSION.
const QList<Table>& tables();
// Table by name, matched without regard to letter case; nullptr if unknown.
const Table* table(const QString& name);

// An index the program keeps for its own statements. It is no part of the tables: a database
// without it is complete and usable, only slower.
struct Index
{
    QString name;
    QString table;
    QStringList columns;
};

// The indexes every database of the current version gets: MELDUNGEN (pruefung), for the entries
// of one exam, their count, their addresses and their deletion with the exam. On this column alone
// the entries of one exam still come in the order they were stored, as a statement without
// "order by" has always listed them.
const QList<Index>& indexes();
// "CREATE INDEX IF NOT EXISTS ..." of one index.
QString createIndexStatement(const Index& index);

// The program's own table beside the club's tables: the texts of the mails to each entry and when
// each entry last got one. It is no part of the schema of version "0.0.2" (a file without it is
// complete; programs that do not know it ignore it) and is made where missing, together with the
// triggers that remove its rows when their exam or entry is deleted.
inline constexpr auto confirmTableName = "MAILVERSAND";
// "CREATE TABLE IF NOT EXISTS" of the table, then those of its two triggers, in order.
QStringList confirmTableStatements();

// CREATE TABLE statement of the current schema, or of the "0.0.1" schema (without the columns
// the upgrade appends).
QString createStatement(const Table& table, bool previousVersion = false);

// The eleven statements that bring a "0.0.1" database to "0.0.2", in order (without the version
// update).
QStringList upgradeStatements();

// Width limit of a column for its bound input field; 0 when unlimited or unknown.
int columnWidth(const QString& tableName, const QString& columnName);

} // namespace qenta::store
