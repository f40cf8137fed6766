#include "report.h"

#include "app/clock.h"
#include "app/error.h"

#include <kainjow/mustache.hpp>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPainter>
#include <QPageLayout>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace qenta::documents {

namespace {

using Data = kainjow::mustache::data;
using Mustache = kainjow::mustache::mustache;

// Templates are laid out at 96 dots per inch, whatever the screen, so that "px" in a template
// means what it means in a browser (1/96 inch) and a PDF comes out the same on every machine; the
// pages are then drawn scaled onto the PDF at its own resolution.
constexpr int layoutDpi = 96;
constexpr qreal sectionGapMm = 4.0; // between page header, content and page footer

qreal mm(qreal millimetres)
{
    return millimetres * layoutDpi / 25.4;
}

QPageLayout a4Layout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(25, 20, 20, 20),
                       QPageLayout::Millimeter);
}

// Values from the records are always escaped: a dog named "<b>" prints as typed. Line breaks of
// multi-line texts stay line breaks.
std::string escapeText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '&':
            out += u"&amp;"_s;
            break;
        case '<':
            out += u"&lt;"_s;
            break;
        case '>':
            out += u"&gt;"_s;
            break;
        case '"':
            out += u"&quot;"_s;
            break;
        case '\'':
            out += u"&#39;"_s;
            break;
        case '\r':
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                break;
            out += u"<br/>"_s;
            break;
        case '\n':
            out += u"<br/>"_s;
            break;
        default:
            out += c;
        }
    }
    return out.toStdString();
}

Data toData(const QVariant& value);

Data rowData(const ReportRow& row)
{
    Data object{Data::type::object};
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        object.set(it.key().toStdString(), toData(it.value()));
    return object;
}

Data toData(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return Data{value.toBool()};
    case QMetaType::QVariantList: {
        Data list{Data::type::list};
        const QVariantList items = value.toList();
        for (const QVariant& item : items)
            list.push_back(item.typeId() == QMetaType::QVariantHash ? rowData(item.toHash()) : toData(item));
        return list;
    }
    case QMetaType::QVariantHash:
        return rowData(value.toHash());
    case QMetaType::QByteArray: // pictures are output through the picture hook only
        return Data{false};
    default:
        break;
    }
    const QString text = value.isNull() ? QString() : value.toString();
    return text.isEmpty() ? Data{false} : Data{escapeText(text)};
}

// Bounds of one filled part. Sections that open a list inside the same list ("{{#frDBDataSet2}}"
// within itself) multiply with every level: without a bound a mistyped template would fill for
// hours. Each name looked up costs one step per open section it is searched through. A real
// report stays far below (60 entries: about 3,000 names at a depth of two or three, 150 KB).
constexpr qint64 maxLookupSteps = 1'000'000;
constexpr std::size_t maxFilledBytes = 4 * 1024 * 1024;
struct FilledTooLarge
{
};

// The filled text of a part, given to the renderer as its output stream.
class BoundedText final
{
  public:
    BoundedText& operator<<(const std::string& piece)
    {
        if (m_text.size() + piece.size() > maxFilledBytes)
            throw FilledTooLarge{};
        m_text += piece;
        return *this;
    }
    const std::string& text() const { return m_text; }

  private:
    std::string m_text;
};

// Name lookup of a template: the section stack and the data sources first, then the program's
// get-value hook; a name nobody knows is printed as it stands.
class ReportContext final : public kainjow::mustache::context<std::string>
{
  public:
    ReportContext(const Data* root, const Report::VariableHook& hook) : context(root), m_hook(hook) {}

    void push(const Data* data) override
    {
        context::push(data);
        ++m_depth;
    }
    void pop() override
    {
        context::pop();
        --m_depth;
    }

    const Data* get(const std::string& name) const override
    {
        m_steps += m_depth;
        if (m_steps > maxLookupSteps)
            throw FilledTooLarge{};
        if (const Data* found = context::get(name))
            return found;
        auto it = m_answers.find(name);
        if (it == m_answers.end()) {
            QString value;
            Data answer = m_hook && m_hook(QString::fromStdString(name), value)
                              ? (value.isEmpty() ? Data{false} : Data{escapeText(value)})
                              : Data{escapeText(u"{{"_s + QString::fromStdString(name) + u"}}"_s)};
            it = m_answers.emplace(name, std::make_unique<Data>(std::move(answer))).first;
        }
        return it->second.get();
    }

  private:
    const Report::VariableHook& m_hook;
    mutable std::map<std::string, std::unique_ptr<Data>> m_answers;
    qint64 m_depth = 1; // the root given to the constructor
    mutable qint64 m_steps = 0;
};

// Fills one part of the template; throws qenta::Error when it grows beyond the bounds.
QString fillPart(Mustache& part, ReportContext& context, const QString& templateName)
{
    BoundedText out;
    try {
        part.render(context, out);
    } catch (const FilledTooLarge&) {
        throw Error(u"Die Berichtsvorlage „%1“ ergibt beim Füllen zu viel Text. Vermutlich steht ein Abschnitt "
                    u"wie {{#frDBDataSet2}} … {{/frDBDataSet2}} in sich selbst; bitte die Vorlage prüfen "
                    u"(siehe Reports/README.md)."_s.arg(QDir::toNativeSeparators(templateName)));
    }
    return QString::fromStdString(out.text());
}

// Pictures come through the enter-object hook when the document asks for them; those found are
// noted in shown. A closed document (a saved report read back) loads nothing else.
class ReportDocument final : public QTextDocument
{
  public:
    ReportDocument(const Report::PictureHook& hook, const QString& templateFolder, QHash<QString, QImage>& shown,
                   bool closed)
        : m_hook(hook), m_folder(templateFolder), m_shown(shown), m_closed(closed)
    {
    }

  protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (type != QTextDocument::ImageResource)
            return m_closed ? QVariant() : QTextDocument::loadResource(type, name);
        const QString objectName = name.toString();
        QImage image = m_hook ? m_hook(objectName) : QImage();
        if (image.isNull() && !objectName.isEmpty() && !m_folder.isEmpty()) {
            const QString file = QDir(m_folder).filePath(objectName);
            if (QFileInfo(file).isFile())
                image.load(file);
        }
        if (!image.isNull())
            m_shown.insert(objectName, image);
        if (image.isNull()) { // an empty picture object: blank space of its size
            image = QImage(1, 1, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
        }
        return image;
    }

  private:
    const Report::PictureHook& m_hook;
    QString m_folder;
    QHash<QString, QImage>& m_shown;
    bool m_closed;
};

// Pictures larger than the room of a page are scaled down to fit it, keeping their proportions:
// a picture from a large screen or a tall logo is never cut. maxHeight 0: no bound (headers).
// Returns whether a picture was resized.
bool fitPictures(QTextDocument* doc, qreal maxWidth, qreal maxHeight)
{
    struct Fit
    {
        int position;
        int length;
        QTextImageFormat format;
    };
    QList<Fit> fits;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QImage image = doc->resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
            qreal w = format.width();
            qreal h = format.height();
            if (w <= 0 && h <= 0) {
                w = image.width();
                h = image.height();
            } else if (h <= 0) {
                h = image.width() > 0 ? w * image.height() / image.width() : 0;
            } else if (w <= 0) {
                w = image.height() > 0 ? h * image.width() / image.height() : 0;
            }
            if (w <= 0 || h <= 0)
                continue;
            qreal scale = std::min(1.0, maxWidth / w);
            if (maxHeight > 0)
                scale = std::min(scale, maxHeight / h);
            if (scale >= 1.0)
                continue;
            format.setWidth(w * scale);
            format.setHeight(h * scale);
            fits.append({fragment.position(), fragment.length(), format});
        }
    }
    QTextCursor cursor(doc);
    for (const Fit& fit : std::as_const(fits)) {
        cursor.setPosition(fit.position);
        cursor.setPosition(fit.position + fit.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(fit.format);
    }
    return !fits.isEmpty();
}

struct Section
{
    const char16_t* marker;
    QString text;
    bool present = false;
};

QString fontFamily;
QString fontFolder; // set by setReportFontFolder(), loaded on first need

// A stretch of the laid-out body, from top to bottom.
struct Span
{
    qreal top = 0;
    qreal bottom = 0;
};

} // namespace

struct Report::Private
{
    QString name;
    QString folder; // of the template file, for pictures beside it
    bool loaded = false;
    QString style;
    std::unique_ptr<Mustache> header;
    std::unique_ptr<Mustache> firstHeader; // null: page 1 has the common header
    std::unique_ptr<Mustache> footer;
    std::unique_ptr<Mustache> content;

    QList<ReportSource> sources;
    VariableHook variableHook;
    PictureHook pictureHook;

    // Prepared pages.
    bool prepared = false;
    QString error;
    Data root{Data::type::object};
    QString contentHtml;
    // The header and footer whose heights leave the content its room.
    QString roomHeader;
    QString roomFooter;
    // Read back from a saved file: the filled header and footer of each page.
    bool readBack = false;
    QStringList headers;
    QStringList footers;
    mutable QHash<QString, QImage> shown; // pictures the parts laid out so far show
    mutable QImage metrics{1, 1, QImage::Format_RGB32}; // layout device of fixed resolution
    std::unique_ptr<ReportDocument> body;
    qreal width = 0;
    qreal height = 0;
    qreal headerHeight = 0;
    qreal footerHeight = 0;
    qreal bodyHeight = 0;
    int pages = 0;
    // A page of the body: a slice of the laid-out content, drawn below the head rows of the
    // tables it goes on with; continued when its end cuts a row taller than a page.
    struct BodyPage
    {
        qreal top;
        qreal bottom;
        QList<Span> repeated;
        bool continued;
    };
    QList<BodyPage> bodyPages;

    QString render(Mustache& part, int page) const
    {
        ReportContext context(&root, variableHook);
        Data pageData{Data::type::object};
        pageData.set("Seite", std::to_string(page));
        pageData.set("Seiten", std::to_string(pages));
        context.push(&pageData);
        return fillPart(part, context, name);
    }

    // The document laid out as one long page of the given width; pictures taller than
    // pictureHeight (0: no bound) are scaled down to it.
    std::unique_ptr<ReportDocument> newDocument(const QString& html, qreal textWidth, qreal pictureHeight = 0) const
    {
        auto doc = std::make_unique<ReportDocument>(pictureHook, folder, shown, readBack);
        doc->documentLayout()->setPaintDevice(&metrics);
        doc->setUseDesignMetrics(true);
        doc->setDocumentMargin(0);
        QFont font(reportFontFamily(), 11);
        // Without ligatures: "tt" or "ft" as one glyph would not be found by a text search of the PDF.
        font.setStyleStrategy(QFont::PreferNoShaping);
        doc->setDefaultFont(font);
        // Text the template gives no size or family gets them here: body text of the shipped font.
        doc->setDefaultStyleSheet(u"body { font-family: '%1'; font-size: 11pt; }\n"_s.arg(reportFontFamily()) + style);
        doc->setTextWidth(textWidth);
        doc->setHtml(html);
        // The layout of a long page goes on lazily, part by part: a picture resized in a part not
        // laid out yet would leave the text after it without lines. Asking for the page count
        // finishes the layout, before and after the pictures are fitted.
        doc->pageCount();
        if (fitPictures(doc.get(), textWidth, pictureHeight))
            doc->pageCount();
        return doc;
    }

    // What the page ends are chosen from, in body coordinates.
    struct Geometry
    {
        QList<Span> lines;                       // no page ends inside a line of text (or a picture)
        QList<Span> kept;                        // nor inside a table row, or a table's head with its first row
        QList<Span> rows;                        // rows below the head: a page ending inside one is continued
        QList<std::pair<Span, Span>> heads;      // head rows of a table, and the rows below them
        QList<std::pair<qreal, qreal>> headings; // first line of a heading, first line of what follows
        QList<qreal> breaks;                     // page breaks the template asks for
        qreal end = 0;                           // of the content
    };

    // Top of a block's first line, or of the block when it has none.
    qreal firstLineTop(const QTextBlock& block) const
    {
        qreal top = body->documentLayout()->blockBoundingRect(block).top();
        if (block.layout() && block.layout()->lineCount() > 0)
            top += block.layout()->lineAt(0).y();
        return top;
    }

    // The lines of every block (table cells included), page breaks and headings.
    void collectBlocks(Geometry& g) const
    {
        for (QTextBlock block = body->begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            if (!block.isVisible() || !layout)
                continue;
            const qreal top = body->documentLayout()->blockBoundingRect(block).top();
            qreal bottom = top;
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                g.lines << Span{top + line.y(), top + line.y() + line.height()};
                bottom = std::max(bottom, top + line.y() + line.height());
            }
            g.end = std::max(g.end, bottom);
            const QTextBlockFormat format = block.blockFormat();
            const bool breakBefore = format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
            if (breakBefore)
                g.breaks << firstLineTop(block);
            if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter)
                g.breaks << bottom;
            QTextBlock next = block.next();
            while (next.isValid() && !next.isVisible())
                next = next.next();
            if (format.headingLevel() > 0 && !breakBefore && next.isValid())
                g.headings << std::pair(firstLineTop(block), firstLineTop(next));
        }
    }

    // The rows of the tables among frames, at any depth. A row spans from the middle of the
    // spacing above it to the middle of the spacing below; the table's first row and its last
    // take its outer border as well.
    void collectTables(const QList<QTextFrame*>& frames, Geometry& g) const
    {
        for (QTextFrame* frame : frames) {
            if (auto* table = qobject_cast<QTextTable*>(frame))
                collectTable(table, g);
            else if (frame->frameFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                g.breaks << body->documentLayout()->frameBoundingRect(frame).top();
            collectTables(frame->childFrames(), g);
        }
    }

    void collectTable(QTextTable* table, Geometry& g) const
    {
        const int rows = table->rows();
        if (rows == 0)
            return;
        const QTextTableFormat format = table->format();
        const qreal border = format.border();
        const qreal spacing = format.cellSpacing();
        constexpr qreal none = std::numeric_limits<qreal>::max();
        QList<qreal> tops(rows, none); // of the cells' boxes, padding and border included
        QList<qreal> bottoms(rows, -none);
        QList<int> spannedTo(rows); // the last row a cell starting in the row spans
        for (int row = 0; row < rows; ++row) {
            spannedTo[row] = row;
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                if (cell.row() != row || cell.column() != column)
                    continue;
                std::optional<Span> content;
                for (QTextBlock block = body->findBlock(cell.firstPosition());
                     block.isValid() && block.position() <= cell.lastPosition(); block = block.next()) {
                    const QTextLayout* layout = block.layout();
                    if (!block.isVisible() || !layout)
                        continue;
                    const qreal top = body->documentLayout()->blockBoundingRect(block).top();
                    for (int i = 0; i < layout->lineCount(); ++i) {
                        const QTextLine line = layout->lineAt(i);
                        const Span s{top + line.y(), top + line.y() + line.height()};
                        content =
                            content ? Span{std::min(content->top, s.top), std::max(content->bottom, s.bottom)} : s;
                    }
                }
                if (!content)
                    continue;
                const QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
                const auto padding = [&](QTextFormat::Property side) {
                    return cellFormat.hasProperty(side) ? cellFormat.doubleProperty(side) : format.cellPadding();
                };
                const int last = std::min(row + cell.rowSpan(), rows) - 1;
                spannedTo[row] = std::max(spannedTo[row], last);
                tops[row] = std::min(tops[row],
                                     content->top - padding(QTextFormat::TableCellTopPadding) - cellFormat.topBorder());
                bottoms[last] = std::max(bottoms[last], content->bottom + padding(QTextFormat::TableCellBottomPadding) +
                                                            cellFormat.bottomBorder());
            }
        }
        // Row boundaries: edges[r] is the top of row r, edges[rows] the table's bottom. A row
        // without a cell of its own shares the boundary above it.
        QList<qreal> edges(rows + 1);
        edges[0] = tops[0] != none ? tops[0] - 2 * border - spacing : none;
        for (int row = 1; row < rows; ++row)
            edges[row] = tops[row] != none ? tops[row] - border - spacing / 2 : none;
        qreal bottom = -none;
        for (int row = 0; row < rows; ++row)
            bottom = std::max(bottom, bottoms[row]);
        if (bottom == -none)
            return; // no line in the whole table
        edges[rows] = bottom + 2 * border + spacing;
        for (int row = rows - 1; row >= 0; --row)
            if (edges[row] == none)
                edges[row] = edges[row + 1];
        for (int row = 1; row <= rows; ++row)
            edges[row] = std::max(edges[row], edges[row - 1]);
        g.end = std::max(g.end, edges[rows]);
        if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            g.breaks << edges[0];
        if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter)
            g.breaks << edges[rows];

        const int head = std::min(format.headerRowCount(), rows - 1);
        const auto keep = [&](qreal top, qreal bottom) {
            if (bottom - top < bodyHeight * 0.9)
                g.kept << Span{top, bottom};
        };
        for (int row = 0; row < rows; ++row) {
            keep(edges[row], edges[spannedTo[row] + 1]);
            if (row >= head)
                g.rows << Span{edges[row], edges[row + 1]};
        }
        keep(edges[0], edges[head + 1]); // a table begins with its first row below its head
        if (head > 0)
            g.heads << std::pair(Span{edges[0], edges[head]}, Span{edges[head], edges[rows]});
    }

    // The end of a page beginning at top with room for content down to limit: the lowest place
    // above limit that is neither inside a line nor inside a kept row, and not between a heading
    // and what follows it. Where nothing fits whole (a line taller than the page), the page ends
    // at limit.
    qreal pageEnd(const Geometry& g, qreal top, qreal limit) const
    {
        constexpr qreal slack = 0.01;
        for (const bool rowsWhole : {true, false}) {
            qreal y = limit;
            for (bool moved = true; moved && y > top + slack;) {
                moved = false;
                const auto out = [&](const QList<Span>& spans) {
                    for (const Span& s : spans)
                        if (s.top + slack < y && y < s.bottom - slack) {
                            y = s.top;
                            moved = true;
                        }
                };
                out(g.lines);
                if (!rowsWhole)
                    continue;
                out(g.kept);
                for (const auto& [heading, next] : g.headings)
                    if (heading > top + slack && heading < y - slack && next >= y - slack) {
                        y = heading;
                        moved = true;
                    }
            }
            if (y > top + slack)
                return y;
        }
        return limit;
    }

    // Lays the content out once, as one long page, and chooses the ends of its pages: a page ends
    // between table rows (a row that does not fit starts the next page, below the repeated head
    // of its table), before a heading whose following text would start the next page, and where
    // the template asks for a page break. Only a row taller than a page is cut.
    void layOutBody()
    {
        body = newDocument(contentHtml, width, bodyHeight * 0.95);
        Geometry g;
        collectBlocks(g);
        collectTables(body->rootFrame()->childFrames(), g);
        std::sort(g.breaks.begin(), g.breaks.end());
        constexpr qreal slack = 0.01;
        bodyPages.clear();
        qreal top = 0;
        do {
            BodyPage page{top, top, {}, false};
            qreal room = bodyHeight;
            for (const auto& [head, below] : std::as_const(g.heads))
                if (top > below.top + slack && top < below.bottom - slack) {
                    page.repeated << head;
                    room -= head.bottom - head.top;
                }
            if (room < bodyHeight / 2) { // heads that would crowd out the content are left off
                page.repeated.clear();
                room = bodyHeight;
            }
            const qreal limit = top + room;
            const auto forced = std::find_if(g.breaks.cbegin(), g.breaks.cend(),
                                             [&](qreal b) { return b > top + slack && b <= limit + slack; });
            if (forced != g.breaks.cend())
                page.bottom = *forced;
            else if (limit >= g.end - slack)
                page.bottom = limit;
            else
                page.bottom = pageEnd(g, top, limit);
            for (const Span& row : std::as_const(g.rows))
                page.continued = page.continued || (row.top + slack < page.bottom && page.bottom < row.bottom - slack);
            bodyPages << page;
            top = page.bottom;
        } while (top < g.end - slack && bodyPages.size() < 10000);
    }

    // Height of a filled page header or footer; empty parts take no room.
    qreal partHeight(const QString& html) const
    {
        if (html.trimmed().isEmpty())
            return 0;
        return newDocument(html, width)->size().height() + mm(sectionGapMm);
    }

    QString headerHtml(int page) const
    {
        if (readBack)
            return headers.value(page - 1, headers.isEmpty() ? QString() : headers.constLast());
        Mustache* part = page == 1 && firstHeader ? firstHeader.get() : header.get();
        return part ? render(*part, page) : QString();
    }
    QString footerHtml(int page) const
    {
        if (readBack)
            return footers.value(page - 1, footers.isEmpty() ? QString() : footers.constLast());
        return footer ? render(*footer, page) : QString();
    }

    // Lays the filled parts out on A4 pages.
    bool layOut()
    {
        const int dotsPerMetre = qRound(layoutDpi / 0.0254);
        metrics.setDotsPerMeterX(dotsPerMetre);
        metrics.setDotsPerMeterY(dotsPerMetre);
        const QRectF area = a4Layout().paintRectPoints().toRectF(); // in points: scaled below
        width = area.width() * layoutDpi / 72.0;
        height = area.height() * layoutDpi / 72.0;
        if (!readBack) {
            const QString common = header ? render(*header, 1) : QString();
            const QString first = firstHeader ? render(*firstHeader, 1) : QString();
            roomHeader = partHeight(first) > partHeight(common) ? first : common;
            roomFooter = footer ? render(*footer, 1) : QString();
        }
        // The content's pages all have one height: the room left by the tallest page header.
        headerHeight = partHeight(roomHeader);
        footerHeight = partHeight(roomFooter);
        bodyHeight = height - headerHeight - footerHeight;
        if (bodyHeight < mm(40)) {
            error = u"In der Berichtsvorlage „%1“ lassen Kopf- und Fußzeile keinen Platz für den Inhalt."_s.arg(name);
            return false;
        }
        layOutBody();
        pages = int(bodyPages.size());
        prepared = true;
        error.clear();
        return true;
    }
};

Report::Report() : d(std::make_unique<Private>()) {}

Report::~Report() = default;

void Report::loadFromFile(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile())
        throw Error(u"Die Berichtsvorlage „%1“ wurde nicht gefunden."_s.arg(QDir::toNativeSeparators(path)));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(u"Die Berichtsvorlage „%1“ kann nicht gelesen werden: %2"_s.arg(QDir::toNativeSeparators(path),
                                                                                    file.errorString()));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(file.readAll());
    if (utf8.hasError())
        throw Error(
            u"Die Datei „%1“ ist keine Berichtsvorlage dieses Programms: sie ist keine Textdatei in UTF-8."_s.arg(
                QDir::toNativeSeparators(path)));
    loadFromText(text, path);
    d->folder = QFileInfo(path).absolutePath();
}

void Report::loadFromText(const QString& text, const QString& name)
{
    const QString shownName = QDir::toNativeSeparators(name);
    d->loaded = false;
    d->prepared = false;
    d->name = name;
    d->folder.clear();

    static const QRegularExpression magic(u"^\\x{FEFF}?\\s*<!--\\s*QENTA-Vorlage\\b[^>]*-->"_s);
    const auto magicMatch = magic.match(text);
    if (!magicMatch.hasMatch())
        throw Error(
            u"Die Datei „%1“ ist keine Berichtsvorlage dieses Programms. Eine Vorlage ist eine HTML-Datei "
            u"mit Platzhaltern, deren erste Zeile <!-- QENTA-Vorlage --> lautet (siehe Reports/README.md)."_s.arg(
                shownName));

    Section sections[] = {{u"Stil", {}, false},
                          {u"Kopf", {}, false},
                          {u"Kopf erste Seite", {}, false},
                          {u"Fuß", {}, false},
                          {u"Inhalt", {}, false}};
    static const QRegularExpression marker(u"^\\s*<!--\\s*(.*?)\\s*-->\\s*$"_s);
    Section* current = nullptr;
    // The rest of the first line, and what stands before the first section, is for the reader.
    const QStringList lines = text.mid(magicMatch.capturedEnd()).split(u'\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        const auto m = marker.match(line);
        if (m.hasMatch()) {
            Section* next = nullptr;
            for (Section& s : sections)
                if (m.captured(1) == QString::fromUtf16(s.marker))
                    next = &s;
            if (next) {
                current = next;
                current->present = true;
                continue;
            }
        }
        if (current)
            current->text += line + u'\n';
    }
    if (!sections[4].present)
        throw Error(u"Die Berichtsvorlage „%1“ hat keinen Abschnitt <!-- Inhalt -->."_s.arg(shownName));

    const auto compile = [&](const Section& s) -> std::unique_ptr<Mustache> {
        if (!s.present)
            return nullptr;
        auto m = std::make_unique<Mustache>(s.text.toStdString());
        if (!m->is_valid())
            throw Error(u"Die Berichtsvorlage „%1“ ist fehlerhaft (Abschnitt %2): %3"_s.arg(
                shownName, QString::fromUtf16(s.marker), QString::fromStdString(m->error_message())));
        m->set_custom_escape([](const std::string& s) { return s; }); // values arrive escaped
        return m;
    };
    d->style = sections[0].text;
    d->header = compile(sections[1]);
    d->firstHeader = compile(sections[2]);
    d->footer = compile(sections[3]);
    d->content = compile(sections[4]);
    d->loaded = true;
}

QString Report::fileName() const
{
    return d->name;
}

void Report::setSources(const QList<ReportSource>& sources)
{
    d->sources = sources;
    d->prepared = false;
}

void Report::setVariableHook(VariableHook hook)
{
    d->variableHook = std::move(hook);
}

void Report::setPictureHook(PictureHook hook)
{
    d->pictureHook = std::move(hook);
}

bool Report::prepare()
{
    d->prepared = false;
    d->pages = 0;
    d->body.reset();
    d->shown.clear();
    d->readBack = false;
    if (!d->loaded) {
        d->error = u"Es ist keine Berichtsvorlage geladen."_s;
        return false;
    }

    Data root{Data::type::object};
    root.set("Heute", app::today().toString(u"dd.MM.yyyy"_s).toStdString());
    for (const ReportSource& source : std::as_const(d->sources)) {
        for (auto it = source.extras.cbegin(); it != source.extras.cend(); ++it)
            root.set(it.key().toStdString(), toData(it.value()));
        if (source.kind == ReportSource::Kind::Record) {
            root.set(source.name.toStdString(), rowData(source.rows.value(0)));
        } else {
            Data list{Data::type::list};
            for (const ReportRow& row : source.rows)
                list.push_back(rowData(row));
            root.set(source.name.toStdString(), list);
        }
    }
    d->root = std::move(root);

    try {
        ReportContext context(&d->root, d->variableHook);
        d->contentHtml = fillPart(*d->content, context, d->name);
        // Page headers and footers are filled again for every page; the first shows whether they fit.
        for (Mustache* part : {d->header.get(), d->firstHeader.get(), d->footer.get()})
            if (part)
                d->render(*part, 1);
    } catch (const Error& e) {
        d->error = e.text();
        return false;
    }
    if (!d->content->is_valid()) {
        d->error = u"Die Berichtsvorlage „%1“ kann nicht gefüllt werden: %2"_s.arg(
            d->name, QString::fromStdString(d->content->error_message()));
        return false;
    }

    return d->layOut();
}

bool Report::prepare(const FilledReport& filled)
{
    d->prepared = false;
    d->pages = 0;
    d->body.reset();
    d->shown.clear();
    d->loaded = false;
    d->header.reset();
    d->firstHeader.reset();
    d->footer.reset();
    d->content.reset();
    d->folder.clear();
    d->readBack = true;
    d->style = filled.style;
    d->contentHtml = filled.content;
    d->roomHeader = filled.roomHeader;
    d->roomFooter = filled.roomFooter;
    d->headers = filled.headers;
    d->footers = filled.footers;
    QHash<QString, QImage> pictures;
    for (const auto& [name, image] : filled.pictures)
        pictures.insert(name, image);
    d->pictureHook = [pictures](const QString& name) { return pictures.value(name); };
    return d->layOut();
}

FilledReport Report::filled() const
{
    FilledReport filled;
    if (!d->prepared)
        return filled;
    filled.style = d->style;
    filled.content = d->contentHtml;
    filled.roomHeader = d->roomHeader;
    filled.roomFooter = d->roomFooter;
    QSet<QString> laidOut;
    for (int page = 1; page <= d->pages; ++page) {
        filled.headers << d->headerHtml(page);
        filled.footers << d->footerHtml(page);
        // The pages' headers and footers note their pictures when laid out; the body's are noted.
        for (const QString& html : {filled.headers.constLast(), filled.footers.constLast()})
            if (!html.isEmpty() && !laidOut.contains(html)) {
                laidOut.insert(html);
                d->newDocument(html, d->width);
            }
    }
    QStringList names = d->shown.keys();
    names.sort();
    for (const QString& name : std::as_const(names))
        filled.pictures.emplace_back(name, d->shown.value(name));
    return filled;
}

QString Report::errorText() const
{
    return d->error;
}

int Report::pageCount() const
{
    return d->prepared ? d->pages : 0;
}

QString Report::filledContent() const
{
    return d->prepared ? d->contentHtml : QString();
}

QList<ReportHeading> Report::headings() const
{
    QList<ReportHeading> found;
    if (!d->prepared)
        return found;
    for (QTextBlock block = d->body->begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level <= 0)
            continue;
        const qreal top = d->firstLineTop(block);
        int page = 1;
        while (page < d->pages && top >= d->bodyPages.at(page - 1).bottom - 0.01)
            ++page;
        found << ReportHeading{level, block.text().simplified(), page};
    }
    return found;
}

void Report::paintPage(QPainter& painter, int page) const
{
    if (!d->prepared || page < 1 || page > d->pages)
        return;
    if (const QString header = d->headerHtml(page); !header.isEmpty()) {
        const auto doc = d->newDocument(header, d->width);
        doc->drawContents(&painter);
    }
    if (const QString footer = d->footerHtml(page); !footer.isEmpty()) {
        const auto doc = d->newDocument(footer, d->width);
        painter.save();
        painter.translate(0, d->height - doc->size().height());
        doc->drawContents(&painter);
        painter.restore();
    }
    // The head rows of the tables the page goes on with, then its slice of the body. The slices
    // end between lines; the clip stays just inside them, so that a line ending or starting at an
    // edge is left to its own page (a text search of the PDF finds text even where it is clipped
    // away). Each part stands at whole layout units: drawn again from its recording (a saved
    // preview), the page then looks the same.
    const Private::BodyPage& slice = d->bodyPages.at(page - 1);
    qreal y = d->headerHeight;
    const auto draw = [&](const Span& part) {
        painter.save();
        painter.translate(0, std::round(y - part.top));
        d->body->drawContents(&painter, QRectF(0, part.top + 0.25, d->width, part.bottom - part.top - 0.5));
        painter.restore();
        y += part.bottom - part.top;
    };
    for (const Span& head : slice.repeated)
        draw(head);
    draw(Span{slice.top, slice.bottom});
    if (slice.continued) {
        // In the gap below the content: the row cut here goes on overleaf.
        QFont font(reportFontFamily());
        font.setPixelSize(qRound(8 * layoutDpi / 72.0)); // 8 pt in layout units
        font.setItalic(true);
        painter.save();
        painter.setFont(font);
        painter.setPen(Qt::black);
        const QRectF gap(0, d->headerHeight + d->bodyHeight, d->width, mm(sectionGapMm));
        painter.drawText(gap, Qt::AlignRight | Qt::AlignVCenter, u"Fortsetzung auf der nächsten Seite"_s);
        painter.restore();
    }
}

ReportPages Report::pages() const
{
    static_assert(layoutDpi == ReportPages::dpi);
    if (!d->prepared)
        return {};
    const QPointF margin = a4Layout().paintRect(QPageLayout::Inch).topLeft() * layoutDpi;
    return ReportPages(
        d->pages,
        [this, margin](QPainter& painter, int page) {
            painter.save();
            painter.translate(margin);
            paintPage(painter, page + 1);
            painter.restore();
        },
        [this] { return filled(); });
}

void Report::exportPdf(const QString& path) const
{
    if (!d->prepared)
        throw Error(u"Der Bericht „%1“ ist nicht aufbereitet."_s.arg(d->name));
    QSaveFile file(path);
    const auto fail = [&] {
        return Error(u"Die PDF-Datei „%1“ kann nicht erstellt werden: %2"_s.arg(QDir::toNativeSeparators(path),
                                                                                file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly))
        throw fail();
    pages().writePdf(&file, QFileInfo(d->name).completeBaseName(), false);
    if (!file.commit())
        throw fail();
}

QByteArray Report::pdfData() const
{
    if (!d->prepared)
        return {};
    return pages().pdf(QFileInfo(d->name).completeBaseName(), false);
}

void ensureReportFonts()
{
    if (!fontFolder.isEmpty())
        loadReportFonts(std::exchange(fontFolder, QString()));
}

QString reportFontFamily()
{
    ensureReportFonts();
    return fontFamily.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont).family() : fontFamily;
}

void setReportFontFolder(const QString& folder)
{
    fontFolder = folder;
}

int loadReportFonts(const QString& folder)
{
    int loaded = 0;
    const QFileInfoList files = QDir(folder).entryInfoList({u"*.ttf"_s, u"*.otf"_s}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        const int id = QFontDatabase::addApplicationFont(file.absoluteFilePath());
        if (id < 0)
            continue;
        ++loaded;
        // The family of the first file, or of its plain cut: Windows names the heavier and lighter
        // cuts as families of their own ("Lato Black", "Lato Light"), which begin with it.
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        for (const QString& family : families)
            if (fontFamily.isEmpty() || fontFamily.startsWith(family + u' '))
                fontFamily = family;
    }
    return loaded;
}

} // namespace qenta::documents
