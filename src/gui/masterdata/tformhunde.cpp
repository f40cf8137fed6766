#include "tformhunde.h"

#include "ui_tformhunde.h"

TFormHunde::TFormHunde(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TFormHunde>())
{
    m_ui->setupUi(this);
}

TFormHunde::~TFormHunde() = default;
