#pragma once

#include "app/appcontext.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TForm2;
}

namespace qenta::ui {

// The info window: twenty centred lines about the program, its author and the data it sends.
class TForm2 final : public QDialog
{
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

private:
    std::unique_ptr<Ui::TForm2> m_ui;
};

// The lines of the info window for a deployment (author, contact, update host, map address).
QStringList infoLines(const app::Deployment& deployment);

} // namespace qenta::ui
