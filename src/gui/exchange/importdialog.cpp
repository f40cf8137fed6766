/*
 * Matches the columns of a sheet to the entry fields and shows the resulting import plan before
 * anything is stored. A change in a mapping combo or in the duplicates box runs updatePreview,
 * which plans the whole sheet anew and passes the plan to the table model, the labels and the
 * import button. The model only points at the dialog's plan, so the plan may be overwritten only
 * while the model is detached from it. The import stores the plan last previewed, and the dialog
 * is accepted only when that succeeded.
 */
#include "importdialog.h"

#include "app/error.h"
#include "common/guarded.h"
#include "common/prompts.h"
#include "data/connection.h"

#include "ui_importdialog.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QSqlDatabase>

using namespace Qt::StringLiterals;

namespace qenta::ui {

// The rows of the import plan: line, problems, then the fields.
class PreviewModel final : public QAbstractTableModel
{
public:
    explicit PreviewModel(QObject* parent)
        : QAbstractTableModel(parent)
    {
    }

    // The plan is borrowed, not copied, so it must stay alive and unchanged while it is set here;
    // null empties the table. The reset makes attached views drop what they hold of the old rows.
    void setPlan(const exchange::ImportPlan* plan)
    {
        beginResetModel();
        m_plan = plan;
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A valid parent is a cell, and cells of a flat table have no children.
        return parent.isValid() || !m_plan ? 0 : int(m_plan->rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        // Two fixed columns come before the fields, so field f stands in column f + 2, with or
        // without a plan.
        return parent.isValid() ? 0 : int(exchange::entryFields().size()) + 2;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        if (section == 0)
            return u"Zeile"_s;
        if (section == 1)
            return u"Hinweise"_s;
        return exchange::entryFields().value(section - 2).caption;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!m_plan || !index.isValid())
            return {};
        const exchange::ImportRow& row = m_plan->rows.at(index.row());
        if (role == Qt::ForegroundRole && row.skipped)
            return QBrush(Qt::gray);
        // Only the problems cell is coloured: reddish when the row is skipped, yellowish when it
        // is imported despite its problems.
        if (role == Qt::BackgroundRole && index.column() == 1 && !row.problems.isEmpty())
            return QBrush(row.skipped ? QColor(0xf4, 0xcc, 0xcc) : QColor(0xff, 0xf2, 0xb3));
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return {};
        if (index.column() == 0)
            return row.line;
        // The tooltip gives each problem its own line; the cell joins them into one.
        if (index.column() == 1)
            return row.problems.join(role == Qt::ToolTipRole ? u"\n"_s : u"; "_s);
        const QString column = exchange::entryFields().value(index.column() - 2).column;
        const QString value = row.values.value(column);
        // These two fields hold flags: "Y" reads as "ja", and any other text, a missing value
        // included, as "nein".
        if (column == u"zahlung" || column == u"wieeigentuemer")
            return value == u"Y" ? u"ja"_s : u"nein"_s;
        // A line break inside a field is shown as one line.
        return role == Qt::DisplayRole ? QString(value).replace(u"\r\n"_s, u" "_s).replace(u'\n', u' ') : value;
    }

private:
    const exchange::ImportPlan* m_plan = nullptr;
};

ImportDialog::ImportDialog(const exchange::Sheet& sheet, const QString& fileName, qint64 examId,
                           const QString& examTitle, const QSet<QString>& existingZbNrs, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::ImportDialog>())
    , m_sheet(sheet)
    , m_examId(examId)
    , m_existing(existingZbNrs)
{
    m_ui->setupUi(this);
    m_ui->FileLabel->setText(u"Datei: %1    Prüfung: %2"_s.arg(QFileInfo(fileName).fileName(), examTitle));

    // An empty sheet yields no headers here, which leaves "nicht übernehmen" as the only choice.
    const QStringList headers = m_sheet.value(0);
    const QList<int> matched = exchange::matchColumns(m_sheet);
    const QList<exchange::EntryField>& fields = exchange::entryFields();
    // Entry 0 means no column, so sheet column c is entry c + 1: a match on column 2 selects entry
    // 3, and mapping() turns 3 back into 2.
    QStringList choices{u"— nicht übernehmen —"_s};
    for (qsizetype i = 0; i < headers.size(); ++i)
        choices << (headers.at(i).isEmpty() ? u"(Spalte %1)"_s.arg(i + 1) : headers.at(i));
    m_ui->MappingTable->setRowCount(int(fields.size()));
    for (qsizetype f = 0; f < fields.size(); ++f) {
        m_ui->MappingTable->setItem(int(f), 0, new QTableWidgetItem(fields.at(f).caption));
        auto* combo = new QComboBox(m_ui->MappingTable);
        combo->setObjectName(u"Mapping_"_s + fields.at(f).column);
        combo->addItems(choices);
        // Set before the signal is connected, because updatePreview uses m_model, which is created
        // only after this loop. A field without a match gets -1 + 1 = 0, the entry for no column.
        combo->setCurrentIndex(matched.value(f, -1) + 1);
        m_ui->MappingTable->setCellWidget(int(f), 1, combo);
        connect(combo, &QComboBox::currentIndexChanged, this, &ImportDialog::updatePreview);
        // Kept in the order of entryFields(), which mapping() relies on.
        m_combos << combo;
    }
    m_ui->MappingTable->resizeColumnToContents(0);

    m_model = new PreviewModel(this);
    m_ui->PreviewTable->setModel(m_model);
    m_ui->PreviewTable->horizontalHeader()->setDefaultSectionSize(140);
    m_ui->PreviewTable->horizontalHeader()->resizeSection(0, 50);
    m_ui->PreviewTable->horizontalHeader()->resizeSection(1, 320);
    m_ui->Splitter->setStretchFactor(1, 1);

    connect(m_ui->DuplicatesBox, &QCheckBox::toggled, this, &ImportDialog::updatePreview);
    connect(m_ui->ImportButton, &QPushButton::clicked, this, guardedSlot(this, this, &ImportDialog::importRows));
    connect(m_ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Shows the plan for the preselected columns, now that the model and all combos exist.
    updatePreview();
}

// Defined here because unique_ptr needs the complete Ui::ImportDialog to delete it.
ImportDialog::~ImportDialog() = default;

QList<int> ImportDialog::mapping() const
{
    QList<int> columns;
    for (const QComboBox* combo : m_combos)
        columns << combo->currentIndex() - 1;
    return columns;
}

void ImportDialog::updatePreview()
{
    // Detach the model before the plan is assigned, so that no view reads rows that are being
    // replaced.
    m_model->setPlan(nullptr);
    m_plan = exchange::planImport(m_sheet, mapping(), m_existing, m_ui->DuplicatesBox->isChecked());
    m_model->setPlan(&m_plan);
    m_ui->SummaryLabel->setText(exchange::summaryText(m_plan));
    m_ui->SplitLabel->setText(m_plan.splits.join(u' '));
    m_ui->SplitLabel->setVisible(!m_plan.splits.isEmpty());
    m_ui->ImportButton->setEnabled(m_plan.taken > 0);
}

void ImportDialog::importRows()
{
    try {
        // The false keeps Qt from opening the connection if it is closed. The plan goes in as
        // previewed; nothing is planned again.
        m_imported = exchange::importEntries(QSqlDatabase::database(QLatin1String(mainConnectionName), false),
                                             m_examId, m_plan, m_ui->DogsBox->isChecked());
    } catch (const qenta::Error& e) {
        Prompts::error(this, e.text());
        // The dialog stays open with its mapping, and imported() stays 0, so the user can change
        // something and try again.
        return;
    }
    accept();
}

} // namespace qenta::ui
