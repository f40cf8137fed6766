#pragma once

#include <QHash>
#include <QList>
#include <QObject>

#include <functional>

class QWidget;

namespace Ui {
class TForm1;
}

namespace qenta::ui {

// Builds the later pages of the main window (Ui::TForm1::laterPages()) when one is first shown,
// or when the program asks for it; the start builds only the page it shows. Every part of the
// window that works with a page's controls says what to do with them once they exist.
class PageBuilder final : public QObject
{
    Q_OBJECT
public:
    // `prepare` runs first for every page built (the window binds its controls there), then the
    // actions given to whenBuilt() in the order they were given. Must be made before anything
    // else connects to PageControl1's currentChanged: a page is built before the others hear of
    // it.
    PageBuilder(Ui::TForm1* ui, std::function<void(QWidget*)> prepare, QWidget* window);

    bool isBuilt(const QWidget* page) const;

    // Builds the page now; nothing when it is built already or is not one of the later pages.
    void build(QWidget* page);
    void buildAll();

    // Runs action once the page's controls exist: now, or right after the page is built.
    void whenBuilt(QWidget* page, const std::function<void()>& action);

private:
    Ui::TForm1* m_ui;
    std::function<void(QWidget*)> m_prepare;
    QWidget* m_window;
    QHash<const QWidget*, QList<std::function<void()>>> m_actions;
};

} // namespace qenta::ui
