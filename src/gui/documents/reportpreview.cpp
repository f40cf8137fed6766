/*
 * Shows report pages in a modal dialog with zoom, text search and printing, and on request with
 * loading and saving as PDF. The dialog holds the pages, while the widget inside the scroll area
 * points at them and paints those in the exposed area. Both the constructor and a loaded file
 * bring pages in through showPages(), which drops the marked hit and returns to the first page.
 * Zoom and search move the view through goToPage(), which keeps m_current in step with the scroll
 * bar. The hit's page is held in the dialog, to search on from, and in the widget, to paint it, so
 * both must change together.
 */
#include "reportpreview.h"

#include "app/appcontext.h"
#include "app/error.h"
#include "common/guarded.h"
#include "common/prompts.h"
#include "common/shell.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using qenta::documents::ReportPages;

namespace qenta::ui {

namespace {

std::function<bool(QPrinter&)>& printerSetup()
{
    static std::function<bool(QPrinter&)> setup;
    return setup;
}

std::function<bool()>& printerCheck()
{
    static std::function<bool()> check;
    return check;
}

// Whether printing can go anywhere. Windows shows no print dialog at all without a printer; Qt's
// own dialog elsewhere can always print into a PDF file.
bool systemCanPrint()
{
    // A check set through setPrinterCheck() decides alone; the system is not asked then.
    if (printerCheck())
        return printerCheck()();
#ifdef Q_OS_WIN
    return !QPrinterInfo::availablePrinterNames().isEmpty();
#else
    return true;
#endif
}

const auto pdfFilter = u"PDF-Dateien|*.pdf"_s;

// setScale() clamps to these bounds: zooming in from 3.5 would give 4.375 and ends at 4.0.
constexpr qreal minZoom = 0.25;
constexpr qreal maxZoom = 4.0;

} // namespace

// The pages one below the other on a grey ground, drawn at the zoom from the recorded pages; the
// marked hit of a search in yellow.
class PreviewPages final : public QWidget
{
  public:
    static constexpr int gap = 12;

    explicit PreviewPages(QWidget* parent) : QWidget(parent) { setObjectName(u"PreviewPages"_s); }

    // Not owned: points at the dialog's m_pages, which showPages() overwrites in place. Null until
    // the constructor calls showPages() at its end, hence the null checks in the methods here.
    const ReportPages* pages = nullptr;
    // Index from 0; -1 means no hit, and hitBox is then not looked at.
    int hitPage = -1;
    // In page units at scale 1, so a zoom change needs no new search.
    QRectF hitBox;

    qreal scale() const { return m_scale; }
    void setScale(qreal scale)
    {
        m_scale = std::clamp(scale, minZoom, maxZoom);
        // The images are stored by page number alone, so those drawn at the old zoom must go.
        m_images.clear();
        const QSize page = pageSize();
        // The height is one gap on top plus a page and a gap for each page. With 3 pages 100 high
        // that is 12 + 3 * 112 = 348. The scroll area takes its scroll range from this size.
        resize(page.width() + 2 * gap, gap + int(pages ? pages->count() : 0) * (page.height() + gap));
        update();
    }
    // For new pages at the same zoom: their number may differ, so setScale() has to work out the
    // widget's size again.
    void reset()
    {
        m_images.clear();
        setScale(m_scale);
    }
    QSize pageSize() const { return (ReportPages::pageSize() * m_scale).toSize(); }
    int pageTop(int page) const { return gap + page * (pageSize().height() + gap); }
    // The gap above a page counts as part of that page. With pages 100 high, y = 111 gives page 0
    // and y = 112 gives page 1, whose top edge is at 124. Values outside the pages go to the
    // nearest one, and without pages the result is 0.
    int pageAt(int y) const
    {
        const int count = pages ? pages->count() : 0;
        return std::clamp(y / (pageSize().height() + gap), 0, std::max(0, count - 1));
    }

  protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().dark());
        if (!pages)
            return;
        const QSize size = pageSize();
        // Starts at the page at the upper edge of the exposed area and stops at the first one
        // below it, so a long report costs no more to paint than a short one.
        for (int page = pageAt(event->rect().top()); page < pages->count(); ++page) {
            const QRect area(QPoint(gap, pageTop(page)), size);
            if (area.top() > event->rect().bottom())
                break;
            painter.drawImage(area.topLeft(), image(page));
            // The colour is half transparent, so the text found stays readable under it.
            if (page == hitPage)
                painter.fillRect(QRectF(area.topLeft() + hitBox.topLeft() * m_scale, hitBox.size() * m_scale),
                                 QColor(255, 200, 0, 110));
        }
    }

  private:
    // A page drawn at the zoom and the screen's pixel ratio; the last few are kept.
    const QImage& image(int page)
    {
        // The reference returned points into m_images and holds only until the next call or zoom
        // change; paintEvent() uses it at once.
        auto it = m_images.find(page);
        if (it == m_images.end()) {
            // A seventh page empties the whole store, which bounds the memory that large zoomed
            // images take.
            if (m_images.size() >= 6)
                m_images.clear();
            const qreal ratio = devicePixelRatioF();
            QImage drawn = pages->render(page, m_scale * ratio);
            // At zoom 1.5 and ratio 2 the page is rendered at scale 3; with the ratio set, the
            // painter still lays it out at 1.5.
            drawn.setDevicePixelRatio(ratio);
            it = m_images.insert(page, drawn);
        }
        return it.value();
    }

    qreal m_scale = 1;
    QHash<int, QImage> m_images;
};

ReportPreview::ReportPreview(const ReportPages& pages, const QString& title, bool fileButtons, QWidget* parent)
    : QDialog(parent), m_title(title), m_fileButtons(fileButtons)
{
    setObjectName(u"ReportPreview"_s);
    setWindowTitle(u"Druckvorschau – "_s + title);
    setModal(true);

    m_view = new PreviewPages(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"PreviewView"_s);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // With a bar that came and went, fitWidth() would change the very width it measures.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn); // page width stays put
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setWidget(m_view);
    m_scroll->viewport()->installEventFilter(this);
    // Keeps m_current right when the user scrolls. Adding the gap undoes the one goToPage() takes
    // off, so the value it sets for page 2 leads back to page 2.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { m_current = m_view->pageAt(value + PreviewPages::gap); });

    auto* bar = new QHBoxLayout;
    // Makes a button that runs one of the dialog's methods. The click handler copies action
    // because it runs long after the constructor's locals are gone.
    const auto button = [&](const char* name, const QString& caption, void (ReportPreview::*action)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // Otherwise Return in the search field would also press a button, as dialogs do with
        // auto-default buttons.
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
    layout->addWidget(m_scroll, 1);

    // A4 pages at a readable size: most of the screen's height.
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    // An available area of 1920 x 1040 gives 1000 x 980; the fallback of 1024 x 768 gives 984 x
    // 708.
    resize(qMin(screen.width() - 40, 1000), screen.height() - 60);

    // Comes last because it uses the view, the scroll area and the result label.
    showPages(pages);
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::showPages(const ReportPages& pages)
{
    m_pages = pages;
    m_view->pages = &m_pages;
    // The page and piece numbers belong to the old pages and would mark or continue at a wrong
    // place in the new ones.
    m_view->hitPage = m_hitPage = m_hitPiece = -1;
    m_findResult->clear();
    m_view->reset();
    if (m_fit)
        fitWidth();
    // Must follow fitWidth(), which goes back to the page number that was current in the old
    // report.
    goToPage(0);
}

bool ReportPreview::eventFilter(QObject* watched, QEvent* event)
{
    // Follows the window's width only while fitting is on; zoomIn() and zoomOut() turn it off. The
    // event is passed on in either case, as the scroll area needs it too.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && m_fit)
        fitWidth();
    return QDialog::eventFilter(watched, event);
}

void ReportPreview::goToPage(int page)
{
    // Setting the value runs the scroll bar handler, which may work out another page when the bar
    // stops at its end, so m_current is set afterwards.
    m_scroll->verticalScrollBar()->setValue(m_view->pageTop(page) - PreviewPages::gap);
    m_current = page; // also when the view is too short to bring the page to its top
}

int ReportPreview::currentPage() const
{
    return m_current;
}

qreal ReportPreview::zoomFactor() const
{
    return m_view->scale();
}

bool ReportPreview::fitsWidth() const
{
    return m_fit;
}

int ReportPreview::hitPage() const
{
    return m_view->hitPage;
}

QRectF ReportPreview::hitBox() const
{
    return m_view->hitBox;
}

void ReportPreview::zoomIn()
{
    // Remembered first, because resizing the view can move the scroll bar and so change m_current.
    const int page = m_current;
    m_fit = false;
    m_view->setScale(m_view->scale() * 1.25);
    goToPage(page);
}

void ReportPreview::zoomOut()
{
    const int page = m_current;
    m_fit = false;
    m_view->setScale(m_view->scale() / 1.25);
    goToPage(page);
}

void ReportPreview::fitWidth()
{
    const int page = m_current;
    m_fit = true;
    // Leaves a gap on both sides: a viewport 824 wide has room for a page 800 wide. setScale()
    // still clamps the result, so a very wide window leaves more ground at the sides.
    const int room = m_scroll->viewport()->width() - 2 * PreviewPages::gap;
    m_view->setScale(room / ReportPages::pageSize().width());
    goToPage(page);
}

void ReportPreview::loadFile()
{
    const QString path = Prompts::openFileName(this, app::programFolder() + u"PDF"_s, pdfFilter, QString());
    if (path.isEmpty())
        return;
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Prompts::error(this, u"Die Datei „%1“ kann nicht geöffnet werden: %2"_s.arg(shown, file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    // There are three outcomes: an Error is reported with its text, an empty result is sorted out
    // below, and pages replace the shown report. Until then the shown report and its title stay as
    // they are.
    std::optional<ReportPages> pages;
    try {
        pages = ReportPages::fromPdf(bytes);
    } catch (const Error& e) {
        Prompts::error(this, u"Die Datei „%1“ %2"_s.arg(shown, e.text()));
        return;
    }
    if (!pages) {
        // The order matters: the content is checked before the name, so a damaged report gets its
        // own message and is not handed to the system's viewer.
        if (!bytes.startsWith("%PDF-")) {
            Prompts::error(this, u"Die Datei „%1“ ist keine lesbare PDF-Datei."_s.arg(shown));
        } else if (bytes.contains("QENTA-Seiten")) {
            Prompts::error(this, u"Die Datei „%1“ ist beschädigt: die Seiten des Berichts darin können nicht "
                                 u"gelesen werden."_s.arg(shown));
        } else if (!path.endsWith(u".pdf"_s, Qt::CaseInsensitive)) {
            // The shell picks the program by the name's ending, not by the content.
            Prompts::error(this, u"Die Datei „%1“ wird nicht geöffnet: nur Dateien mit der Endung „.pdf“ zeigt "
                                 u"das PDF-Programm des Systems."_s.arg(shown));
        } else {
            // A PDF file the preview did not save holds no pages it can lay out: the system's PDF
            // viewer shows it.
            openFileWithShell(this, path);
        }
        return;
    }
    // The title also becomes the proposed file name in saveFile() and the document name in
    // print().
    m_title = QFileInfo(path).completeBaseName();
    setWindowTitle(u"Druckvorschau – "_s + m_title);
    showPages(*pages);
}

void ReportPreview::saveFile()
{
    const QString path = Prompts::saveFileName(this, u"Bericht als PDF-Datei speichern"_s,
                                               app::programFolder() + u"PDF"_s, pdfFilter, m_title + u".pdf"_s,
                                               u"pdf"_s);
    if (path.isEmpty())
        return;
    const QByteArray pdf = m_pages.pdf(m_title, true);
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves an existing file as it was. The conditions stop at the first failure, whose
    // reason errorString() then gives.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
        Prompts::error(this, u"Die PDF-Datei „%1“ kann nicht erstellt werden: %2"_s.arg(QDir::toNativeSeparators(path),
                                                                                        file.errorString()));
}

void ReportPreview::print()
{
    if (!systemCanPrint()) {
        Prompts::error(this, u"Es ist kein Drucker eingerichtet. Bitte in den Einstellungen des Systems einen "
                             u"Drucker einrichten und es noch einmal versuchen."_s
                                 + (m_fileButtons ? u" Als PDF-Datei lässt sich der Bericht mit „Speichern …“ sichern."_s : QString()));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_title);
    printer.setFromTo(1, m_pages.count());
    if (printerSetup()) {
        if (!printerSetup()(printer))
            return;
    } else {
        QPrintDialog dialog(&printer, this);
        dialog.setMinMax(1, m_pages.count());
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    int from = 1;
    int to = m_pages.count();
    // Choosing pages 2 to 4 of a report with 3 pages gives from = 2 and to = 3; the loop below
    // counts from 0 and prints indexes 1 and 2.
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
        // Beginning to paint already opens the first sheet; a newPage() there would put out an
        // empty one.
        if (page > from - 1)
            printer.newPage();
        // Pages are drawn at 300 dpi at most (sharp print, bounded memory) and placed page-sized.
        const qreal dpi = qMin(printer.resolution(), 300);
        const QImage image = m_pages.render(page, dpi / ReportPages::dpi);
        // On a 600 dpi printer the image has 300 dpi and is stretched to twice its width and
        // height, so the page keeps its true size.
        painter.drawImage(QRectF(QPointF(0, 0), ReportPages::pageSize() * printer.resolution() / ReportPages::dpi),
                          image);
    }
    painter.end();
}

bool ReportPreview::find(const QString& text)
{
    m_findResult->clear();
    // An empty report must not get further, since the page count is the divisor when the search
    // moves on.
    if (text.isEmpty() || m_pages.isEmpty())
        return false;
    // From the piece after the marked hit, or from the start of the current page; once round.
    int page = m_hitPage >= 0 ? m_hitPage : m_current;
    // A marked hit takes precedence over the page scrolled to, and a changed search text goes on
    // from it as well. Text occurring twice in one piece counts as one hit.
    int piece = m_hitPage >= 0 ? m_hitPiece + 1 : 0;
    // One round more than there are pages, so the starting page is searched again from its
    // beginning. With 3 pages and the hit at page 1, piece 4, the search covers page 1 from piece
    // 5, page 2, page 0 and page 1 from piece 0, and so finds a single hit again.
    for (int round = 0; round <= m_pages.count(); ++round) {
        const QList<documents::PageText> pieces = m_pages.texts(page);
        for (; piece < pieces.size(); ++piece) {
            if (!pieces.at(piece).text.contains(text, Qt::CaseInsensitive))
                continue;
            m_hitPage = page;
            m_hitPiece = piece;
            m_view->hitPage = page;
            m_view->hitBox = pieces.at(piece).box;
            m_view->update();
            goToPage(page);
            m_findResult->setText(u"Seite %1"_s.arg(page + 1));
            return true;
        }
        page = (page + 1) % m_pages.count();
        piece = 0;
    }
    // Forgetting the hit makes the next search start from the current page.
    m_view->hitPage = m_hitPage = m_hitPiece = -1;
    m_view->update();
    m_findResult->setText(u"nicht gefunden"_s);
    return false;
}

void ReportPreview::help()
{
    // The part on opening and saving appears only when the dialog has those buttons.
    Prompts::information(
        this, u"Druckvorschau\n\n"
              "Verkleinern, Vergrößern, Seitenbreite: Größe der Seitenansicht.\n"_s +
                  (m_fileButtons ? u"Öffnen …: einen mit „Speichern …“ gespeicherten Bericht in der Vorschau zeigen; "
                                   "andere PDF-Dateien zeigt das PDF-Programm des Systems.\n"
                                   "Speichern …: den gezeigten Bericht als PDF-Datei speichern.\n"_s
                                 : QString()) +
                  u"Drucken …: den gezeigten Bericht auf einem Drucker ausgeben.\n"
                  "Suchen: Text eingeben und Eingabe oder „Weitersuchen“ drücken; die nächste Stelle mit dem Text "
                  "wird gezeigt und gelb markiert.\n"
                  "Schließen: die Vorschau beenden."_s);
}

// Applies to previews already open as well, since print() looks it up on each call. An empty
// function brings the print dialog back.
void ReportPreview::setPrinterSetup(std::function<bool(QPrinter&)> setup)
{
    printerSetup() = std::move(setup);
}

void ReportPreview::setPrinterCheck(std::function<bool()> check)
{
    printerCheck() = std::move(check);
}

} // namespace qenta::ui
