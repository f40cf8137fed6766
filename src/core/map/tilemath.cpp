/*
 * Converts between longitude/latitude and pixel positions in a square Mercator world, and picks,
 * places and addresses the tiles that cover a view. The position lonLatToWorld returns is the
 * centre that visibleTiles and tileRectInView expect, and it is only valid together with the zoom
 * it was computed for. No state is kept between calls, and zooms are clamped wherever they enter a
 * calculation.
 */
#include "tilemath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qenta::map {

namespace {
double finiteOrZero(double v)
{
    return std::isfinite(v) ? v : 0.0;
}
} // namespace

int clampZoom(int zoom)
{
    return std::clamp(zoom, kMinZoom, kMaxZoom);
}

double worldSize(int zoom)
{
    return std::ldexp(double(kTileSize), clampZoom(zoom));
}

double normalizeLongitude(double longitude)
{
    longitude = finiteOrZero(longitude);
    double l = std::fmod(longitude + 180.0, 360.0);
    // fmod keeps the sign of its first argument: longitude -190 gives -10 here, is lifted to 350
    // and ends as 170.
    if (l < 0)
        l += 360.0;
    return l - 180.0;
}

QPointF lonLatToWorld(double longitude, double latitude, int zoom)
{
    const double size = worldSize(zoom);
    const double lat = std::clamp(finiteOrZero(latitude), -kMaxLatitude, kMaxLatitude);
    const double phi = lat * std::numbers::pi / 180.0;
    const double x = (finiteOrZero(longitude) + 180.0) / 360.0 * size;
    const double y = (1.0 - std::asinh(std::tan(phi)) / std::numbers::pi) / 2.0 * size;
    // Rounding at the limit latitude could leave y a hair outside the world.
    return {x, std::clamp(y, 0.0, size)};
}

QPointF worldToLonLat(const QPointF& world, int zoom)
{
    const double size = worldSize(zoom);
    const double lon = normalizeLongitude(world.x() / size * 360.0 - 180.0);
    const double n = std::numbers::pi * (1.0 - 2.0 * finiteOrZero(world.y()) / size);
    const double lat = std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
    return {lon, std::clamp(lat, -kMaxLatitude, kMaxLatitude)};
}

int Tile::wrappedX() const
{
    const int n = 1 << clampZoom(zoom);
    // The remainder takes the sign of x: at zoom 2, x = -1 gives -1, which becomes 3.
    const int w = x % n;
    return w < 0 ? w + n : w;
}

quint64 Tile::key() const
{
    // Zoom is at most 19, so the wrapped x stays below 2^19 and fits its 24 bits; copies of a tile
    // one world apart share a key.
    return (quint64(clampZoom(zoom)) << 48) | (quint64(quint32(wrappedX())) << 24) | quint64(quint32(y) & 0xFFFFFF);
}

QList<Tile> visibleTiles(const QPointF& centerWorld, const QSize& viewSize, int zoom)
{
    zoom = clampZoom(zoom);
    QList<Tile> tiles;
    if (viewSize.isEmpty())
        return tiles;
    const int n = 1 << zoom;
    const double left = centerWorld.x() - viewSize.width() / 2.0;
    const double top = centerWorld.y() - viewSize.height() / 2.0;
    const int x0 = int(std::floor(left / kTileSize));
    // The tiny subtraction stops a view that ends exactly on a tile edge from taking another
    // column: left 0 and width 512 give columns 0 to 1, not 2.
    const int x1 = int(std::floor((left + viewSize.width() - 1e-9) / kTileSize));
    const int y0 = std::max(0, int(std::floor(top / kTileSize)));
    const int y1 = std::min(n - 1, int(std::floor((top + viewSize.height() - 1e-9) / kTileSize)));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            tiles.append({zoom, x, y});
    const auto distance = [&](const Tile& t) {
        const double dx = (t.x + 0.5) * kTileSize - centerWorld.x();
        const double dy = (t.y + 0.5) * kTileSize - centerWorld.y();
        return dx * dx + dy * dy;
    };
    // Squared distances sort like real ones; equally distant tiles keep their row-by-row order.
    std::stable_sort(tiles.begin(), tiles.end(), [&](const Tile& a, const Tile& b) { return distance(a) < distance(b); });
    return tiles;
}

QRectF tileRectInView(const Tile& tile, const QPointF& centerWorld, const QSize& viewSize)
{
    // Uses x unwrapped, so each sideways copy of the world gets its own place.
    const double left = double(tile.x) * kTileSize - centerWorld.x() + viewSize.width() / 2.0;
    const double top = double(tile.y) * kTileSize - centerWorld.y() + viewSize.height() / 2.0;
    return {left, top, double(kTileSize), double(kTileSize)};
}

QString tileUrl(const QString& pattern, const Tile& tile)
{
    QString url = pattern;
    url.replace(QLatin1String("{z}"), QString::number(clampZoom(tile.zoom)));
    url.replace(QLatin1String("{x}"), QString::number(tile.wrappedX()));
    url.replace(QLatin1String("{y}"), QString::number(tile.y));
    return url;
}

} // namespace qenta::map
