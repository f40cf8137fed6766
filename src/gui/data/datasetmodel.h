#pragma once

#include "dataset.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

class QTableView;

namespace qenta::ui {

// One grid column, declared on the view by the dynamic property `dbGridColumns`: a list of
// entries "column|Title|width", where width is a number of pixels, 0 for the default width, or
// "-" for a hidden column.
struct GridColumn
{
    QString column;
    QString title;
    int width = 0;
    bool hidden = false;
};

// Parses the `dbGridColumns` entries; a malformed entry throws qenta::Error.
QList<GridColumn> parseGridColumns(const QStringList& entries);

// Read-only table model over the rows of a dataset (after its filter). BOOLEAN columns of the
// table show as check boxes ("Y" ticked), BLOB columns show nothing, all others their text.
class DatasetModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    DatasetModel(Dataset* dataset, const QList<GridColumn>& columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Dataset* dataset() const { return m_dataset; }
    const QList<GridColumn>& gridColumns() const { return m_columns; }

private:
    QPointer<Dataset> m_dataset;
    QList<GridColumn> m_columns;
    QList<bool> m_boolean;
    QList<bool> m_blob;
};

// Makes view the grid of dataset: columns from the view's `dbGridColumns` property (all columns
// of the dataset when it is missing), whole-row single selection, no editing in the grid, movable
// and resizable columns. The view's current row follows the dataset's cursor and choosing a row
// moves the cursor (which stores pending changes; an error shows its message and the cursor stays).
// Ctrl+Delete asks "Delete record?" (OK / Cancel) and deletes the current row on OK.
// Throws qenta::Error naming the view and column when a column is unknown. The model and its
// helpers are owned by the view.
DatasetModel* bindGrid(QTableView* view, Dataset* dataset);

} // namespace qenta::ui
