/*
 * Shows the rows of a dataset in a QTableView and keeps the view's current row and the dataset's
 * cursor on the same record. bindGrid is the way in: it settles the column list, checks it against
 * the dataset, and then creates a GridBinding and a DatasetModel in that order. The model turns
 * the dataset's change signals into the begin/end calls Qt demands, while the binding carries row
 * choices one way and cursor moves the other. Two flags in the binding stop these two directions
 * from answering each other or acting on half-changed rows.
 */
#include "datasetmodel.h"

#include "app/error.h"
#include "common/guarded.h"
#include "common/prompts.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QTimer>

namespace qenta::ui {

// The first malformed entry throws, so a caller gets the whole list or nothing. "NAME|Name|120"
// gives a visible column 120 wide, "ID||-" a hidden one with an empty title. Column and width are
// trimmed, the title is kept with its blanks.
QList<GridColumn> parseGridColumns(const QStringList& entries)
{
    QList<GridColumn> columns;
    for (const QString& entry : entries) {
        const QStringList parts = entry.split(QLatin1Char('|'));
        bool ok = parts.size() == 3 && !parts[0].trimmed().isEmpty();
        GridColumn c;
        if (ok) {
            c.column = parts[0].trimmed();
            c.title = parts[1];
            const QString width = parts[2].trimmed();
            if (width == QLatin1String("-"))
                c.hidden = true;
            else
                c.width = width.toInt(&ok);
            // toInt clears ok for an empty or non-numeric width but accepts a sign, so "-5" is
            // refused here. A hidden column arrives with width 0 and passes.
            ok = ok && c.width >= 0;
        }
        if (!ok)
            throw Error(
                QStringLiteral("Die Spaltenangabe \"%1\" ist nicht von der Form \"Spalte|Titel|Breite\".").arg(entry));
        columns << c;
    }
    return columns;
}

DatasetModel::DatasetModel(Dataset* dataset, const QList<GridColumn>& columns, QObject* parent)
    : QAbstractTableModel(parent), m_dataset(dataset), m_columns(columns)
{
    // Both lists run parallel to m_columns and are indexed by the model's column number, so they
    // must be filled in the same order.
    for (const GridColumn& c : columns) {
        m_boolean << dataset->isBooleanColumn(c.column);
        m_blob << dataset->isBlobColumn(c.column);
    }
    // Qt wants the begin call before the rows change and the end call afterwards, hence a pair of
    // dataset signals for each kind of change.
    connect(dataset, &Dataset::aboutToReset, this, [this] { beginResetModel(); });
    connect(dataset, &Dataset::reset, this, [this] { endResetModel(); });
    connect(dataset, &Dataset::rowAboutToBeInserted, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(dataset, &Dataset::rowInserted, this, [this] { endInsertRows(); });
    connect(dataset, &Dataset::rowAboutToBeRemoved, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(dataset, &Dataset::rowRemoved, this, [this] { endRemoveRows(); });
    // A row outside the model, or a grid without columns, would give invalid indexes for
    // dataChanged.
    connect(dataset, &Dataset::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_dataset ? 0 : m_dataset->recordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_dataset || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const int c = index.column();
    if (m_blob[c])
        return {};
    // The column is looked up by name because the grid's order and choice of columns can differ
    // from the dataset's.
    const QVariant v = m_dataset->valueAt(index.row(), m_dataset->columnIndex(m_columns[c].column));
    if (m_boolean[c]) {
        // Exactly "Y" ticks the box; a null value or any other text leaves it unticked.
        if (role == Qt::CheckStateRole)
            return v.toString() == QLatin1String("Y") ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
    return {};
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return m_columns[section].title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Without Qt::ItemIsUserCheckable and Qt::ItemIsEditable the check boxes are display only.
Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

namespace {

// Keeps the view's current row and the dataset's cursor together, and deletes on Ctrl+Delete.
class GridBinding final : public QObject
{
public:
    GridBinding(QTableView* view, Dataset* dataset) : QObject(view), m_view(view), m_dataset(dataset)
    {
        // Connected before the model's own handlers: while rows come and go the view moves its
        // current row by itself, and the cursor is synchronised once the dataset has settled
        // (it always sends valuesChanged then).
        connect(dataset, &Dataset::aboutToReset, this, [this] { m_settling = true; });
        connect(dataset, &Dataset::rowAboutToBeInserted, this, [this] { m_settling = true; });
        connect(dataset, &Dataset::rowAboutToBeRemoved, this, [this] { m_settling = true; });
        connect(dataset, &Dataset::valuesChanged, this, [this] {
            m_settling = false;
            showCursor();
        });
    }

    // Needs the model to be set on the view already, because setModel gives the view a new
    // selection model and the connection is made to that one.
    void attach(DatasetModel* model)
    {
        m_model = model;
        connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& current) { rowChosen(current); });
        m_view->installEventFilter(this);
        showCursor();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_view && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
                // The key press is swallowed even when deleteRow does nothing, so the view never
                // handles it.
                deleteRow();
                return true;
            }
        }
        return false;
    }

private:
    void deleteRow()
    {
        Dataset* ds = m_dataset;
        if (!ds || !ds->isActive() || ds->isEmpty() || !ds->canModify())
            return;
        guarded(m_view->window(), [&] {
            if (Prompts::confirmDelete(m_view->window(), ds->deleteDescription()))
                ds->remove();
        });
    }

    // Keeps the current cell out of a hidden column: with column 0 hidden and 1 shown the result
    // is 1. If all are hidden it falls back to 0.
    int firstShownColumn() const
    {
        for (int c = 0; c < m_model->columnCount(); ++c)
            if (!m_view->isColumnHidden(c))
                return c;
        return 0;
    }

    // Carries the dataset's cursor into the view. A cursor of -1, or a dataset that is gone,
    // clears the selection.
    void showCursor()
    {
        if (!m_model)
            return;
        Dataset* ds = m_dataset;
        const int row = ds ? ds->currentRow() : -1;
        QItemSelectionModel* selection = m_view->selectionModel();
        // Nothing to do when the right row is current and selected; this also leaves the current
        // column where the user put it.
        if (row == selection->currentIndex().row() && (row < 0 || selection->isRowSelected(row, {})))
            return;
        // setCurrentIndex emits currentRowChanged at once, which lands in rowChosen; the flag
        // keeps that from being taken for a user's choice.
        m_showing = true;
        if (row < 0 || m_model->columnCount() == 0)
            selection->clear();
        else
            selection->setCurrentIndex(m_model->index(row, firstShownColumn()),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_showing = false;
    }

    // Carries the user's choice into the dataset. While rows come and go the view's row numbers
    // may not match the cursor yet, so changes in that time are ignored.
    void rowChosen(const QModelIndex& current)
    {
        Dataset* ds = m_dataset;
        if (m_showing || m_settling || !ds || !current.isValid() || !ds->isActive())
            return;
        if (current.row() != ds->currentRow())
            guarded(m_view->window(), [&] { ds->moveTo(current.row()); });
        // After a failed move, or when storing dropped a row above, the view shows the cursor
        // again once the click has been handled.
        QTimer::singleShot(0, this, [this] { showCursor(); });
    }

    QTableView* m_view;
    QPointer<Dataset> m_dataset;
    // Null until attach; showCursor does nothing before then.
    DatasetModel* m_model = nullptr;
    bool m_showing = false;
    bool m_settling = false;
};

} // namespace

// Malformed entries and unknown columns throw before the view is touched, so a failed call leaves
// it as it was.
DatasetModel* bindGrid(QTableView* view, Dataset* dataset)
{
    const QVariant declared = view->property("dbGridColumns");
    QList<GridColumn> columns;
    if (declared.isValid()) {
        columns = parseGridColumns(declared.toStringList());
    } else {
        const QStringList names = dataset->columnNames();
        for (const QString& name : names)
            columns << GridColumn{name, name, 0, false};
    }
    for (const GridColumn& c : std::as_const(columns))
        if (!dataset->hasColumn(c.column))
            throw Error(QStringLiteral("Die Tabelle \"%1\" zeigt die Spalte \"%2\", die es in \"%3\" nicht gibt.")
                            .arg(view->objectName(), c.column, dataset->tableName()));

    // Qt calls slots in the order they were connected, so the binding has to exist before the
    // model for m_settling to be set when the model starts moving rows.
    auto* binding = new GridBinding(view, dataset);
    auto* model = new DatasetModel(dataset, columns, view);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->horizontalHeader()->setSectionsMovable(true);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    for (int i = 0; i < columns.size(); ++i) {
        view->setColumnHidden(i, columns[i].hidden);
        // Width 0 leaves the header's default section size in place.
        if (columns[i].width > 0)
            view->setColumnWidth(i, columns[i].width);
    }
    binding->attach(model);
    return model;
}

} // namespace qenta::ui
