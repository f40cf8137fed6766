#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TFormMeldestellen;
}

// The registration offices window: office list beside the record of the selected office.
// Shown modally from the main window; the layout and the column bindings live in tformmeldestellen.ui.
class TFormMeldestellen final : public QDialog
{
    Q_OBJECT
public:
    explicit TFormMeldestellen(QWidget* parent = nullptr);
    ~TFormMeldestellen() override;

    Ui::TFormMeldestellen* ui() const { return m_ui.get(); }

private:
    std::unique_ptr<Ui::TFormMeldestellen> m_ui;
};
