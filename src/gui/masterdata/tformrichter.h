#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TFormRichter;
}

// The judges window: judge list with qualification filters beside the record of the selected judge.
// Shown modally from the main window; the layout and the column bindings live in tformrichter.ui.
class TFormRichter final : public QDialog
{
    Q_OBJECT
public:
    explicit TFormRichter(QWidget* parent = nullptr);
    ~TFormRichter() override;

    Ui::TFormRichter* ui() const { return m_ui.get(); }

private:
    std::unique_ptr<Ui::TFormRichter> m_ui;
};
