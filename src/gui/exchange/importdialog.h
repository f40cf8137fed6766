#pragma once

#include "exchange/entryimport.h"

#include <QDialog>
#include <QSet>

#include <memory>

class QComboBox;

namespace Ui {
class ImportDialog;
}

namespace qenta::ui {

class PreviewModel;

// "Meldungen importieren": the fields matched to the file's columns (changeable), the rows as they
// will be entered with their problems, and "Importieren", which enters them into the exam in one
// transaction. Nothing is stored before that; "Abbrechen" closes without change.
class ImportDialog final : public QDialog
{
    Q_OBJECT
public:
    // sheet: the file's first sheet, its first row the headers. existingZbNrs: the ZB-Nr. already
    // entered in the exam.
    ImportDialog(const exchange::Sheet& sheet, const QString& fileName, qint64 examId, const QString& examTitle,
                 const QSet<QString>& existingZbNrs, QWidget* parent = nullptr);
    ~ImportDialog() override;

    const exchange::ImportPlan& plan() const { return m_plan; }
    // The column chosen for each field of exchange::entryFields(), -1 for none.
    QList<int> mapping() const;
    // Entries stored by "Importieren" (0 until then).
    int imported() const { return m_imported; }

private:
    void updatePreview();
    void importRows();

    std::unique_ptr<Ui::ImportDialog> m_ui;
    exchange::Sheet m_sheet;
    qint64 m_examId;
    QSet<QString> m_existing;
    QList<QComboBox*> m_combos;
    exchange::ImportPlan m_plan;
    PreviewModel* m_model = nullptr;
    int m_imported = 0;
};

} // namespace qenta::ui
