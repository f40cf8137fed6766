#pragma once

#include <QObject>

class QWidget;

namespace Ui {
class TForm1;
}

namespace qenta::documents {
class Report;
}

namespace qenta::ui {

class Dataset;
class WindowStateController;

// The documents of the bottom panel: "Einladung erstellen und Druckvorschau" (Button16),
// "Einladung als PDF öffnen" (Button14) and "EDV-Bericht" (Button25).
class DocumentsController final : public QObject
{
    Q_OBJECT
  public:
    // exams: ZQuery1; single: ZQuery2, the exam-record source; entries: ZQuery3, the entries source.
    DocumentsController(Ui::TForm1* ui, Dataset* exams, Dataset* single, Dataset* entries, WindowStateController* state,
                        QWidget* window);

    // Stores pending edits, writes the overview and the invitation PDF, previews the invitation
    // and then adapts the window. An overview that cannot be prepared is reported with the engine's
    // error text, and an earlier overview PDF of the exam is removed (said in the same message).
    void Button16Click();
    // Opens the invitation PDF with the desktop's default application.
    void Button14Click();
    // Writes PDF/EDV_Bericht.pdf and opens it; the engine's error text when it cannot be prepared.
    void Button25Click();

  private:
    QString examText(const QString& column) const;
    QString currentStem() const;
    // The exam-record source holds exactly the current exam's row.
    void loadExamRecord();
    // Template loaded, sources and picture hook set.
    void loadReport(documents::Report& report, const QString& templatePath);

    Ui::TForm1* m_ui;
    Dataset* m_exams;
    Dataset* m_single;
    Dataset* m_entries;
    WindowStateController* m_state;
    QWidget* m_window;
};

} // namespace qenta::ui
