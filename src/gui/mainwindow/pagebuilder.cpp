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
    guarded(m_window, [this, page] {
        m_ui->setupPage(page);
        if (page->isVisible()) {
            // Built while shown (the page has just been made current): its controls are shown
            // and laid out now, before the page is painted, not on a later turn of the event loop.
            const QList<QWidget*> children = page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
            for (QWidget* child : children)
                if (!(child->isHidden() && child->testAttribute(Qt::WA_WState_ExplicitShowHide)))
                    child->show();
            if (QLayout* layout = page->layout())
                layout->activate();
        }
        if (m_prepare)
            m_prepare(page);
        const QList<std::function<void()>> actions = m_actions.take(page);
        for (const auto& action : actions)
            action();
    });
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
