/*
 * Draws a map from picture tiles with named points on top, and lets the user drag and zoom it. A
 * change of view goes through scheduleTiles to requestVisibleTiles, which queues the tiles still
 * missing; startRequests sends them, finished and store take the replies, and each stored tile
 * triggers a repaint. Painting never waits for the network: it uses what m_tiles holds, a coarser
 * tile, or the background. The centre is kept as longitude and latitude, and world pixels are
 * worked out from it for the current zoom.
 */
#include "mapview.h"

#include "app/appcontext.h"
#include "app/error.h"
#include "map/mappicture.h"
#include "net/fetcher.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace qenta;

namespace {

// Tiles go into the cache at the default cost of 1, so this is the number of pixmaps kept.
constexpr int kMemoryTiles = 300;
// Counted from the last failure. Nothing wakes up when the time is over; the tile is asked for by
// the next round that needs it.
constexpr int kRetryAfterSeconds = 60;
constexpr int kParentLevels = 4; // a coarser loaded tile stands in while a tile is missing
const QColor kBackground(0xE5, 0xE3, 0xDF);
const QColor kAqua(0x00, 0xFF, 0xFF);

// Red pin on a transparent 50 × 39 picture; its tip (bottom centre) marks the place.
const QImage& markerImage()
{
    // Drawn once, on first use, and then shared by all views.
    static const QImage image = [] {
        QImage img(50, 39, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 60)); // shadow
        p.drawEllipse(QRectF(19, 34, 16, 5));
        QPainterPath pin;
        // The outline starts and ends at (25, 38), the tip. The arc runs clockwise from (12, 14)
        // over the top to (38, 14), where the second curve takes over.
        pin.moveTo(25, 38);
        pin.cubicTo(19, 27, 12, 22, 12, 14);
        pin.arcTo(QRectF(12, 1, 26, 26), 180, -180);
        pin.cubicTo(38, 22, 31, 27, 25, 38);
        p.setPen(QPen(QColor(0x8B, 0, 0), 1.5));
        p.setBrush(QColor(0xE0, 0x20, 0x20));
        p.drawPath(pin);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(25, 14), 5, 5);
        return img;
    }();
    return image;
}

QString defaultCacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/tiles");
}

} // namespace

MapView::MapView(QWidget* parent)
    : QWidget(parent)
    , m_tiles(kMemoryTiles)
{
    const app::Deployment& deployment = app::deployment();
    m_tileUrl = deployment.tileUrl;
    m_userAgent = QByteArrayLiteral("QENTA-Pruefungen/") + app::programVersion().toUtf8();

    // The TLS set-up (the backend and the system's roots) is made with the first tile request:
    // a view that never fetches a tile, such as one on a page not yet opened, does not pay it.
    m_extraCaFile = deployment.extraCaFile;

    m_cacheFolder = defaultCacheFolder();

    setToolTip(QStringLiteral("Use Mousewheel to Zoom\nLeft Mouse Klick to move"));
    // Promises Qt that paintEvent covers the whole widget, which its fillRect does; without that
    // fill old pixels would remain.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::OpenHandCursor);
}

MapView::~MapView()
{
    // Requests end with the fetcher, which calls none of them back.
    m_network.reset();
}

void MapView::setTileUrl(const QString& pattern)
{
    m_tileUrl = pattern;
    // Tiles and failures are stored under keys that do not name their source, so those of the old
    // source have to go. Replies still under way carry their source and are dropped in finished.
    m_tiles.clear();
    m_failed.clear();
    m_queue.clear();
    viewChanged();
}

void MapView::setCacheDirectory(const QString& folder)
{
    m_cacheFolder = folder;
    startRequests(); // the new cache is put in place once no reply uses the old one
}

QPointF MapView::centerWorld() const
{
    return map::lonLatToWorld(m_centerLon, m_centerLat, m_zoom);
}

// Changes the centre without asking for tiles or a repaint; callers follow it with viewChanged.
void MapView::setCenterWorld(const QPointF& world)
{
    const QPointF lonLat = map::worldToLonLat(world, m_zoom);
    m_centerLon = lonLat.x();
    m_centerLat = lonLat.y();
}

void MapView::setCenter(double longitude, double latitude)
{
    const double lon = map::normalizeLongitude(longitude);
    // The finite test comes first because std::clamp would hand a NaN through. An infinite
    // latitude therefore becomes 0, not the edge of the map.
    const double lat = std::clamp(std::isfinite(latitude) ? latitude : 0.0, -map::kMaxLatitude, map::kMaxLatitude);
    if (lon == m_centerLon && lat == m_centerLat) {
        // The same view needs no repainting; its missing tiles are asked for again all the same.
        scheduleTiles();
        return;
    }
    m_centerLon = lon;
    m_centerLat = lat;
    viewChanged();
}

void MapView::setZoom(int zoom)
{
    zoomAround(zoom, QPointF(width() / 2.0, height() / 2.0));
}

void MapView::zoomIn()
{
    setZoom(m_zoom + 1);
}

void MapView::zoomOut()
{
    setZoom(m_zoom - 1);
}

// Keeps the place under viewPos where it is while the zoom changes.
void MapView::zoomAround(int zoom, const QPointF& viewPos)
{
    // Clamped before the comparison, so zooming in at the highest level ends here without a
    // repaint.
    zoom = map::clampZoom(zoom);
    if (zoom == m_zoom)
        return;
    const QPointF offset = viewPos - QPointF(width() / 2.0, height() / 2.0);
    // The anchor must be taken with the old zoom, before m_zoom changes. Example: width 400,
    // pointer at x 300, centre at world x 1000. The offset is 100 and the anchor 1100; one level
    // further in it lies at 2200, the centre becomes 2100, and the place is again drawn at 200 +
    // 100 = 300.
    const QPointF anchor = map::worldToLonLat(centerWorld() + offset, m_zoom);
    m_zoom = zoom;
    setCenterWorld(map::lonLatToWorld(anchor.x(), anchor.y(), m_zoom) - offset);
    viewChanged();
}

void MapView::clearGroup(int group)
{
    m_groups.remove(group);
    update();
}

void MapView::addPoint(int group, const QString& name, double longitude, double latitude)
{
    m_groups[group].append({name, longitude, latitude});
    update();
}

void MapView::setPoints(int group, const QList<Point>& points)
{
    // An unknown group compares as an empty list, so clearing it again causes no repaint.
    if (m_groups.value(group) == points)
        return;
    if (points.isEmpty())
        m_groups.remove(group);
    else
        m_groups[group] = points;
    update();
}

// Gives widget coordinates, which lie outside the widget for a place out of view. In a world 1024
// wide, a distance of 900 rounds to one whole world and becomes -124, the shorter way round.
QPointF MapView::viewPosition(double longitude, double latitude) const
{
    const double size = map::worldSize(m_zoom);
    QPointF d = map::lonLatToWorld(map::normalizeLongitude(longitude), latitude, m_zoom) - centerWorld();
    // The nearest of the sideways repeats of the world.
    d.setX(d.x() - size * std::round(d.x() / size));
    return d + QPointF(width() / 2.0, height() / 2.0);
}

void MapView::viewChanged()
{
    scheduleTiles();
    update();
}

// Several changes in one go (centre, then zoom, then centre again) ask for the last view only.
void MapView::scheduleTiles()
{
    // One timer is enough for all changes before it fires, since the view is read when it does.
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, &MapView::requestVisibleTiles);
}

void MapView::requestVisibleTiles()
{
    // A map not painted yet asks once it is: the window appears without waiting for the setting
    // up of the connection and the tile cache. Until then the tiles count as being loaded.
    if (isVisible() && !m_painted)
        return;
    // The return above leaves the flag set on purpose: paintEvent sees it at the first painting
    // and starts this method again.
    m_scheduled = false;
    // Only what the current view needs waits in the queue; requests already sent run on.
    m_queue.clear();
    // A map on a hidden page needs no tiles; showing it asks for them.
    if (!isVisible()) {
        // With requests still in flight, finished gives the signal once they are through.
        if (m_inFlight.isEmpty())
            Q_EMIT loadingFinished();
        return;
    }
    QSet<quint64> seen;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const map::Tile& tile : map::visibleTiles(centerWorld(), size(), m_zoom)) {
        const quint64 key = tile.key();
        // A key that comes up twice in the visible list is queued once.
        if (seen.contains(key) || m_tiles.contains(key))
            continue;
        seen.insert(key);
        const auto failed = m_failed.constFind(key);
        // A tile that failed 59 seconds ago is skipped, one that failed 60 seconds ago is asked
        // for again.
        if (failed != m_failed.cend() && failed->secsTo(now) < kRetryAfterSeconds)
            continue;
        bool sent = false;
        for (const Request& r : std::as_const(m_inFlight))
            sent = sent || r.tile.key() == key;
        if (!sent)
            m_queue.append({tile, false, m_tileUrl});
    }
    startRequests();
    // Reached with nothing to load when all visible tiles are in memory or have failed recently;
    // waiting callers still get their signal.
    if (!isLoading())
        Q_EMIT loadingFinished();
}

// Sends from the front of the queue until kMaxRequests are under way. It is called again after
// each reply, so the queue drains by itself.
void MapView::startRequests()
{
    if (m_queue.isEmpty())
        return;
    // Creating the fetcher is tried once. A failure is remembered, so the warning isn't repeated
    // with each round.
    if (!m_network && !m_networkMissing) {
        QString why;
        m_network = net::makeFetcher(&why);
        if (!m_network) {
            m_networkMissing = true;
            qWarning("Kartenkacheln: %s", qPrintable(why));
        }
    }
    // The folder is set before the first request, and changed later only at a moment when no
    // request is in flight.
    if (m_network && m_inFlight.isEmpty() && (!m_diskCache || m_diskCacheFolder != m_cacheFolder)) {
        m_network->setCacheFolder(m_cacheFolder);
        m_diskCache = true;
        m_diskCacheFolder = m_cacheFolder;
    }
    while (m_inFlight.size() < kMaxRequests && !m_queue.isEmpty()) {
        const Request next = m_queue.takeFirst();
        // The entry is made before the request is sent, so finished can find it however early the
        // reply comes.
        const int id = ++m_lastId;
        m_inFlight.insert(id, next);
        // Without a fetcher an empty reply takes the usual way through finished. It is delivered
        // by timer because a direct call would enter startRequests again from inside this loop.
        if (!m_network) {
            net::Reply none;
            QTimer::singleShot(0, this, [this, id, none] { finished(id, none); });
            continue;
        }
        net::Get get;
        get.url = QUrl(map::tileUrl(next.source, next.tile));
        get.headers = {{QByteArrayLiteral("User-Agent"), m_userAgent}};
        get.extraCaFile = m_extraCaFile;
        get.inactivityMs = 30000;
        get.maxBytes = kMaxTileBytes;
        // The first attempt prefers the network; the second, queued by store after a failure,
        // looks in the disk cache alone.
        get.cache = next.fromCacheOnly ? net::CacheUse::CacheOnly : net::CacheUse::PreferNetwork;
        m_network->get(get, [this, id](const net::Reply& reply) { finished(id, reply); });
    }
}

// The order matters: store may put a second attempt into the queue, startRequests then fills the
// free place, and only after that can it be told whether loading has ended.
void MapView::finished(int id, const net::Reply& reply)
{
    const auto it = m_inFlight.find(id);
    if (it == m_inFlight.end())
        return;
    // Copied, because erasing the entry ends the life of what the iterator points to.
    const Request request = *it;
    m_inFlight.erase(it);
    // Answers for a tile source no longer shown are dropped.
    if (request.source == m_tileUrl)
        store(request, reply);
    startRequests();
    if (!isLoading())
        Q_EMIT loadingFinished();
}

// A reply counts as good when its body decodes to an image; an error page delivered with success
// is treated like a failed request. A failed first attempt goes to the head of the queue as a
// cache-only one, and a failure of that marks the tile as failed.
void MapView::store(const Request& request, const net::Reply& reply)
{
    const quint64 key = request.tile.key();
    QImage image;
    if (reply.ok)
        image.loadFromData(reply.body);
    if (!image.isNull()) {
        m_failed.remove(key);
        // The cache owns the pixmap and deletes it when it is pushed out.
        m_tiles.insert(key, new QPixmap(QPixmap::fromImage(std::move(image))));
        Q_EMIT tileLoaded();
        update();
    } else if (!request.fromCacheOnly) {
        // Offline or refused: show an outdated copy from the disk cache if there is one.
        m_queue.prepend({request.tile, true, request.source});
    } else {
        m_failed.insert(key, QDateTime::currentDateTimeUtc());
        update(); // the hint that the map cannot be loaded
    }
}

bool MapView::isViewComplete() const
{
    const auto tiles = map::visibleTiles(centerWorld(), size(), m_zoom);
    return std::all_of(tiles.begin(), tiles.end(), [this](const map::Tile& t) { return m_tiles.contains(t.key()); });
}

// One visible tile that is both missing and marked as failed is enough for the hint.
QString MapView::unavailableHint() const
{
    for (const map::Tile& tile : map::visibleTiles(centerWorld(), size(), m_zoom))
        if (!m_tiles.contains(tile.key()) && m_failed.contains(tile.key()))
            return QStringLiteral("Die Karte kann nicht geladen werden: keine Verbindung zum Kartenserver.");
    return {};
}

void MapView::paintEvent(QPaintEvent*)
{
    if (!m_painted) {
        m_painted = true;
        // The round put off by requestVisibleTiles starts now, by timer, so that this first
        // painting is finished before the network is set up.
        if (m_scheduled)
            QTimer::singleShot(0, this, &MapView::requestVisibleTiles);
    }
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    // Later calls draw over earlier ones: tiles lie at the bottom, then the pins, the attribution
    // and the hint.
    drawTiles(painter);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawPoints(painter);
    drawAttribution(painter);
    if (!m_takingPicture) {
        const QString hint = unavailableHint();
        if (!hint.isEmpty())
            drawHint(painter, hint);
    }
}

void MapView::drawHint(QPainter& painter, const QString& hint) const
{
    QFont font = painter.font();
    font.setPointSize(10);
    font.setBold(true);
    painter.setFont(font);
    const QRectF area = QRectF(rect()).adjusted(12, 12, -12, -12);
    // Measures the wrapped text inside a 12 pixel margin; the box is then widened so the text does
    // not touch its frame.
    QRectF box = painter.boundingRect(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, hint);
    box.adjust(-8, -5, 8, 5);
    painter.setPen(QColor(0x99, 0x33, 0x00));
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawRoundedRect(box, 4, 4);
    painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, hint);
}

void MapView::drawTiles(QPainter& painter) const
{
    const QPointF c = centerWorld();
    for (const map::Tile& tile : map::visibleTiles(c, size(), m_zoom)) {
        const QRectF target = map::tileRectInView(tile, c, size());
        if (const QPixmap* pixmap = m_tiles.object(tile.key()))
            painter.drawPixmap(target.topLeft(), *pixmap);
        else
            drawFromParent(painter, tile, target);
    }
}

// Enlarges the matching part of a coarser tile, trying the nearest level first. For x 13, y 6 and
// two levels up, the parent is x 3, y 1 and the part a quarter of the tile's side; the source
// starts 13 - 12 = 1 part across and 6 - 4 = 2 parts down. Returns false when no such tile is
// loaded, and the background stays visible.
bool MapView::drawFromParent(QPainter& painter, const map::Tile& tile, const QRectF& target) const
{
    const int x = tile.wrappedX();
    for (int up = 1; up <= kParentLevels && tile.zoom - up >= map::kMinZoom; ++up) {
        const map::Tile parent{tile.zoom - up, x >> up, tile.y >> up};
        const QPixmap* pixmap = m_tiles.object(parent.key());
        if (!pixmap)
            continue;
        const double part = double(map::kTileSize) / (1 << up);
        const QRectF source((x - (parent.x << up)) * part, (tile.y - (parent.y << up)) * part, part, part);
        painter.drawPixmap(target, *pixmap, source);
        return true;
    }
    return false;
}

void MapView::drawPoints(QPainter& painter) const
{
    const QImage& marker = markerImage();
    QFont font = painter.font();
    font.setPointSize(9);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    for (const QList<Point>& group : m_groups) {
        for (const Point& point : group) {
            const QPointF at = viewPosition(point.longitude, point.latitude);
            // Puts the bottom centre of the picture on the place: for a point at (200, 100) the 50
            // by 39 marker starts at (175, 61), and its label at (219, 63).
            painter.drawImage(at - QPointF(marker.width() / 2.0, marker.height()), marker);
            if (point.name.isEmpty())
                continue;
            QRectF label = metrics.boundingRect(point.name);
            label.adjust(-4, -2, 4, 2);
            // The measured rect is relative to the text's baseline, so it is moved into place
            // after the padding has been added.
            label.moveTopLeft(at + QPointF(marker.width() / 2.0 - 6, -marker.height() + 2));
            painter.setPen(Qt::NoPen);
            painter.setBrush(kAqua);
            painter.drawRect(label);
            painter.setPen(Qt::black);
            painter.drawText(label, Qt::AlignCenter, point.name);
        }
    }
}

// Drawn into saved pictures as well, unlike the hint; OpenStreetMap asks for this credit wherever
// its map is shown.
void MapView::drawAttribution(QPainter& painter) const
{
    static const QString text = QStringLiteral("© OpenStreetMap contributors");
    QFont font = painter.font();
    font.setPointSize(8);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    QRectF box = metrics.boundingRect(text);
    box.adjust(-4, -1, 4, 1);
    box.moveBottomRight(QPointF(width(), height()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawRect(box);
    painter.setPen(QColor(0x33, 0x33, 0x33));
    painter.drawText(box, Qt::AlignCenter, text);
}

// A hidden map requests no tiles, so showing it has to start a round.
void MapView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    scheduleTiles();
}

void MapView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    scheduleTiles();
}

// Collects small movements from touchpads and fine wheels until a full step of 120 is reached. Two
// events of 80 give no step and then one, with 40 left over. The division rounds towards zero, so
// turning back works the same way.
void MapView::wheelEvent(QWheelEvent* event)
{
    m_wheelRest += event->angleDelta().y();
    const int steps = m_wheelRest / QWheelEvent::DefaultDeltasPerStep;
    m_wheelRest -= steps * QWheelEvent::DefaultDeltasPerStep;
    if (steps != 0)
        zoomAround(m_zoom + steps, event->position());
    // Keeps a surrounding scroll area from moving along.
    event->accept();
}

void MapView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_dragging = true;
    m_dragLast = event->position().toPoint();
    setCursor(Qt::ClosedHandCursor);
}

void MapView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return QWidget::mouseMoveEvent(event);
    const QPoint pos = event->position().toPoint();
    const QPoint delta = pos - m_dragLast;
    m_dragLast = pos;
    if (delta.isNull())
        return;
    // The centre moves against the pointer, so the map follows the hand: dragging 10 pixels to the
    // right shifts the centre 10 pixels to the left.
    setCenterWorld(centerWorld() - QPointF(delta));
    viewChanged();
}

void MapView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_dragging)
        return QWidget::mouseReleaseEvent(event);
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
}

// Renders the view as it stands, without waiting for tiles; isViewComplete tells beforehand
// whether any are missing. Throws when the widget has no area or the JPEG can't be written.
QByteArray MapView::takePicture()
{
    QImage image(size(), QImage::Format_RGB32);
    image.fill(kBackground);
    // render calls paintEvent before it returns, so the flag covers just this one painting and
    // leaves the hint out of the picture.
    m_takingPicture = true;
    render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    m_takingPicture = false;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(75);
    if (size().isEmpty() || !writer.write(image))
        throw Error(QStringLiteral("Die Karte konnte nicht als Bild gespeichert werden."));
    return map::writeMapPicture(jpeg);
}
