#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

namespace qenta::map {

// Web Mercator ("slippy map") tiles as served by OpenStreetMap: 256-pixel tiles, zoom z has
// 2^z × 2^z tiles, x grows eastwards from longitude -180, y grows southwards from latitude ~85.05.

inline constexpr int kTileSize = 256;
inline constexpr int kMinZoom = 0;
inline constexpr int kMaxZoom = 19; // largest zoom of the OpenStreetMap standard style
inline constexpr double kMaxLatitude = 85.0511287798066; // atan(sinh(pi)): the square world's edge

int clampZoom(int zoom);

// Side length of the whole world in pixels at a zoom.
double worldSize(int zoom);

// Pixel position of a place in the world at a zoom. Latitudes beyond the Mercator limit are
// clamped, longitudes are taken as given (callers normalise); non-finite values count as 0.
QPointF lonLatToWorld(double longitude, double latitude, int zoom);

// Place (x = longitude, y = latitude) of a world pixel position at a zoom; longitude normalised
// into [-180, 180), latitude clamped to the Mercator limit.
QPointF worldToLonLat(const QPointF& world, int zoom);

// Longitude folded into [-180, 180).
double normalizeLongitude(double longitude);

struct Tile
{
    int zoom = 0;
    int x = 0; // may lie outside 0 .. 2^zoom - 1 where the world repeats sideways
    int y = 0;

    // x folded into the world: the tile to fetch.
    int wrappedX() const;
    // Key of the fetched tile (zoom, wrapped x, y).
    quint64 key() const;
    bool operator==(const Tile&) const = default;
};

// Tiles that cover a view of the given size centred on a world pixel position, nearest to the
// centre first. Rows outside the world are left out; columns repeat sideways.
QList<Tile> visibleTiles(const QPointF& centerWorld, const QSize& viewSize, int zoom);

// Where a tile lies in view coordinates for a view centred on centerWorld.
QRectF tileRectInView(const Tile& tile, const QPointF& centerWorld, const QSize& viewSize);

// The tile address: {z}, {x} and {y} in the pattern replaced by the tile's numbers.
QString tileUrl(const QString& pattern, const Tile& tile);

} // namespace qenta::map
