#pragma once

#include "masterdatawindow.h"

#include <memory>

namespace Ui {
class TFormMeldestellen;
}

// The registration offices window: office list beside the record of the selected office.
// Shown modally from the main window; the layout and the column bindings live in tformmeldestellen.ui.
class TFormMeldestellen final : public qenta::ui::MasterDataWindow
{
    Q_OBJECT
public:
    explicit TFormMeldestellen(QWidget* parent = nullptr);
    ~TFormMeldestellen() override;

    Ui::TFormMeldestellen* ui() const { return m_ui.get(); }

    // Before a new record: the input starts at "Anrede :".
    void ZQuery1BeforeInsert();

private:
    std::unique_ptr<Ui::TFormMeldestellen> m_ui;
};
