#pragma once

#include "ui_tform1.h"
#include "ui_tform1_tabsheet14.h"
#include "ui_tform1_tabsheet16.h"
#include "ui_tform1_tabsheet2.h"
#include "ui_tform1_tabsheet3.h"
#include "ui_tform1_tabsheet9.h"

#include <QList>
#include <QSet>

namespace Ui {

// The controls of the main window: the frame (exam list, first page, bottom panel, menus) and
// the other pages of PageControl1, each built into its empty page when the page is first shown.
// The members of a page not yet built are null; make it with value initialisation
// (std::make_unique<Ui::TForm1>()) so that they are.
class TForm1 : public Ui_TForm1Frame,
               public Ui_TForm1TabSheet2,
               public Ui_TForm1TabSheet3,
               public Ui_TForm1TabSheet9,
               public Ui_TForm1TabSheet14,
               public Ui_TForm1TabSheet16
{
public:
    // The whole window at once, every page built.
    void setupUi(QMainWindow* window)
    {
        setupFrame(window);
        for (QWidget* page : laterPages())
            setupPage(page);
    }

    void setupFrame(QMainWindow* window) { Ui_TForm1Frame::setupUi(window); }

    // The pages built on first show, in their order in PageControl1.
    QList<QWidget*> laterPages() const { return {TabSheet2, TabSheet3, TabSheet9, TabSheet14, TabSheet16}; }

    bool isBuilt(const QWidget* page) const { return !laterPages().contains(page) || m_built.contains(page); }

    // Builds the controls of one of laterPages() into it; false when it was built already.
    bool setupPage(QWidget* page)
    {
        if (isBuilt(page))
            return false;
        if (page == TabSheet2)
            Ui_TForm1TabSheet2::setupUi(page);
        else if (page == TabSheet3)
            Ui_TForm1TabSheet3::setupUi(page);
        else if (page == TabSheet9)
            Ui_TForm1TabSheet9::setupUi(page);
        else if (page == TabSheet14)
            Ui_TForm1TabSheet14::setupUi(page);
        else if (page == TabSheet16)
            Ui_TForm1TabSheet16::setupUi(page);
        m_built.insert(page);
        return true;
    }

private:
    QSet<const QWidget*> m_built;
};

} // namespace Ui
