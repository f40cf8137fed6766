#pragma once

#include "documents/reportpages.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPrinter;
class QScrollArea;

namespace qenta::ui {

class PreviewPages;

// The modal print preview of a report: its pages drawn from the laid-out report (the drawing the
// PDF file is made of), at page width, with zoom, load (a report saved by the preview before),
// save (the shown report as a PDF file that carries its pages), print, find (text search through
// the pages, the hit marked), help and close. The judges window offers it without load and save.
class ReportPreview final : public QDialog
{
    Q_OBJECT
  public:
    ReportPreview(const documents::ReportPages& pages, const QString& title, bool fileButtons,
                  QWidget* parent = nullptr);
    ~ReportPreview() override;

    const documents::ReportPages& pages() const { return m_pages; }
    QScrollArea* view() const { return m_scroll; }
    // The page at the top of the view (0-based).
    int currentPage() const;
    // Page units to screen pixels; fitsWidth while the pages follow the view's width.
    qreal zoomFactor() const;
    bool fitsWidth() const;
    // The marked hit of the last find: its page (0-based, -1 for none) and box in page units.
    int hitPage() const;
    QRectF hitBox() const;

    void zoomIn();
    void zoomOut();
    void fitWidth();
    // Asks for a report saved by the preview and shows it instead; the shown report is what save
    // and print use then. Another PDF file (named ".pdf") goes to the system's PDF viewer.
    void loadFile();
    // Asks for a file name and writes the shown report there as PDF, its pages embedded.
    void saveFile();
    // The system's print dialog, then the pages at the printer's resolution; a message instead
    // when the system has no printer.
    void print();
    // Goes to the next text piece, after the marked one and wrapping round, that holds text
    // (case-insensitive), shows its page and marks it. False when no page holds it.
    bool find(const QString& text);
    void help();

    // Test hook: prepares the printer instead of the print dialog; returning false cancels.
    static void setPrinterSetup(std::function<bool(QPrinter&)> setup);
    // Test hook: answers for the system whether it has a printer; an empty function asks it.
    static void setPrinterCheck(std::function<bool()> check);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showPages(const documents::ReportPages& pages);
    void goToPage(int page);

    documents::ReportPages m_pages;
    QScrollArea* m_scroll = nullptr;
    PreviewPages* m_view = nullptr;
    QString m_title;
    bool m_fileButtons = true;
    QLineEdit* m_findText = nullptr;
    QLabel* m_findResult = nullptr;
    int m_hitPage = -1;
    int m_hitPiece = -1;
    int m_current = 0;
    bool m_fit = true;
};

} // namespace qenta::ui
