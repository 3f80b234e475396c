#include "mapscore.h"

#include "qssettings.h"
#include "tilefetcher.h"
#include "tilemath.h"

#include <QImageReader>
#include <QPainter>

#include <cmath>

#ifndef KESTROVA_VERSION
#define KESTROVA_VERSION "0.0.0"
#endif

namespace {

// Tile servers' usage policies want to know which program is asking.
const QByteArray userAgent = QByteArrayLiteral("Kestrova/" KESTROVA_VERSION);
// Enough for a server that moved its tiles; a loop ends here.
constexpr int maxRedirects = 3;
// A mark further off than this is on no screen; drawing it would overflow the pixel maths.
constexpr qreal farOff = 1e6;

QPixmap markPicture(const QString &path, int side)
{
    // Drawn at the size it is shown, so the outline stays sharp.
    QImageReader reader(path);
    const QSize size = reader.size();
    if (size.isValid())
        reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (!image.isNull())
        return QPixmap::fromImage(image);
    return QPixmap(path).scaled(side, side, Qt::KeepAspectRatio, Qt::FastTransformation);
}

} // namespace

MapsCore::MapsCore(QObject *parent)
    : QObject(parent)
    , emptyTile(TileMath::tileSize, TileMath::tileSize)
    , storePin(markPicture(QStringLiteral(":/img/blue_pin.svg"), 30))
    , otherPin(markPicture(QStringLiteral(":/img/blue_pin.svg"), 22))
    , gpsPin(markPicture(QStringLiteral(":/img/smile.svg"), 20))
    , server(TileMath::tileServerBase(QsSettings::instance().tileServer()))
{
    emptyTile.fill(Qt::lightGray);
}

MapsCore::~MapsCore()
{
    // The fetcher goes with its fetches; none may come back into a half-destroyed engine.
    if (tileFetcher) {
        disconnect(tileFetcher, nullptr, this, nullptr);
        delete tileFetcher;
    }
}

TileFetcher *MapsCore::fetcher()
{
    if (tileFetcher || fetcherFailed)
        return tileFetcher;
    QString why;
    tileFetcher = TileFetcher::create(this, &why);
    if (!tileFetcher) {
        // Said once: every map of the session would say the same.
        fetcherFailed = true;
        static bool told = false;
        if (!told) {
            told = true;
            qWarning("Map tiles cannot be fetched: %s", qUtf8Printable(why));
        }
        return nullptr;
    }
    connect(tileFetcher, &TileFetcher::finished, this, &MapsCore::tileFetched);
    return tileFetcher;
}

QPointF MapsCore::tileForCoordinate(qreal lat, qreal lon, int zoom)
{
    return TileMath::tileForCoordinate(lat, lon, zoom);
}

qreal MapsCore::longitudeFromTile(qreal tx, int zoom)
{
    return TileMath::longitudeFromTile(tx, zoom);
}

qreal MapsCore::latitudeFromTile(qreal ty, int zoom)
{
    return TileMath::latitudeFromTile(ty, zoom);
}

QPointF MapsCore::pixelOffset(qreal lat, qreal lon) const
{
    return (tileForCoordinate(lat, lon, zoom) - tileForCoordinate(latitude, longitude, zoom))
        * static_cast<qreal>(TileMath::tileSize);
}

QRect MapsCore::tileRect(const QPoint &tp) const
{
    return TileMath::tileRect(tp, tilesRect, offset);
}

void MapsCore::invalidate()
{
    const std::optional<TileMath::Cover> cover
        = TileMath::coverViewport(latitude, longitude, zoom, width, height);
    if (!cover)
        return;
    tilesRect = cover->tilesRect;
    offset = cover->offset;
    download();
    emit updated(QRect(0, 0, width, height));
}

void MapsCore::render(QPainter *p, const QRect &rect)
{
    if (tilesRect.isNull()) {
        // Nothing covered yet (no usable size or centre so far): show the empty map.
        p->fillRect(rect, Qt::lightGray);
    } else {
        for (int x = 0; x <= tilesRect.width(); ++x) {
            for (int y = 0; y <= tilesRect.height(); ++y) {
                const QPoint tp(tilesRect.left() + x, tilesRect.top() + y);
                const QRect box = tileRect(tp);
                if (!rect.intersects(box))
                    continue;
                const auto held = tilePixmaps.constFind(tp);
                p->drawPixmap(box, held != tilePixmaps.constEnd() ? *held : emptyTile);
            }
        }
    }

    const QPoint centre(width / 2, height / 2);
    const auto markPoint = [&](qreal lat, qreal lon) -> std::optional<QPoint> {
        const QPointF d = pixelOffset(lat, lon);
        if (!std::isfinite(d.x()) || !std::isfinite(d.y()) || std::abs(d.x()) > farOff
            || std::abs(d.y()) > farOff)
            return std::nullopt;
        return QPoint(static_cast<int>(d.x()), static_cast<int>(d.y())) + centre;
    };
    // The others first, so the main pin stays on top where they crowd.
    if (!otherStoreMarks.isEmpty()) {
        p->save();
        p->setOpacity(0.6);
        for (const QPointF &mark : std::as_const(otherStoreMarks)) {
            if (const auto at = markPoint(mark.x(), mark.y()))
                p->drawPixmap(*at - QPoint(otherPin.width() / 2, otherPin.height()), otherPin);
        }
        p->restore();
    }
    if (storeMarkVisible) {
        // The pin's tip is the middle of its bottom edge: that is what stands on the store.
        if (const auto at = markPoint(storeMarkLatitude, storeMarkLongitude))
            p->drawPixmap(*at - QPoint(storePin.width() / 2, storePin.height()), storePin);
    }
    if (gpsMarkVisible) {
        // The face has no tip; its middle is the position.
        if (const auto at = markPoint(gpsMarkLatitude, gpsMarkLongitude))
            p->drawPixmap(*at - QPoint(gpsPin.width() / 2, gpsPin.height() / 2), gpsPin);
    }
}

void MapsCore::pan(const QPoint &delta)
{
    const QPointF c = tileForCoordinate(latitude, longitude, zoom)
        - QPointF(delta) / static_cast<qreal>(TileMath::tileSize);
    latitude = latitudeFromTile(c.y(), zoom);
    longitude = longitudeFromTile(c.x(), zoom);
    invalidate();
}

void MapsCore::setMarkAt(int x, int y)
{
    const QPointF d
        = QPointF(width / 2 - x, height / 2 - y) / static_cast<qreal>(TileMath::tileSize);
    const QPointF c = tileForCoordinate(latitude, longitude, zoom) - d;
    storeMarkLatitude = latitudeFromTile(c.y(), zoom);
    storeMarkLongitude = longitudeFromTile(c.x(), zoom);
    storeMarkVisible = true;
    invalidate();
}

void MapsCore::setFetching(bool on)
{
    fetching = on;
    if (on)
        download();
}

void MapsCore::download()
{
    if (!fetching)
        return;
    while (fetches.size() < maxParallelFetches) {
        const std::optional<QPoint> next
            = TileMath::nextTileToFetch(tilesRect, [this](const QPoint &tp) {
                  if (tilePixmaps.contains(tp))
                      return true;
                  for (const Fetch &f : std::as_const(fetches)) {
                      if (f.tile == tp)
                          return true;
                  }
                  return false;
              });
        if (!next)
            return;
        server = TileMath::tileServerBase(QsSettings::instance().tileServer());
        const QUrl url = TileMath::tileUrl(server, zoom, *next);
        TileFetcher *f = fetcher();
        if (!f) {
            // Without a network stack every tile is as from an unreachable server.
            holdTile(*next, QImage());
            continue;
        }
        TileFetcher::Request request;
        request.url = url;
        request.userAgent = userAgent;
        request.maxRedirects = maxRedirects;
        request.firstByteTimeout = firstByteTimeout;
        request.fetchTimeout = fetchTimeout;
        request.maxBytes = TileMath::maxTileBytes;
        fetches.insert(f->fetch(request), Fetch { *next, url });
    }
}

void MapsCore::tileFetched(quint64 id, bool ok, const QByteArray &body, const QUrl &finalUrl)
{
    const auto f = fetches.constFind(id);
    if (f == fetches.constEnd())
        return;
    const Fetch fetch = *f;
    fetches.erase(f);
    QImage image;
    if (ok)
        image = TileMath::decodeTile(body);
    if (image.isNull()) {
        // A broken body must not be served again from disk for as long as the server said
        // it keeps.
        tileFetcher->forget(fetch.url);
        tileFetcher->forget(finalUrl);
    }
    holdTile(fetch.tile, image);
    download();
}

void MapsCore::holdTile(const QPoint &tp, const QImage &image)
{
    // A failed tile is held as the empty one, so it is not fetched again while it is near.
    tilePixmaps.insert(tp, image.isNull() ? emptyTile : QPixmap::fromImage(image));
    emit updated(tileRect(tp));
    for (auto held = tilePixmaps.begin(); held != tilePixmaps.end();) {
        if (TileMath::keepsTile(tilesRect, held.key()))
            ++held;
        else
            held = tilePixmaps.erase(held);
    }
}
