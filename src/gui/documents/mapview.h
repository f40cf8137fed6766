#pragma once

#include "map/tilemath.h"

#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>

namespace qenta::net {
class Fetcher;
struct Reply;
} // namespace qenta::net

// Street map of the exam location: OpenStreetMap tiles fetched in the background (at most two
// requests at a time, kept in an on-disk cache that follows the server's cache headers), named
// points in groups, mouse wheel zoom and left-button panning, and a JPEG picture of the view.
class MapView final : public QWidget
{
    Q_OBJECT
public:
    struct Point
    {
        QString name;
        double longitude = 0;
        double latitude = 0;
        bool operator==(const Point&) const = default;
    };

    static constexpr int kInitialZoom = 14;
    static constexpr int kMaxRequests = 2;
    // A tile is a few tens of KB; a reply that announces or delivers more than this is cut off and
    // counts as a failed tile.
    static constexpr qint64 kMaxTileBytes = 4 * 1024 * 1024;

    // Tile address and extra trusted roots come from the deployment settings; the tile cache lives
    // in the user's cache folder until setCacheDirectory() names another.
    explicit MapView(QWidget* parent = nullptr);
    ~MapView() override;

    void setCenter(double longitude, double latitude);
    double centerLongitude() const { return m_centerLon; }
    double centerLatitude() const { return m_centerLat; }

    // Zoom within the tile source's range 0 .. 19; a step beyond a limit changes nothing.
    void setZoom(int zoom);
    int zoom() const { return m_zoom; }
    void zoomIn();
    void zoomOut();

    void clearGroup(int group);
    void addPoint(int group, const QString& name, double longitude, double latitude);
    // The group holds exactly these points; the view repaints only when that changes them.
    void setPoints(int group, const QList<Point>& points);
    QList<Point> points(int group) const { return m_groups.value(group); }

    // Where a place lies in the widget at the current centre and zoom.
    QPointF viewPosition(double longitude, double latitude) const;

    // The current view (tiles as far as loaded, points, attribution) as a JPEG of the widget's size
    // at quality 75, wrapped in the stored map picture layout ("jpeg").
    QByteArray takePicture();

    void setTileUrl(const QString& pattern);
    QString tileUrl() const { return m_tileUrl; }
    void setCacheDirectory(const QString& folder);
    QString cacheDirectory() const { return m_cacheFolder; }

    // True while tiles of the view are queued or on their way. Tiles are fetched only while the
    // view is visible.
    bool isLoading() const { return m_scheduled || !m_queue.isEmpty() || !m_inFlight.isEmpty(); }
    int requestsInFlight() const { return int(m_inFlight.size()); }
    bool hasTile(const qenta::map::Tile& tile) const { return m_tiles.contains(tile.key()); }
    // True when every tile of the view is there, so a picture of it shows the whole map.
    bool isViewComplete() const;
    // The hint drawn over the map while tiles of the view could not be loaded (offline, server
    // refusing); empty otherwise. It is never part of a picture.
    QString unavailableHint() const;

Q_SIGNALS:
    void tileLoaded();
    void loadingFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Request
    {
        qenta::map::Tile tile;
        bool fromCacheOnly = false;
        QString source; // tile address pattern it was asked from
    };

    QPointF centerWorld() const;
    void setCenterWorld(const QPointF& world);
    void zoomAround(int zoom, const QPointF& viewPos);
    void viewChanged();
    void scheduleTiles();
    void requestVisibleTiles();
    void startRequests();
    void finished(int id, const qenta::net::Reply& reply);
    void store(const Request& request, const qenta::net::Reply& reply);
    void drawTiles(QPainter& painter) const;
    bool drawFromParent(QPainter& painter, const qenta::map::Tile& tile, const QRectF& target) const;
    void drawPoints(QPainter& painter) const;
    void drawAttribution(QPainter& painter) const;
    void drawHint(QPainter& painter, const QString& hint) const;

    // Made with the first request (the network module is loaded then), so views that never ask for
    // a tile pay neither it nor the TLS set-up; the disk cache likewise.
    std::unique_ptr<qenta::net::Fetcher> m_network;
    bool m_networkMissing = false; // the module could not be loaded: every tile fails
    bool m_diskCache = false;
    QString m_diskCacheFolder;
    QString m_cacheFolder;
    QString m_extraCaFile;
    QString m_tileUrl;
    QByteArray m_userAgent;

    double m_centerLon = 0;
    double m_centerLat = 0;
    int m_zoom = kInitialZoom;
    QMap<int, QList<Point>> m_groups;

    QCache<quint64, QPixmap> m_tiles;
    QList<Request> m_queue;
    QHash<int, Request> m_inFlight;
    int m_lastId = 0;
    QHash<quint64, QDateTime> m_failed; // not asked again until a while has passed

    bool m_scheduled = false;
    bool m_painted = false; // tiles are asked for from the first paint on
    bool m_takingPicture = false;
    bool m_dragging = false;
    QPoint m_dragLast;
    int m_wheelRest = 0;
};
