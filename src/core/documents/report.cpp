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

// Pictures come through the enter-object hook when the document asks for them.
class ReportDocument final : public QTextDocument
{
  public:
    ReportDocument(const Report::PictureHook& hook, const QString& templateFolder)
        : m_hook(hook), m_folder(templateFolder)
    {
    }

  protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (type != QTextDocument::ImageResource)
            return QTextDocument::loadResource(type, name);
        const QString objectName = name.toString();
        QImage image = m_hook ? m_hook(objectName) : QImage();
        if (image.isNull() && !objectName.isEmpty() && !m_folder.isEmpty()) {
            const QString file = QDir(m_folder).filePath(objectName);
            if (QFileInfo(file).isFile())
                image.load(file);
        }
        if (image.isNull()) { // an empty picture object: blank space of its size
            image = QImage(1, 1, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
        }
        return image;
    }

  private:
    const Report::PictureHook& m_hook;
    QString m_folder;
};

// Pictures larger than the room of a page are scaled down to fit it, keeping their proportions:
// a picture from a large screen or a tall logo is never cut. maxHeight 0: no bound (headers).
void fitPictures(QTextDocument* doc, qreal maxWidth, qreal maxHeight)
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
}

struct Section
{
    const char16_t* marker;
    QString text;
    bool present = false;
};

QString fontFamily;
QString fontFolder; // set by setReportFontFolder(), loaded on first need

// The HTML with a page break before the heading tags (<h1> to <h6>) of the given positions among
// them. (A format set on the laid-out document instead is not laid out again in full.)
QString withPageBreaks(const QString& html, const QList<int>& headings)
{
    if (headings.isEmpty())
        return html;
    static const QRegularExpression tag(u"<h[1-6](\\s[^>]*)?>"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression style(u"\\sstyle\\s*=\\s*([\"'])"_s, QRegularExpression::CaseInsensitiveOption);
    const QString breakBefore = u"page-break-before: always;"_s;
    QString out;
    qsizetype copied = 0;
    int index = 0;
    for (auto it = tag.globalMatch(html); it.hasNext(); ++index) {
        const QRegularExpressionMatch m = it.next();
        if (!headings.contains(index))
            continue;
        QString opening = m.captured(0);
        const QRegularExpressionMatch s = style.match(opening);
        if (s.hasMatch())
            opening.insert(s.capturedEnd(), breakBefore + u' ');
        else
            opening.insert(opening.size() - 1, u" style=\""_s + breakBefore + u'"');
        out += QStringView(html).mid(copied, m.capturedStart() - copied);
        out += opening;
        copied = m.capturedEnd();
    }
    out += QStringView(html).mid(copied);
    return out;
}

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
    mutable QImage metrics{1, 1, QImage::Format_RGB32}; // layout device of fixed resolution
    std::unique_ptr<ReportDocument> body;
    qreal width = 0;
    qreal height = 0;
    qreal headerHeight = 0;
    qreal footerHeight = 0;
    qreal bodyHeight = 0;
    int pages = 0;
    QSet<int> continuedPages; // whose end cuts a row taller than a page
    int dirtyFrom = 0;        // of the last row move: where the layout must be redone

    QString render(Mustache& part, int page) const
    {
        ReportContext context(&root, variableHook);
        Data pageData{Data::type::object};
        pageData.set("Seite", std::to_string(page));
        pageData.set("Seiten", std::to_string(pages));
        context.push(&pageData);
        return fillPart(part, context, name);
    }

    // A page height of 0 lays the document out as one long page (headers and footers).
    std::unique_ptr<ReportDocument> newDocument(const QString& html, qreal textWidth, qreal pageHeight = 0) const
    {
        auto doc = std::make_unique<ReportDocument>(pictureHook, folder);
        doc->documentLayout()->setPaintDevice(&metrics);
        doc->setUseDesignMetrics(true);
        doc->setDocumentMargin(0);
        QFont font(reportFontFamily(), 11);
        font.setStyleStrategy(QFont::PreferNoShaping);
        doc->setDefaultFont(font);
        // Text the template gives no size or family gets them here: body text of the shipped font.
        doc->setDefaultStyleSheet(u"body { font-family: '%1'; font-size: 11pt; }\n"_s.arg(reportFontFamily()) + style);
        if (pageHeight > 0) // before the content: the content is laid out once, on its pages
            doc->setPageSize(QSizeF(textWidth, pageHeight));
        else
            doc->setTextWidth(textWidth);
        doc->setHtml(html);
        // A little below the page's height: the line around a picture needs room as well.
        fitPictures(doc.get(), textWidth, pageHeight > 0 ? pageHeight * 0.95 : 0);
        // Without ligatures: "tt" or "ft" as one glyph would not be found by a text search of the PDF.
        return doc;
    }

    // Page of a y position of the body (1-based). A block that starts a page starts exactly at a
    // multiple of the page height, give or take the rounding of the layout's sums.
    int pageAt(qreal y) const { return int((y + 0.5) / bodyHeight) + 1; }

    // Page of a block's first line: a line that does not fit is moved to the next page, while the
    // block itself may begin above it.
    int pageOf(const QTextBlock& block) const
    {
        qreal top = body->documentLayout()->blockBoundingRect(block).top();
        if (block.layout() && block.layout()->lineCount() > 0)
            top += block.layout()->lineAt(0).y();
        return pageAt(top);
    }

    // Top and bottom of the lines of the row's cells (nested tables and pictures included), in
    // body coordinates; empty for a row that holds no line.
    std::optional<std::pair<qreal, qreal>> rowExtent(QTextTable* table, int row) const
    {
        std::optional<std::pair<qreal, qreal>> extent;
        for (int column = 0; column < table->columns(); ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            if (cell.row() != row || cell.column() != column)
                continue; // spanned from another cell
            for (QTextBlock block = body->findBlock(cell.firstPosition());
                 block.isValid() && block.position() <= cell.lastPosition(); block = block.next()) {
                const QTextLayout* layout = block.layout();
                if (!layout)
                    continue;
                const qreal top = body->documentLayout()->blockBoundingRect(block).top();
                for (int i = 0; i < layout->lineCount(); ++i) {
                    const QTextLine line = layout->lineAt(i);
                    const qreal lineTop = top + line.y();
                    const qreal lineBottom = lineTop + line.height();
                    if (!extent)
                        extent = std::pair(lineTop, lineBottom);
                    extent->first = std::min(extent->first, lineTop);
                    extent->second = std::max(extent->second, lineBottom);
                }
            }
        }
        return extent;
    }

    // The first table row among frames (header rows repeat by themselves) whose lines fall on
    // two pages while it would fit on one, with the distance from its top to the end of its first
    // page. In a row too tall for a page, the rows of tables inside it are still kept whole.
    std::optional<std::pair<QTextTable*, int>> firstSplitRow(const QList<QTextFrame*>& frames, qreal* toPageEnd) const
    {
        for (QTextFrame* frame : frames) {
            auto* table = qobject_cast<QTextTable*>(frame);
            if (!table) {
                if (const auto inner = firstSplitRow(frame->childFrames(), toPageEnd))
                    return inner;
                continue;
            }
            for (int row = 0; row < table->rows(); ++row) {
                const auto extent = rowExtent(table, row);
                if (!extent)
                    continue;
                // A line that ends exactly at a page's end stays on that page.
                const int first = pageAt(extent->first - 0.4);
                const int last = pageAt(extent->second - 0.6);
                if (first == last)
                    continue;
                if (extent->second - extent->first < bodyHeight * 0.9 && row >= table->format().headerRowCount()) {
                    *toPageEnd = first * bodyHeight - extent->first;
                    return std::pair(table, row);
                }
                const int from = table->cellAt(row, 0).firstPosition();
                const int to = table->cellAt(row, table->columns() - 1).lastPosition();
                QList<QTextFrame*> inRow;
                const QList<QTextFrame*> nested = table->childFrames();
                for (QTextFrame* inner : nested)
                    if (inner->firstPosition() >= from && inner->lastPosition() <= to)
                        inRow << inner;
                if (const auto inner = firstSplitRow(inRow, toPageEnd))
                    return inner;
            }
        }
        return std::nullopt;
    }

    // Pages whose end cuts a table row taller than a page (at any depth): the row goes on at the
    // top of the next page, and the page says so at its foot.
    void collectContinued(const QList<QTextFrame*>& frames, QSet<int>& pages) const
    {
        for (QTextFrame* frame : frames) {
            auto* table = qobject_cast<QTextTable*>(frame);
            if (table) {
                for (int row = table->format().headerRowCount(); row < table->rows(); ++row) {
                    const auto extent = rowExtent(table, row);
                    if (!extent || extent->second - extent->first < bodyHeight * 0.9)
                        continue;
                    const int last = pageAt(extent->second - 0.6);
                    for (int page = pageAt(extent->first - 0.4); page < last; ++page)
                        pages.insert(page);
                }
            }
            collectContinued(frame->childFrames(), pages);
        }
    }

    // Moves a row that a page end would split to the next page whole, below the repeated header:
    // the row above it (or the space above the table, for its first row) grows by the distance
    // from the row's top to the page's end. Returns false when no row was split, or when a row
    // moved before is split again (a moved row starts a page, so the layout did not follow:
    // the pages stay as they are rather than the work going on without end).
    bool keepOneRowTogether(QSet<std::pair<QTextTable*, int>>& movedRows)
    {
        qreal toPageEnd = 0;
        const auto split = firstSplitRow(body->rootFrame()->childFrames(), &toPageEnd);
        if (!split || movedRows.contains(*split))
            return false;
        movedRows.insert(*split);
        auto [table, row] = *split;
        QTextFrame* outermost = table;
        while (outermost->parentFrame() && outermost->parentFrame() != body->rootFrame())
            outermost = outermost->parentFrame();
        dirtyFrom = std::max(0, outermost->firstPosition() - 2);
        const QTextTableFormat tableFormat = table->format();
        // The row's top then lies past the page's end (its lines lie below its padding and border),
        // and the layout opens the next page for it.
        const qreal grow = toPageEnd + 1;
        const int above = row - 1;
        if (above < tableFormat.headerRowCount()) {
            // The whole table moves: an empty paragraph before it takes the room (a margin of
            // the table would stand at the top of the next page as well).
            const QTextBlock before = body->findBlock(table->firstPosition()).previous();
            QTextCursor cursor(before);
            if (!before.isValid() || cursor.currentFrame() != table->parentFrame()) {
                // Right after another table: the margin it is.
                QTextTableFormat moved = tableFormat;
                moved.setTopMargin(tableFormat.topMargin() + grow);
                table->setFormat(moved);
                return true;
            }
            // The layout hides an empty paragraph right before a table and keeps only its top
            // margin: that margin is the room (a line height given to it would be dropped).
            cursor.movePosition(QTextCursor::EndOfBlock);
            QTextBlockFormat spacer;
            spacer.setTopMargin(grow);
            QTextCharFormat tiny;
            tiny.setFontPointSize(1);
            cursor.insertBlock(spacer, tiny);
            return true;
        }
        // The room goes below the last line of a cell of the row above, as line distance: the
        // layout moves a line to the next page by its own height only, so that line stays where
        // it is while the row grows past the page's end. (A cell's padding would count as a page
        // margin for its lines and push them along; a paragraph's last margin is not laid out.)
        int column = 0;
        for (int c = 0; c < table->columns(); ++c) {
            const QTextBlock last = table->cellAt(above, c).lastCursorPosition().block();
            if (last.layout() && last.layout()->lineCount() == 1) {
                column = c;
                break;
            }
        }
        QTextCursor cursor = table->cellAt(above, column).lastCursorPosition();
        QTextBlockFormat format = cursor.blockFormat();
        const qreal distance = format.lineHeightType() == QTextBlockFormat::LineDistanceHeight ? format.lineHeight() : 0;
        format.setLineHeight(distance + grow, QTextBlockFormat::LineDistanceHeight);
        cursor.setBlockFormat(format);
        return true;
    }

    // Lays the content out on its pages. A heading (<h1> to <h6>) whose following text starts on
    // the next page moves to that page too; each move lays the content out afresh. No table row
    // is split by a page end unless it is taller than a page.
    void layOutBody()
    {
        QList<int> moved; // of the headings in document order, those that start a page
        for (int round = 0; round < 50; ++round) {
            body = newDocument(withPageBreaks(contentHtml, moved), width, bodyHeight);
            // A format changed in a laid-out table is not laid out again in full: each move lays
            // the whole content out afresh.
            QSet<std::pair<QTextTable*, int>> movedRows;
            while (keepOneRowTogether(movedRows)) {
                // Laid out again from the outermost table holding the change to the end: what
                // stands before it keeps its place.
                const int from = dirtyFrom;
                body->markContentsDirty(from, body->characterCount() - from);
            }
            int index = -1;
            int orphan = -1;
            for (QTextBlock block = body->begin(); block.isValid() && orphan < 0; block = block.next()) {
                const QTextBlockFormat format = block.blockFormat();
                if (format.headingLevel() <= 0)
                    continue;
                ++index;
                const QTextBlock next = block.next();
                if (next.isValid() && !(format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                    && pageOf(block) != pageOf(next))
                    orphan = index;
            }
            if (orphan < 0) {
                continuedPages.clear();
                collectContinued(body->rootFrame()->childFrames(), continuedPages);
                return;
            }
            moved << orphan;
        }
    }

    // Height of a page header or footer; empty parts take no room.
    qreal partHeight(Mustache* part, int page) const
    {
        if (!part)
            return 0;
        const QString html = render(*part, page);
        if (html.trimmed().isEmpty())
            return 0;
        return newDocument(html, width)->size().height() + mm(sectionGapMm);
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

    const int dotsPerMetre = qRound(layoutDpi / 0.0254);
    d->metrics.setDotsPerMeterX(dotsPerMetre);
    d->metrics.setDotsPerMeterY(dotsPerMetre);
    const QRectF area = a4Layout().paintRectPoints().toRectF(); // in points: scaled below
    d->width = area.width() * layoutDpi / 72.0;
    d->height = area.height() * layoutDpi / 72.0;

    // The content's pages all have one height: the room left by the tallest page header.
    d->headerHeight = std::max(d->partHeight(d->header.get(), 1), d->partHeight(d->firstHeader.get(), 1));
    d->footerHeight = d->partHeight(d->footer.get(), 1);
    d->bodyHeight = d->height - d->headerHeight - d->footerHeight;
    if (d->bodyHeight < mm(40)) {
        d->error = u"In der Berichtsvorlage „%1“ lassen Kopf- und Fußzeile keinen Platz für den Inhalt."_s.arg(d->name);
        return false;
    }
    d->layOutBody();
    d->pages = d->body->pageCount();
    d->prepared = true;
    d->error.clear();
    return true;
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
        found << ReportHeading{level, block.text().simplified(), std::min(d->pageOf(block), d->pages)};
    }
    return found;
}

void Report::paintPage(QPainter& painter, int page) const
{
    Mustache* header = page == 1 && d->firstHeader ? d->firstHeader.get() : d->header.get();
    if (header) {
        const auto doc = d->newDocument(d->render(*header, page), d->width);
        doc->drawContents(&painter);
    }
    if (d->footer) {
        const auto doc = d->newDocument(d->render(*d->footer, page), d->width);
        painter.save();
        painter.translate(0, d->height - doc->size().height());
        doc->drawContents(&painter);
        painter.restore();
    }
    const qreal top = (page - 1) * d->bodyHeight;
    painter.save();
    painter.translate(0, d->headerHeight - top);
    d->body->drawContents(&painter, QRectF(0, top, d->width, d->bodyHeight));
    painter.restore();
    if (d->continuedPages.contains(page)) {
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
    return ReportPages(d->pages, [this, margin](QPainter& painter, int page) {
        painter.save();
        painter.translate(margin);
        paintPage(painter, page + 1);
        painter.restore();
    });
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
