/*
 * Describes the database tables once in memory and derives SQL texts and input widths from that
 * description; it runs no statement itself. Columns made by the small helpers flow through
 * buildTables into the static list behind tables(), from which the lookups, the upgrade and the
 * width query read. The sinceV002 flag ties creation and upgrade together: createStatement leaves
 * flagged columns out of the previous version, and upgradeStatements adds them to an existing
 * database. The index and the MAILVERSAND statements stand apart from that list, so a change to
 * them does not show up in tables().
 */
#include "schema.h"

#include <QRegularExpression>

namespace qenta::store {

namespace {

// An empty def means that the column gets no DEFAULT clause, not that its default is an empty
// text. A given default goes into the statement unchanged, so it has to be a finished SQL literal
// with its own quotes, as in "'N'".
Column col(const char* name, const char* type, const char* def = "")
{
    return Column{QString::fromLatin1(name), QString::fromLatin1(type), QString::fromLatin1(def), false};
}

// The flag set here is what createStatement and upgradeStatements test. The upgrade looks at
// PRUEFUNGEN and MELDUNGEN alone, so a flagged column in another table would be missing from the
// old schema without ever being added.
Column newCol(const char* name, const char* type, const char* def = "")
{
    Column c = col(name, type, def);
    c.sinceV002 = true;
    return c;
}

// Twelve columns of a judge slot (prefix pl, ro, r2, r3, ra).
void addSlot(QList<Column>& cols, const char* prefix, const char* anredeType, const char* numberSuffix)
{
    // Prefix and suffix are joined without a separator: "pl" and "name" give "plname".
    const QString p = QString::fromLatin1(prefix);
    auto add = [&](const QString& suffix, const char* type) {
        cols << Column{p + suffix, QString::fromLatin1(type), QString(), false};
    };
    // The type is passed in because slot ra declares 10 characters here and the other four declare
    // 20.
    add(QStringLiteral("anrede"), anredeType);
    add(QStringLiteral("name"), "VARCHAR(50)");
    add(QStringLiteral("vorname"), "VARCHAR(50)");
    add(QStringLiteral("strasse"), "VARCHAR(50)");
    add(QStringLiteral("plz"), "VARCHAR(10)");
    add(QStringLiteral("ort"), "VARCHAR(50)");
    add(QStringLiteral("telefon"), "VARCHAR(50)");
    add(QStringLiteral("email"), "VARCHAR(50)");
    add(QStringLiteral("bank"), "VARCHAR(50)");
    add(QStringLiteral("iban"), "VARCHAR(50)");
    add(QStringLiteral("verein"), "VARCHAR(50)");
    // This name is not uniform: r2 gets "r2richternummer", the other slots end in "richternr", as
    // in "plrichternr". Code that builds column names from a prefix has to keep this exception.
    add(QString::fromLatin1(numberSuffix), "VARCHAR(50)");
}

// Columns 2-17 shared by HUNDE and MELDUNGEN: the dog and its owner.
void addDogAndOwner(QList<Column>& cols)
{
    // A column added here lands in both tables at the same position. For databases that already
    // exist this is not enough, since the upgrade does not visit HUNDE.
    cols << col("name", "VARCHAR(100)") << col("zbnr", "VARCHAR(20)") << col("verein", "VARCHAR(100)")
         << col("wtag", "VARCHAR(20)") << col("chip", "VARCHAR(50)") << col("rh", "VARCHAR(1)")
         << col("mutter", "VARCHAR(100)") << col("vater", "VARCHAR(100)");
    cols << col("banrede", "VARCHAR(20)") << col("bname", "VARCHAR(100)") << col("bvorname", "VARCHAR(100)")
         << col("bstrasse", "VARCHAR(100)") << col("bplz", "VARCHAR(10)") << col("bort", "VARCHAR(100)")
         << col("btelefon", "VARCHAR(30)") << col("bemail", "VARCHAR(100)");
}

QList<Table> buildTables()
{
    QList<Table> all;

    // The id goes in first so that the sixteen shared columns follow it. The closing true asks for
    // the key clause, which refers to a column named id and needs the type INTEGER.
    Table hunde{QStringLiteral("HUNDE"), {col("id", "INTEGER")}, true};
    addDogAndOwner(hunde.columns);
    all << hunde;

    all << Table{QStringLiteral("MELDESTELLE"),
                 {col("id", "INTEGER"), col("name", "VARCHAR(30)"), col("vorname", "VARCHAR(40)"),
                  col("telefon", "VARCHAR(30)"), col("email", "VARCHAR(100)"), col("strasse", "VARCHAR(100)"),
                  col("plz", "VARCHAR(10)"), col("ort", "VARCHAR(100)"), col("anrede", "VARCHAR(20)"),
                  col("bank", "VARCHAR(50)"), col("iban", "VARCHAR(30)")},
                 true};

    Table meldungen{QStringLiteral("MELDUNGEN"), {col("id", "INTEGER")}, true};
    addDogAndOwner(meldungen.columns);
    meldungen.columns << col("fanrede", "VARCHAR(20)") << col("fname", "VARCHAR(100)")
                      << col("fvorname", "VARCHAR(100)") << col("fstrasse", "VARCHAR(100)")
                      << col("fplz", "VARCHAR(10)") << col("fort", "VARCHAR(100)")
                      << col("ftelefon", "VARCHAR(30)") << col("femail", "VARCHAR(100)");
    meldungen.columns << col("pruefung", "INTEGER") << col("wieeigentuemer", "BOOLEAN", "'Y'")
                      << col("reihenfolge", "INTEGER") << col("zahlung", "BOOLEAN", "'N'")
                      << col("betragdatum", "VARCHAR(20)");
    // The flagged columns stand at the end because ALTER TABLE ADD COLUMN can only append. This
    // way a newly created table and an upgraded one have the same column order; a column placed
    // after these without the flag would break that.
    meldungen.columns << newCol("preis", "VARCHAR(10)") << newCol("punkte", "VARCHAR(10)")
                      << newCol("wtbestanden", "BOOLEAN", "'N'") << newCol("wttermin", "VARCHAR (20)")
                      << newCol("laut", "VARCHAR(20)") << newCol("fw", "VARCHAR(10)")
                      << newCol("wh", "VARCHAR(10)") << newCol("bu", "VARCHAR(10)")
                      << newCol("haar", "VARCHAR(20)") << newCol("gebiss", "VARCHAR(50)");
    all << meldungen;

    Table pruefungen{QStringLiteral("PRUEFUNGEN"),
                     {col("id", "INTEGER"), col("pruefung", "VARCHAR(30)"), col("datum", "VARCHAR(15)")},
                     true};
    // An alias for the list inside pruefungen. It has to be filled before pruefungen is appended
    // to all, because the append takes a copy.
    QList<Column>& p = pruefungen.columns;
    // Five slots of twelve columns follow the three above, so they take positions 4 to 63.
    addSlot(p, "pl", "VARCHAR(20)", "richternr");
    addSlot(p, "ro", "VARCHAR(20)", "richternr");
    addSlot(p, "r2", "VARCHAR(20)", "richternummer");
    addSlot(p, "r3", "VARCHAR(20)", "richternr");
    addSlot(p, "ra", "VARCHAR(10)", "richternr");
    p << col("port", "VARCHAR(50)") << col("puhrzeit", "VARCHAR(10)") << col("platitude", "VARCHAR(10)")
      << col("plongitude", "VARCHAR(10)") << col("karte", "BLOB") << col("pruefungart", "VARCHAR(10)")
      << col("rowsnr", "VARCHAR(50)") << col("r2wsnr", "VARCHAR(50)") << col("rawsnr", "VARCHAR(50)");
    p << col("manrede", "VARCHAR(10)") << col("mname", "VARCHAR(50)") << col("mvorname", "VARCHAR(50)")
      << col("mstrasse", "VARCHAR(50)") << col("mplz", "VARCHAR(10)") << col("mort", "VARCHAR(50)")
      << col("mtelefon", "VARCHAR(50)") << col("memail", "VARCHAR(50)") << col("mbank", "VARCHAR(50)")
      << col("miban", "VARCHAR(50)");
    p << col("mitteilung", "BLOB") << col("gemeldet", "VARCHAR(2)") << col("erschienen", "VARCHAR(2)")
      << col("durchgeprueft", "VARCHAR(2)") << col("bestanden", "VARCHAR(2)")
      << col("vorkommnisse", "VARCHAR(150)") << col("witterung", "VARCHAR(200)")
      << col("wasser", "VARCHAR(200)") << col("revier", "VARCHAR(200)") << col("wildbesatz", "VARCHAR(50)");
    p << col("tmailtext", "BLOB") << col("tmailzpo", "BOOLEAN", "'N'") << col("tmailfci", "BOOLEAN", "'N'")
      << col("tmaildate", "VARCHAR(15)") << col("tmailtest", "BOOLEAN", "'N'") << col("sendmail", "VARCHAR(100)")
      << col("rmailzpo", "BOOLEAN", "'N'") << col("rmailfci", "BOOLEAN", "'N'") << col("rmaildate", "VARCHAR(15)")
      << col("rmailtext", "BLOB") << col("rmailtest", "BOOLEAN", "'N'") << col("rmailpo", "BOOLEAN", "'N'")
      << col("rmailpl", "BOOLEAN", "'N'");
    // Last for the same reason as the flagged columns of MELDUNGEN.
    p << newCol("zposp", "BOOLEAN", "'N'");
    all << pruefungen;

    all << Table{QStringLiteral("RICHTER"),
                 {col("id", "INTEGER"), col("name", "VARCHAR(50)"), col("vorname", "VARCHAR(50)"),
                  col("strasse", "VARCHAR(50)"), col("plz", "VARCHAR(10)"), col("ort", "VARCHAR(100)"),
                  col("telefon", "VARCHAR(20)"), col("email", "VARCHAR(100)"), col("anrede", "VARCHAR(20)"),
                  col("bank", "VARCHAR(100)"), col("iban", "VARCHAR(30)"), col("verein", "VARCHAR(20)"),
                  col("richternummer", "VARCHAR(20)"), col("bp", "BOOLEAN", "'N'"), col("sw", "BOOLEAN", "'N'"),
                  col("hinweis", "TEXT"), col("ws", "BOOLEAN", "'N'"), col("zs", "BOOLEAN", "'N'"),
                  col("wsnr", "VARCHAR(10)")},
                 true};

    // No key here: the table has no id column for the key clause to refer to.
    all << Table{QStringLiteral("VERSION"), {col("dbversion", "VARCHAR(10)")}, false};
    return all;
}

// One column as it stands inside CREATE TABLE, for example "zahlung" BOOLEAN DEFAULT 'N', with the
// name in double quotes. The upgrade builds its own text and does not come through here.
QString columnDefinition(const Column& c)
{
    QString def = QLatin1Char('"') + c.name + QStringLiteral("\" ") + c.type;
    if (!c.defaultValue.isEmpty())
        def += QStringLiteral(" DEFAULT ") + c.defaultValue;
    return def;
}

} // namespace

int Column::width() const
{
    // The optional space matters: wttermin is declared as "VARCHAR (20)" and still yields 20. The
    // pattern is anchored at both ends and case-sensitive, so "TEXT", "BLOB" or a lower-case
    // "varchar(20)" give 0. SQLite does not enforce the declared length, so a limit has to come
    // from the caller using this number.
    static const QRegularExpression re(QStringLiteral("^VARCHAR\\s*\\((\\d+)\\)$"));
    const QRegularExpressionMatch m = re.match(type);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// The pointer leads into the column list of this table and holds as long as that list is neither
// changed nor destroyed. For tables taken from tables() that is until the program ends.
const Column* Table::column(const QString& columnName) const
{
    for (const Column& c : columns)
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QStringList Table::columnNames() const
{
    QStringList names;
    for (const Column& c : columns)
        names << c.name;
    return names;
}

const QList<Table>& tables()
{
    // Built on the first call and constant afterwards, which keeps the pointers handed out by
    // table() and Table::column() valid.
    static const QList<Table> all = buildTables();
    return all;
}

const Table* table(const QString& name)
{
    for (const Table& t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// There is no IF NOT EXISTS, so running the statement on a database that already has the table
// fails. With previousVersion set, PRUEFUNGEN comes out without zposp and MELDUNGEN without its
// last ten columns.
QString createStatement(const Table& t, bool previousVersion)
{
    QStringList defs;
    for (const Column& c : t.columns)
        if (!(previousVersion && c.sinceV002))
            defs << columnDefinition(c);
    // SQLite accepts table constraints only after the last column definition, so this has to
    // follow the loop. AUTOINCREMENT keeps the id of a deleted row from being given out again.
    if (t.hasKey)
        defs << QStringLiteral("PRIMARY KEY(\"id\" AUTOINCREMENT)");
    return QStringLiteral("CREATE TABLE \"") + t.name + QStringLiteral("\" (") + defs.join(QStringLiteral(", "))
           + QLatin1Char(')');
}

const QList<Index>& indexes()
{
    // SQLite matches an existing index by its name. If the columns change under the same name, IF
    // NOT EXISTS leaves the old index of an existing database as it is.
    static const QList<Index> all{
        {QStringLiteral("MELDUNGEN_pruefung"), QStringLiteral("MELDUNGEN"),
         {QStringLiteral("pruefung")}}};
    return all;
}

QString createIndexStatement(const Index& index)
{
    QStringList columns;
    for (const QString& c : index.columns)
        columns << QLatin1Char('"') + c + QLatin1Char('"');
    return QStringLiteral("CREATE INDEX IF NOT EXISTS \"") + index.name + QStringLiteral("\" ON \"") + index.table
           + QStringLiteral("\" (") + columns.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Each statement works once per database, as SQLite refuses a column that is already there.
// PRUEFUNGEN gives one statement and MELDUNGEN ten.
QStringList upgradeStatements()
{
    QStringList statements;
    for (const QString& name : {QStringLiteral("PRUEFUNGEN"), QStringLiteral("MELDUNGEN")}) {
        // The result of table() is used unchecked, so both names in the list above must exist in
        // buildTables.
        for (const Column& c : table(name)->columns) {
            if (!c.sinceV002)
                continue;
            // The first result is: Alter Table PRUEFUNGEN ADD COLUMN zposp BOOLEAN DEFAULT 'N'.
            // Rows already stored then read as 'N', while a column without a default, such as
            // preis, reads as NULL in them.
            QString s = QStringLiteral("Alter Table ") + name + QStringLiteral(" ADD COLUMN ") + c.name
                        + QLatin1Char(' ') + c.type;
            if (!c.defaultValue.isEmpty())
                s += QStringLiteral(" DEFAULT ") + c.defaultValue;
            statements << s;
        }
    }
    return statements;
}

// An unknown table, an unknown column and a type without a length all give 0, so a misspelt name
// shows up as a field without a limit and not as an error.
int columnWidth(const QString& tableName, const QString& columnName)
{
    const Table* t = table(tableName);
    const Column* c = t ? t->column(columnName) : nullptr;
    return c ? c->width() : 0;
}

// PRUEFUNGEN and MELDUNGEN must exist before the triggers are created. Deleting an exam removes
// its text rows and its entry rows alike. Deleting an entry removes the rows carrying its id; the
// text rows stay, because automatically assigned ids start at 1 and never equal 0.
QStringList confirmTableStatements()
{
    // One row per exam and kind for the text (meldung 0), one per entry and kind for the date of
    // the last mail. meldung is 0 rather than NULL so that the unique key holds for text rows too.
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS \"MAILVERSAND\" ("
                           "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "\"pruefung\" INTEGER NOT NULL, "
                           "\"meldung\" INTEGER NOT NULL DEFAULT 0, "
                           "\"art\" VARCHAR(20) NOT NULL, "
                           "\"text\" TEXT, "
                           "\"gesendet\" VARCHAR(20), "
                           "UNIQUE (\"pruefung\", \"meldung\", \"art\"))"),
            QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"MAILVERSAND_PRUEFUNG_GELOESCHT\" AFTER DELETE ON "
                           "\"PRUEFUNGEN\" BEGIN DELETE FROM \"MAILVERSAND\" WHERE \"pruefung\" = OLD.\"id\"; END"),
            QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"MAILVERSAND_MELDUNG_GELOESCHT\" AFTER DELETE ON "
                           "\"MELDUNGEN\" BEGIN DELETE FROM \"MAILVERSAND\" WHERE \"meldung\" = OLD.\"id\"; END")};
}

} // namespace qenta::store
