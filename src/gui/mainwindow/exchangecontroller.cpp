/*
 * Lets the user load entries for the current exam from a table file and write its entries and
 * results to one. Both handlers first run prepareExam, which stores open edits and demands an exam
 * with an id, then ask for a file starting in the last used folder. Export does its work before
 * the handler returns. Import only opens a dialog, and the entries list is reloaded later, when
 * that dialog is accepted.
 */
#include "exchangecontroller.h"

#include "app/error.h"
#include "common/guarded.h"
#include "common/prompts.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "exam/examrules.h"
#include "exchange/entryexport.h"
#include "exchange/entryimport.h"
#include "exchange/importdialog.h"
#include "exchange/sheetreader.h"
#include "store/settings.h"

#include "tform1ui.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace qenta::ui {

namespace {

constexpr auto iniSection = "Meldungen";
constexpr auto iniFolderKey = "Ordner";

// The false argument keeps the lookup from opening the connection; it is handed over in whatever
// state it is.
QSqlDatabase mainDatabase()
{
    return QSqlDatabase::database(QLatin1String(mainConnectionName), false);
}

} // namespace

ExchangeController::ExchangeController(Ui::TForm1* ui, Dataset* exams, Dataset* entries, QWidget* window)
    : QObject(window)
    , m_exams(exams)
    , m_entries(entries)
    , m_window(window)
{
    connect(ui->MenuItemImportEntries, &QAction::triggered, this,
            guardedSlot(m_window, this, &ExchangeController::importEntries));
    connect(ui->MenuItemExportEntries, &QAction::triggered, this,
            guardedSlot(m_window, this, &ExchangeController::exportEntries));
}

ImportDialog* ExchangeController::importDialog() const
{
    // The QPointer turns null by itself once the dialog is destroyed, so callers must expect
    // nullptr.
    return m_dialog.data();
}

bool ExchangeController::prepareExam()
{
    // Export and the lookup of existing entries read the database, not the datasets, so edits
    // still open in a dataset would be absent there.
    for (Dataset* query : {m_entries, m_exams})
        if (query->isActive() && (query->state() == Dataset::State::Edit || query->state() == Dataset::State::Insert))
            query->post();
    // Tested after the post, because a new exam has no id until it is stored.
    if (!m_exams->isActive() || m_exams->isEmpty() || m_exams->value(u"id"_s).isNull()) {
        Prompts::information(m_window, u"Es ist keine Prüfung ausgewählt. Bitte zuerst eine Prüfung anlegen oder "
                                       u"in der Liste auswählen."_s);
        return false;
    }
    return true;
}

QString ExchangeController::lastFolder() const
{
    const QString folder = store::readIniValue(iniSection, iniFolderKey);
    // Falls back to the documents folder when nothing was saved yet or the saved folder no longer
    // exists.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void ExchangeController::rememberFolder(const QString& file)
{
    store::writeIniValue(iniSection, iniFolderKey, QFileInfo(file).absolutePath());
}

void ExchangeController::importEntries()
{
    if (!prepareExam())
        return;
    const QString path = Prompts::openFileName(m_window, lastFolder(), u"Tabellen|*.csv *.xlsx *.ods"_s, {},
                                               u"Meldungen importieren"_s);
    if (path.isEmpty())
        return;
    // Remembered before reading, so a file that can't be read still sets the next start folder.
    // Export remembers its folder only after a successful write.
    rememberFolder(path);
    const qint64 examId = m_exams->value(u"id"_s).toLongLong();
    exchange::Sheet sheet;
    try {
        sheet = exchange::readEntryTable(path);
    } catch (const qenta::Error& e) {
        Prompts::error(m_window, e.text());
        return;
    }
    const QSet<QString> existing = exchange::enteredZbNrs(mainDatabase(), examId);
    // An import window that is still around is replaced; deleteLater leaves its deletion to the
    // event loop.
    if (m_dialog)
        m_dialog->deleteLater();
    m_dialog = new ImportDialog(sheet, path, examId, m_exams->text(u"pruefung"_s), existing, m_window);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The raw pointer is captured because m_dialog may point to a newer window by the time this
    // one is accepted. The count is read first, so nothing after it touches the dialog.
    connect(m_dialog, &QDialog::accepted, this, [this, dialog = m_dialog.data()] {
        const int stored = dialog->imported();
        // This lambda is not connected through guardedSlot, so the refresh gets its own guard; the
        // message follows in either case.
        guarded(m_window, [this] { m_entries->refresh(); });
        Prompts::information(m_window, stored == 1 ? u"1 Meldung wurde übernommen."_s
                                                   : u"%1 Meldungen wurden übernommen."_s.arg(stored));
    });
    m_dialog->open();
}

void ExchangeController::exportEntries()
{
    if (!prepareExam())
        return;
    const qint64 examId = m_exams->value(u"id"_s).toLongLong();
    const QString stem = exam::examFileStem(m_exams->text(u"pruefungart"_s), m_exams->text(u"port"_s),
                                            m_exams->text(u"datum"_s));
    QString path = Prompts::saveFileName(m_window, u"Meldungen und Ergebnisse exportieren"_s, lastFolder(),
                                         u"Excel-Arbeitsmappe|*.xlsx|CSV|*.csv"_s, u"Meldungen_"_s + stem + u".xlsx"_s,
                                         u"xlsx"_s);
    if (path.isEmpty())
        return;
    // Only the last suffix counts, in any case: "Liste.CSV" stays as it is, while "Liste.v2"
    // becomes "Liste.v2.xlsx".
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != u"xlsx" && suffix != u"csv")
        path += u".xlsx"_s;
    try {
        exchange::writeExport(path, exchange::exportTable(mainDatabase(), examId));
    } catch (const qenta::Error& e) {
        Prompts::error(m_window, u"Die Meldungen wurden nicht exportiert. "_s + e.text());
        return;
    }
    rememberFolder(path);
    Prompts::information(m_window, u"Die Meldungen und Ergebnisse wurden exportiert:\n"_s
                                       + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

} // namespace qenta::ui
