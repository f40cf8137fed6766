#include "dbnavigator.h"

#include "common/guarded.h"
#include "common/prompts.h"

#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QStyle>
#include <QToolButton>

using qenta::ui::Dataset;

namespace {

struct ButtonSpec
{
    const char* objectName;
    const char* glyph; // text when there is no standard icon
    QStyle::StandardPixmap icon;
    const char* toolTip;
};

constexpr auto noIcon = QStyle::SP_CustomBase;

const std::array<ButtonSpec, 10> specs{{
    {"nbFirst", "", QStyle::SP_MediaSkipBackward, "Erster Datensatz"},
    {"nbPrior", "", QStyle::SP_ArrowLeft, "Vorheriger Datensatz"},
    {"nbNext", "", QStyle::SP_ArrowRight, "Nächster Datensatz"},
    {"nbLast", "", QStyle::SP_MediaSkipForward, "Letzter Datensatz"},
    {"nbInsert", "+", noIcon, "Datensatz einfügen"},
    {"nbDelete", "\u2212", noIcon, "Datensatz löschen"},
    {"nbEdit", "\u270E", noIcon, "Datensatz bearbeiten"},
    {"nbPost", "\u2714", noIcon, "Änderungen speichern"},
    {"nbCancel", "\u2718", noIcon, "Änderungen verwerfen"},
    {"nbRefresh", "\u21BB", noIcon, "Daten aktualisieren"},
}};

// The style's icons, loaded once per run: every window has a navigator, and loading the icon
// files again for each one is a noticeable part of the start.
QIcon standardIcon(QStyle* style, QStyle::StandardPixmap which)
{
    static QPointer<QStyle> loadedFor;
    static QHash<int, QIcon> icons;
    if (loadedFor != style) {
        icons.clear();
        loadedFor = style;
    }
    auto it = icons.find(int(which));
    if (it == icons.end())
        it = icons.insert(int(which), style->standardIcon(which));
    return *it;
}

} // namespace

DbNavigator::DbNavigator(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (size_t i = 0; i < specs.size(); ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(specs[i].objectName));
        b->setToolTip(QString::fromUtf8(specs[i].toolTip));
        if (specs[i].icon != noIcon)
            b->setIcon(standardIcon(style(), specs[i].icon));
        else
            b->setText(QString::fromUtf8(specs[i].glyph));
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(false);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        layout->addWidget(b);
        const auto which = static_cast<Button>(i);
        connect(b, &QToolButton::clicked, this, [this, which] { run(which); });
        m_buttons[i] = b;
    }
    updateButtons();
}

QToolButton* DbNavigator::button(Button which) const
{
    return m_buttons[size_t(which)];
}

void DbNavigator::setDataset(Dataset* dataset)
{
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataset = dataset;
    if (dataset) {
        m_connections << connect(dataset, &Dataset::stateChanged, this, &DbNavigator::updateButtons)
                      << connect(dataset, &Dataset::valuesChanged, this, &DbNavigator::updateButtons)
                      << connect(dataset, &QObject::destroyed, this, &DbNavigator::updateButtons);
    }
    updateButtons();
}

void DbNavigator::run(Button which)
{
    Dataset* ds = m_dataset;
    if (!ds)
        return;
    const bool ok = qenta::ui::guarded(window(), [&] {
        switch (which) {
        case Button::First:
            ds->first();
            break;
        case Button::Prior:
            ds->prior();
            break;
        case Button::Next:
            ds->next();
            break;
        case Button::Last:
            ds->last();
            break;
        case Button::Insert:
            ds->insert();
            break;
        case Button::Delete:
            if (!ds->isEmpty() && qenta::ui::Prompts::confirmDelete(window(), ds->deleteDescription()))
                ds->remove();
            break;
        case Button::Edit:
            ds->edit();
            break;
        case Button::Post:
            ds->post();
            break;
        case Button::Cancel:
            ds->cancel();
            break;
        case Button::Refresh:
            ds->refresh();
            break;
        }
    });
    updateButtons();
    if (ok)
        emit clicked(which);
}

void DbNavigator::updateButtons()
{
    const Dataset* ds = m_dataset;
    const bool active = ds && ds->isActive();
    const bool editing = active && (ds->state() == Dataset::State::Edit || ds->state() == Dataset::State::Insert);
    const bool writable = active && ds->canModify();
    const bool hasRow = active && !ds->isEmpty();
    const int row = active ? ds->currentRow() : -1;
    const int count = active ? ds->recordCount() : 0;

    auto set = [this](Button b, bool on) { button(b)->setEnabled(on); };
    set(Button::First, hasRow && row > 0);
    set(Button::Prior, hasRow && row > 0);
    set(Button::Next, hasRow && row < count - 1);
    set(Button::Last, hasRow && row < count - 1);
    set(Button::Insert, writable);
    set(Button::Delete, writable && hasRow);
    set(Button::Edit, writable && hasRow && !editing);
    set(Button::Post, writable && editing);
    set(Button::Cancel, writable && editing);
    set(Button::Refresh, active && !editing);
}
