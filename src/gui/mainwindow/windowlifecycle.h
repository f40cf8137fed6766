#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QLabel;
class QWidget;

namespace Ui {
class TForm1;
}

namespace qenta::store {
class DatabaseLock;
}

namespace qenta::ui {

class Dataset;

// The main window's life around its database: opening the main connection (with the settings
// read and the database created or upgraded first), the sequence when the window is shown, the
// settings change and storing pending changes when the window closes.
class WindowLifecycle final : public QObject
{
    Q_OBJECT
public:
    // queries: every query of the main window on the main connection; exams and entries among them.
    WindowLifecycle(Ui::TForm1* ui, const QList<Dataset*>& queries, Dataset* exams, Dataset* entries,
                    QLabel* panel0, QLabel* panel1, QWidget* window);
    ~WindowLifecycle() override;

    // The settings window, made by window() when it is first needed.
    void setSettingsWindow(std::function<QDialog*()> window) { m_makeSettingsWindow = std::move(window); }
    // A settings window just made shows the path of the open database, as one made earlier does
    // once the main window has been shown.
    void settingsWindowMade(QDialog* settingsWindow);
    // Runs in checkdatenbank before the database is created or upgraded, with its path (the daily
    // backup). It must not throw.
    void setBeforeCheck(std::function<void(const QString&)> step) { m_beforeCheck = std::move(step); }

    // Before every opening of the main connection: settings read, the database locked against a
    // second program, created or upgraded, status panel 1 written, path taken from the settings.
    void ZConnection1BeforeConnect();
    void checkdatenbank();
    // ZConnection1BeforeConnect, then the connection is opened on the path.
    void connectDatabase();
    // Closes every query of the main window (pending changes are stored), then the connection.
    void closeDatabase();
    bool isDatabaseOpen() const;

    // While the window is created: the first opening, through the exam query.
    void openAtCreation();
    void FormShow();
    void MenuItem10Click();
    // Closes the database and opens it again on the path of the settings, as after a settings
    // change: the exam list starts again at its first exam.
    void reopenDatabase();

    // Stores pending changes of the current entry and exam. When storing fails the error is shown
    // and the user decides whether to close anyway; false keeps the window open.
    bool mayClose();

    QString databaseVersion() const { return m_dbVersion; }
    QString databasePath() const { return m_path; }

private:
    void showSettingsWindow();
    void setPathPanel();
    void showPathInSettingsWindow();
    void updateListEnabled();
    void openOnPath();
    // Opens the main connection on m_path and offers edits only when the file can be written.
    void openMainConnection();
    void applyReadOnly();
    // Holds the lock of the database at path (keeping it when it is the one held already).
    void lockDatabase(const QString& path);
    // What the database held when the exam list was read: the changes made on the main connection
    // and the data version that other connections' commits advance. Empty when it cannot be told.
    QString dataState() const;
    // Runs a start-up step; an error is shown unless it is the one already shown during this start.
    void startStep(const std::function<void()>& step);

    Ui::TForm1* m_ui;
    QList<Dataset*> m_queries;
    Dataset* m_exams;
    Dataset* m_entries;
    QLabel* m_panel0;
    QLabel* m_panel1;
    QWidget* m_window;
    std::function<QDialog*()> m_makeSettingsWindow;
    QPointer<QDialog> m_settingsWindow; // once made
    std::optional<QString> m_shownPath; // the path FormShow put into the settings window
    QString m_dbVersion;
    QString m_path;
    QString m_startError;
    std::function<void(const QString&)> m_beforeCheck;
    std::unique_ptr<store::DatabaseLock> m_lock;
    QString m_readOnlyShown; // the read-only database already announced
    QString m_listState;     // dataState() when the exam list was opened at creation
};

} // namespace qenta::ui
