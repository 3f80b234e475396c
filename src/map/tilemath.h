#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// Slippy-map arithmetic (spherical Web Mercator, 256-pixel tiles, tile (0, 0) in the north-west)
// and the checks on what a tile server sends. Nothing here touches the network or a widget, so
// all of it can be tried with plain numbers.
namespace TileMath {

constexpr int tileSize = 256;
// Tiles this far outside the viewport's rectangle stay in memory, so a small pan back does not
// fetch them again.
constexpr int keepMargin = 2;
// Anything bigger is not a map tile; refusing it early keeps a hostile server from making us
// buffer or decode without bound.
constexpr qint64 maxTileBytes = 2 * 1024 * 1024;
constexpr int maxTileSide = 1024;
// The zoom levels the maps offer: below 3 the world is smaller than a handset's screen, above
// 18 the common tile servers have nothing.
constexpr int minZoom = 3;
constexpr int maxZoom = 18;

// A zoom level brought into the offered range.
int clampZoom(int zoom);
// The level a pinch that began at startZoom reaches with the fingers' total scale: one level
// per doubling (or halving) of the distance between the fingers.
int zoomForScale(int startZoom, qreal totalScale);

// Fractional tile number of a coordinate. The x and y fractions of the world are rounded to
// float, as on the handset whose qreal was single precision: tile positions, and so the
// pixels the map lands on, depend on it.
QPointF tileForCoordinate(qreal lat, qreal lon, int zoom);
qreal longitudeFromTile(qreal tx, int zoom);
qreal latitudeFromTile(qreal ty, int zoom);

// The tiles that cover a viewport centred on a coordinate, and the viewport pixel of the
// top-left one.
struct Cover
{
    QRect tilesRect;
    QPoint offset;
};
// Nothing covers an empty viewport.
std::optional<Cover> coverViewport(qreal lat, qreal lon, int zoom, int width, int height);

// Where tile tp is drawn in the viewport.
QRect tileRect(const QPoint &tp, const QRect &tilesRect, const QPoint &offset);

// The next tile to fetch: the topmost missing tile of the rightmost column that has one,
// walking one column and one row beyond the rectangle. None when everything is held.
std::optional<QPoint> nextTileToFetch(const QRect &tilesRect,
                                      const std::function<bool(const QPoint &)> &isHeld);

// Whether a held tile stays in memory while the viewport covers tilesRect.
bool keepsTile(const QRect &tilesRect, const QPoint &tp);

// The tile server named by the setting, or the default one when the setting is empty or is
// not a plain http(s) address with a host.
QString defaultTileServer();
QUrl tileServerBase(const QString &setting);
QUrl tileUrl(const QUrl &server, int zoom, const QPoint &tp);
// The credit line the tile provider asks for.
QString tileAttribution(const QUrl &server);

// A tile image from a server's reply body, tileSize square; null for anything that is not a
// PNG or JPEG picture of a sane size.
QImage decodeTile(const QByteArray &data);

} // namespace TileMath
