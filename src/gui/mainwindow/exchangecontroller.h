#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QWidget;

namespace Ui {
class TForm1;
}

namespace qenta::ui {

class Dataset;
class ImportDialog;

// "Datei" -> "Meldungen importieren …" and "Meldungen und Ergebnisse exportieren …" for the current
// exam. The reading, matching, checks, insert and export rows live in core/exchange.
class ExchangeController final : public QObject
{
    Q_OBJECT
public:
    ExchangeController(Ui::TForm1* ui, Dataset* exams, Dataset* entries, QWidget* window);

    // Asks for the file, reads it and opens the window "Meldungen importieren" (not waiting for it).
    void importEntries();
    // Asks for the target file and writes the exam's entries and results.
    void exportEntries();

    // The import window while it is open.
    ImportDialog* importDialog() const;

private:
    // Stores pending edits; false (after a message) when there is no current exam.
    bool prepareExam();
    QString lastFolder() const;
    void rememberFolder(const QString& file);

    Dataset* m_exams;
    Dataset* m_entries;
    QWidget* m_window;
    QPointer<ImportDialog> m_dialog;
};

} // namespace qenta::ui
