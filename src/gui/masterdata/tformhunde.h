#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TFormHunde;
}

// The dogs window: dog list with a stud book number filter beside the dog and its owner.
// Shown modally from the main window; the layout and the column bindings live in tformhunde.ui.
class TFormHunde final : public QDialog
{
    Q_OBJECT
public:
    explicit TFormHunde(QWidget* parent = nullptr);
    ~TFormHunde() override;

    Ui::TFormHunde* ui() const { return m_ui.get(); }

private:
    std::unique_ptr<Ui::TFormHunde> m_ui;
};
