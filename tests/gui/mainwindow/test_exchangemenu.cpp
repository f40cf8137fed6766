/*
 * Runs the menu commands for importing and exporting an exam's entries from the main window down
 * to the stored rows or the written file. A test prepares a database and starts the window, then
 * sets a hook that answers the file dialogs and triggers the menu action. That order is needed
 * because the action asks for its file at once. Imports continue in a dialog whose column mapping,
 * preview and summary are checked before it is confirmed or cancelled; the exchange controller
 * returns no dialog once it has closed. Messages are checked through the prompt log.
 */
#include "hostfiles.h"
#include "mainwindowfixture.h"

#include "data/dataset.h"
#include "exchange/importdialog.h"
#include "mainwindow/exchangecontroller.h"
#include "testfiles.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

using namespace Qt::StringLiterals;
using fixture::Env;
using fixture::trigger;
using fixture::PromptAnswer;
using fixture::PromptRequest;
using fixture::Prompts;

namespace {

// The closing slash is needed, since the tests append bare file names to it.
const QString dataDir = testsupport::fromHost(QStringLiteral(QENTA_TEST_SOURCE_DIR "/core/exchange/data/"));

// Answers the file dialogs with the given path.
void answerFiles(const QString& path)
{
    // The path is captured by value because the hook runs later, after this function has returned.
    // Prompts of other kinds get a default answer, so messages and questions pass through without
    // a path.
    Prompts::setHook([path](const PromptRequest& r) {
        PromptAnswer a;
        if (r.kind == PromptRequest::Kind::OpenFile || r.kind == PromptRequest::Kind::SaveFile)
            a.path = path;
        return a;
    });
}

// Gives copies in the order they were logged. Callers take value(0), which yields a default
// request when there is none, so a missing prompt ends in a failed comparison and not in an access
// out of range.
QList<PromptRequest> ofKind(PromptRequest::Kind kind)
{
    QList<PromptRequest> found;
    for (const PromptRequest& r : Prompts::log())
        if (r.kind == kind)
            found << r;
    return found;
}

} // namespace

class TestExchangeMenu final : public QObject
{
    Q_OBJECT

private slots:
    // Without a current exam: one message, no file dialog, no window.
    void noExam_data()
    {
        // QByteArray keeps the name usable as the plain C string that trigger is given further
        // down.
        QTest::addColumn<QByteArray>("action");
        QTest::newRow("import") << QByteArray("MenuItemImportEntries");
        QTest::newRow("export") << QByteArray("MenuItemExportEntries");
    }
    void noExam()
    {
        QFETCH(QByteArray, action);
        Env env;
        const QString db = env.workPath(u"verein.db"_s);
        // The database is left without exams, which is what makes the current exam missing.
        qenta::store::createDatabaseIfMissing(db);
        env.writeSettings(db);
        auto w = fixture::start();
        Prompts::clearLog();
        // A usable answer is ready although no file dialog is expected, so the command cannot stop
        // merely for want of a file name.
        answerFiles(env.workPath(u"x.csv"_s));
        trigger(w.get(), action.constData());
        QCOMPARE(Prompts::loggedTexts(), QStringList{u"Es ist keine Prüfung ausgewählt. Bitte zuerst eine Prüfung "
                                                     u"anlegen oder in der Liste auswählen."_s});
        QVERIFY(!w->exchange()->importDialog());
    }

    // The window shows the matches and the preview; nothing is stored before "Importieren", which
    // stores the rows after the exam's last and refreshes the entries list.
    void importThroughWindow()
    {
        Env env;
        const QString db = env.workPath(u"verein.db"_s);
        qenta::store::createDatabaseIfMissing(db);
        const qlonglong exam = fixture::addExam(db, u"Herbst"_s, u"05.10.2026"_s);
        // Two entries already exist, so the test can tell whether imported rows are appended
        // behind them.
        fixture::addEntries(db, exam, 2);
        env.writeSettings(db);
        auto w = fixture::start();
        QCOMPARE(w->ZQuery3()->recordCount(), 2);

        answerFiles(dataDir + u"entries_excel_de.csv"_s);
        trigger(w.get(), "MenuItemImportEntries");
        // The filter is taken from the logged request, which shows what the user was offered and
        // not just that a file was asked for.
        QCOMPARE(ofKind(PromptRequest::Kind::OpenFile).value(0).filter, u"Tabellen|*.csv *.xlsx *.ods"_s);
        qenta::ui::ImportDialog* dialog = w->exchange()->importDialog();
        // If no dialog opened, the failure prints the logged messages, which usually name the
        // reason.
        QVERIFY2(dialog, qPrintable(Prompts::loggedTexts().join(u" | "_s)));
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), u"Meldungen importieren"_s);
        auto* mapping = dialog->findChild<QTableWidget*>(u"MappingTable"_s);
        auto* preview = dialog->findChild<QTableView*>(u"PreviewTable"_s);
        auto* summary = dialog->findChild<QLabel*>(u"SummaryLabel"_s);
        QVERIFY(mapping && preview && summary);
        // A mapping row stands for a field of the program, with its caption in column 0 and a
        // combo box in column 1 for choosing the file's column. Entry 0 of the combo box leaves
        // the field out.
        QCOMPARE(mapping->item(0, 0)->text(), u"Hund: Name"_s);
        auto* nameCombo = qobject_cast<QComboBox*>(mapping->cellWidget(0, 1));
        QCOMPARE(nameCombo->currentText(), u"Name des Hundes"_s);
        QCOMPARE(nameCombo->itemText(0), u"— nicht übernehmen —"_s);
        // The file has four rows, and the two numbers in the summary add up to these four in each
        // of the steps below.
        QCOMPARE(preview->model()->rowCount(), 4);
        QCOMPARE(summary->text(), u"2 Meldungen werden übernommen, 2 übersprungen"_s);

        // Without the dog's name no row can be taken: the summary goes from 2 and 2 to 0 and 4,
        // and the import button is disabled, so an empty import cannot be started.
        nameCombo->setCurrentIndex(0);
        QCOMPARE(summary->text(), u"0 Meldungen werden übernommen, 4 übersprungen"_s);
        QVERIFY(!dialog->findChild<QPushButton*>(u"ImportButton"_s)->isEnabled());
        nameCombo->setCurrentIndex(1);
        // Allowing duplicates raises the rows taken from 2 to 3. The fourth stays skipped even so,
        // which means the box lifts only one of the reasons for leaving a row out.
        dialog->findChild<QCheckBox*>(u"DuplicatesBox"_s)->setChecked(true);
        QCOMPARE(summary->text(), u"3 Meldungen werden übernommen, 1 übersprungen"_s);
        // Still the two entries from the preparation: changing the mapping and the options works
        // on the preview alone.
        QCOMPARE(fixture::count(db, u"select count(*) from MELDUNGEN"_s), 2);

        // Clears what the earlier steps logged, so the list compared below holds just the closing
        // message.
        Prompts::clearLog();
        dialog->findChild<QPushButton*>(u"ImportButton"_s)->click();
        // Waits for the dialog to be gone, as this may take a turn of the event loop. The local
        // pointers into the dialog must not be used after this.
        QTRY_VERIFY(!w->exchange()->importDialog());
        QCOMPARE(Prompts::loggedTexts(), QStringList{u"3 Meldungen wurden übernommen."_s});
        // The existing entries hold positions 1 and 2, so the three imported ones have to lie
        // above 2. Counting with this condition catches rows inserted at the front or sharing a
        // position.
        QCOMPARE(fixture::count(db, u"select count(*) from MELDUNGEN where pruefung = ? and reihenfolge > 2"_s, {exam}),
                 3);
        // An import adds entries only; the dogs named in them are not added to HUNDE.
        QCOMPARE(fixture::count(db, u"select count(*) from HUNDE"_s), 0);
        QCOMPARE(w->ZQuery3()->recordCount(), 5);
    }

    // Whole names and addresses are shown split in the preview and stored split; the amounts
    // under "Meldegeld" are left out.
    void importSplitsPeople()
    {
        Env env;
        const QString db = env.workPath(u"verein.db"_s);
        qenta::store::createDatabaseIfMissing(db);
        const qlonglong exam = fixture::addExam(db, u"Herbst"_s, u"05.10.2026"_s);
        env.writeSettings(db);
        auto w = fixture::start();
        answerFiles(dataDir + u"entries_people_libreoffice.xlsx"_s);
        trigger(w.get(), "MenuItemImportEntries");
        qenta::ui::ImportDialog* dialog = w->exchange()->importDialog();
        QVERIFY2(dialog, qPrintable(Prompts::loggedTexts().join(u" | "_s)));
        // The combo boxes carry the database column in their object names, so a field can be
        // addressed without knowing its row in the mapping table.
        const auto combo = [&](const QString& column) {
            return dialog->findChild<QComboBox*>(u"Mapping_"_s + column);
        };
        // The amounts column must not be matched to zahlung by itself; the stored row at the end
        // accordingly has N there.
        QCOMPARE(combo(u"zahlung"_s)->currentText(), u"— nicht übernehmen —"_s);
        // One source column serves several fields: the owner's whole name feeds the first name,
        // and the address feeds the town, each field taking its part.
        QCOMPARE(combo(u"bvorname"_s)->currentText(), u"Eigentümer"_s);
        QCOMPARE(combo(u"bort"_s)->currentText(), u"Anschrift"_s);
        auto* split = dialog->findChild<QLabel*>(u"SplitLabel"_s);
        QVERIFY(split->isVisible());
        QVERIFY2(split->text().contains(u"„Anschrift“ wird in Straße, PLZ und Ort des Eigentümers geteilt."_s),
                 qPrintable(split->text()));

        auto* preview = dialog->findChild<QTableView*>(u"PreviewTable"_s);
        const QAbstractItemModel* model = preview->model();
        // Finds the column by its caption, because the positions in the preview depend on the
        // mapping. A caption that is not found gives a text naming it, so the failed comparison
        // tells which column was absent.
        const auto shown = [&](int row, const QString& caption) {
            for (int c = 0; c < model->columnCount(); ++c)
                if (model->headerData(c, Qt::Horizontal).toString() == caption)
                    return model->index(row, c).data().toString();
            return u"(keine Spalte %1)"_s.arg(caption);
        };
        QCOMPARE(shown(0, u"Eigentümer: Vorname"_s), u"Mehmet"_s);
        QCOMPARE(shown(0, u"Eigentümer: Name"_s), u"Öztürk"_s);
        QCOMPARE(shown(0, u"Hundeführer: Vorname"_s), u"Mehmet"_s);
        // The house number stays with the street, and a town of several words stays whole behind
        // the postcode.
        QCOMPARE(shown(1, u"Eigentümer: Straße"_s), u"Hauptstraße 12"_s);
        QCOMPARE(shown(1, u"Eigentümer: PLZ"_s), u"36199"_s);
        QCOMPARE(shown(1, u"Eigentümer: Ort"_s), u"Rotenburg an der Fulda"_s);

        // Without the first name's column the whole name stays in the name.
        combo(u"bvorname"_s)->setCurrentIndex(0);
        QCOMPARE(shown(0, u"Eigentümer: Name"_s), u"Mehmet Öztürk"_s);
        QVERIFY(!split->text().contains(u"„Eigentümer“"_s));
        // Restores the mapping before the import, as the stored row is expected to have the name
        // in two parts.
        combo(u"bvorname"_s)->setCurrentText(u"Eigentümer"_s);

        dialog->findChild<QPushButton*>(u"ImportButton"_s)->click();
        QTRY_VERIFY(!w->exchange()->importDialog());
        // All conditions sit in one count, so the parts must have landed together in a single row
        // of this exam. The expected 1 also excludes a second copy of it.
        QCOMPARE(fixture::count(db,
                                u"select count(*) from MELDUNGEN where pruefung = ? and bvorname = 'Mehmet' and "
                                u"bname = 'Öztürk' and bstrasse = 'Am Wehr 3' and bplz = '36199' and "
                                u"bort = 'Rotenburg' and zahlung = 'N'"_s,
                                {exam}),
                 1);
    }

    void cancelStoresNothing()
    {
        Env env;
        const QString db = env.workPath(u"verein.db"_s);
        qenta::store::createDatabaseIfMissing(db);
        fixture::addExam(db, u"Herbst"_s, u"05.10.2026"_s);
        env.writeSettings(db);
        auto w = fixture::start();
        answerFiles(dataDir + u"entries_calc.ods"_s);
        trigger(w.get(), "MenuItemImportEntries");
        // Makes sure a dialog was open; otherwise the empty table at the end would prove nothing
        // about cancelling.
        QVERIFY(w->exchange()->importDialog());
        w->exchange()->importDialog()->findChild<QPushButton*>(u"CancelButton"_s)->click();
        QTRY_VERIFY(!w->exchange()->importDialog());
        QCOMPARE(fixture::count(db, u"select count(*) from MELDUNGEN"_s), 0);
    }

    // A file that cannot be read: its German message, no window.
    void unreadableFile()
    {
        Env env;
        const QString db = env.workPath(u"verein.db"_s);
        qenta::store::createDatabaseIfMissing(db);
        fixture::addExam(db, u"Herbst"_s, u"05.10.2026"_s);
        env.writeSettings(db);
        auto w = fixture::start();
        const QString bad = env.workPath(u"kaputt.xlsx"_s);
        // Plain text under an xlsx name: the ending selects the workbook reader, which then fails
        // because the content is no ZIP archive.
        testsupport::writeFile(bad, "kein Archiv");
        answerFiles(bad);
        Prompts::clearLog();
        trigger(w.get(), "MenuItemImportEntries");
        // The message names the file without its folder and gives the reason after it.
        QCOMPARE(ofKind(PromptRequest::Kind::Error).value(0).text,
                 u"Die Datei \"kaputt.xlsx\" kann nicht eingelesen werden. Die Datei ist keine Arbeitsmappe (kein "
                 u"gültiges ZIP-Archiv)."_s);
        QVERIFY(!w->exchange()->importDialog());
    }

    // The ending of the chosen name decides the format.
    void exportByEnding_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("start");
        // Starts with the UTF-8 byte order mark, then the header separated by semicolons. The last
        // hex escape ends before the N because that is no hex digit; a letter from A to F there
        // would be read as part of the escape.
        QTest::newRow("csv") << u"liste.csv"_s << QByteArray("\xEF\xBB\xBFNr.;Name des Hundes;ZB-Nr.;");
        // A workbook is a ZIP archive, and those begin with PK. The bytes behind that are not
        // compared.
        QTest::newRow("xlsx") << u"liste.xlsx"_s << QByteArray("PK");
    }
    void exportByEnding()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, start);
        Env env;
        const QString db = env.workPath(u"verein.db"_s);
        qenta::store::createDatabaseIfMissing(db);
        const qlonglong exam = fixture::addExam(db, u"Herbst"_s, u"05.10.2026"_s);
        fixture::addEntries(db, exam, 3);
        // Needs no condition, since the exam added above is the only one. Type and place are set
        // before the start because the suggested file name is built from them.
        fixture::exec(db, u"update PRUEFUNGEN set pruefungart = 'JP', port = 'Kleinwalde'"_s);
        env.writeSettings(db);
        auto w = fixture::start();
        const QString target = env.workPath(name);
        answerFiles(target);
        Prompts::clearLog();
        trigger(w.get(), "MenuItemExportEntries");
        const PromptRequest save = ofKind(PromptRequest::Kind::SaveFile).value(0);
        QCOMPARE(save.filter, u"Excel-Arbeitsmappe|*.xlsx|CSV|*.csv"_s);
        // The suggestion is the same in both rows: JP, Kleinwalde and the date 05.10.2026 with
        // underscores for dots, ending in xlsx. The csv row thus shows that the name chosen in the
        // dialog decides the format, not the suggested one.
        QCOMPARE(save.fileName, u"Meldungen_JP_Kleinwalde_05_10_2026.xlsx"_s);
        QVERIFY(testsupport::fileBytes(target).startsWith(start));
        // Only the beginning is compared, as the text goes on after the line break.
        QVERIFY(Prompts::loggedTexts().last().startsWith(u"Die Meldungen und Ergebnisse wurden exportiert:\n"_s));
    }
};

QTEST_MAIN(TestExchangeMenu)
#include "test_exchangemenu.moc"
