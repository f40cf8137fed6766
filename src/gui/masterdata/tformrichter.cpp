#include "tformrichter.h"

#include "ui_tformrichter.h"

TFormRichter::TFormRichter(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TFormRichter>())
{
    m_ui->setupUi(this);
}

TFormRichter::~TFormRichter() = default;
