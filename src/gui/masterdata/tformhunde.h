#pragma once

#include "masterdatawindow.h"

#include <memory>

namespace Ui {
class TFormHunde;
}

// The dogs window: dog list with a stud book number filter beside the dog and its owner.
// Shown modally from the main window; the layout and the column bindings live in tformhunde.ui.
class TFormHunde final : public qenta::ui::MasterDataWindow
{
    Q_OBJECT
public:
    explicit TFormHunde(QWidget* parent = nullptr);
    ~TFormHunde() override;

    Ui::TFormHunde* ui() const { return m_ui.get(); }

    // "Filter ZB-Nr.:" changed, typed or emptied at Show: the dogs already read whose `zbnr`
    // contains the text ("*" and "?" are wildcards, everything else is itself, case-sensitive).
    void Edit1Change();
    // "+": the focus goes to the dog's name.
    void ZQuery1BeforeInsert();

protected:
    // Every opening starts unfiltered.
    void beforeOpen() override;

private:
    std::unique_ptr<Ui::TFormHunde> m_ui;
};
