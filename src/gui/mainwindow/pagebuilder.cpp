#include "pagebuilder.h"

#include "common/guarded.h"
#include "tform1ui.h"

#include <QLayout>
#include <QTabWidget>

namespace qenta::ui {

PageBuilder::PageBuilder(Ui::TForm1* ui, std::function<void(QWidget*)> prepare, QWidget* window)
    : QObject(window)
    , m_ui(ui)
    , m_prepare(std::move(prepare))
    , m_window(window)
{
    connect(m_ui->PageControl1, &QTabWidget::currentChanged, this,
            [this] { build(m_ui->PageControl1->currentWidget()); });
}

bool PageBuilder::isBuilt(const QWidget* page) const
{
    return m_ui->isBuilt(page);
}

void PageBuilder::build(QWidget* page)
{
    if (!page || isBuilt(page))
        return;
    // Each step on its own: a failing one (its message shown) leaves the others to do their part.
    guarded(m_window, [this, page] {
        m_ui->setupPage(page);
        // Built while shown (the page has just been made current): its controls are shown now,
        // not on a later turn of the event loop, and laid out once they are filled, all before
        // the page is first painted.
        if (page->isVisible()) {
            const QList<QWidget*> children = page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
            for (QWidget* child : children)
                if (!(child->isHidden() && child->testAttribute(Qt::WA_WState_ExplicitShowHide)))
                    child->show();
        }
    });
    if (m_prepare)
        guarded(m_window, [this, page] { m_prepare(page); });
    const QList<std::function<void()>> actions = m_actions.take(page);
    for (const auto& action : actions)
        guarded(m_window, action);
    if (page->isVisible() && page->layout())
        page->layout()->activate();
}

void PageBuilder::buildAll()
{
    for (QWidget* page : m_ui->laterPages())
        build(page);
}

void PageBuilder::whenBuilt(QWidget* page, const std::function<void()>& action)
{
    if (isBuilt(page))
        guarded(m_window, action);
    else
        m_actions[page].append(action);
}

} // namespace qenta::ui
