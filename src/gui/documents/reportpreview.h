#pragma once

#include <QByteArray>
#include <QDialog>

#include <functional>

class QBuffer;
class QLabel;
class QLineEdit;
class QPdfDocument;
class QPdfView;
class QPrinter;

namespace qenta::ui {

// The modal print preview of a report: its pages at page width, with zoom, load (another PDF
// file), save (the shown document as a PDF file), print, find (text search through the pages),
// help and close. The judges window offers it without load and save.
class ReportPreview final : public QDialog
{
    Q_OBJECT
  public:
    ReportPreview(const QByteArray& pdf, const QString& title, bool fileButtons, QWidget* parent = nullptr);
    ~ReportPreview() override;

    QPdfDocument* document() const { return m_document; }
    QPdfView* view() const { return m_view; }
    int currentPage() const;

    void zoomIn();
    void zoomOut();
    void fitWidth();
    // Asks for a PDF file and shows it instead; the shown file is what save and print use then.
    void loadFile();
    // Asks for a file name and writes the shown document there.
    void saveFile();
    // The system's print dialog, then the pages at the printer's resolution.
    void print();
    // Goes to the next page, after the current one and wrapping round, whose text holds text
    // (case-insensitive). False when no page holds it.
    bool find(const QString& text);
    void help();

    // Test hook: prepares the printer instead of the print dialog; returning false cancels.
    static void setPrinterSetup(std::function<bool(QPrinter&)> setup);

  private:
    bool showPdf(const QByteArray& pdf);

    QPdfDocument* m_document = nullptr;
    QPdfView* m_view = nullptr;
    QBuffer* m_buffer = nullptr;
    QByteArray m_pdf;
    QString m_title;
    bool m_fileButtons = true;
    QLineEdit* m_findText = nullptr;
    QLabel* m_findResult = nullptr;
};

} // namespace qenta::ui
