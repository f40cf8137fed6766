#include "reportpreview.h"

#include "app/appcontext.h"
#include "common/guarded.h"
#include "common/prompts.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace qenta::ui {

namespace {

std::function<bool(QPrinter&)>& printerSetup()
{
    static std::function<bool(QPrinter&)> setup;
    return setup;
}

const auto pdfFilter = u"PDF-Dateien|*.pdf"_s;

} // namespace

ReportPreview::ReportPreview(const QByteArray& pdf, const QString& title, bool fileButtons, QWidget* parent)
    : QDialog(parent), m_title(title), m_fileButtons(fileButtons)
{
    setObjectName(u"ReportPreview"_s);
    setWindowTitle(u"Druckvorschau – "_s + title);
    setModal(true);

    m_document = new QPdfDocument(this);
    m_view = new QPdfView(this);
    m_view->setObjectName(u"PreviewView"_s);
    m_view->setDocument(m_document);
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_view->setPageSpacing(12);

    auto* bar = new QHBoxLayout;
    const auto button = [&](const char* name, const QString& caption, void (ReportPreview::*action)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this,
                [this, action] { guarded(this, [this, action] { (this->*action)(); }); });
        bar->addWidget(b);
        return b;
    };
    button("PreviewZoomOut", u"Verkleinern"_s, &ReportPreview::zoomOut);
    button("PreviewZoomIn", u"Vergrößern"_s, &ReportPreview::zoomIn);
    button("PreviewFitWidth", u"Seitenbreite"_s, &ReportPreview::fitWidth);
    if (fileButtons) {
        button("PreviewLoad", u"Öffnen …"_s, &ReportPreview::loadFile);
        button("PreviewSave", u"Speichern …"_s, &ReportPreview::saveFile);
    }
    button("PreviewPrint", u"Drucken …"_s, &ReportPreview::print);
    m_findText = new QLineEdit(this);
    m_findText->setObjectName(u"PreviewFindText"_s);
    m_findText->setPlaceholderText(u"Suchen"_s);
    m_findText->setClearButtonEnabled(true);
    bar->addWidget(m_findText, 1);
    const auto findNext = [this] { find(m_findText->text()); };
    connect(m_findText, &QLineEdit::returnPressed, this, findNext);
    auto* findButton = new QPushButton(u"Weitersuchen"_s, this);
    findButton->setObjectName(u"PreviewFind"_s);
    findButton->setAutoDefault(false);
    connect(findButton, &QPushButton::clicked, this, findNext);
    bar->addWidget(findButton);
    m_findResult = new QLabel(this);
    m_findResult->setObjectName(u"PreviewFindResult"_s);
    bar->addWidget(m_findResult);
    button("PreviewHelp", u"Hilfe"_s, &ReportPreview::help);
    auto* close = new QPushButton(u"Schließen"_s, this);
    close->setObjectName(u"PreviewClose"_s);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    bar->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);

    // A4 pages at a readable size: most of the screen's height.
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    resize(qMin(screen.width() - 40, 1000), screen.height() - 60);

    showPdf(pdf);
}

ReportPreview::~ReportPreview() = default;

bool ReportPreview::showPdf(const QByteArray& pdf)
{
    auto* buffer = new QBuffer(this);
    buffer->setData(pdf);
    buffer->open(QIODevice::ReadOnly);
    m_document->close();
    m_document->load(buffer);
    if (m_document->status() != QPdfDocument::Status::Ready) {
        delete buffer;
        if (m_buffer) { // the earlier document stays shown
            m_buffer->seek(0);
            m_document->load(m_buffer);
        }
        return false;
    }
    delete m_buffer;
    m_buffer = buffer;
    m_pdf = pdf;
    m_view->pageNavigator()->jump(0, {}, m_view->pageNavigator()->currentZoom());
    return true;
}

int ReportPreview::currentPage() const
{
    return m_view->pageNavigator()->currentPage();
}

void ReportPreview::zoomIn()
{
    const qreal factor = m_view->zoomFactor();
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    m_view->setZoomFactor(qMin(factor * 1.25, 4.0));
}

void ReportPreview::zoomOut()
{
    const qreal factor = m_view->zoomFactor();
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    m_view->setZoomFactor(qMax(factor / 1.25, 0.25));
}

void ReportPreview::fitWidth()
{
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
}

void ReportPreview::loadFile()
{
    const QString path = Prompts::openFileName(this, app::programFolder() + u"PDF"_s, pdfFilter, QString());
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Prompts::error(this, u"Die Datei „%1“ kann nicht geöffnet werden: %2"_s.arg(path, file.errorString()));
        return;
    }
    if (!showPdf(file.readAll())) {
        Prompts::error(this, u"Die Datei „%1“ ist keine lesbare PDF-Datei."_s.arg(path));
        return;
    }
    m_title = QFileInfo(path).completeBaseName();
    setWindowTitle(u"Druckvorschau – "_s + m_title);
}

void ReportPreview::saveFile()
{
    const QString path = Prompts::saveFileName(this, u"Bericht als PDF-Datei speichern"_s,
                                               app::programFolder() + u"PDF"_s, pdfFilter, m_title + u".pdf"_s,
                                               u"pdf"_s);
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_pdf) != m_pdf.size() || !file.commit())
        Prompts::error(this, u"Die PDF-Datei „%1“ kann nicht erstellt werden: %2"_s.arg(path, file.errorString()));
}

void ReportPreview::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_title);
    printer.setFromTo(1, m_document->pageCount());
    if (printerSetup()) {
        if (!printerSetup()(printer))
            return;
    } else {
        QPrintDialog dialog(&printer, this);
        dialog.setMinMax(1, m_document->pageCount());
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    int from = 1;
    int to = m_document->pageCount();
    if (printer.printRange() == QPrinter::PageRange) {
        from = qMax(1, printer.fromPage());
        to = qMin(to, printer.toPage());
    }
    printer.setFullPage(true); // the pages carry their own margins
    QPainter painter;
    if (!painter.begin(&printer)) {
        Prompts::error(this, u"Der Drucker kann nicht angesprochen werden."_s);
        return;
    }
    for (int page = from - 1; page < to; ++page) {
        if (page > from - 1)
            printer.newPage();
        // Pages are rendered at 300 dpi at most (sharp print, bounded memory) and drawn page-sized.
        const QSizeF points = m_document->pagePointSize(page);
        const qreal dpi = qMin(printer.resolution(), 300);
        const QImage image = m_document->render(page, (points * dpi / 72.0).toSize());
        painter.drawImage(QRectF(QPointF(0, 0), points * printer.resolution() / 72.0), image);
    }
    painter.end();
}

bool ReportPreview::find(const QString& text)
{
    m_findResult->clear();
    if (text.isEmpty())
        return false;
    const int pages = m_document->pageCount();
    const int start = currentPage();
    for (int i = 1; i <= pages; ++i) {
        const int page = (start + i) % pages;
        if (m_document->getAllText(page).text().contains(text, Qt::CaseInsensitive)) {
            m_view->pageNavigator()->jump(page, {}, m_view->pageNavigator()->currentZoom());
            m_findResult->setText(u"Seite %1"_s.arg(page + 1));
            return true;
        }
    }
    m_findResult->setText(u"nicht gefunden"_s);
    return false;
}

void ReportPreview::help()
{
    Prompts::information(
        this, u"Druckvorschau\n\n"
              "Verkleinern, Vergrößern, Seitenbreite: Größe der Seitenansicht.\n"_s +
                  (m_fileButtons ? u"Öffnen …: eine andere PDF-Datei in der Vorschau zeigen.\n"
                                   "Speichern …: das gezeigte Dokument als PDF-Datei speichern.\n"_s
                                 : QString()) +
                  u"Drucken …: das gezeigte Dokument auf einem Drucker ausgeben.\n"
                  "Suchen: Text eingeben und Eingabe oder „Weitersuchen“ drücken; die nächste Seite mit dem Text wird "
                  "gezeigt.\n"
                  "Schließen: die Vorschau beenden."_s);
}

void ReportPreview::setPrinterSetup(std::function<bool(QPrinter&)> setup)
{
    printerSetup() = std::move(setup);
}

} // namespace qenta::ui
