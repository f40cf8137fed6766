/*
 * Holds the result of a statement in memory, with a cursor, a filter and editing of the current
 * row, and writes single rows back by their id. open() takes its rows from the thread of
 * readInAdvance() or from readRows(), and takeRows() installs them. m_records owns the rows,
 * m_visible points to those the filter lets through, and m_current is a position in m_visible.
 * Moving, closing, refreshing and filtering first end a pending edit through checkBrowseMode().
 * While rows come and go, m_reshaping is set, so that moveTo() ignores views reacting to it.
 */
#include "dataset.h"

#include "app/error.h"
#include "store/database.h"
#include "store/schema.h"
#include "store/sqlitefile.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace qenta::ui {

// One row, with its values in the order of m_columns. While blobsPending is set the list can be
// shorter than m_columns, so a column that may be lazy is read through cell() and not by index.
struct Dataset::Record
{
    QVariantList values;
    bool blobsPending = false; // the lazy BLOB columns are not read yet
};

namespace {

// A problem of the file itself (damaged, read-only, a table missing) is said in German with what
// to do; any other error keeps the database's own text.
Error databaseError(const QSqlError& e, const QSqlDatabase& db)
{
    const QString text = store::sqlCause(e);
    const QString known = store::knownDatabaseProblemText(db.databaseName(), text);
    if (!known.isEmpty())
        return Error(known);
    return Error(text.isEmpty() ? QStringLiteral("Unbekannter Datenbankfehler") : text);
}

// Makes a name usable as an SQL identifier even if it is a reserved word: a"b becomes "a""b".
// Needed because names cannot be bound as values.
QString quoted(const QString& identifier)
{
    QString inner = identifier;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// A column default of the schema ("'N'", "0") as the value a new row starts with.
QVariant defaultOf(const store::Column& column)
{
    // No default gives a null value. "'it''s'" loses its outer quotes and becomes it's; "0" stays
    // the text 0.
    QString literal = column.defaultValue.trimmed();
    if (literal.isEmpty())
        return {};
    if (literal.size() >= 2 && literal.startsWith(QLatin1Char('\'')) && literal.endsWith(QLatin1Char('\'')))
        return literal.mid(1, literal.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return literal;
}

// Returns the query already executed and standing before its first row. Values are bound by
// position, so their order must be that of the question marks. A failure to prepare or to run is
// thrown.
QSqlQuery prepared(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    // Set before the statement runs; the rows are read once from front to back, so Qt need not
    // cache them.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw databaseError(q.lastError(), db);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw databaseError(q.lastError(), db);
    return q;
}

// A null that still carries a type becomes an empty QVariant, so nulls look alike whichever column
// they come from.
QVariant plain(const QVariant& v)
{
    return v.isNull() ? QVariant() : v;
}

} // namespace

// Matches the whole text, case-sensitively; "*" stands for any run of characters, also none, and
// "?" for exactly one. Only the last star is remembered, since letting an earlier one take more
// cannot help. For "a*c" and "abcc" the star first takes nothing, then "b"; "c" matches but text
// is left over, so the star takes "bc" and the last "c" ends the pattern.
bool wildcardMatch(const QString& pattern, const QString& text)
{
    qsizetype p = 0;
    qsizetype t = 0;
    qsizetype starP = -1;
    qsizetype starT = 0;
    while (t < text.size()) {
        // Tested before the plain comparison, or a "*" in the text would use up the star of the
        // pattern as an ordinary character.
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (starP >= 0) {
            // Mismatch: the last star takes one character more and the pattern goes on right
            // behind it.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // The text is used up; stars left over match nothing, anything else left over means no match.
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

Dataset::Dataset(QObject* parent, const QString& connectionName) : QObject(parent), m_connectionName(connectionName) {}

// Closing comes first, so a pending change is stored with the old statement still in place. With
// the same text the prepared query is kept, and readRows() only binds the new values.
void Dataset::setSql(const QString& sql, const QVariantList& values)
{
    close();
    if (sql != m_sql)
        m_prepared.reset();
    m_sql = sql;
    m_sqlValues = values;
}

void Dataset::setEagerColumns(const QStringList& columns)
{
    // Rows being read in advance and the prepared query both follow the old choice of columns.
    // Dropping the first waits for its thread. Rows already held stay as they are until the next
    // read.
    m_advance.reset();
    m_prepared.reset();
    m_eagerColumns = columns;
}

void Dataset::setTable(const QString& table)
{
    m_table = table;
}

void Dataset::setReadOnly(bool readOnly)
{
    // The pending edit is given up, not stored, and that happens while the dataset is still
    // writable.
    if (readOnly && (m_state == State::Edit || m_state == State::Insert))
        cancel();
    m_readOnly = readOnly;
    emit stateChanged(m_state); // controls and navigators re-read canModify()
}

// --- reading in advance ----------------------------------------------------------------------

namespace {

// Counts the commits made by any other connection to the file since `db` opened it.
qlonglong dataVersion(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    // -1 means the version is not known; run() then hands over no rows.
    if (!q.exec(QStringLiteral("PRAGMA data_version")) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// Which file a path names now: another file put in its place (a restore by another instance of
// the program) differs. On Windows a file open in SQLite cannot be replaced at all.
QByteArray fileIdentity(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    // The inode alone is not enough, since its number is unique only within one device. The empty
    // result of a failed stat() makes run() hand over no rows.
    return QByteArray::number(qulonglong(info.st_dev)) + ':' + QByteArray::number(qulonglong(info.st_ino));
#else
    return QFileInfo::exists(path) ? QByteArray("file") : QByteArray();
#endif
}

} // namespace

// The thread of readInAdvance(). It keeps its connection open, without a transaction, until open()
// asks whether the file changed since the rows were read.
class Dataset::Advance
{
public:
    Advance(const QString& path, const QString& sql, const QVariantList& values, const QStringList& eagerColumns,
            PrepareFirstRow prepare)
        : m_path(path)
        , m_prepare(std::move(prepare))
    {
        // The statement, its values and the columns are copied into the thread, so the dataset may
        // change its own meanwhile.
        m_thread = std::thread([this, sql, values, eagerColumns] { run(sql, values, eagerColumns); });
    }

    ~Advance()
    {
        {
            const std::lock_guard lock(m_mutex);
            // A check already asked for by take() is left standing; otherwise the thread is told
            // to end without one.
            if (m_ask == Ask::Nothing)
                m_ask = Ask::Finish;
        }
        m_wake.notify_all();
        // The lock is released by now, which the thread needs to get past its wait. Joining also
        // waits for a read or a call of m_prepare still running.
        m_thread.join();
    }

    const QString& path() const { return m_path; }

    // The rows when they were read and the file is the same and unchanged since; waits for them.
    std::optional<Rows> take()
    {
        std::unique_lock lock(m_mutex);
        // One condition variable serves both directions: run() waits for m_ask, take() for
        // m_checked. Each wait tests its own condition, so a wake-up meant for the other side does
        // no harm.
        m_ask = Ask::Check;
        m_wake.notify_all();
        m_wake.wait(lock, [this] { return m_checked; });
        return std::move(m_rows);
    }

private:
    // Nothing keeps the thread waiting, Check makes it compare the file and hand over the rows,
    // Finish lets it end with none.
    enum class Ask { Nothing, Check, Finish };

    // Reads the rows in one transaction, waits until take() or the destructor speaks, then hands
    // the rows over if the file is still the same, and last prepares the first row. An error while
    // reading is not reported: without rows, open() reads for itself and meets the error there.
    void run(const QString& sql, const QVariantList& values, const QStringList& eagerColumns)
    {
        // A Qt database connection may be used only in the thread that made it, so this thread
        // needs its own. The object's address keeps the name apart from those of other living
        // Advance objects.
        const QString name = QStringLiteral("advance-%1").arg(quintptr(this), 0, 16);
        {
            // Lives in an inner block because removeDatabase() below requires that no QSqlDatabase
            // or query of this connection is left.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            db.setDatabaseName(m_path);
            std::optional<Rows> rows;
            std::pair<QStringList, QVariantList> first; // the first row handed over, for m_prepare
            qlonglong version = -1;
            QByteArray file;
            if (db.open() && db.transaction()) { // one snapshot for the rows and their version
                try {
                    // Taken before the rows are read, so a file put in place after this point
                    // shows up as a difference in the later check.
                    file = fileIdentity(m_path);
                    rows = readRows(db, sql, values, eagerColumns);
                    // open() makes the first row current, so its lazy columns are needed at once
                    // and are read here too.
                    if (!rows->records.empty() && rows->records.front()->blobsPending) {
                        Record* first = rows->records.front().get();
                        readLazyColumns(db, rows->lazyTable, rows->columns, rows->lazyColumns, first);
                    }
                    version = dataVersion(db);
                } catch (...) {
                    rows.reset();
                }
                // Ends the snapshot. Inside a read transaction the later dataVersion() could not
                // see commits made after it began.
                db.commit();
            }
            if (!rows)
                db.close(); // nothing to offer: the file is not held meanwhile

            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_ask != Ask::Nothing; });
            const bool asked = m_ask == Ask::Check;
            // The version numbers can be compared only on the same connection, which is why this
            // one stayed open. If one condition fails, m_rows stays empty and open() reads the
            // rows itself.
            if (asked && rows && version >= 0 && !file.isEmpty() && dataVersion(db) == version &&
                fileIdentity(m_path) == file) {
                // Copied before the rows are moved away; it stays empty if there is no m_prepare
                // or no complete first row.
                if (m_prepare && !rows->records.empty() && !rows->records.front()->blobsPending)
                    first = {rows->columns, rows->records.front()->values};
                m_rows = std::move(rows);
            }
            // Set whether or not there are rows, since take() waits for this flag and not for the
            // rows.
            m_checked = true;
            // take() can go on from here; closing the connection and preparing the first row no
            // longer hold it up.
            lock.unlock();
            m_wake.notify_all();
            db.close();
            if (!first.first.isEmpty()) { // set only for rows handed over
                try {
                    m_prepare(first.first, first.second);
                } catch (...) {
                    // only a help: the window does the same work itself
                }
            }
        }
        QSqlDatabase::removeDatabase(name);
    }

    const QString m_path;
    const PrepareFirstRow m_prepare;
    // Guards m_ask, m_checked and m_rows, which both threads use.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    Ask m_ask = Ask::Nothing;
    bool m_checked = false;
    std::optional<Rows> m_rows;
    std::thread m_thread; // last: starts when everything above is made
};

// Uses the statement, values and eager columns as they are now, so they must be set before;
// setSql() and setEagerColumns() drop a read already started. An earlier read is dropped as well,
// after waiting for its thread.
void Dataset::readInAdvance(const QString& path, PrepareFirstRow prepare)
{
    m_advance.reset();
    m_advance = std::make_unique<Advance>(path, m_sql, m_sqlValues, m_eagerColumns, std::move(prepare));
}

// Here, where the thread of readInAdvance() is a whole type: destroying it waits for the thread.
Dataset::~Dataset() = default;

std::optional<Dataset::Rows> Dataset::takeAdvance()
{
    // Moved out at once, so one advance read serves at most one opening, whatever the outcome.
    std::unique_ptr<Advance> advance = std::move(m_advance);
    if (!advance)
        return std::nullopt;
    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    // Rows of another file are no use, nor are any when the connection is closed. Leaving here
    // destroys the advance and waits for its thread.
    if (!db.isOpen() || db.databaseName() != advance->path())
        return std::nullopt;
    std::optional<Rows> rows = advance->take();
    // Its thread may still be preparing the first row: ended later, not waited for here.
    m_advanceTaken = std::move(advance);
    return rows;
}

// --- opening and reading -------------------------------------------------------------------

struct Dataset::Prepared
{
    // Kept beside the query because it tells rowsOf() which columns the query reads and which are
    // left for later.
    Shape shape;
    QSqlQuery query;
};

// Runs the kept query with the present values if there is one, otherwise prepares afresh. When the
// kept query fails to run, its error is dropped and the fresh one decides: either it works or its
// error is thrown.
Dataset::Rows Dataset::readRows() const
{
    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isValid() || !db.isOpen())
        throw Error(QStringLiteral("Die Datenbankverbindung \"%1\" ist nicht geöffnet.").arg(m_connectionName));
    // The same statement with other values (the entries of another exam) runs as prepared last
    // time. A statement with values cannot run once the connection was closed (the values no
    // longer fit), so it is then prepared anew.
    if (m_prepared) {
        QSqlQuery& q = m_prepared->query;
        for (int i = 0; i < m_sqlValues.size(); ++i)
            q.bindValue(i, m_sqlValues[i]);
        if (q.exec()) {
            try {
                Rows rows = rowsOf(q, m_prepared->shape, db);
                q.finish(); // holds no read lock on the file until the next opening
                return rows;
            } catch (...) {
                // Reading broke off in the middle, so the query is not used again.
                m_prepared.reset();
                throw;
            }
        }
        m_prepared.reset();
    }
    Shape shape = shapeOf(db, m_sql, m_eagerColumns);
    QSqlQuery q = prepared(db, shape.sql, m_sqlValues);
    Rows rows = rowsOf(q, shape, db);
    q.finish();
    // A statement without values is not kept, because the check described above rests on its
    // values.
    if (!m_sqlValues.isEmpty())
        m_prepared.reset(new Prepared{std::move(shape), std::move(q)});
    return rows;
}

// Uses its arguments and no member of the dataset, so the thread of readInAdvance() can call it
// while the dataset is in use elsewhere.
Dataset::Rows Dataset::readRows(const QSqlDatabase& db, const QString& statement, const QVariantList& values,
                                const QStringList& eagerColumns)
{
    const Shape shape = shapeOf(db, statement, eagerColumns);
    QSqlQuery q = prepared(db, shape.sql, values);
    return rowsOf(q, shape, db);
}

Dataset::Shape Dataset::shapeOf(const QSqlDatabase& db, const QString& statement, const QStringList& eagerColumns)
{
    // "Select * from T ..." on a table with BLOB columns reads those (and the columns after them),
    // or every column but the eager ones, on demand, row by row: the exam list would otherwise
    // copy every map picture of every exam when it opens.
    Shape shape;
    // The statement runs unchanged unless the split below succeeds. For T with id, title, date,
    // map (BLOB), note and no eager columns, it reads id, title and date and leaves map and note
    // lazy. With title as the eager column it reads id and title and leaves the other three.
    shape.sql = statement;
    QStringList& lazy = shape.lazy;
    // Matches one table and an optional where or order part. A join or a list of columns does not
    // match and is read as written.
    static const QRegularExpression selectAll(
        QStringLiteral("^\\s*select\\s+(\\*)\\s+from\\s+(\\w+)(\\s+(where|order)\\b.*)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = selectAll.match(statement);
    if (m.hasMatch()) {
        const QString table = m.captured(2);
        QSqlQuery info = prepared(db, QStringLiteral("PRAGMA table_info(") + quoted(table) + QLatin1Char(')'), {});
        QStringList all;
        QStringList direct;
        bool hasId = false;
        // SQLite stores a row's columns in order: every column after a BLOB is reached only by
        // walking the BLOB's overflow pages, so those are read on demand as well.
        bool afterBlob = false;
        while (info.next()) {
            const QString name = info.value(1).toString();
            all << name;
            const bool isId = name.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0;
            hasId = hasId || isId;
            afterBlob = afterBlob || info.value(2).toString().compare(QLatin1String("BLOB"), Qt::CaseInsensitive) == 0;
            // With a list of eager columns the id is read even if the list omits it, because the
            // lazy columns are later fetched by it.
            const bool eager = eagerColumns.isEmpty()
                                   ? !afterBlob
                                   : isId || eagerColumns.contains(name, Qt::CaseInsensitive);
            if (eager)
                direct << quoted(name);
            else
                lazy << name;
        }
        // The split needs an id to fetch by, something to leave out and something to read now.
        // Otherwise the lazy list is emptied and all columns are read together.
        if (hasId && !lazy.isEmpty() && !direct.isEmpty()) {
            // Only the star is replaced, so the where and order parts stay as they were and take
            // the same values.
            shape.sql = statement.left(m.capturedStart(1)) + direct.join(QStringLiteral(", ")) +
                        statement.mid(m.capturedEnd(1));
            // All columns in table order, the lazy ones included, so a column has the same index
            // as in a full read.
            shape.columns = all;
            shape.lazyTable = table;
        } else {
            lazy.clear();
        }
    }
    return shape;
}

// Builds the records from an executed query. In a split statement the result has fewer columns
// than the row, so target maps each result column to its place. For id, title, date, map, note
// with the last two lazy, target is 0, 1, 2, lazyColumns is 3, 4 and width is 3. With only id and
// note read, target is 0, 4 and width is 5.
Dataset::Rows Dataset::rowsOf(QSqlQuery& q, const Shape& shape, const QSqlDatabase& db)
{
    Rows rows;
    rows.columns = shape.columns;
    rows.lazyTable = shape.lazyTable;
    const QStringList& lazy = shape.lazy;
    const QSqlRecord rec = q.record();
    QList<int> target; // position in the row of each column read
    if (rows.lazyTable.isEmpty()) {
        for (int i = 0; i < rec.count(); ++i) {
            rows.columns << rec.fieldName(i);
            target << i;
        }
    } else {
        for (int i = 0; i < rec.count(); ++i)
            target << int(rows.columns.indexOf(rec.fieldName(i)));
        for (const QString& name : std::as_const(lazy))
            rows.lazyColumns << int(rows.columns.indexOf(name));
    }
    const int n = int(rows.columns.size());
    const int read = int(target.size());
    // A row whose other columns are still to be read holds only the columns up to the last one
    // read (for the exam list: id, title, date); loading the rest makes it whole.
    const int width = rows.lazyColumns.isEmpty() ? n : *std::max_element(target.cbegin(), target.cend()) + 1;
    while (q.next()) {
        auto r = std::make_unique<Record>();
        // Places of lazy columns within the width hold empty values until they are loaded.
        r->values.resize(width);
        for (int i = 0; i < read; ++i)
            r->values[target[i]] = plain(q.value(i));
        r->blobsPending = !rows.lazyColumns.isEmpty();
        rows.records.push_back(std::move(r));
    }
    // next() returns false at the end and on an error alike; without this check a read that broke
    // off would pass for a shorter result.
    if (q.lastError().isValid())
        throw databaseError(q.lastError(), db);
    return rows;
}

// Loads the lazy columns of a row when one of them is first asked for; other columns cost no
// query. The reference becomes invalid when the record's values are resized, which that first load
// does.
const QVariant& Dataset::cell(Record* record, int column) const
{
    if (record->blobsPending && m_lazy.testBit(column))
        loadBlobs(record);
    return record->values[column];
}

void Dataset::loadBlobs(Record* record) const
{
    if (!record->blobsPending)
        return;
    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    // The statement stays prepared while these rows are held: making another exam current reads
    // its picture and further columns, and parsing that statement cost as much as running it.
    if (!m_lazyQuery) {
        auto q = std::make_unique<QSqlQuery>(db);
        q->setForwardOnly(true);
        if (!q->prepare(lazyColumnsSql(m_lazyTable, m_columns, m_lazyColumns)))
            throw databaseError(q->lastError(), db);
        m_lazyQuery = std::move(q);
    }
    // The id must be in the row already, as it is what the lazy columns are fetched by.
    m_lazyQuery->bindValue(0, record->values[idColumn(m_columns)]);
    if (!m_lazyQuery->exec()) {
        // The connection was closed (and maybe opened again) meanwhile: prepared anew.
        m_lazyQuery.reset();
        readLazyColumns(db, m_lazyTable, m_columns, m_lazyColumns, record);
        return;
    }
    // The row may be shorter than m_columns, and storeLazyColumns() writes by index, so it is
    // brought to full width first.
    record->values.resize(m_columns.size());
    storeLazyColumns(*m_lazyQuery, m_lazyColumns, record);
    m_lazyQuery->finish(); // holds no read lock on the file until the next row
}

// Returns the size of the list when there is no id. Rows with lazy columns come from tables that
// have one, since shapeOf() splits no others.
qsizetype Dataset::idColumn(const QStringList& columns)
{
    qsizetype id = 0;
    while (id < columns.size() && columns[id].compare(QLatin1String("id"), Qt::CaseInsensitive) != 0)
        ++id;
    return id;
}

// The names follow the order of lazyColumns, which storeLazyColumns() relies on when it assigns by
// position. For map and note of T this gives SELECT "map", "note" FROM "T" WHERE id = ?.
QString Dataset::lazyColumnsSql(const QString& table, const QStringList& columns, const QList<int>& lazyColumns)
{
    QStringList names;
    for (int c : lazyColumns)
        names << quoted(columns[c]);
    return QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + quoted(table) +
           QStringLiteral(" WHERE id = ?");
}

void Dataset::storeLazyColumns(QSqlQuery& q, const QList<int>& lazyColumns, Record* record)
{
    if (q.next()) // a row deleted meanwhile keeps null values
        for (int i = 0; i < lazyColumns.size(); ++i)
            record->values[lazyColumns[i]] = plain(q.value(i));
    // Cleared even if no row was found, so the row is not asked for again each time one of its
    // cells is read.
    record->blobsPending = false;
}

// The same load with a query of its own and without members. The advance thread uses it, and
// loadBlobs() falls back on it when its kept query fails.
void Dataset::readLazyColumns(const QSqlDatabase& db, const QString& table, const QStringList& columns,
                              const QList<int>& lazyColumns, Record* record)
{
    QSqlQuery q = prepared(db, lazyColumnsSql(table, columns, lazyColumns), {record->values[idColumn(columns)]});
    record->values.resize(columns.size());
    storeLazyColumns(q, lazyColumns, record);
}

// Replaces rows and columns together. It leaves m_current and m_state alone and emits nothing: the
// callers set both and send the signals around it.
void Dataset::takeRows(Rows&& rows)
{
    m_lazyQuery.reset();
    // Emptied before m_records is replaced, because its plain pointers lead into records that are
    // destroyed by that.
    m_visible.clear();
    m_records = std::move(rows.records);
    m_columns = rows.columns;
    m_lazyTable = rows.lazyTable;
    m_lazyColumns = rows.lazyColumns;
    m_lazy = QBitArray(int(m_columns.size()));
    for (int c : std::as_const(m_lazyColumns))
        m_lazy.setBit(c);
    m_columnIndex.clear();
    // Of two equal names (a join), the first one counts.
    for (int i = int(m_columns.size()) - 1; i >= 0; --i)
        m_columnIndex.insert(m_columns[i].toLower(), i);
    m_backup.clear();
    m_modified.clear();
    // Comes after the column index is built, since the filter looks its column up there. A filter
    // set while the dataset was closed takes effect here.
    applyFilter();
}

void Dataset::applyFilter()
{
    m_visible.clear();
    // If the result does not have the filter column, c is -1 and the loop hides every row.
    const int c = m_filterColumn.isEmpty() ? -1 : columnIndex(m_filterColumn);
    for (const auto& r : m_records) {
        if (!m_filterColumn.isEmpty()) {
            if (c < 0)
                continue;
            // A filter on a lazy column loads that column for each row, one query per row.
            const QVariant& v = cell(r.get(), c);
            if (v.isNull())
                continue;
            const QString t = v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
            // An empty text counts as no value, as everywhere in the program.
            if (t.isEmpty() || !wildcardMatch(m_filterPattern, t))
                continue;
        }
        m_visible.push_back(r.get());
    }
}

// Signals come in a fixed order: the reset pair, then the state, the values, afterOpen, and
// afterScroll only if there is a row.
void Dataset::open()
{
    if (isActive())
        return;
    std::optional<Rows> advance = takeAdvance();
    // Reading is done before the first signal, so if it throws, the dataset is still closed and no
    // view has been told of a reset.
    Rows rows = advance ? std::move(*advance) : readRows();
    m_reshaping = true;
    emit aboutToReset();
    takeRows(std::move(rows));
    m_state = State::Browse;
    m_current = m_visible.empty() ? -1 : 0;
    emit reset();
    m_reshaping = false;
    emit stateChanged(m_state);
    emit valuesChanged();
    emit afterOpen();
    if (m_current >= 0)
        emit afterScroll();
}

void Dataset::close()
{
    m_advance.reset(); // closing the connection (a restore, another file) must not find it held
    m_advanceTaken.reset();
    if (!isActive())
        return;
    // Stores a pending change. If that throws, the dataset stays open with the change still in it.
    checkBrowseMode();
    m_reshaping = true;
    emit aboutToReset();
    // The filter is not part of the rows: its column and pattern stay and apply again at the next
    // open().
    takeRows({});
    m_current = -1;
    m_state = State::Inactive;
    emit reset();
    m_reshaping = false;
    emit stateChanged(m_state);
    emit valuesChanged();
}

void Dataset::refresh()
{
    checkActive();
    checkBrowseMode();
    const int idColumn = columnIndex(QStringLiteral("id"));
    // Taken after checkBrowseMode(), so a row just stored for the first time already has its id.
    const QVariant id = (idColumn >= 0 && currentRecord()) ? currentRecord()->values[idColumn] : QVariant();
    const int oldRow = m_current;

    Rows rows = readRows(); // a failing statement leaves the rows as they were
    m_reshaping = true;
    emit aboutToReset();
    takeRows(std::move(rows));
    m_current = -1;
    const int newId = columnIndex(QStringLiteral("id"));
    if (!id.isNull() && newId >= 0) {
        for (size_t i = 0; i < m_visible.size(); ++i)
            if (m_visible[i]->values[newId] == id) {
                m_current = int(i);
                break;
            }
    }
    // The old row is gone or has no id: the cursor stays at its position as far as there are rows.
    // Position 7 with 5 rows left becomes 4, and -1 becomes 0.
    if (m_current < 0 && !m_visible.empty())
        m_current = std::clamp(oldRow, 0, int(m_visible.size()) - 1);
    emit reset();
    m_reshaping = false;
    emit valuesChanged();
    if (m_current >= 0)
        emit afterScroll();
}

// --- columns and values ----------------------------------------------------------------------

QStringList Dataset::columnNames() const
{
    if (isActive())
        return m_columns;
    const store::Table* t = store::table(m_table);
    return t ? t->columnNames() : QStringList();
}

// An open dataset answers from the columns of its result, a closed one from the schema of m_table,
// so controls can be bound before the first open().
bool Dataset::hasColumn(const QString& column) const
{
    if (isActive())
        return columnIndex(column) >= 0;
    const store::Table* t = store::table(m_table);
    return t && t->column(column);
}

// Asks the schema of m_table even while the dataset is open, so a column that table does not have,
// as in a join, counts as no BLOB.
bool Dataset::isBlobColumn(const QString& column) const
{
    const store::Table* t = store::table(m_table);
    const store::Column* c = t ? t->column(column) : nullptr;
    return c && c->isBlob();
}

bool Dataset::isBooleanColumn(const QString& column) const
{
    const store::Table* t = store::table(m_table);
    const store::Column* c = t ? t->column(column) : nullptr;
    return c && c->isBoolean();
}

// Finds names in any case and returns -1 for unknown ones. The index is empty while the dataset is
// closed.
int Dataset::columnIndex(const QString& column) const
{
    return m_columnIndex.value(column.toLower(), -1);
}

int Dataset::requireColumn(const QString& column) const
{
    checkActive();
    const int c = columnIndex(column);
    if (c < 0)
        throw Error(QStringLiteral("Die Spalte \"%1\" gibt es in der Abfrage nicht.").arg(column));
    return c;
}

QVariant Dataset::value(const QString& column) const
{
    const int c = requireColumn(column);
    Record* r = currentRecord();
    return r ? cell(r, c) : QVariant();
}

QString Dataset::text(const QString& column) const
{
    const QVariant v = value(column);
    // A BLOB read as text is taken as UTF-8, the form normalized() stores it in. A null gives an
    // empty string.
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

QVariant Dataset::valueAt(int row, const QString& column) const
{
    const int c = requireColumn(column);
    return valueAt(row, c);
}

// A row or column outside the range gives an empty value instead of an error, unlike the overload
// by name, which throws for an unknown column.
QVariant Dataset::valueAt(int row, int columnIndex) const
{
    if (row < 0 || row >= recordCount() || columnIndex < 0 || columnIndex >= m_columns.size())
        return {};
    return cell(m_visible[size_t(row)], columnIndex);
}

// Brings a value into the form its column holds: text for a BLOB column becomes UTF-8 bytes, bytes
// for another column become text, and an empty text for an INTEGER column becomes null. "12" for
// an INTEGER column stays text here; SQLite turns it into a number when it stores it. Columns the
// schema does not know are left alone.
QVariant Dataset::normalized(int columnIndex, const QVariant& value) const
{
    if (value.isNull())
        return {};
    const store::Table* t = store::table(m_table);
    const store::Column* c = t ? t->column(m_columns[columnIndex]) : nullptr;
    if (!c)
        return value;
    if (c->isBlob())
        return value.typeId() == QMetaType::QString ? QVariant(value.toString().toUtf8()) : value;
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    if (c->type.startsWith(QLatin1String("INTEGER")) && value.typeId() == QMetaType::QString &&
        value.toString().isEmpty())
        return {};
    return value;
}

// The first change of a row in Browse state starts the edit by itself; further changes go into the
// same edit. Nothing reaches the database before post().
void Dataset::setValue(const QString& column, const QVariant& value)
{
    const int c = requireColumn(column);
    if (m_columns[c].compare(QLatin1String("id"), Qt::CaseInsensitive) == 0)
        throw Error(QStringLiteral("Die Spalte \"id\" vergibt die Datenbank; sie kann nicht gesetzt werden."));
    if (isEmpty())
        throw Error(QStringLiteral("Es gibt keinen Datensatz, in den \"%1\" geschrieben werden kann.").arg(column));
    checkWritable();
    const bool starting = m_state == State::Browse;
    if (starting)
        startEdit();
    currentRecord()->values[c] = normalized(c, value);
    // Marked even if the value equals the old one; writeRecord() writes the marked columns only.
    m_modified.insert(c);
    // Announced only now: controls refilled on the state change must see the new value.
    if (starting)
        setState(State::Edit);
    emit rowChanged(m_current);
    emit valuesChanged();
}

// --- cursor ----------------------------------------------------------------------------------

Dataset::Record* Dataset::currentRecord() const
{
    return m_current >= 0 && m_current < recordCount() ? m_visible[size_t(m_current)] : nullptr;
}

// valuesChanged goes out first, so controls that refill on it show the new row when the
// afterScroll handlers run.
void Dataset::setCurrent(int row, bool emitScroll)
{
    m_current = row;
    emit valuesChanged();
    if (emitScroll && row >= 0)
        emit afterScroll();
}

void Dataset::moveTo(int row)
{
    // Views move their current row by themselves while rows come and go; that is no user's move.
    if (m_reshaping)
        return;
    checkActive();
    if (row < 0 || row >= recordCount())
        throw Error(QStringLiteral("Den Datensatz %1 gibt es nicht.").arg(row + 1));
    if (row == m_current)
        return;
    // Storing or dropping a pending new row shifts positions: aim at the record, not the row.
    Record* target = m_visible[size_t(row)];
    // This can throw when a pending change cannot be stored, and the cursor then stays. With an
    // untouched new row at 2 and a move to 5, the new row is dropped, the target slides to 4, and
    // the search below finds it there.
    checkBrowseMode();
    const auto it = std::find(m_visible.begin(), m_visible.end(), target);
    const int index = int(it - m_visible.begin());
    if (index != m_current)
        setCurrent(index, true);
}

void Dataset::first()
{
    checkActive();
    // Returns quietly without rows, where moveTo(0) would throw.
    if (isEmpty())
        return;
    moveTo(0);
}

void Dataset::prior()
{
    checkActive();
    if (m_current > 0)
        moveTo(m_current - 1);
}

// On the last row nothing happens, and a pending edit is not stored either, since moveTo() is not
// reached.
void Dataset::next()
{
    checkActive();
    if (m_current >= 0 && m_current + 1 < recordCount())
        moveTo(m_current + 1);
}

void Dataset::last()
{
    checkActive();
    if (isEmpty())
        return;
    moveTo(recordCount() - 1);
}

// Compares as text, so the number 5 and the text "5" find the same row. Only visible rows are
// searched: one hidden by the filter is not found, and the cursor stays.
bool Dataset::locateId(const QVariant& id)
{
    const int c = requireColumn(QStringLiteral("id"));
    for (size_t i = 0; i < m_visible.size(); ++i) {
        const QVariant& v = m_visible[i]->values[c];
        if (!v.isNull() && v.toString() == id.toString()) {
            moveTo(int(i));
            return true;
        }
    }
    return false;
}

// --- editing ---------------------------------------------------------------------------------

void Dataset::checkActive() const
{
    if (!isActive())
        throw Error(QStringLiteral("Die Abfrage ist nicht geöffnet."));
}

// Called at the start of each editing method, before anything is changed. A dataset without a
// table can be read but not written.
void Dataset::checkWritable() const
{
    checkActive();
    if (m_readOnly)
        throw Error(QStringLiteral("Die Abfrage ist schreibgeschützt."));
    if (m_table.isEmpty())
        throw Error(QStringLiteral("Für diese Abfrage ist keine Tabelle zum Speichern angegeben."));
}

// Emits only on a real change, so calling it with the present state costs no refill of the
// controls.
void Dataset::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

// Ends an edit before the cursor or the rows change. Changes are stored through post(), whose
// error passes through and so stops the caller as well; without changes the edit is dropped.
void Dataset::checkBrowseMode()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    if (isModified()) {
        post();
        return;
    }
    // Nothing was set: an edit simply ends, an untouched new row goes again.
    if (m_state == State::Edit) {
        m_backup.clear();
        setState(State::Browse);
        emit valuesChanged();
        return;
    }
    const int row = m_current;
    m_reshaping = true;
    emit rowAboutToBeRemoved(row);
    // The pointer is kept because m_visible loses it first. Erasing from m_records then destroys
    // the row, so r must not be used afterwards.
    Record* r = m_visible[size_t(row)];
    m_visible.erase(m_visible.begin() + row);
    m_records.erase(std::find_if(m_records.begin(), m_records.end(), [r](const auto& p) { return p.get() == r; }));
    emit rowRemoved(row);
    m_reshaping = false;
    // The row that moved up becomes current, or the new last one: dropping row 4 of 0 to 4 leaves
    // 3, and dropping the only row leaves -1.
    m_current = m_visible.empty() ? -1 : std::min(row, int(m_visible.size()) - 1);
    setState(State::Browse);
    emit valuesChanged();
}

void Dataset::edit()
{
    checkWritable();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    // Without a row to edit, a new one is started, and the state becomes Insert instead of Edit.
    if (isEmpty()) {
        insert();
        return;
    }
    startEdit();
    setState(State::Edit);
}

// Saves the row for cancel() but leaves the state to the caller, because setValue() announces it
// only after writing its value. Loading also brings a short row to full width, so a value can be
// set in any of its columns.
void Dataset::startEdit()
{
    loadBlobs(currentRecord()); // cancel restores what was there, pictures included
    m_backup = currentRecord()->values;
    m_modified.clear();
}

void Dataset::insert()
{
    checkWritable();
    // Stores or drops what is pending before beforeInsert goes out; an error there means no new
    // row is begun.
    checkBrowseMode();
    emit beforeInsert();

    auto record = std::make_unique<Record>();
    const store::Table* t = store::table(m_table);
    // The defaults are for display and are not marked as modified: the INSERT leaves such columns
    // out, and the database fills in its own default.
    for (const QString& name : std::as_const(m_columns)) {
        const store::Column* c = t ? t->column(name) : nullptr;
        record->values << (c ? defaultOf(*c) : QVariant());
    }
    // Read only now, as a beforeInsert handler may have moved the cursor.
    Record* cur = currentRecord();
    const int row = m_current < 0 ? 0 : m_current;
    m_reshaping = true;
    emit rowAboutToBeInserted(row);
    Record* raw = record.get();
    // The new row goes before the current one in both lists, so m_records keeps the order of
    // m_visible even when hidden rows lie between. Without a current row it goes to the end of
    // m_records. The filter is not applied to it.
    auto at = cur ? std::find_if(m_records.begin(), m_records.end(), [cur](const auto& p) { return p.get() == cur; })
                  : m_records.end();
    m_records.insert(at, std::move(record));
    m_visible.insert(m_visible.begin() + row, raw);
    m_current = row;
    m_backup.clear();
    m_modified.clear();
    emit rowInserted(row);
    m_reshaping = false;
    setState(State::Insert);
    emit valuesChanged();
    emit afterInsert();
    // An afterInsert handler may have dropped the new row or moved on; afterScroll is sent only if
    // the row is still current.
    if (currentRecord() == raw)
        emit afterScroll();
}

void Dataset::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    // Handlers may still set values here; they are marked like others and written below.
    emit beforePost();
    if (m_state != State::Edit && m_state != State::Insert)
        return; // a handler ended the edit itself
    // If this throws, the state, the backup and the marks stay as they are, so the user can
    // correct the row and try again or cancel.
    writeRecord(currentRecord());
    m_backup.clear();
    m_modified.clear();
    setState(State::Browse);
    emit rowChanged(m_current);
    emit valuesChanged();
    emit afterPost();
}

// Writes only the marked columns, so a change made elsewhere to another column of the same row is
// not overwritten. The id is never among them.
void Dataset::writeRecord(Record* record)
{
    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    const store::Table* t = store::table(m_table);
    const int idColumn = columnIndex(QStringLiteral("id"));

    QList<int> columns(m_modified.cbegin(), m_modified.cend());
    // A set has no fixed order; sorting gives the same columns the same statement text each time.
    std::sort(columns.begin(), columns.end());
    // Columns of a joined or computed result that the table does not have are not written.
    columns.erase(std::remove_if(columns.begin(), columns.end(),
                                 [&](int c) { return c == idColumn || (t && !t->column(m_columns[c])); }),
                  columns.end());

    if (m_state == State::Insert) {
        QString sql = QStringLiteral("INSERT INTO ") + quoted(m_table);
        QVariantList values;
        // A column list may not be empty in SQL, so a row without values to write needs this form.
        if (columns.isEmpty()) {
            sql += QStringLiteral(" DEFAULT VALUES");
        } else {
            QStringList names;
            QStringList marks;
            for (int c : std::as_const(columns)) {
                names << quoted(m_columns[c]);
                marks << QStringLiteral("?");
                values << record->values[c];
            }
            sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                   marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        const QSqlQuery q = prepared(db, sql, values);
        const QVariant id = q.lastInsertId();
        if (!id.isValid())
            throw Error(
                QStringLiteral("Die Datenbank hat für den neuen Datensatz in \"%1\" keine id vergeben.").arg(m_table));
        // Fetches the id and whatever the database filled in, so the row in memory equals the
        // stored one.
        rereadRecord(record, id);
        return;
    }

    // Only columns that the table does not have were changed: there is nothing to write, and
    // post() still ends the edit.
    if (columns.isEmpty())
        return;
    if (idColumn < 0 || record->values[idColumn].isNull())
        throw Error(QStringLiteral("Der Datensatz hat keine id und kann nicht gespeichert werden."));
    QStringList sets;
    QVariantList values;
    for (int c : std::as_const(columns)) {
        sets << quoted(m_columns[c]) + QStringLiteral(" = ?");
        values << record->values[c];
    }
    // The id comes last because its question mark does. Changing title of row 7 runs UPDATE "T"
    // SET "title" = ? WHERE id = ? with the title and 7.
    values << record->values[idColumn];
    const QSqlQuery q = prepared(db,
                                 QStringLiteral("UPDATE ") + quoted(m_table) + QStringLiteral(" SET ") +
                                     sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE id = ?"),
                                 values);
    // SQLite counts the rows matched, even if the values were the same, so anything but 1 means
    // the row is gone.
    if (q.numRowsAffected() != 1)
        throw Error(
            QStringLiteral("Der Datensatz mit der id %1 wurde nicht gespeichert: es gibt ihn in \"%2\" nicht mehr.")
                .arg(record->values[idColumn].toString(), m_table));
}

void Dataset::rereadRecord(Record* record, const QVariant& id)
{
    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    QSqlQuery q =
        prepared(db, QStringLiteral("SELECT * FROM ") + quoted(m_table) + QStringLiteral(" WHERE id = ?"), {id});
    if (!q.next()) {
        // The row exists (it was just inserted); without it at least the id is known.
        const int c = columnIndex(QStringLiteral("id"));
        if (c >= 0)
            record->values[c] = id;
        return;
    }
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        // Matched by name, as the order of the table need not be that of the result. Columns the
        // result lacks are skipped, and those the table lacks keep their values.
        const int c = columnIndex(rec.fieldName(i));
        if (c >= 0)
            record->values[c] = plain(q.value(i));
    }
    // All columns of the table were read, the BLOBs too, so no lazy load is due.
    record->blobsPending = false;
}

void Dataset::cancel()
{
    if (m_state == State::Edit) {
        // The values are back before the state change is announced, so controls that refill on it
        // show the old ones.
        currentRecord()->values = m_backup;
        m_backup.clear();
        m_modified.clear();
        setState(State::Browse);
        emit rowChanged(m_current);
        emit valuesChanged();
    } else if (m_state == State::Insert) {
        // Forgetting the marks makes the entered values count for nothing, so the call below
        // removes the row instead of storing it.
        m_modified.clear();
        checkBrowseMode(); // drops the untouched row
        if (m_current >= 0)
            emit afterScroll();
    }
}

void Dataset::remove()
{
    checkWritable();
    if (isEmpty())
        return;
    // A row not stored yet has nothing to delete in the database: it is dropped, and neither
    // beforeDelete nor afterDelete is sent.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    // Followed by deleteFailed or afterDelete, so a handler that sets something up here can undo
    // or finish it.
    emit beforeDelete();
    Record* r = nullptr;
    try {
        if (m_state == State::Edit)
            cancel();
        // Set after cancel() and used further down to find the record in m_records. The visible
        // rows are not touched until the database has deleted the row, so after an error the row
        // is still there.
        r = currentRecord();
        const int idColumn = columnIndex(QStringLiteral("id"));
        if (idColumn < 0 || r->values[idColumn].isNull())
            throw Error(QStringLiteral("Der Datensatz hat keine id und kann nicht gelöscht werden."));
        exec(QStringLiteral("DELETE FROM ") + quoted(m_table) + QStringLiteral(" WHERE id = ?"), {r->values[idColumn]});
    } catch (...) {
        emit deleteFailed();
        throw;
    }

    const int row = m_current;
    m_reshaping = true;
    emit rowAboutToBeRemoved(row);
    // The pointer leaves m_visible before the record is destroyed, so m_visible never leads to a
    // row that no longer exists.
    m_visible.erase(m_visible.begin() + row);
    m_records.erase(std::find_if(m_records.begin(), m_records.end(), [r](const auto& p) { return p.get() == r; }));
    emit rowRemoved(row);
    m_reshaping = false;
    m_current = m_visible.empty() ? -1 : std::min(row, int(m_visible.size()) - 1);
    emit valuesChanged();
    emit afterDelete();
    if (m_current >= 0)
        emit afterScroll();
}

// --- filter and one-off statements -----------------------------------------------------------

void Dataset::setFilter(const QString& column, const QString& pattern)
{
    // While the dataset is closed, the schema of m_table is asked; a column the statement does not
    // select then passes, and open() hides every row.
    if (!hasColumn(column))
        throw Error(QStringLiteral("Die Spalte \"%1\" gibt es in der Abfrage nicht.").arg(column));
    changeFilter(column, pattern);
}

void Dataset::clearFilter()
{
    // Without a filter nothing changes, which spares the views a reset and the user the end of a
    // pending edit.
    if (isActive() && m_filterColumn.isEmpty())
        return;
    changeFilter(QString(), QString());
}

void Dataset::changeFilter(const QString& column, const QString& pattern)
{
    // Only noted while closed; takeRows() applies it when the rows arrive.
    if (!isActive()) {
        m_filterColumn = column;
        m_filterPattern = pattern;
        return;
    }
    checkBrowseMode();
    // Taken after checkBrowseMode(), which may destroy an untouched new row. Filtering destroys no
    // record, so the pointer stays valid to the end.
    Record* before = currentRecord();
    m_reshaping = true;
    emit aboutToReset();
    m_filterColumn = column;
    m_filterPattern = pattern;
    applyFilter();
    const auto it = std::find(m_visible.begin(), m_visible.end(), before);
    // The current row stays current if the new filter shows it. Otherwise the first visible row
    // takes its place, or -1 if there is none.
    m_current = it != m_visible.end() ? int(it - m_visible.begin()) : (m_visible.empty() ? -1 : 0);
    emit reset();
    m_reshaping = false;
    emit valuesChanged();
    // If the same record is still current, the cursor has not moved for the user, even if its
    // position has changed.
    if (m_current >= 0 && currentRecord() != before)
        emit afterScroll();
}

// Runs a statement on the dataset's connection and returns the number of rows it changed. The rows
// held in memory are not updated by it; refresh() reads them again.
int Dataset::exec(const QString& sql, const QVariantList& values)
{
    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isValid() || !db.isOpen())
        throw Error(QStringLiteral("Die Datenbankverbindung \"%1\" ist nicht geöffnet.").arg(m_connectionName));
    return prepared(db, sql, values).numRowsAffected();
}

} // namespace qenta::ui
