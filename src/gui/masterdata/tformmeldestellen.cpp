/*
 * Supplies the shared master data window with the table MELDESTELLE, its controls and a name for
 * the delete confirmation, and adds the focus for new records.
 */
#include "tformmeldestellen.h"

#include "data/dataset.h"

#include "ui_tformmeldestellen.h"

using qenta::ui::Dataset;

TFormMeldestellen::TFormMeldestellen(QWidget* parent)
    : MasterDataWindow(QStringLiteral("MELDESTELLE"), QStringLiteral("Select * from MELDESTELLE order by name"), parent)
    , m_ui(std::make_unique<Ui::TFormMeldestellen>())
{
    m_ui->setupUi(this);
    // The order is that of Controls: grid, navigator, take over, close, mail, mail field. Swapped
    // buttons would still compile.
    wire({m_ui->DBGrid1, m_ui->DBNavigator1, m_ui->Button3, m_ui->Button1, m_ui->BitBtn1, m_ui->DBEdit7}, [this] {
        const QString name = qenta::ui::personName(query()->text(QStringLiteral("vorname")),
                                                   query()->text(QStringLiteral("name")));
        return QStringLiteral("Meldestelle: ") + (name.isEmpty() ? QStringLiteral("(ohne Namen)") : name);
    });
    connect(query(), &Dataset::beforeInsert, this, &TFormMeldestellen::ZQuery1BeforeInsert);
    // In an empty list the fields are still disabled before the insert: once more when it is there.
    connect(query(), &Dataset::afterInsert, this, &TFormMeldestellen::ZQuery1BeforeInsert);
}

// Defined here, where the Ui class is complete, as unique_ptr needs it for deleting.
TFormMeldestellen::~TFormMeldestellen() = default;

void TFormMeldestellen::ZQuery1BeforeInsert()
{
    m_ui->DBEdit8->setFocus();
}
