// The master data windows are laid out by layouts: at the designed size every control is on
// screen and in its designed place, and on a small screen every control can still be reached.

#include "common/prompts.h"
#include "masterdata/tformhunde.h"
#include "masterdata/tformmeldestellen.h"
#include "masterdata/tformrichter.h"

#include <QAbstractButton>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<qenta::ui::MasterDataWindow> makeWindow(const QString& kind)
{
    if (kind == u"judges"_s)
        return std::make_unique<TFormRichter>();
    if (kind == u"dogs"_s)
        return std::make_unique<TFormHunde>();
    return std::make_unique<TFormMeldestellen>();
}

// The controls a user works with: named, shown by the window, not a layout helper.
QList<QWidget*> controls(QDialog* dialog)
{
    QList<QWidget*> out;
    const QList<QWidget*> all = dialog->findChildren<QWidget*>();
    for (QWidget* w : all) {
        const QString name = w->objectName();
        if (name.isEmpty() || name.startsWith(u"qt_"_s) || name == u"Panel1"_s || w->isHidden())
            continue;
        if (w->parentWidget() && w->parentWidget()->inherits("DbNavigator"))
            continue;
        if (qobject_cast<QAbstractScrollArea*>(w->parentWidget()) || w->inherits("QScrollBar"))
            continue;
        if (!w->isVisibleTo(dialog))
            continue;
        out << w;
    }
    return out;
}

bool inside(QWidget* w, QWidget* area)
{
    const QRect r(w->mapTo(area, QPoint()), w->size());
    return area->rect().contains(r);
}

} // namespace

class TestMasterDataLayout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // No database here: the windows' lists stay closed, and the message about it is answered.
        qenta::ui::Prompts::setHook([](const qenta::ui::PromptRequest&) { return qenta::ui::PromptAnswer{}; });
    }

    void windows_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("designed");
        QTest::addColumn<QStringList>("buttons"); // right to left at the bottom right
        QTest::newRow("judges") << u"judges"_s << QSize(1200, 679)
                                << QStringList({u"Button1"_s, u"Button2"_s, u"Button3"_s});
        QTest::newRow("dogs") << u"dogs"_s << QSize(960, 544) << QStringList({u"Button1"_s, u"Button2"_s});
        QTest::newRow("offices") << u"offices"_s << QSize(1200, 680) << QStringList({u"Button1"_s, u"Button3"_s});
    }

    void windows()
    {
        QFETCH(QString, kind);
        QFETCH(QSize, designed);
        QFETCH(QStringList, buttons);
        auto dialog = makeWindow(kind);
        QVERIFY(dialog->layout());
        dialog->selection().state = 1; // "übernehmen" shown, as while a choice is pending
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QCOMPARE(dialog->size(), designed);

        // At the designed size: everything inside the window, whole, and nothing overlapping.
        auto* scroll = dialog->findChild<QScrollArea*>(u"ScrollBox1"_s);
        QVERIFY(scroll);
        const QList<QWidget*> shown = controls(dialog.get());
        for (QWidget* w : shown) {
            QVERIFY2(inside(w, dialog.get()), qPrintable(w->objectName()));
            if (scroll->widget()->isAncestorOf(w))
                QVERIFY2(inside(w, scroll->viewport()), qPrintable(w->objectName()));
        }
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
        for (QWidget* a : shown)
            for (QWidget* b : shown) {
                if (a == b || a->isAncestorOf(b) || b->isAncestorOf(a))
                    continue;
                const QRect ra(a->mapTo(dialog.get(), QPoint()), a->size());
                const QRect rb(b->mapTo(dialog.get(), QPoint()), b->size());
                QVERIFY2(!ra.intersects(rb), qPrintable(a->objectName() + u" / "_s + b->objectName()));
            }

        // The designed arrangement: list left, record right, navigator below the list, the buttons
        // right to left at the bottom right, each 100 wide.
        auto* grid = dialog->findChild<QTableView*>(u"DBGrid1"_s);
        auto* nav = dialog->findChild<QWidget*>(u"DBNavigator1"_s);
        const auto pos = [&](QWidget* w) { return w->mapTo(dialog.get(), QPoint()); };
        QVERIFY(pos(grid).x() < 20);
        QVERIFY(pos(scroll).x() > pos(grid).x() + grid->width());
        QVERIFY(pos(nav).y() > pos(grid).y() + grid->height());
        QVERIFY(pos(nav).y() + nav->height() > designed.height() - 60);
        int right = designed.width();
        for (const QString& name : buttons) {
            QWidget* b = dialog->findChild<QWidget*>(name);
            QCOMPARE(b->width(), 100);
            QVERIFY2(pos(b).x() + b->width() <= right, qPrintable(name));
            QVERIFY2(pos(b).x() + b->width() > right - 140, qPrintable(name));
            QVERIFY2(pos(b).y() > designed.height() - 70, qPrintable(name));
            right = pos(b).x();
        }

        // Fields are as wide as their content needs: a name shows 30 characters at least, a
        // postcode is not stretched across the panel.
        auto* name = dialog->findChild<QLineEdit*>(u"DBEdit1"_s);
        QVERIFY(name->width() >= 30 * name->fontMetrics().averageCharWidth());
        auto* postcode = dialog->findChild<QLineEdit*>(kind == u"dogs"_s ? u"DBEdit12"_s : u"DBEdit4"_s);
        QVERIFY(postcode->width() <= 100);

        // On a small screen (1024 x 600 here, less than 1366 x 768 minus the title bar) the window
        // fits, the list, navigator and buttons stay whole, and the record panel scrolls.
        const QSize small(1024, 560);
        QVERIFY(dialog->minimumSizeHint().width() <= small.width());
        QVERIFY(dialog->minimumSizeHint().height() <= small.height());
        dialog->resize(small);
        QCoreApplication::processEvents();
        for (QWidget* w : controls(dialog.get())) {
            if (scroll->widget()->isAncestorOf(w))
                continue;
            QVERIFY2(inside(w, dialog.get()), qPrintable(w->objectName()));
        }
        QVERIFY(inside(scroll, dialog.get()));
        const int contentHeight = scroll->widget()->minimumSizeHint().height();
        QVERIFY(contentHeight <= scroll->viewport()->height() || scroll->verticalScrollBar()->isVisible());
    }
};

QTEST_MAIN(TestMasterDataLayout)
#include "test_masterdata_layout.moc"
