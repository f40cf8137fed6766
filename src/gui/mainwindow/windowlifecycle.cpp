/*
 * Opens, reopens and closes the main connection in a fixed order: settings, lock, version check,
 * path, connection, read-only state, exam query. The start goes through this in two steps:
 * openAtCreation reads the exam list and notes the state of the data, and FormShow keeps that list
 * if nothing has changed or opens everything again. Both run in startStep, which shows their
 * errors; the later reopenings let exceptions through to their caller. m_path is the path in use
 * and follows the settings only at set points.
 */
#include "windowlifecycle.h"

#include "app/error.h"
#include "common/guarded.h"
#include "common/prompts.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "store/database.h"
#include "store/databaselock.h"
#include "store/settings.h"

#include "tform1ui.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <utility>

namespace qenta::ui {

WindowLifecycle::WindowLifecycle(Ui::TForm1* ui, const QList<Dataset*>& queries, Dataset* exams,
                                 Dataset* entries, QLabel* panel0, QLabel* panel1, QWidget* window)
    : QObject(window)
    , m_ui(ui)
    , m_queries(queries)
    , m_exams(exams)
    , m_entries(entries)
    , m_panel0(panel0)
    , m_panel1(panel1)
    , m_window(window)
{
    // Without an open database the list stays empty and cannot be used; "Einstellungen" can.
    connect(m_exams, &Dataset::stateChanged, this, &WindowLifecycle::updateListEnabled);
    // The signal reports later changes only; this sets the state at the start.
    updateListEnabled();
}

WindowLifecycle::~WindowLifecycle() = default;

void WindowLifecycle::updateListEnabled()
{
    const bool active = m_exams->isActive();
    m_ui->DBGrid1->setEnabled(active);
    m_ui->DBNavigator1->setEnabled(active);
}

// The path comes from the settings, so they are read first, and the lock is held before the check
// may create or upgrade the file. m_path is set last: an exception on the way leaves it unchanged.
void WindowLifecycle::ZConnection1BeforeConnect()
{
    store::loadSettings();
    lockDatabase(store::settings().dbPath);
    checkdatenbank();
    m_path = store::settings().dbPath;
}

void WindowLifecycle::lockDatabase(const QString& path)
{
    if (m_lock && m_lock->path() == QFileInfo(path).absoluteFilePath())
        return;
    // Releases the old lock before the new one is taken; a plain assignment would hold both for a
    // moment. If taking the new one throws, no lock is held.
    m_lock.reset();
    m_lock = std::make_unique<store::DatabaseLock>(path);
}

void WindowLifecycle::checkdatenbank()
{
    if (m_beforeCheck)
        m_beforeCheck(store::settings().dbPath);
    const store::VersionCheck check = store::prepareUsableDatabase(store::settings().dbPath);
    if (check.upgraded)
        Prompts::information(m_window, store::upgradeDoneText());
    m_dbVersion = check.foundVersion;
    m_panel1->setText(store::versionStatusText(store::settings().programVersion, m_dbVersion));
}

void WindowLifecycle::connectDatabase()
{
    ZConnection1BeforeConnect();
    openMainConnection();
}

void WindowLifecycle::openMainConnection()
{
    openConnection(m_path);
    applyReadOnly();
}

void WindowLifecycle::applyReadOnly()
{
    // A read-only file or folder: the data can be looked at, edits are not offered; said once.
    const bool readOnly = store::isDatabaseReadOnly(m_path);
    m_exams->setReadOnly(readOnly);
    m_entries->setReadOnly(readOnly);
    if (readOnly && m_readOnlyShown != m_path)
        Prompts::information(m_window, store::readOnlyText(m_path));
    // Cleared once the database is writable, so the message returns if it becomes read-only again;
    // reopening the same read-only path stays silent.
    m_readOnlyShown = readOnly ? m_path : QString();
}

void WindowLifecycle::closeDatabase()
{
    // The exam list first: clearing the current exam reloads the entries, which close after it.
    for (Dataset* query : std::as_const(m_queries))
        query->close();
    // The connection goes last, when no query uses it any more. m_lock and m_path are kept.
    closeConnection();
}

bool WindowLifecycle::isDatabaseOpen() const
{
    // The false keeps database() from opening the connection just by asking for it.
    return QSqlDatabase::database(QLatin1String(mainConnectionName), false).isOpen();
}

void WindowLifecycle::startStep(const std::function<void()>& step)
{
    try {
        step();
    } catch (const qenta::Error& e) {
        if (e.text() != m_startError)
            Prompts::error(m_window, e.text());
        m_startError = e.text();
    } catch (const std::exception& e) {
        Prompts::error(m_window, QString::fromUtf8(e.what()));
    }
}

void WindowLifecycle::openAtCreation()
{
    startStep([this] {
        connectDatabase();
        m_exams->open();
        m_listState = dataState();
    });
}

// Both numbers are needed and hold for one connection only: from "12/3", a row changed here gives
// "13/3", a commit by another connection "12/4". A new connection counts afresh.
QString WindowLifecycle::dataState() const
{
    QSqlQuery q(QSqlDatabase::database(QLatin1String(mainConnectionName), false));
    if (!q.exec(QStringLiteral("select total_changes()")) || !q.next())
        return {};
    // Taken out before the next exec, which discards this result.
    const QString changes = q.value(0).toString();
    if (!q.exec(QStringLiteral("PRAGMA data_version")) || !q.next())
        return {};
    return changes + QLatin1Char('/') + q.value(0).toString();
}

void WindowLifecycle::showSettingsWindow()
{
    if (QDialog* window = m_makeSettingsWindow ? m_makeSettingsWindow() : nullptr)
        window->exec();
}

void WindowLifecycle::settingsWindowMade(QDialog* settingsWindow)
{
    m_settingsWindow = settingsWindow;
    showPathInSettingsWindow();
}

void WindowLifecycle::setPathPanel()
{
    m_panel0->setText(QStringLiteral("Datenbank: ") + QDir::toNativeSeparators(m_path));
}

void WindowLifecycle::showPathInSettingsWindow()
{
    // Before the first successful FormShow there is no path to show; FormShow fills in a window
    // made earlier.
    if (!m_settingsWindow || !m_shownPath)
        return;
    if (auto* edit = m_settingsWindow->findChild<QLineEdit*>(QStringLiteral("Edit1")))
        edit->setText(*m_shownPath);
}

void WindowLifecycle::FormShow()
{
    startStep([this] {
        if (store::settings().user.isEmpty()) {
            showSettingsWindow();
            store::saveSettings();
        }
        // The exam list read while the window was made is kept when the connection is still on
        // the configured database and nothing in the file has changed since: reopening would read
        // the same rows again, and the database check would find what it found then.
        const QString listState = std::exchange(m_listState, QString());
        const bool open = isDatabaseOpen() && m_exams->isActive();
        const QString openPath = m_path;
        // With a list already on screen, a failure must not leave it usable: the database is
        // closed, then the error goes on to startStep.
        const auto closingOnError = [this](const std::function<void()>& step) {
            try {
                step();
            } catch (...) {
                closeDatabase();
                throw;
            }
        };
        if (open)
            closingOnError([] { store::loadSettings(); });
        if (open && store::settings().dbPath == openPath && !listState.isEmpty() && dataState() == listState) {
            applyReadOnly();
            if (m_exams->currentRow() > 0)
                m_exams->first();
        } else {
            // With the list open, the check runs before the old connection is closed, and
            // openMainConnection then skips it. Otherwise connectDatabase does both.
            if (open)
                closingOnError([this] { ZConnection1BeforeConnect(); });
            if (isDatabaseOpen())
                closeDatabase();
            if (open)
                openMainConnection();
            else {
                m_path = store::settings().dbPath;
                connectDatabase();
            }
            m_exams->open();
        }
        setPathPanel();
        m_shownPath = m_path;
        showPathInSettingsWindow();
    });
    // The start is over; a later FormShow may show the same error again.
    m_startError.clear();
}

void WindowLifecycle::MenuItem10Click()
{
    showSettingsWindow();
    closeDatabase();
    m_path = store::settings().dbPath;
    // Must come before openOnPath, which loads the settings again.
    store::saveSettings();
    openOnPath();
}

void WindowLifecycle::reopenDatabase()
{
    closeDatabase();
    m_path = store::settings().dbPath;
    openOnPath();
}

void WindowLifecycle::openOnPath()
{
    // Written before connecting, so the panel names the configured path even if opening fails.
    setPathPanel();
    connectDatabase();
    m_exams->open();
}

// The entry is stored before the exam. A refusal returns at once and leaves the exam unstored;
// agreeing moves on to the next query.
bool WindowLifecycle::mayClose()
{
    for (Dataset* query : {m_entries, m_exams}) {
        if (!query->isActive() || !query->isModified())
            continue;
        if (guarded(m_window, [query] { query->post(); }))
            continue;
        if (!Prompts::confirm(m_window, QStringLiteral("Die Änderungen konnten nicht gespeichert werden. "
                                                       "Programm trotzdem beenden?")))
            return false;
    }
    return true;
}

} // namespace qenta::ui
