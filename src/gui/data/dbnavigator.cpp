/*
 * Builds a row of ten buttons that steer a dataset and enables them to match its state. The specs
 * table supplies name, look and tool tip, and a button's place in it is also its Button value. A
 * click goes through run, which performs the action under guarded, refreshes the buttons and emits
 * clicked on success. The dataset's own signals lead to updateButtons as well, so changes made
 * elsewhere show up too. setDataset moves these connections from one dataset to the next.
 */
#include "dbnavigator.h"

#include "common/guarded.h"
#include "common/prompts.h"

#include <QHBoxLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QToolButton>

#include <algorithm>
#include <array>

using qenta::ui::Dataset;

namespace {

enum class Arrow { None, First, Prior, Next, Last };

struct ButtonSpec
{
    const char* objectName;
    const char* glyph; // text of the buttons without an arrow
    Arrow arrow;
    const char* toolTip;
};

// The order must match DbNavigator::Button, because the constructor casts the index to it; an
// entry moved here alone would make a button run another one's action. The count also has to agree
// with m_buttons.
const std::array<ButtonSpec, 10> specs{{
    {"nbFirst", "", Arrow::First, "Erster Datensatz"},
    {"nbPrior", "", Arrow::Prior, "Vorheriger Datensatz"},
    {"nbNext", "", Arrow::Next, "Nächster Datensatz"},
    {"nbLast", "", Arrow::Last, "Letzter Datensatz"},
    {"nbInsert", "+", Arrow::None, "Datensatz einfügen"},
    {"nbDelete", "\u2212", Arrow::None, "Datensatz löschen"},
    {"nbEdit", "\u270E", Arrow::None, "Datensatz bearbeiten"},
    {"nbPost", "\u2714", Arrow::None, "Änderungen speichern"},
    {"nbCancel", "\u2718", Arrow::None, "Änderungen verwerfen"},
    {"nbRefresh", "\u21BB", Arrow::None, "Daten aktualisieren"},
}};

// The arrows of the move buttons, drawn in the button text colour at whatever size and pixel
// ratio the button asks for. Reading the style's icon files instead (several sizes of each) was a
// noticeable part of the program's start.
class ArrowIcon final : public QIconEngine
{
public:
    explicit ArrowIcon(Arrow arrow) : m_arrow(arrow) {}

    // Fits a triangle, and for First and Last a bar, into a centred square of 60 % of the shorter
    // side. For First in a 25 by 25 rect at the origin the square runs from 5 to 20 and the bar is
    // 2.5 wide, from 5 to 7.5; the tip sits at 10, which leaves a gap as wide as the bar, and the
    // base at 20.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const QPalette::ColorGroup group = mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active;
        const qreal side = std::min(rect.width(), rect.height()) * 0.6;
        // QRect::center gives a whole pixel; the added 0.5 moves to that pixel's middle.
        const QRectF box(rect.center().x() + 0.5 - side / 2, rect.center().y() + 0.5 - side / 2, side, side);
        const bool left = m_arrow == Arrow::First || m_arrow == Arrow::Prior;
        const bool bar = m_arrow == Arrow::First || m_arrow == Arrow::Last;
        // At least one unit wide, so the bar does not fade away in small icons.
        const qreal barWidth = bar ? std::max(1.0, side / 6) : 0;
        const qreal tipX = left ? box.left() + (bar ? 2 * barWidth : 0) : box.right() - (bar ? 2 * barWidth : 0);
        const qreal baseX = left ? box.right() : box.left();
        const QPointF triangle[] = {{tipX, box.center().y()}, {baseX, box.top()}, {baseX, box.bottom()}};
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        // Read at painting time, so a changed palette shows at the next paint.
        painter->setBrush(QGuiApplication::palette().color(group, QPalette::ButtonText));
        painter->drawPolygon(triangle, 3);
        if (bar)
            painter->drawRect(QRectF(left ? box.left() : box.right() - barWidth, box.top(), barWidth, box.height()));
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // A new QPixmap has undefined content, so it is cleared before the arrow is drawn on it.
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new ArrowIcon(m_arrow); }

private:
    Arrow m_arrow;
};

} // namespace

// m_buttons must be complete before updateButtons runs at the end, since that call reaches for
// each button. With no dataset bound yet it disables them all.
DbNavigator::DbNavigator(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (size_t i = 0; i < specs.size(); ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(specs[i].objectName));
        b->setToolTip(QString::fromUtf8(specs[i].toolTip));
        // QIcon takes ownership of the engine.
        if (specs[i].arrow != Arrow::None)
            b->setIcon(QIcon(new ArrowIcon(specs[i].arrow)));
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

// Accepts null, which unbinds the navigator and disables its buttons. The old connections go
// first; otherwise the former dataset would keep triggering updates.
void DbNavigator::setDataset(Dataset* dataset)
{
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataset = dataset;
    if (dataset) {
        // Qt clears QPointers before it emits destroyed, so updateButtons then finds no dataset
        // and switches everything off.
        m_connections << connect(dataset, &Dataset::stateChanged, this, &DbNavigator::updateButtons)
                      << connect(dataset, &Dataset::valuesChanged, this, &DbNavigator::updateButtons)
                      << connect(dataset, &QObject::destroyed, this, &DbNavigator::updateButtons);
    }
    updateButtons();
}

// clicked follows when no error occurred. That includes a delete the user declined, so a receiver
// can't take clicked(Delete) as proof that a record is gone.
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
    // Also done after an error, because the action may have changed the dataset's state before it
    // failed.
    updateButtons();
    if (ok)
        emit clicked(which);
}

// An inactive or absent dataset gives row -1 and count 0 and turns all buttons off. With 5 records
// and the cursor on row 4, Next and Last are off while First and Prior are on. During editing Post
// and Cancel replace Edit and Refresh, but moving and Insert stay available.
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
