#pragma once

#include <QMainWindow>

#include <memory>

namespace Ui {
class TForm1;
}

// The main window: exam list, exam record pages, entries, mail pages and the bottom panel.
// The layout and the column bindings live in tform1.ui.
class TForm1 final : public QMainWindow
{
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    Ui::TForm1* ui() const { return m_ui.get(); }

private:
    std::unique_ptr<Ui::TForm1> m_ui;
};
