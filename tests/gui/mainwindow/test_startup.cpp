/*
 * Runs the main window through its start, changes of database and closing, and checks what the
 * widgets, the datasets, the files on disk and the log of prompts show afterwards. A window test
 * makes an Env, usually fills a database file and names it in the settings file, and then creates
 * the window, which reads both. An answer to a modal dialog is prepared before the step that opens
 * it, because that step does not return until the dialog is closed. The helpers at the top press
 * the settings window's button, read the settings file and turn a window into comparable text.
 */
#include "mainwindowfixture.h"

#include "data/dataset.h"
#include "exam/examrules.h"
#include "common/interfacefont.h"
#include "mainwindow/pagebuilder.h"
#include "mainwindow/startup.h"
#include "mainwindow/tform1ui.h"
#include "mainwindow/windowlifecycle.h"
#include "store/schema.h"
#include "testfiles.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>

using namespace Qt::StringLiterals;
using fixture::Env;

namespace {

// Tells answerModal which dialog the prepared answer is for, with the namespace as part of the
// name.
constexpr const char* settingsClass = "qenta::ui::TFormEinstellungen";

// Saves the settings window from inside an answerModal callback. With an empty path the text in
// Edit1 stays as the program filled it, so the test saves what the window proposed. Both controls
// must exist, since the results of findChild are used unchecked.
void pressSave(QDialog* dialog, const QString& newPath = {})
{
    if (!newPath.isEmpty())
        dialog->findChild<QLineEdit*>(u"Edit1"_s)->setText(newPath);
    dialog->findChild<QPushButton*>(u"Button2"_s)->click();
}

// Gives the settings file as a list so that contains() compares whole lines: "Pfad=QENTA.db" does
// not match a line "Pfad=QENTA.db2", as a search in the full text would.
QStringList iniLines(const QString& path)
{
    return testsupport::fileText(path).split(u'\n');
}

// What the user can see of every named control of the window: kind, place, state and contents.
QMap<QString, QString> snapshot(QWidget* window)
{
    // The map sorts by object name, so two snapshots have the same key order even when their
    // controls were created in a different order. If two controls share a name, the later one
    // replaces the earlier.
    QMap<QString, QString> seen;
    const QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        // The name is the key of the map, so a control without one cannot be recorded.
        const QString name = w->objectName();
        // Qt's own parts (the tab bars' scroll buttons) are left out.
        if (name.isEmpty() || name.startsWith(u"qt_"_s) || qobject_cast<QTabBar*>(w->parentWidget()))
            continue;
        // Hidden on purpose (by the program or the form), not merely on a page not shown.
        const bool putAway = w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
        // isVisibleTo(window) leaves out whether the window itself is shown, but a control on a
        // tab page that is not in front still counts as hidden. That is why "put away" is recorded
        // as well: it tells a hidden control from one that merely sits on such a page.
        QStringList s{QString::fromLatin1(w->metaObject()->className()),
                      w->isVisibleTo(window) ? u"visible"_s : u"hidden"_s, putAway ? u"put away"_s : u"in place"_s,
                      w->isEnabled() ? u"enabled"_s : u"disabled"_s};
        // Geometry is taken just for controls on the screen. A page not in front may have a layout
        // that is not yet settled, and its numbers would then differ without any visible
        // difference.
        if (w->isVisible()) {
            const QRect g = w->geometry();
            s << u"%1,%2 %3x%4"_s.arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
        }
        // The first matching cast decides what is recorded, so a derived class has to be tested
        // before its base.
        if (auto* e = qobject_cast<QLineEdit*>(w))
            s << e->text() << QString::number(e->maxLength()) << (e->isReadOnly() ? u"ro"_s : u"rw"_s);
        else if (auto* c = qobject_cast<QComboBox*>(w)) {
            // Both the choice and the full list are recorded, each item with its data as
            // "text=data", so a list filled differently shows up even when the chosen text is
            // equal.
            s << QString::number(c->currentIndex()) << c->currentText();
            for (int i = 0; i < c->count(); ++i)
                s << c->itemText(i) + u'=' + c->itemData(i).toString();
        } else if (auto* b = qobject_cast<QAbstractButton*>(w))
            s << b->text() << (b->isChecked() ? u"checked"_s : u"unchecked"_s) << b->font().toString();
        else if (auto* l = qobject_cast<QLabel*>(w))
            s << l->text() << (l->pixmap().isNull() ? u"no picture"_s : u"picture"_s);
        else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
            s << m->toPlainText() << (m->isReadOnly() ? u"ro"_s : u"rw"_s);
        else if (auto* t = qobject_cast<QTabWidget*>(w)) {
            // Each tab's text is followed by + if the tab is visible and by - if it is not; a
            // visible tab "Ergebnis WT" gives "Ergebnis WT+", which laterPagesComeOutTheSame looks
            // for.
            s << QString::number(t->currentIndex());
            for (int i = 0; i < t->count(); ++i)
                s << t->tabText(i) + (t->isTabVisible(i) ? u"+"_s : u"-"_s);
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            for (int i = 0; i < list->count(); ++i)
                s << list->item(i)->text();
        } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
            // QTableWidget derives from QTableView, so this branch must come before the next one,
            // or the cell texts would be lost. A cell without an item counts as empty text, which
            // keeps the number of entries at rows times columns.
            for (int r = 0; r < table->rowCount(); ++r)
                for (int c = 0; c < table->columnCount(); ++c)
                    s << (table->item(r, c) ? table->item(r, c)->text() : QString());
        } else if (auto* view = qobject_cast<QTableView*>(w)) {
            // For a view on a model the row count and the current row are enough here; the row is
            // -1 when nothing is current. A view without a model adds nothing.
            if (QAbstractItemModel* model = view->model())
                s << QString::number(model->rowCount()) << QString::number(view->currentIndex().row());
        }
        seen.insert(name, s.join(u" | "_s));
    }
    return seen;
}

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data, if there is one. In the window tests Env is declared before the windows, so it
// is destroyed after them and its folders and timers outlast the program under test.
class TestStartup final : public QObject
{
    Q_OBJECT

private slots:
    // The windows' font: kept when the system's interface font resolved to a sans-serif one, else
    // the first sans-serif interface font the system has (under Wine without the Windows fonts the
    // resolved one was a mathematical serif face).
    void interfaceFont_data()
    {
        // An empty replacement means that the resolved font is kept.
        QTest::addColumn<QString>("resolved");
        QTest::addColumn<QStringList>("available");
        QTest::addColumn<QString>("replacement");
        const QStringList wine{u"DejaVu Math TeX Gyre"_s, u"DejaVu Sans"_s, u"DejaVu Serif"_s, u"Lato"_s};
        QTest::newRow("Windows") << u"Segoe UI"_s << QStringList{u"Segoe UI"_s, u"Tahoma"_s} << QString();
        // Family names are compared without regard to case, so "segoe ui" already counts as a
        // sans-serif interface font.
        QTest::newRow("other letter case") << u"segoe ui"_s << QStringList{u"Segoe UI"_s} << QString();
        // "DejaVu Math TeX Gyre" comes first in the list and also begins with "DejaVu", yet
        // "DejaVu Sans" must be chosen.
        QTest::newRow("Wine without its fonts") << u"DejaVu Math TeX Gyre"_s << wine << u"DejaVu Sans"_s;
        // Tahoma stands last among the available fonts and still wins over DejaVu Sans: the order
        // of preference belongs to the function, not to the list.
        QTest::newRow("Wine with Tahoma") << u"DejaVu Serif"_s << (wine + QStringList{u"Tahoma"_s}) << u"Tahoma"_s;
        // With nothing suitable to change to, the resolved font stays, even though it is not
        // sans-serif.
        QTest::newRow("no sans-serif font at all") << u"Courier"_s << QStringList{u"Courier"_s} << QString();
    }
    void interfaceFont()
    {
        QFETCH(QString, resolved);
        QFETCH(QStringList, available);
        QFETCH(QString, replacement);
        // The fonts on hand are passed as a callback, so these rows give the same result whatever
        // is installed on the machine running the test.
        QCOMPARE(qenta::ui::interfaceFontReplacement(resolved, [&](const QString& f) { return available.contains(f); }),
                 replacement);
        // The program's own set-up leaves the windows in a sans-serif interface font.
        qenta::ui::setUpApplication();
        // QFontInfo gives the family really used, which can differ from the one asked for. An
        // empty result here says that this family needs no replacement.
        QCOMPARE(qenta::ui::interfaceFontReplacement(QFontInfo(QApplication::font()).family(),
                                                     [](const QString& f) { return QFontDatabase::hasFamily(f); }),
                 QString());
    }

    void firstStart()
    {
        Env env;
        const QString ini = env.programFolder + u"QENTA.ini"_s;
        // Both flags start with the value that fails the checks below, so a callback that did not
        // run cannot pass for a good result.
        bool dbBeforeSettings = false;
        bool iniBeforeSettings = true;
        // The callback runs while the settings window is open, the one moment at which the order
        // can be seen: the database already exists, the settings file does not. Both are looked at
        // before pressSave, which leads to the file being written.
        const auto seen = fixture::answerModal(env.timers.get(), settingsClass, [&](QDialog* d) {
            dbBeforeSettings = QFile::exists(env.workPath(u"QENTA.db"_s));
            iniBeforeSettings = QFile::exists(ini);
            QCOMPARE(d->findChild<QLineEdit*>(u"Edit1"_s)->text(), u"QENTA.db"_s);
            pressSave(d);
        });
        auto w = fixture::start();
        QVERIFY(*seen);
        QVERIFY(dbBeforeSettings);
        QVERIFY(!iniBeforeSettings);
        // The proposed name is stored as shown, relative and without a folder, and the status bar
        // repeats it in the same form.
        QVERIFY(iniLines(ini).contains(u"Pfad=QENTA.db"_s));
        QCOMPARE(w->statusPanel(0)->text(), u"Datenbank: QENTA.db"_s);
        QVERIFY(w->ZQuery1()->isActive());
        QCOMPARE(w->ZQuery1()->recordCount(), 0);
        QVERIFY(fixture::Prompts::log().isEmpty());
    }

    void startWithUserShowsNoSettingsWindow()
    {
        Env env;
        const QString db = env.workPath(u"verein.db"_s);
        qenta::store::createDatabaseIfMissing(db);
        fixture::addExam(db, u"Frühjahr"_s, u"05.03.2024"_s);
        env.writeSettings(db);
        // No settings window is expected. The rejecting answer is there so that an unexpected one
        // would be closed and noted in seen instead of holding up the test.
        const auto seen = fixture::answerModal(env.timers.get(), settingsClass, [](QDialog* d) { d->reject(); });
        auto w = fixture::start();
        // Leaves time for a dialog that would open only after the start has returned.
        QTest::qWait(100);
        QVERIFY(!*seen);
        QCOMPARE(w->statusPanel(0)->text(), u"Datenbank: "_s + QDir::toNativeSeparators(db));
        // The trailing spaces are part of the expected text.
        QCOMPARE(w->statusPanel(1)->text(), u"Version: 0.0.1.6 DB-Version: 0.0.2     "_s);
        QCOMPARE(w->statusPanel(1)->alignment() & Qt::AlignRight, Qt::AlignRight);
        QCOMPARE(w->windowTitle(), u"Prüfungen QENTA"_s);
        QCOMPARE(w->ZQuery1()->recordCount(), 1);
        // The path in Edit1 is compared as it was written to the settings, while the status bar
        // shows it with the platform's separators.
        QCOMPARE(w->settingsWindow()->findChild<QLineEdit*>(u"Edit1"_s)->text(), db);
        QCOMPARE(w->judgeSelection() + w->dogSelection() + w->officeSelection(), 0);
        QVERIFY(!w->findChild<QAction*>(u"MenuItem11"_s)->isVisible());
        QVERIFY(fixture::Prompts::log().isEmpty());
    }

    // A second program started on the database the first has open says so and leaves the file
    // alone: no check, no upgrade, no daily copy, no connection. Once the first has ended it starts.
    void secondProgramOnAnOpenDatabase()
    {
        Env env;
        const QString db = env.workPath(u"verein.db"_s);
        qenta::store::createDatabaseIfMissing(db);
        fixture::addExam(db, u"Frühjahr"_s, u"05.03.2024"_s);
        env.writeSettings(db);
        auto first = fixture::start();
        QVERIFY(first->ZQuery1()->isActive());
        QVERIFY(fixture::Prompts::log().isEmpty());
        // Taken after the first program has started, so that what this start itself wrote is not
        // counted against the second one.
        const QByteArray before = testsupport::fileBytes(db);
        // Hidden entries are listed too, so an added copy or side file is noticed even if the
        // database's own bytes are unchanged.
        const QStringList filesBefore = QDir(env.workFolder).entryList(QDir::AllEntries | QDir::Hidden, QDir::Name);

        // Kept outside the block so that the checks after it run when the second window is already
        // gone; its closing must leave the file alone as well.
        bool opened = false;
        {
            auto second = qenta::ui::createProgramWindows();
            second->show();
            // Gives the message time to appear. The size check after it then requires exactly one,
            // so a follow-up error from a failed opening would fail the test.
            QTest::qWait(200);
            const QStringList shown = fixture::Prompts::loggedTexts();
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.first().startsWith(u"Die Datenbank \"%1\" ist schon in QENTA-Prüfungen geöffnet"_s.arg(
                         QDir::toNativeSeparators(db))),
                     qPrintable(shown.first()));
            QCOMPARE(fixture::Prompts::log().first().kind, fixture::PromptRequest::Kind::Error);
            opened = second->ZQuery1()->isActive();
        }
        QVERIFY(!opened);
        QCOMPARE(testsupport::fileBytes(db), before);
        QCOMPARE(QDir(env.workFolder).entryList(QDir::AllEntries | QDir::Hidden, QDir::Name), filesBefore);

        // The first window must be destroyed before the third is made, or the third would be
        // refused like the second. The log still holds the second one's error and is cleared so
        // that the last check sees just the third start.
        first.reset();
        fixture::Prompts::clearLog();
        auto third = fixture::start();
        QVERIFY(third->ZQuery1()->isActive());
        QCOMPARE(third->ZQuery1()->recordCount(), 1);
        QVERIFY(fixture::Prompts::log().isEmpty());
    }

    // The settings, master data and info windows are made when they are first used, not at
    // start; the one made is used from then on, with what it shows.
    void otherWindowsMadeOnFirstUse()
    {
        Env env;
        const QString db = env.workPath(u"verein.db"_s);
        qenta::store::createDatabaseIfMissing(db);
        fixture::exec(db, u"insert into RICHTER (name, vorname) values ('Berg', 'Anna')"_s);
        env.writeSettings(db);
        auto w = fixture::start();
        QVERIFY(w->findChildren<QDialog*>().isEmpty());

        // A QPointer becomes null when its dialog is deleted, so the comparisons below also notice
        // a window that was thrown away after closing.
        QPointer<QDialog> judges;
        // -1 cannot be a row count of the grid, so it shows that the callback did not get as far
        // as counting.
        int rows = -1;
        const auto answer = [&](QDialog* d) {
            judges = d;
            rows = d->findChild<QTableView*>(u"DBGrid1"_s)->model()->rowCount();
            d->reject();
        };
        auto seen = fixture::answerModal(env.timers.get(), "TFormRichter", answer);
        fixture::trigger(w.get(), "MenuItem7");
        QVERIFY(*seen);
        QCOMPARE(rows, 1);
        // The closed window stays a child of the main window, and opening it has made no other
        // dialog along with it.
        QCOMPARE(w->findChildren<QDialog*>(), QList<QDialog*>{judges.data()});

        QPointer<QDialog> again;
        // An answer is prepared again for the second opening. Both openings must yield the same
        // object, and judgesWindow() must return it too.
        seen = fixture::answerModal(env.timers.get(), "TFormRichter", [&](QDialog* d) { again = d; d->reject(); });
        fixture::trigger(w.get(), "MenuItem7");
        QVERIFY(*seen);
        QCOMPARE(again.data(), judges.data());
        QCOMPARE(w->judgesWindow(), judges.data());
        QVERIFY(fixture::Prompts::log().isEmpty());
    }

    // The pages other than the first are built when first shown, and then show what they would
    // have shown had they been built with the window: values, captions by exam type, visible
    // pages, lists, notices, choices, layout. The same steps once with every page built at the
    // start and once with each built on its first showing, after the exam was changed.
    void laterPagesComeOutTheSame()
    {
        Env env;
        const QString db = env.workPath(u"verein.db"_s);
        qenta::store::createDatabaseIfMissing(db);
        const qlonglong wt = fixture::addExam(db, u"Herbst"_s, u"20.09.2024"_s);
        fixture::exec(db,
                      u"update PRUEFUNGEN set pruefungart = 'WT', port = 'Rheda', plname = 'Berg', plvorname = 'Anna', "
                      "plemail = 'berg@example.org', r3name = 'Kern', mname = 'Stelle', memail = 'stelle@example.org', "
                      "tmaildate = '01.09.2024', mitteilung = 'Treffpunkt am Hof' where id = ?"_s,
                      {wt});
        fixture::exec(db, u"insert into MELDUNGEN (pruefung, name, reihenfolge, wieeigentuemer, zbnr) "
                          "values (?, 'Asta', 1, 'Y', 'DK 1'), (?, 'Bodo', 2, 'N', 'DK 2')"_s,
                      {wt, wt});
        // This exam has the later date and is therefore listed first. The start lands on the JP
        // exam, and next() then changes to the WT exam before the later pages are shown.
        const qlonglong jp = fixture::addExam(db, u"Frühjahr"_s, u"05.03.2025"_s);
        fixture::exec(db, u"update PRUEFUNGEN set pruefungart = 'JP', roname = 'Ost' where id = ?"_s, {jp});
        // The WT exam has its invitation: the mail page is shown for it.
        const QString pdf = qenta::exam::invitationPdfPath(
            env.programFolder, qenta::exam::examFileStem(u"WT"_s, u"Rheda"_s, u"20.09.2024"_s));
        QFile made(pdf);
        QVERIFY(made.open(QIODevice::WriteOnly));
        made.write("%PDF-1.4\n");
        made.close();
        env.writeSettings(db);

        QMap<QString, QString> seen[2];
        // The round with all pages built gives the reference in seen[0], the other one the result
        // in seen[1]. The window is destroyed at the end of each round, which frees the database
        // for the next.
        for (const bool allPages : {true, false}) {
            auto w = fixture::start(allPages);
            Ui::TForm1* ui = w->ui();
            QCOMPARE(w->ZQuery1()->text(u"pruefung"_s), u"Frühjahr"_s);
            // Makes sure the second round really starts without the later pages; otherwise both
            // rounds would do the same and the comparison would prove nothing.
            if (!allPages) {
                for (QWidget* page : ui->laterPages())
                    QVERIFY2(!w->pages()->isBuilt(page), qPrintable(page->objectName()));
                QVERIFY(!w->findChild<QWidget*>(u"DBEdit1"_s));
                QVERIFY(!w->findChild<QWidget*>(u"DBGrid2"_s));
            }
            w->ZQuery1()->next(); // to the WT exam, its entries, its mail page
            QCOMPARE(w->ZQuery1()->text(u"pruefung"_s), u"Herbst"_s);
            QVERIFY(ui->PageControl1->isTabVisible(ui->PageControl1->indexOf(ui->TabSheet16)));
            // Making a page current is what builds it. The events are processed each time so that
            // its layout is done before the next page is shown.
            for (QWidget* page : ui->laterPages()) {
                ui->PageControl1->setCurrentWidget(page);
                QVERIFY(w->pages()->isBuilt(page));
                QCoreApplication::processEvents();
            }
            // Both rounds must end on the same pages, because visibility, geometry and the current
            // tabs all go into the snapshot.
            ui->PageControl1->setCurrentWidget(ui->TabSheet9);
            ui->PageControl3->setCurrentWidget(ui->TabSheet12); // the handler page: hidden panel
            QCoreApplication::processEvents();
            seen[allPages ? 0 : 1] = snapshot(w.get());
        }
        // The names are compared first, so a control missing from one round is reported as such
        // and not as a difference in contents.
        QCOMPARE(seen[1].keys(), seen[0].keys());
        // The name is put in front of both values so that a failure message says which control
        // differs.
        for (auto it = seen[0].cbegin(); it != seen[0].cend(); ++it)
            QCOMPARE(it.key() + u": "_s + seen[1].value(it.key()), it.key() + u": "_s + it.value());
        // The states compared are the ones of the WT exam.
        QVERIFY(seen[0].value(u"PageControl4"_s).contains(u"Ergebnis WT+"_s));
        QVERIFY(seen[0].value(u"Label119"_s).contains(u"in place"_s));
        QVERIFY(seen[0].value(u"Label123"_s).contains(u"put away"_s));
        QVERIFY(seen[0].value(u"Panel3"_s).contains(u"put away"_s));
        QVERIFY(seen[0].value(u"ComboBox1"_s).contains(u"berg@example.org"_s));
        QVERIFY(seen[0].value(u"DBMemo1"_s).contains(u"Treffpunkt am Hof"_s));
        QVERIFY(fixture::Prompts::log().isEmpty());
    }

    // The controls of a page built late work like the others: bound (an edit is stored), with
    // their field checks, and their buttons reach their handlers.
    void laterPageControlsWork()
    {
        Env env;
        const QString db = env.workPath(u"verein.db"_s);
        qenta::store::createDatabaseIfMissing(db);
        const qlonglong id = fixture::addExam(db, u"Herbst"_s, u"20.09.2024"_s);
        fixture::exec(db, u"update PRUEFUNGEN set plname = 'Berg' where id = ?"_s, {id});
        env.writeSettings(db);
        auto w = fixture::start(false);
        Ui::TForm1* ui = w->ui();
        // The page must be made current before DBEdit71 is used, since start(false) leaves the
        // later pages unbuilt.
        ui->PageControl1->setCurrentWidget(ui->TabSheet3);
        QVERIFY(ui->DBEdit71->isVisible());
        QTest::keyClicks(ui->DBEdit71, u"Stelle Nord"_s);
        // The typed text is in the dataset's field before anything is stored; post() writes it,
        // and the query below reads it back from the file.
        QCOMPARE(w->ZQuery1()->text(u"mname"_s), u"Stelle Nord"_s);
        w->ZQuery1()->post();
        QCOMPARE(fixture::exec(db, u"select mname from PRUEFUNGEN where id = ?"_s, {id}).toString(), u"Stelle Nord"_s);

        ui->PageControl1->setCurrentWidget(ui->TabSheet2);
        // The property is the mark that the field check was attached to this edit when its page
        // was built.
        QVERIFY(ui->DBEdit7->property("fieldCheckInstalled").toBool());
        QCOMPARE(ui->PageControl2->currentWidget(), ui->TabSheet4);
        QCOMPARE(w->ZQuery1()->text(u"plname"_s), u"Berg"_s);
        ui->Button6->click(); // "Löschen" of the exam's leader
        // The click empties the field in the current record. No post follows, so this looks at the
        // dataset and not at the file.
        QCOMPARE(w->ZQuery1()->text(u"plname"_s), QString());
    }

    void settingsChangeToNewDatabase()
    {
        Env env;
        const QString db = env.workPath(u"alt.db"_s);
        qenta::store::createDatabaseIfMissing(db);
        fixture::addExam(db, u"A"_s, u"05.03.2024"_s);
        fixture::addExam(db, u"B"_s, u"06.03.2024"_s);
        env.writeSettings(db);
        auto w = fixture::start();
        QCOMPARE(w->ZQuery1()->recordCount(), 2);

        // The file does not exist yet; saving its path in the settings window has to create it.
        // The two exams before and none afterwards show that the list really comes from the new
        // database.
        const QString fresh = env.workPath(u"neu.db"_s);
        const auto seen = fixture::answerModal(env.timers.get(), settingsClass, [&](QDialog* d) { pressSave(d, fresh); });
        w->findChild<QAction*>(u"MenuItem10"_s)->trigger();
        QVERIFY(*seen);
        QVERIFY(QFile::exists(fresh));
        QVERIFY(w->ZQuery1()->isActive());
        QCOMPARE(w->ZQuery1()->recordCount(), 0);
        QCOMPARE(w->statusPanel(0)->text(), u"Datenbank: "_s + QDir::toNativeSeparators(fresh));
        // The settings file keeps the path as typed, whereas the status bar converts the
        // separators.
        QVERIFY(iniLines(env.programFolder + u"QENTA.ini"_s).contains(u"Pfad="_s + fresh));
        QVERIFY(fixture::Prompts::log().isEmpty());
    }

    void settingsClosedByCloseBoxReopensUnchanged()
    {
        Env env;
        const QString db = env.workPath(u"alt.db"_s);
        qenta::store::createDatabaseIfMissing(db);
        fixture::addExam(db, u"A"_s, u"05.03.2024"_s);
        env.writeSettings(db);
        auto w = fixture::start();
        // reject() is also what Qt calls when a visible dialog is closed by its close box.
        const auto seen = fixture::answerModal(env.timers.get(), settingsClass, [](QDialog* d) { d->reject(); });
        w->findChild<QAction*>(u"MenuItem10"_s)->trigger();
        QVERIFY(*seen);
        QCOMPARE(w->ZQuery1()->recordCount(), 1);
        QCOMPARE(w->statusPanel(0)->text(), u"Datenbank: "_s + QDir::toNativeSeparators(db));
    }

    void upgradeMessageShownOnce()
    {
        Env env;
        const QString db = env.workPath(u"alt001.db"_s);
        {
            // The old database is made table by table, and its version row is entered by hand as
            // 0.0.1. The start must raise that to 0.0.2 and keep the one exam.
            QSqlDatabase old = fixture::side(db);
            for (const auto& table : qenta::store::tables())
                QSqlQuery(old).exec(qenta::store::createStatement(table, true));
            fixture::exec(db, u"insert into VERSION (dbversion) values ('0.0.1')"_s);
            fixture::addExam(db, u"Alt"_s, u"01.06.2020"_s);
            // The connection is closed before the program opens the file for its upgrade.
            old.close();
        }
        env.writeSettings(db);
        auto w = fixture::start();
        // Comparing the whole list checks the text and the count at once: a repeated message or a
        // further one would fail.
        QCOMPARE(fixture::Prompts::loggedTexts(), QStringList{qenta::store::upgradeDoneText()});
        QCOMPARE(w->statusPanel(1)->text(), u"Version: 0.0.1.6 DB-Version: 0.0.2     "_s);
        QCOMPARE(fixture::exec(db, u"select dbversion from VERSION"_s).toString(), u"0.0.2"_s);
        QCOMPARE(w->ZQuery1()->recordCount(), 1);
    }

    // The exam list read while the window is made is shown as it is: FormShow does not read all
    // exams a second time when nothing has changed in the file since.
    void examListReadOnceAtStart()
    {
        Env env;
        const QString db = env.workPath(u"verein.db"_s);
        qenta::store::createDatabaseIfMissing(db);
        fixture::addEntries(db, fixture::addExam(db, u"Alt"_s, u"05.03.2023"_s), 2);
        const qlonglong newest = fixture::addExam(db, u"Neu"_s, u"05.03.2024"_s);
        fixture::addEntries(db, newest, 3);
        env.writeSettings(db);
        // Closes the tests' own connection once the data is stored, so that it is not open on the
        // file while the window is made and shown.
        QSqlDatabase::database(fixture::sideConnection, false).close();
        // The window is made and shown in separate steps here. The list is read during the making,
        // so the counter connected afterwards sees just the openings caused by show().
        auto w = qenta::ui::createProgramWindows();
        int openings = 0;
        connect(w->ZQuery1(), &qenta::ui::Dataset::afterOpen, this, [&] { ++openings; });
        w->show();
        // The text in the status bar serves as the sign that the work done on showing is finished;
        // the counter is not read before that.
        QVERIFY(QTest::qWaitFor([&] { return w->statusPanel(0)->text().startsWith(u"Datenbank: "_s); }, 10000));
        QCOMPARE(openings, 0);
        QCOMPARE(w->statusPanel(0)->text(), u"Datenbank: "_s + QDir::toNativeSeparators(db));
        QCOMPARE(w->ZQuery1()->currentRow(), 0);
        QCOMPARE(w->ZQuery1()->text(u"pruefung"_s), u"Neu"_s);
        // The newest exam has three entries and the older one two, so 3 shows that the entries
        // belong to the current exam.
        QCOMPARE(w->ZQuery3()->recordCount(), 3);
        QVERIFY(fixture::Prompts::log().isEmpty());
    }

    // What was stored between the window's making and its showing is listed, whichever
    // connection stored it.
    void changesBeforeShowAreListed_data()
    {
        QTest::addColumn<bool>("mainConnection");
        QTest::newRow("another connection") << false;
        QTest::newRow("the main connection") << true;
    }
    void changesBeforeShowAreListed()
    {
        QFETCH(bool, mainConnection);
        Env env;
        const QString db = env.workPath(u"verein.db"_s);
        qenta::store::createDatabaseIfMissing(db);
        fixture::addExam(db, u"Alt"_s, u"05.03.2023"_s);
        env.writeSettings(db);
        auto w = qenta::ui::createProgramWindows();
        // Confirms that the list was already read with one exam, so the second one below can
        // appear only through a new reading.
        QCOMPARE(w->ZQuery1()->recordCount(), 1);
        // A change made through the window's own connection may look different to the program than
        // one from outside, so both ways are tried.
        if (mainConnection) {
            QSqlQuery q(QSqlDatabase::database(QLatin1String(qenta::ui::mainConnectionName)));
            QVERIFY(q.exec(u"insert into PRUEFUNGEN (pruefung, datum) values ('Neu', '05.03.2024')"_s));
        } else {
            fixture::addExam(db, u"Neu"_s, u"05.03.2024"_s);
        }
        w->show();
        QVERIFY(QTest::qWaitFor([&] { return w->statusPanel(0)->text().startsWith(u"Datenbank: "_s); }, 10000));
        QCOMPARE(w->ZQuery1()->recordCount(), 2);
        // The exam added has the later date, 2024 against 2023, so after the new reading it is the
        // first and current one.
        QCOMPARE(w->ZQuery1()->text(u"pruefung"_s), u"Neu"_s);
    }

    void unusableDatabaseAtStart_data()
    {
        QTest::addColumn<bool>("notADatabase");
        QTest::newRow("file without tables") << false;
        QTest::newRow("file that is no database") << true;
    }

    // The error is shown once; the list stays empty and disabled, and "Einstellungen" can point
    // the program at a usable database.
    void unusableDatabaseAtStart()
    {
        QFETCH(bool, notADatabase);
        Env env;
        const QString bad = env.workPath(u"kaputt.db"_s);
        {
            QFile f(bad);
            // Opening for writing creates the file, so without the text below it stays at zero
            // bytes. The block ends before the window is made, which closes the file and writes
            // out its contents.
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (notADatabase)
                f.write(QByteArray(4096, 'x'));
        }
        env.writeSettings(bad);
        auto w = qenta::ui::createProgramWindows();
        w->show();
        QTest::qWait(200);
        QCOMPARE(fixture::Prompts::log().size(), 1);
        QCOMPARE(fixture::Prompts::log().first().kind, fixture::PromptRequest::Kind::Error);
        // A failed opening leaves the dataset closed and the grid disabled, but the window stays
        // usable: its settings action is triggered next.
        QVERIFY(!w->ZQuery1()->isActive());
        QVERIFY(!w->findChild<QTableView*>(u"DBGrid1"_s)->isEnabled());

        const QString good = env.workPath(u"gut.db"_s);
        const auto seen = fixture::answerModal(env.timers.get(), settingsClass, [&](QDialog* d) { pressSave(d, good); });
        w->findChild<QAction*>(u"MenuItem10"_s)->trigger();
        QVERIFY(*seen);
        QVERIFY(w->ZQuery1()->isActive());
        QVERIFY(w->findChild<QTableView*>(u"DBGrid1"_s)->isEnabled());
        QCOMPARE(w->statusPanel(0)->text(), u"Datenbank: "_s + QDir::toNativeSeparators(good));
        // Still the one error from the start: changing to the new database has added no message.
        QCOMPARE(fixture::Prompts::log().size(), 1);
    }

    void closingStoresPendingExamChanges()
    {
        Env env;
        const QString db = env.workPath(u"verein.db"_s);
        qenta::store::createDatabaseIfMissing(db);
        const qlonglong id = fixture::addExam(db, u"Alt"_s, u"05.03.2024"_s);
        env.writeSettings(db);
        auto w = fixture::start();
        // The typed text is added to the existing "Alt", and no post() follows. The closing itself
        // has to store the change for "Alt neu" to be in the file.
        QTest::keyClicks(w->findChild<QLineEdit*>(u"DBEdit61"_s), u" neu"_s);
        QVERIFY(w->close());
        QCOMPARE(fixture::exec(db, u"select pruefung from PRUEFUNGEN where id = ?"_s, {id}).toString(), u"Alt neu"_s);
    }

    void closingAsksWhenStoringFails_data()
    {
        QTest::addColumn<bool>("closeAnyway");
        QTest::newRow("close anyway") << true;
        QTest::newRow("keep open") << false;
    }

    void closingAsksWhenStoringFails()
    {
        QFETCH(bool, closeAnyway);
        Env env;
        // Set before closing, because close() asks the question and needs the answer before it
        // returns.
        env.confirmAnswer = closeAnyway;
        const QString db = env.workPath(u"verein.db"_s);
        qenta::store::createDatabaseIfMissing(db);
        fixture::addExam(db, u"Alt"_s, u"05.03.2024"_s);
        env.writeSettings(db);
        auto w = fixture::start();
        QTest::keyClicks(w->findChild<QLineEdit*>(u"DBEdit61"_s), u" neu"_s);
        // Removing the table while an edit is pending makes storing it fail when the window
        // closes.
        fixture::exec(db, u"drop table PRUEFUNGEN"_s);
        // close() returns false when the closing was refused, so its result must equal the answer
        // given.
        QCOMPARE(w->close(), closeAnyway);
        const auto log = fixture::Prompts::log();
        // The order matters: first the error that says storing failed, then the question whether
        // to close all the same.
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0].kind, fixture::PromptRequest::Kind::Error);
        QCOMPARE(log[1].kind, fixture::PromptRequest::Kind::Confirm);
        QCOMPARE(w->isVisible(), !closeAnyway);
    }
};

// Supplies main() with the application object that the widgets need. The moc output is included
// below because the class with Q_OBJECT is defined in a .cpp file and not in a header.
QTEST_MAIN(TestStartup)
#include "test_startup.moc"
