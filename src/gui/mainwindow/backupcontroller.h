#pragma once

#include <QObject>
#include <QString>

class QAction;
class QWidget;

namespace Ui {
class TForm1;
}

namespace qenta::ui {

class Dataset;
class WindowLifecycle;

// Backup and restore of the database from the menu "Datei", and the automatic copy at the first
// opening of each day. The rules (names, pruning, checks of a file) live in store/backup.h.
class BackupController final : public QObject
{
    Q_OBJECT
public:
    // Adds the two menu items to "Datei" before "Beenden" and hooks the daily copy into the
    // opening of the database.
    BackupController(Ui::TForm1* ui, WindowLifecycle* lifecycle, Dataset* exams, Dataset* entries, QWidget* window);

    // "Datensicherung erstellen …"
    void createBackup();
    // "Datensicherung wiederherstellen …"
    void restoreBackup();

    QAction* createAction() const { return m_create; }
    QAction* restoreAction() const { return m_restore; }

private:
    void dailyBackup(const QString& dbPath);
    void storePending();
    QString lastFolder(const QString& fallback) const;
    void rememberFolder(const QString& file);
    // Saves the database before it is replaced; returns the path of the saved copy.

    WindowLifecycle* m_lifecycle;
    Dataset* m_exams;
    Dataset* m_entries;
    QWidget* m_window;
    QAction* m_create = nullptr;
    QAction* m_restore = nullptr;
    bool m_dailyFailureShown = false;
};

} // namespace qenta::ui
