#include "tformmeldestellen.h"

#include "ui_tformmeldestellen.h"

TFormMeldestellen::TFormMeldestellen(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TFormMeldestellen>())
{
    m_ui->setupUi(this);
}

TFormMeldestellen::~TFormMeldestellen() = default;
