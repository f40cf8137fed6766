/*
 * Makes and restores backups of the database: a daily copy that the window's lifecycle triggers
 * through a hook, and two menu actions for a backup by hand and a restore. Both actions first post
 * the two datasets, so that pending edits are in the database before it is copied or replaced. A
 * restore checks the chosen file, prepares its copy and saves the current database while that is
 * still open; only then is it closed, replaced and reopened. Both file dialogs start in the folder
 * last used, which is kept in the ini file.
 */
#include "backupcontroller.h"

#include "app/clock.h"
#include "app/error.h"
#include "common/guarded.h"
#include "common/prompts.h"
#include "data/dataset.h"
#include "store/backup.h"
#include "store/database.h"
#include "store/settings.h"
#include "windowlifecycle.h"

#include "tform1ui.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace qenta::ui {

namespace {

// lastFolder and rememberFolder share this section and key; under other names a folder stored
// earlier is no longer found.
constexpr auto iniSection = "Datensicherung";
constexpr auto iniFolderKey = "Ordner";

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

bool samePath(const QString& a, const QString& b)
{
    // The canonical path resolves links and relative parts, so two spellings of one file compare
    // equal. It is empty for a missing file; without the isEmpty test two missing files would
    // count as the same.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

} // namespace

BackupController::BackupController(Ui::TForm1* ui, WindowLifecycle* lifecycle, Dataset* exams, Dataset* entries,
                                   QWidget* window)
    : QObject(window)
    , m_lifecycle(lifecycle)
    , m_exams(exams)
    , m_entries(entries)
    , m_window(window)
{
    m_create = new QAction(u"Datensicherung erstellen …"_s, window);
    m_create->setObjectName(u"MenuItemBackupCreate"_s);
    m_restore = new QAction(u"Datensicherung wiederherstellen …"_s, window);
    m_restore->setObjectName(u"MenuItemBackupRestore"_s);
    // Each insertion goes directly before MenuItem2, so the menu reads create, restore, separator,
    // MenuItem2.
    ui->MenuItem1->insertAction(ui->MenuItem2, m_create);
    ui->MenuItem1->insertAction(ui->MenuItem2, m_restore);
    ui->MenuItem1->insertSeparator(ui->MenuItem2);
    connect(m_create, &QAction::triggered, this, guardedSlot(m_window, this, &BackupController::createBackup));
    connect(m_restore, &QAction::triggered, this, guardedSlot(m_window, this, &BackupController::restoreBackup));
    // The hook captures this, so the lifecycle must not call it after the controller is gone.
    m_lifecycle->setBeforeCheck([this](const QString& dbPath) { dailyBackup(dbPath); });
}

void BackupController::dailyBackup(const QString& dbPath)
{
    // The copy keeps the state before this run changes anything; a database the program cannot
    // write is only looked at (its start reports that once), so there is nothing to keep.
    if (store::isDatabaseReadOnly(dbPath))
        return;
    // A failed copy never keeps the program from working; it is reported once per run.
    QString failure;
    try {
        store::makeDailyBackup(dbPath, app::today());
    } catch (const qenta::Error& e) {
        failure = e.text();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // The flag lives as long as this controller: the copy is still tried on later calls, but
    // further failures stay silent.
    if (failure.isEmpty() || m_dailyFailureShown)
        return;
    m_dailyFailureShown = true;
    Prompts::error(m_window, u"Die tägliche Datensicherung ist fehlgeschlagen; das Programm arbeitet trotzdem "
                             u"weiter. "_s + failure);
}

// Posts entries before exams and leaves out a dataset that is not active. Both callers run this
// outside their try blocks, so an exception from post() ends the action before a file is chosen or
// written.
void BackupController::storePending()
{
    for (Dataset* query : {m_entries, m_exams})
        if (query->isActive())
            query->post();
}

QString BackupController::lastFolder(const QString& fallback) const
{
    const QString folder = store::readIniValue(iniSection, iniFolderKey);
    // The remembered folder may have vanished since, for example with a removed drive; the
    // caller's fallback is used then.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : fallback;
}

void BackupController::rememberFolder(const QString& file)
{
    store::writeIniValue(iniSection, iniFolderKey, QFileInfo(file).absolutePath());
}

void BackupController::createBackup()
{
    storePending();
    const QString db = store::settings().dbPath;
    const QString target = Prompts::saveFileName(m_window, u"Datensicherung erstellen"_s,
                                                 lastFolder(QFileInfo(db).absolutePath()), u"Datensicherung|*.db"_s,
                                                 store::backupFileName(app::now()), u"db"_s);
    if (target.isEmpty())
        return;
    try {
        store::writeBackup(db, target);
    } catch (const qenta::Error& e) {
        Prompts::error(m_window, u"Die Datensicherung wurde nicht angelegt. "_s + e.text());
        return;
    }
    Prompts::information(m_window, u"Die Datensicherung wurde angelegt:\n"_s + shown(target));
    // Reached only after a successful backup, so a folder that could not be written to is not
    // offered next time.
    rememberFolder(target);
}

void BackupController::restoreBackup()
{
    storePending();
    const QString db = store::settings().dbPath;
    const QString daily = store::backupFolder(db);
    // The dialog starts in the remembered folder, else in the folder of the daily backups if it
    // exists, else beside the database.
    const QString chosen = Prompts::openFileName(
        m_window, lastFolder(QFileInfo(daily).isDir() ? daily : QFileInfo(db).absolutePath()),
        u"Datensicherung|*.db|Alle Dateien|*"_s, {}, u"Datensicherung wiederherstellen"_s);
    if (chosen.isEmpty())
        return;

    // The message promises that the current database is unchanged, so this may be called only
    // where that holds.
    const auto refuse = [&](const QString& cause) {
        Prompts::error(m_window, u"Die Datensicherung wurde nicht wiederhergestellt; die aktuelle Datenbank ist "
                                 u"unverändert. "_s + cause);
    };
    // Replacing the open database with itself would restore nothing. The canonical comparison also
    // catches a link to it.
    if (samePath(chosen, db)) {
        refuse(u"Die gewählte Datei \"%1\" ist die geöffnete Datenbank selbst."_s.arg(shown(chosen)));
        return;
    }
    try {
        // Checked before the question below, so that the user is not asked to confirm a file that
        // cannot be used.
        store::checkBackupFile(chosen);
    } catch (const qenta::Error& e) {
        refuse(e.text());
        return;
    }
    if (!Prompts::confirm(m_window, u"Soll die Datenbank \"%1\" durch die Datensicherung \"%2\" ersetzt werden? "
                                    u"Die aktuelle Datenbank wird vorher im Ordner \"Sicherung\" gesichert."_s
                                        .arg(shown(db), shown(chosen))))
        return;

    // Declared outside the try blocks because the error paths discard prepared and the closing
    // message reads both.
    store::PreparedRestore prepared;
    store::SavedDatabase saved;
    try {
        // Both steps run while the database is still open, so a failure here needs no reopening.
        // If saving fails, the prepared copy is discarded; if preparing fails, discardRestore gets
        // the empty default value.
        prepared = store::prepareRestore(chosen, db);
        saved = store::saveBeforeRestore(db, app::now());
    } catch (const qenta::Error& e) {
        store::discardRestore(prepared);
        refuse(e.text());
        return;
    }

    // The file must not be in use while it is replaced. From here on, each way out has to reopen
    // the database.
    m_lifecycle->closeDatabase();
    try {
        store::replaceDatabase(prepared.copyPath, db);
    } catch (const qenta::Error& e) {
        store::discardRestore(prepared);
        // The database is reopened before the message appears, so the window does not wait without
        // data for the user's answer.
        guarded(m_window, [this] { m_lifecycle->reopenDatabase(); });
        refuse(e.text());
        return;
    }
    // As with a backup, the folder is remembered only once the operation has succeeded.
    rememberFolder(chosen);
    m_lifecycle->reopenDatabase();
    if (prepared.upgraded)
        Prompts::information(m_window, store::upgradeDoneText());
    QString done = u"Die Datensicherung \"%1\" wurde wiederhergestellt."_s.arg(shown(chosen));
    // A damaged database is reported as kept in its own state, an intact one as backed up. With no
    // damage and an empty path there is no file to name, and the message stays at its first
    // sentence.
    if (saved.damaged)
        done += u"\nDie ersetzte Datenbank war beschädigt; sie wurde unverändert aufbewahrt als:\n"_s + shown(saved.path);
    else if (!saved.path.isEmpty())
        done += u"\nDie vorherige Datenbank wurde gesichert als:\n"_s + shown(saved.path);
    Prompts::information(m_window, done);
}

} // namespace qenta::ui
