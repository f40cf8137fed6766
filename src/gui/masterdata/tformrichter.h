#pragma once

#include "masterdatawindow.h"

#include <memory>

class QCheckBox;

namespace Ui {
class TFormRichter;
}

// The judges window: judge list with qualification filters beside the record of the selected judge.
// Shown modally from the main window; the layout and the column bindings live in tformrichter.ui.
class TFormRichter final : public qenta::ui::MasterDataWindow
{
    Q_OBJECT
public:
    explicit TFormRichter(QWidget* parent = nullptr);
    ~TFormRichter() override;

    Ui::TFormRichter* ui() const { return m_ui.get(); }

    // The statement at program start and when no filter is set.
    static QString startSql();
    static QString unfilteredSql();
    // The statement of a qualification filter: column bp, ws, zs or sw.
    static QString filterSql(const QString& column);

    // One of the four filter boxes changed: one statement, the others unchecked.
    void CheckBoxChange(QCheckBox* box);
    // Before a new record: the input starts at "Anrede :".
    void ZQuery1BeforeInsert();

private:
    std::unique_ptr<Ui::TFormRichter> m_ui;
};
