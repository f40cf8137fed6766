#include "tformhunde.h"

#include "common/guarded.h"
#include "data/dataset.h"

#include "ui_tformhunde.h"

TFormHunde::TFormHunde(QWidget* parent)
    : MasterDataWindow(QStringLiteral("HUNDE"), QStringLiteral("Select * from HUNDE order by name"), parent)
    , m_ui(std::make_unique<Ui::TFormHunde>())
{
    m_ui->setupUi(this);
    wire({m_ui->DBGrid1, m_ui->DBNavigator1, m_ui->Button2, m_ui->Button1, m_ui->BitBtn1, m_ui->DBEdit15}, [this] {
        const QString name = query()->text(QStringLiteral("name")).trimmed();
        return QStringLiteral("Hund: ") + (name.isEmpty() ? QStringLiteral("(ohne Namen)") : name);
    });
    connect(m_ui->Edit1, &QLineEdit::textChanged, this, [this] { qenta::ui::guarded(this, [this] { Edit1Change(); }); });
    // A new dog starts at its name, never in the filter (typing there would filter the new record away).
    connect(query(), &qenta::ui::Dataset::beforeInsert, this, &TFormHunde::ZQuery1BeforeInsert);
    // In an empty list the fields are still disabled before the insert: once more when it is there.
    connect(query(), &qenta::ui::Dataset::afterInsert, this, &TFormHunde::ZQuery1BeforeInsert);
}

TFormHunde::~TFormHunde() = default;

void TFormHunde::beforeOpen()
{
    m_ui->Edit1->clear();
    query()->clearFilter();
}

void TFormHunde::ZQuery1BeforeInsert()
{
    m_ui->DBEdit1->setFocus();
}

void TFormHunde::Edit1Change()
{
    const QString text = m_ui->Edit1->text();
    if (text.isEmpty())
        query()->clearFilter();
    else
        query()->setFilter(QStringLiteral("zbnr"), QLatin1Char('*') + text + QLatin1Char('*'));
}
