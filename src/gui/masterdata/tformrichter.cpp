#include "tformrichter.h"

#include "common/guarded.h"
#include "data/dataset.h"
#include "documents/reportbinding.h"

#include "ui_tformrichter.h"

#include <QSignalBlocker>

using qenta::ui::Dataset;

namespace {

struct Filter
{
    QCheckBox* Ui::TFormRichter::*box;
    const char* column;
};

// "Filter Richter BP", "… WT", "… ZS", "… SW"; the WT box tests the column ws.
constexpr Filter filters[] = {
    {&Ui::TFormRichter::CheckBox1, "bp"},
    {&Ui::TFormRichter::CheckBox2, "ws"},
    {&Ui::TFormRichter::CheckBox3, "zs"},
    {&Ui::TFormRichter::CheckBox4, "sw"},
};

} // namespace

QString TFormRichter::startSql()
{
    return QStringLiteral("Select * from RICHTER order by name");
}

QString TFormRichter::unfilteredSql()
{
    return QStringLiteral("Select * from RICHTER order by name, vorname");
}

QString TFormRichter::filterSql(const QString& column)
{
    // The boolean letter as a string literal: in double quotes SQLite would read a word that names
    // a column as that column.
    return QStringLiteral("Select * from RICHTER where %1 like 'Y' order by name, vorname").arg(column);
}

TFormRichter::TFormRichter(QWidget* parent)
    : MasterDataWindow(QStringLiteral("RICHTER"), startSql(), parent)
    , m_ui(std::make_unique<Ui::TFormRichter>())
{
    m_ui->setupUi(this);
    wire({m_ui->DBGrid1, m_ui->DBNavigator1, m_ui->Button3, m_ui->Button1, m_ui->BitBtn1, m_ui->DBEdit7}, [this] {
        const QString name = qenta::ui::personName(query()->text(QStringLiteral("vorname")),
                                                   query()->text(QStringLiteral("name")));
        return QStringLiteral("Richter: ") + (name.isEmpty() ? QStringLiteral("(ohne Namen)") : name);
    });
    for (const Filter& f : filters) {
        QCheckBox* box = m_ui.get()->*f.box;
        connect(box, &QCheckBox::toggled, this, [this, box] { qenta::ui::guarded(this, [this, box] { CheckBoxChange(box); }); });
    }
    // "Liste drucken": the judges as the window lists them (filter and order), in the preview.
    connect(m_ui->Button2, &QPushButton::clicked, this,
            [this] { qenta::ui::guarded(this, [this] { qenta::ui::printJudgeList(this, query()); }); });
    connect(query(), &Dataset::beforeInsert, this, &TFormRichter::ZQuery1BeforeInsert);
    // In an empty list the fields are still disabled before the insert: once more when it is there.
    connect(query(), &Dataset::afterInsert, this, &TFormRichter::ZQuery1BeforeInsert);
}

TFormRichter::~TFormRichter() = default;

void TFormRichter::CheckBoxChange(QCheckBox* box)
{
    // Closed while the other boxes are unchecked below: one click runs one statement.
    if (!query()->isActive())
        return;
    try {
        query()->close();
    } catch (...) {
        // The changes of the record could not be stored: the list stays as it is, so does the box.
        const QSignalBlocker block(box);
        box->setChecked(!box->isChecked());
        throw;
    }
    QString sql = unfilteredSql();
    if (box->isChecked()) {
        for (const Filter& f : filters) {
            QCheckBox* other = m_ui.get()->*f.box;
            if (other == box)
                sql = filterSql(QString::fromLatin1(f.column));
            else
                other->setChecked(false);
        }
    }
    query()->setSql(sql);
    query()->open();
}

void TFormRichter::ZQuery1BeforeInsert()
{
    m_ui->DBEdit8->setFocus();
}
