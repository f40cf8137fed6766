// The main window, the settings window and the info window on the screen the test runs on. CTest
// runs this five times: on a 1366 x 768 laptop screen and on the 1366 x 696 it leaves a maximized
// window below a task bar and a title bar (every control must be reachable), and on a screen of the
// designed window size 1628 x 862 (everything in place without scrolling, but for the entry's
// pages below the entries list), and on a Windows laptop's 1280 x 720 logical pixels, unscaled and
// at a device-pixel ratio of 1.5 (125 % and 150 % scaling). The entries list shows at least ten rows
// on every one of them.
//
// With QENTA_SCREENSHOT_DIR set, every page is also written there as a PNG.

#include "mainwindowhost.h"

#include "exam/examrules.h"
#include "mainwindow/tform1.h"
#include "mainwindow/tform1ui.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

using namespace Qt::StringLiterals;

namespace {

// Room a real 1366 x 768 desktop leaves a maximized window: a task bar and a title bar.
constexpr QSize laptopClient(1366, 768 - 40 - 32);
// The same on a Windows laptop of 1280 x 720 logical pixels (1920 x 1080 at 150 %).
constexpr QSize smallLaptopClient(1280, 720 - 40 - 32);

bool isControl(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w)
           || qobject_cast<const QComboBox*>(w) || qobject_cast<const QPlainTextEdit*>(w)
           || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QAbstractItemView*>(w)
           || qobject_cast<const QLabel*>(w) || w->inherits("DbNavigator") || w->inherits("MapView");
}

// The controls a user works with below `root`: named, shown, not parts of another control.
QList<QWidget*> controlsIn(QWidget* root)
{
    QList<QWidget*> out;
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(u"qt_"_s) || !isControl(w)
            || !w->isVisibleTo(root->window()))
            continue;
        bool part = false;
        for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
            part = part || isControl(p) || qobject_cast<QTabBar*>(p);
        if (!part)
            out << w;
    }
    return out;
}

QRect globalRect(const QWidget* w)
{
    return QRect(w->mapToGlobal(QPoint()), w->size());
}

// On screen and not cut off by a parent, and not squeezed below the size it needs.
QString whyNotShown(const QWidget* w)
{
    const QString name = w->objectName();
    if (!w->isVisible())
        return name + u" is not visible"_s;
    const QRect screen = w->screen()->availableGeometry();
    if (!screen.contains(globalRect(w)))
        return name + u" lies outside the screen"_s;
    if (w->visibleRegion().boundingRect().size() != w->size())
        return name + u" is cut off"_s;
    // What the layout grants at least: the minimum size set in the form, else the size hint.
    const QSize hint = w->minimumSizeHint();
    const int needW = w->minimumWidth() > 0 ? w->minimumWidth() : hint.width();
    const int needH = w->minimumHeight() > 0 ? w->minimumHeight() : hint.height();
    if (w->width() < needW || w->height() < needH)
        return name + u" is squeezed (%1 x %2, needs %3 x %4)"_s.arg(w->width()).arg(w->height()).arg(needW).arg(needH);
    return {};
}

// The part of a control that is drawn: a control scrolled partly out of its area counts only
// with what is left in view.
QRect visibleGlobalRect(const QWidget* w)
{
    const QRect shown = w->visibleRegion().boundingRect();
    return QRect(w->mapToGlobal(shown.topLeft()), shown.size());
}

// Controls that overlap each other where they are drawn, as "a/b".
QStringList overlaps(const QList<QWidget*>& controls)
{
    QStringList out;
    for (qsizetype i = 0; i < controls.size(); ++i)
        for (qsizetype j = i + 1; j < controls.size(); ++j)
            if (visibleGlobalRect(controls[i]).intersects(visibleGlobalRect(controls[j])))
                out << controls[i]->objectName() + u'/' + controls[j]->objectName();
    return out;
}

// The whole control, not only a line edit's cursor (what ensureWidgetVisible aims at).
void scrollIntoView(QWidget* w)
{
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p); area && area->widget()) {
            const QPoint centre = w->mapTo(area->widget(), w->rect().center());
            area->ensureVisible(centre.x(), centre.y(), w->width() / 2 + 1, w->height() / 2 + 1);
        }
}

void showPath(QWidget* page)
{
    for (QWidget* w = page; w; w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr)) {
            tabs->setTabVisible(tabs->indexOf(w), true);
            tabs->setCurrentWidget(w);
        }
}

} // namespace

class TestScreens final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<testhost::Host> m_host;

    TForm1* form() const { return m_host->form.get(); }
    QWidget* find(const QString& name) const { return form()->findChild<QWidget*>(name); }

    bool designedScreen() const
    {
        return form()->screen()->availableGeometry().size() == QSize(1628, 862);
    }

    void saveShot(QWidget* w, const QString& name) const
    {
        const QString dir = qEnvironmentVariable("QENTA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        const QSize s = w->screen()->size();
        w->grab().save(u"%1/%2x%3-%4.png"_s.arg(dir).arg(s.width()).arg(s.height()).arg(name));
    }

private slots:
    void initTestCase()
    {
        // The registrations name the screen; a screen that did not come through would pass unseen.
        const QSize screen = QGuiApplication::primaryScreen()->size();
        QVERIFY2(screen == QSize(1366, 768) || screen == QSize(1366, 696) || screen == QSize(1628, 862)
                     || screen == QSize(1280, 720),
                 qPrintable(u"screen %1 x %2"_s.arg(screen.width()).arg(screen.height())));
        m_host = std::make_unique<testhost::Host>();
        // An exam with everything shown: invitation made and mailed, an entry with its own handler.
        const QString type = u"JP"_s, place = u"Hundesportplatz am Waldrand, Musterstadt-Nord 12"_s,
                      date = u"12.04.2025"_s;
        const qint64 exam = testhost::addExam({{u"pruefung"_s, u"Frühjahrsprüfung"_s},
                                               {u"datum"_s, date},
                                               {u"pruefungart"_s, type},
                                               {u"port"_s, place},
                                               {u"tmaildate"_s, u"01.04.2025"_s},
                                               {u"rmaildate"_s, u"02.04.2025"_s}});
        const qint64 entry = testhost::addEntry(exam, u"Asta vom Hirschberger Wald"_s, 1);
        testhost::sql(u"update MELDUNGEN set wieeigentuemer = 'N' where id = ?"_s, {entry});
        QFile pdf(qenta::exam::invitationPdfPath(m_host->folder, qenta::exam::examFileStem(type, place, date)));
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        pdf.close();

        m_host->start();
        form()->createOtherWindows();
        m_host->showWindow();
        QVERIFY(!find(u"PageControl3"_s)->isHidden()); // the entry's pages are shown
    }

    void cleanupTestCase() { m_host.reset(); }

    void opensMaximized()
    {
        QVERIFY(form()->isMaximized());
        QCOMPARE(form()->frameGeometry(), form()->screen()->availableGeometry());
        // Also a real laptop desktop, with task bar and title bar, holds the whole window.
        const QSize least = form()->minimumSizeHint();
        const QSize client = form()->screen()->size().width() < laptopClient.width() ? smallLaptopClient : laptopClient;
        QVERIFY2(least.width() <= client.width() && least.height() <= client.height(),
                 qPrintable(u"%1 x %2"_s.arg(least.width()).arg(least.height())));
    }

    // The exam list, the bottom panel and the map's buttons are on screen without scrolling.
    void bottomPanelAndMap()
    {
        auto* ui = form()->ui();
        ui->PageControl1->setCurrentWidget(ui->TabSheet1);
        QCoreApplication::processEvents();
        QVERIFY(ui->Button14->isVisible());
        QList<QWidget*> controls = controlsIn(ui->Panel2);
        QCOMPARE(controls.size(), 13);
        controls << ui->Button11 << ui->Button21 << ui->Button22 << ui->MapView1 << ui->DBImage1 << ui->DBGrid1
                 << ui->DBNavigator1;
        for (QWidget* w : std::as_const(controls)) {
            const QString why = whyNotShown(w);
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }
        const QRect status = globalRect(ui->StatusBar1);
        QVERIFY(form()->screen()->availableGeometry().contains(status));

        const QStringList crossing = overlaps(controlsIn(ui->Panel2));
        QVERIFY2(crossing.isEmpty(), qPrintable(crossing.join(u", "_s)));

        // A stored picture of any size leaves the map where it is.
        const QRect map = ui->MapView1->geometry();
        QPixmap big(1200, 900);
        big.fill(Qt::darkGreen);
        ui->DBImage1->setPixmap(big);
        QCoreApplication::processEvents();
        QCOMPARE(ui->MapView1->geometry(), map);
        ui->DBImage1->clear();

        // The invitation button comes and goes with the invitation PDF; the one beside it stays.
        const QPoint before = ui->Button16->pos();
        ui->Button14->hide();
        QCoreApplication::processEvents();
        QCOMPARE(ui->Button16->pos(), before);
        ui->Button14->show();
    }

    // The entries page with an entry shown: the list takes the free height, at least ten rows;
    // the entry's pages below it are on screen and scroll where their fields do not fit.
    void entriesListKeepsTenRows()
    {
        auto* ui = form()->ui();
        ui->PageControl1->setCurrentWidget(ui->TabSheet9);
        QCoreApplication::processEvents();
        saveShot(form(), u"TabSheet9"_s);
        QVERIFY(ui->PageControl3->isVisible());
        for (QWidget* w : {static_cast<QWidget*>(ui->DBGrid2), static_cast<QWidget*>(ui->DBNavigator2)}) {
            const QString why = whyNotShown(w);
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }
        // The entry's pages lie whole on the page, below the list.
        auto* details = ui->PageControl3;
        QVERIFY(form()->screen()->availableGeometry().contains(globalRect(details)));
        QVERIFY(globalRect(details).top() > globalRect(ui->DBNavigator2).bottom());
        QVERIFY(details->height() >= details->minimumSizeHint().height());
        const int rows = ui->DBGrid2->viewport()->height() / ui->DBGrid2->verticalHeader()->defaultSectionSize();
        QVERIFY2(rows >= 10, qPrintable(u"%1 rows"_s.arg(rows)));
        // From 768 pixels of height on, the fee of the entry is in view beside the ten rows, unscrolled.
        if (form()->screen()->size().height() < 768)
            return;
        details->setCurrentWidget(ui->TabSheet10);
        QCoreApplication::processEvents();
        for (QWidget* w : {static_cast<QWidget*>(ui->DBCheckBox4), static_cast<QWidget*>(ui->DBEdit117)}) {
            const QString why = whyNotShown(w);
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }
    }

    // Each of the entry's pages keeps its place when another page or another entry is shown, also
    // when the list is read again while the focus is in a field of the pages.
    void detailPagesKeepTheirPlace()
    {
        auto* ui = form()->ui();
        const qint64 exam = form()->ZQuery1()->value(u"id"_s).toLongLong();
        testhost::addEntry(exam, u"Bero vom Teich"_s, 2);
        form()->entries()->reloadForExam();
        ui->PageControl1->setCurrentWidget(ui->TabSheet9);
        QCoreApplication::processEvents();
        const auto bar = [](QWidget* page) { return page->findChild<QScrollArea*>()->verticalScrollBar(); };
        QMap<QWidget*, int> places;
        for (QWidget* page : {ui->TabSheet10, ui->TabSheet13}) {
            ui->PageControl3->setCurrentWidget(page);
            QCoreApplication::processEvents();
            bar(page)->setValue(bar(page)->maximum() / 2 + 1);
            places[page] = bar(page)->value();
        }
        if (places[ui->TabSheet10] == 0 && places[ui->TabSheet13] == 0)
            QSKIP("the pages are in view whole on this screen");
        ui->DBEdit119->setFocus(); // "Punkte", on the result page
        form()->entries()->reloadForExam();
        QCoreApplication::processEvents();
        const QRect second = ui->DBGrid2->visualRect(ui->DBGrid2->model()->index(1, 3));
        QTest::mouseClick(ui->DBGrid2->viewport(), Qt::LeftButton, {}, second.center());
        QCoreApplication::processEvents();
        QCOMPARE(form()->ZQuery3()->text(u"name"_s), u"Bero vom Teich"_s);
        QCOMPARE(bar(ui->TabSheet13)->value(), places[ui->TabSheet13]);
        ui->PageControl3->setCurrentWidget(ui->TabSheet10);
        QCoreApplication::processEvents();
        QCOMPARE(bar(ui->TabSheet10)->value(), places[ui->TabSheet10]);
        QCOMPARE(bar(ui->TabSheet13)->value(), places[ui->TabSheet13]);
    }

    void pages_data()
    {
        QTest::addColumn<QString>("page");
        for (const char* page : {"TabSheet1", "TabSheet4", "TabSheet5", "TabSheet6", "TabSheet7", "TabSheet8",
                                 "TabSheet3", "TabSheet10", "TabSheet11", "TabSheet12", "TabSheet13", "TabSheet19",
                                 "TabSheet20", "TabSheet14", "TabSheet17", "TabSheet18", "TabSheetBestaetigung"})
            QTest::newRow(page) << QString::fromLatin1(page);
    }

    // Every control of every page can be reached: on screen as it is or after scrolling its page.
    // On the designed screen nothing needs scrolling. Controls never overlap.
    void pages()
    {
        QFETCH(QString, page);
        QWidget* sheet = find(page);
        QVERIFY(sheet);
        showPath(sheet);
        QCoreApplication::processEvents();
        QWidget* top = form()->ui()->PageControl1->currentWidget();
        saveShot(form(), page);

        const QList<QWidget*> controls = controlsIn(top);
        QVERIFY(!controls.isEmpty());
        const QStringList crossing = overlaps(controls);
        QVERIFY2(crossing.isEmpty(), qPrintable(crossing.join(u", "_s)));
        for (QWidget* w : controls) {
            scrollIntoView(w);
            const QString why = whyNotShown(w);
            QVERIFY2(why.isEmpty(), qPrintable(page + u": "_s + why));
        }
        if (designedScreen()) {
            // The entry's pages give their height to the entries list above them: they may scroll.
            const QList<QScrollArea*> areas = top->findChildren<QScrollArea*>();
            for (const QScrollArea* area : areas)
                if (area->isVisible() && !form()->ui()->PageControl3->isAncestorOf(area))
                    QVERIFY2(!area->verticalScrollBar()->isVisible() && !area->horizontalScrollBar()->isVisible(),
                             qPrintable(area->objectName()));
        }
    }

    void designedMap()
    {
        if (!designedScreen())
            QSKIP("only at the designed size");
        auto* ui = form()->ui();
        ui->PageControl1->setCurrentWidget(ui->TabSheet1);
        QCoreApplication::processEvents();
        QCOMPARE(ui->MapView1->size(), QSize(416, 390));
        QCOMPARE(ui->DBImage1->size(), QSize(424, 390));
        QCOMPARE(ui->DBGrid1->width(), 440);
    }

    // The settings and the info window at their designed client sizes, all controls on screen.
    void otherWindows_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("controls");
        QTest::newRow("settings") << u"TFormEinstellungen"_s << QSize(676, 569) << 19;
        QTest::newRow("info") << u"TForm2"_s << QSize(559, 447) << 1;
    }

    void otherWindows()
    {
        QFETCH(QString, window);
        QFETCH(QSize, size);
        QFETCH(int, controls);
        QDialog* dialog = window == u"TFormEinstellungen"_s ? form()->settingsWindow() : form()->infoWindow();
        QVERIFY(dialog);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        saveShot(dialog, window);
        QCOMPARE(dialog->size(), size);
        const QList<QWidget*> found = controlsIn(dialog);
        QCOMPARE(found.size(), controls);
        const QStringList crossing = overlaps(found);
        QVERIFY2(crossing.isEmpty(), qPrintable(crossing.join(u", "_s)));
        for (QWidget* w : found) {
            const QString why = whyNotShown(w);
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }
        if (auto* memo = dialog->findChild<QTextEdit*>(u"Memo1"_s)) // read-only and disabled: it cannot scroll
            QVERIFY(!memo->verticalScrollBar()->isVisible());
        dialog->hide();
    }
};

QTEST_MAIN(TestScreens)
#include "test_screens.moc"
