#include "tilemath.h"

#include <QBuffer>
#include <QImageReader>

#include <cmath>

namespace TileMath {

namespace {

float tilesPerSide(int zoom)
{
    return std::ldexp(1.0f, zoom);
}

// Beyond this a tile number is no place on any map (a pole, a broken coordinate); converting
// it to int would overflow.
constexpr double maxTileNumber = 1 << 30;

bool isUsableTileNumber(qreal v)
{
    return std::isfinite(v) && std::abs(v) < maxTileNumber;
}

} // namespace

QPointF tileForCoordinate(qreal lat, qreal lon, int zoom)
{
    const float n = tilesPerSide(zoom);
    const float xPart = static_cast<float>((lon + 180.0) / 360.0);
    const double phi = lat * M_PI / 180.0;
    const float yPart
        = static_cast<float>((1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / M_PI) / 2.0);
    return QPointF(xPart * n, yPart * n);
}

qreal longitudeFromTile(qreal tx, int zoom)
{
    const float fraction = static_cast<float>(tx) / tilesPerSide(zoom);
    return fraction * 360.0 - 180.0;
}

qreal latitudeFromTile(qreal ty, int zoom)
{
    // Only m is single precision; the rest runs in double.
    const double m = static_cast<float>(M_PI - 2.0 * M_PI * ty / tilesPerSide(zoom));
    return std::atan(0.5 * (std::exp(m) - std::exp(-m))) * 57.29577951308232;
}

std::optional<Cover> coverViewport(qreal lat, qreal lon, int zoom, int width, int height)
{
    if (width <= 0 || height <= 0)
        return std::nullopt;
    const QPointF t = tileForCoordinate(lat, lon, zoom);
    if (!isUsableTileNumber(t.x()) || !isUsableTileNumber(t.y()))
        return std::nullopt;

    // Top-left corner of the tile under the centre.
    const int xp = static_cast<int>(width / 2 - (t.x() - std::floor(t.x())) * tileSize);
    const int yp = static_cast<int>(height / 2 - (t.y() - std::floor(t.y())) * tileSize);
    // Whole tiles needed left of and above it.
    const int xa = (xp + tileSize - 1) / tileSize;
    const int ya = (yp + tileSize - 1) / tileSize;
    const int cx = static_cast<int>(t.x());
    const int cy = static_cast<int>(t.y());
    const int xs = cx - xa;
    const int ys = cy - ya;
    const int xe = cx + (width - xp - 1) / tileSize;
    const int ye = cy + (height - yp - 1) / tileSize;

    Cover cover;
    cover.tilesRect = QRect(xs, ys, xe - xs + 1, ye - ys + 1);
    cover.offset = QPoint(xp - xa * tileSize, yp - ya * tileSize);
    return cover;
}

QRect tileRect(const QPoint &tp, const QRect &tilesRect, const QPoint &offset)
{
    return QRect((tp - tilesRect.topLeft()) * tileSize + offset, QSize(tileSize, tileSize));
}

std::optional<QPoint> nextTileToFetch(const QRect &tilesRect,
                                      const std::function<bool(const QPoint &)> &isHeld)
{
    if (tilesRect.isNull())
        return std::nullopt;
    std::optional<QPoint> chosen;
    // Bounds included: the extra column and row keep the edge filled while the map moves.
    for (int x = 0; x <= tilesRect.width(); ++x) {
        for (int y = 0; y <= tilesRect.height(); ++y) {
            const QPoint tp(tilesRect.left() + x, tilesRect.top() + y);
            if (!isHeld(tp)) {
                chosen = tp;
                break;
            }
        }
    }
    return chosen;
}

bool keepsTile(const QRect &tilesRect, const QPoint &tp)
{
    return tilesRect.adjusted(-keepMargin, -keepMargin, keepMargin, keepMargin).contains(tp);
}

QString defaultTileServer()
{
    return QStringLiteral("https://tile.openstreetmap.org");
}

QUrl tileServerBase(const QString &setting)
{
    QUrl url(setting.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme();
    // A query or fragment would end up in front of the tile path.
    const bool usable = url.isValid()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty() && !url.hasQuery() && !url.hasFragment();
    if (!usable)
        return QUrl(defaultTileServer());
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path);
    return url;
}

QUrl tileUrl(const QUrl &server, int zoom, const QPoint &tp)
{
    QUrl url = server;
    url.setPath(server.path() + QStringLiteral("/%1/%2/%3.png").arg(zoom).arg(tp.x()).arg(tp.y()));
    return url;
}

int clampZoom(int zoom)
{
    return qBound(minZoom, zoom, maxZoom);
}

int zoomForScale(int startZoom, qreal totalScale)
{
    // A gesture that reports no usable scale leaves the level where it was.
    if (!(totalScale > 0) || !std::isfinite(totalScale))
        return clampZoom(startZoom);
    const qreal steps = std::log2(totalScale);
    return clampZoom(startZoom + static_cast<int>(std::lround(steps)));
}

QString tileAttribution(const QUrl &server)
{
    const QString host = server.host().toLower();
    if (host == QLatin1String("openstreetmap.org")
        || host.endsWith(QLatin1String(".openstreetmap.org")))
        return QStringLiteral("\u00a9 OpenStreetMap contributors");
    // We cannot know another provider's terms; naming the server at least says whose tiles
    // these are.
    return host;
}

QImage decodeTile(const QByteArray &data)
{
    if (data.isEmpty() || data.size() > maxTileBytes)
        return QImage();
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // Only the formats tile servers use: a drawing format or an exotic one has no business
    // in a tile and is a larger attack surface.
    const QByteArray format = reader.format();
    if (format != "png" && format != "jpeg")
        return QImage();
    // Checked before decoding: a small file can claim an enormous picture.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maxTileSide || size.height() > maxTileSide)
        return QImage();
    QImage image = reader.read();
    if (image.isNull())
        return image;
    if (image.size() != QSize(tileSize, tileSize))
        image = image.scaled(tileSize, tileSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace TileMath
