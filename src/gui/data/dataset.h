#pragma once

#include "connection.h"

#include <QBitArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSqlDatabase;
class QSqlQuery;

namespace qenta::ui {

// True when text matches pattern, where "*" stands for any run of characters and "?" for any
// single character; every other character stands for itself (case-sensitive).
bool wildcardMatch(const QString& pattern, const QString& text);

// The result set of one statement, held in memory, with a cursor and the editing model of the
// windows: browse, edit, insert; post stores, cancel discards; moving the cursor stores pending
// changes first. Edits are written to the table set with setTable(), by the row's `id` and with
// bound values only.
//
// Every failing statement throws qenta::Error with the database's text. Handlers connected to the
// events run synchronously inside the call that emits them; an exception thrown by a handler of a
// "before" event aborts the operation and leaves the dataset as it was.
//
// Events, in the order they come:
//   open:    afterOpen, afterScroll (when there is a row)
//   move:    [beforePost, afterPost when changes were pending], afterScroll
//   insert:  [pending changes posted], beforeInsert, afterInsert, afterScroll
//   post:    beforePost (values may still be set here), afterPost
//   remove:  beforeDelete, afterDelete, afterScroll (when a row is left);
//            beforeDelete, deleteFailed when the row could not be deleted
//   cancel of an insert: afterScroll (the row that was current before becomes current again)
//   refresh: afterScroll (when there is a row)
// stateChanged and valuesChanged tell bound controls to update; valuesChanged comes whenever the
// current row, or a value of it, may have changed (also on open and close).
class Dataset final : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    Q_ENUM(State)

    explicit Dataset(QObject* parent = nullptr, const QString& connectionName = QLatin1String(mainConnectionName));
    ~Dataset() override;

    QString connectionName() const { return m_connectionName; }

    // The statement and its bound values. Setting it closes the dataset (see close()).
    // "Select * from T [where ...] [order by ...]" on a table with BLOB columns reads those
    // columns of a row, and every column stored after the first of them, only when one of them
    // is asked for.
    void setSql(const QString& sql, const QVariantList& values = {});
    QString sql() const { return m_sql; }
    // With "Select * from T ...": the columns read for every row when the dataset opens (the id
    // always); every other column of a row is read when one of them is first asked for. Empty, the
    // default: the columns stored before the table's first BLOB. Takes effect at the next opening.
    void setEagerColumns(const QStringList& columns);
    // The table that edits are written to (matched without regard to case against the schema,
    // which also gives the column defaults of new rows and the width limits of bound fields).
    void setTable(const QString& table);
    QString tableName() const { return m_table; }
    // A read-only dataset refuses edit, insert, post and delete.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    bool canModify() const { return !m_readOnly && !m_table.isEmpty(); }

    // Runs the statement and reads all rows; the first row becomes current. No-op when open.
    void open();
    // Starts reading the rows of the next open() in a thread of its own, on a connection of its
    // own to the file at `path` (read-only), so that the caller can go on meanwhile; the first row
    // is read whole. open() takes those rows when its connection is on the same path and nothing
    // was committed to the file since they were read; otherwise, or when reading failed, it reads
    // them itself. Changing the statement or the eager columns, or closing, drops them.
    // `prepare`, when given, runs in that thread after open() took the rows, with the first row
    // (column names and values): what is shown first of it can be made ready meanwhile.
    using PrepareFirstRow = std::function<void(const QStringList& columns, const QVariantList& values)>;
    void readInAdvance(const QString& path, PrepareFirstRow prepare = {});
    // Stores pending changes (call cancel() first to drop them), then releases the rows.
    void close();
    // Stores pending changes, runs the statement again and keeps the current row by its id
    // (else by its position). The row filter stays in force.
    void refresh();
    bool isActive() const { return m_state != State::Inactive; }
    State state() const { return m_state; }

    // Rows that pass the filter.
    int recordCount() const { return int(m_visible.size()); }
    bool isEmpty() const { return m_visible.empty(); }
    // Row of the cursor, -1 when closed or empty.
    int currentRow() const { return m_current; }

    void first();
    void prior();
    void next();
    void last();
    void moveTo(int row); // ignored while rows are being added or removed (views follow then)
    // Moves to the row with that id; false (cursor unchanged) when no row has it.
    bool locateId(const QVariant& id);

    // Column names of the open result, or of the table's schema while closed.
    QStringList columnNames() const;
    bool hasColumn(const QString& column) const;
    // Declared as BLOB in the table's schema: holds bytes. Other columns hold text or numbers.
    bool isBlobColumn(const QString& column) const;
    bool isBooleanColumn(const QString& column) const;

    // Values of the current row by column name (case-insensitive); null when the dataset is empty.
    // An unknown column, or a closed dataset, throws qenta::Error.
    QVariant value(const QString& column) const;
    // The value as text: BLOB bytes as UTF-8, null as an empty text.
    QString text(const QString& column) const;
    QVariant valueAt(int row, const QString& column) const;
    QVariant valueAt(int row, int columnIndex) const;
    int columnIndex(const QString& column) const; // -1 when unknown

    // Sets a value of the current row and starts editing it when browsing. Text given for a BLOB
    // column is stored as its UTF-8 bytes, bytes given for a text column as UTF-8 text; an empty
    // text for an INTEGER column is stored as null. `id` cannot be set.
    void setValue(const QString& column, const QVariant& value);
    // Columns set since editing began.
    bool isModified() const { return !m_modified.isEmpty(); }

    void edit();   // starts editing the current row (an empty dataset starts an insert instead)
    void insert(); // a new row before the current one, with the table's column defaults
    void post();   // stores the row being edited or inserted; no-op when browsing
    void cancel(); // drops the changes; a new row disappears again
    void remove(); // deletes the current row (an unsaved new row is cancelled instead)

    // Keeps only rows whose column matches pattern (see wildcardMatch; a null value or an empty
    // text never matches). Works on the rows already read; stores pending changes first.
    void setFilter(const QString& column, const QString& pattern);
    void clearFilter();
    bool isFiltered() const { return !m_filterColumn.isEmpty(); }

    // What deleting the current row takes with it, in German, for the delete confirmation of
    // navigators and grids (e.g. the exam's title, date and number of entries). Empty: nothing.
    void setDeleteDescription(std::function<QString()> describe) { m_describeDelete = std::move(describe); }
    QString deleteDescription() const { return m_describeDelete && !isEmpty() ? m_describeDelete() : QString(); }

    // Runs one statement with bound values on the dataset's connection; the rows of the dataset
    // are not touched. Returns the number of rows affected.
    int exec(const QString& sql, const QVariantList& values = {});

signals:
    void afterOpen();
    void afterScroll();
    void beforeInsert();
    void afterInsert();
    void beforePost();
    void afterPost();
    void beforeDelete();
    void afterDelete();
    // The deletion announced by beforeDelete did not happen (the database refused it); the
    // operation's error follows to the caller.
    void deleteFailed();
    void stateChanged(qenta::ui::Dataset::State state);
    void valuesChanged();

    // Row structure, for item models over the dataset.
    void aboutToReset();
    void reset();
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowChanged(int row);

private:
    struct Record;
    class Advance;

    void checkActive() const;
    void checkWritable() const;
    int requireColumn(const QString& column) const;
    // Posts pending changes, or drops an edit that changed nothing.
    void checkBrowseMode();
    void startEdit(); // the bookkeeping of edit(), without announcing the state
    void setState(State state);
    struct Rows
    {
        QStringList columns;
        std::vector<std::unique_ptr<Record>> records;
        QString lazyTable; // table the BLOB columns are read from on demand
        QList<int> lazyColumns;
    };
    // A statement as run: "Select * from T" with the columns read at once named, the others
    // (in `lazy`) read on demand from `lazyTable`.
    struct Shape
    {
        QString sql;
        QStringList columns; // all of the table's, when some are read on demand
        QString lazyTable;
        QStringList lazy;
    };
    struct Prepared;
    Rows readRows() const;
    static Shape shapeOf(const QSqlDatabase& db, const QString& statement, const QStringList& eagerColumns);
    // The rows of the executed `q`.
    static Rows rowsOf(QSqlQuery& q, const Shape& shape, const QSqlDatabase& db);
    static Rows readRows(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                         const QStringList& eagerColumns);
    // Reads the lazy columns of `record` (a row of a result with those columns) on `db` and makes
    // the row whole.
    static void readLazyColumns(const QSqlDatabase& db, const QString& table, const QStringList& columns,
                                const QList<int>& lazyColumns, Record* record);
    static QString lazyColumnsSql(const QString& table, const QStringList& columns, const QList<int>& lazyColumns);
    // Puts the lazy columns of the next result row of `q` into `record` (sized for all columns).
    static void storeLazyColumns(QSqlQuery& q, const QList<int>& lazyColumns, Record* record);
    static qsizetype idColumn(const QStringList& columns);
    std::optional<Rows> takeAdvance();
    void takeRows(Rows&& rows);
    // A value of a row, reading the row's BLOB columns first when they are still pending.
    const QVariant& cell(Record* record, int column) const;
    void loadBlobs(Record* record) const;
    void applyFilter();
    // Sets the filter (an empty column clears it) and keeps the current row where it stays visible.
    void changeFilter(const QString& column, const QString& pattern);
    Record* currentRecord() const;
    void setCurrent(int row, bool emitScroll);
    void writeRecord(Record* record);
    void rereadRecord(Record* record, const QVariant& id);
    QVariant normalized(int columnIndex, const QVariant& value) const;

    QString m_connectionName;
    QString m_sql;
    QVariantList m_sqlValues;
    QString m_table;
    bool m_readOnly = false;
    State m_state = State::Inactive;

    QStringList m_columns;
    QHash<QString, int> m_columnIndex; // lower-case name -> index
    QString m_lazyTable;
    QList<int> m_lazyColumns;
    QBitArray m_lazy; // by column index: read on demand
    mutable std::unique_ptr<QSqlQuery> m_lazyQuery; // reads them, while these rows are held
    mutable std::unique_ptr<Prepared> m_prepared;  // the statement with values, while it stays the same
    QStringList m_eagerColumns;
    std::vector<std::unique_ptr<Record>> m_records; // all rows read, in statement order
    std::vector<Record*> m_visible;                 // rows passing the filter
    int m_current = -1;

    QVariantList m_backup; // values of the edited row before editing
    QSet<int> m_modified;  // columns set while editing or inserting

    bool m_reshaping = false; // between a row structure signal and its end

    QString m_filterColumn;
    QString m_filterPattern;

    std::function<QString()> m_describeDelete;

    std::unique_ptr<Advance> m_advance;
    std::unique_ptr<Advance> m_advanceTaken; // its thread still preparing the first row
};

} // namespace qenta::ui
