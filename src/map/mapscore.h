#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QUrl>

class QPainter;
class TileFetcher;

// The tile engine behind a map view: works out which tiles cover the viewport, fetches the
// missing ones two at a time (the most a tile server's usage policy allows) through the disk
// cache, keeps them in memory and paints them with
// the store pin and the position mark. It knows nothing of widgets or input.
class MapsCore : public QObject
{
    Q_OBJECT

public:
    explicit MapsCore(QObject *parent = nullptr);
    ~MapsCore() override;

    // Recomputes the covering tiles for the current centre, zoom and size, starts fetching if
    // nothing is in flight and asks for the whole viewport to be repainted.
    void invalidate();
    void render(QPainter *p, const QRect &rect);
    // Moves the map by delta pixels: the content follows the finger.
    void pan(const QPoint &delta);
    // Puts the store pin on the coordinate under viewport pixel (x, y).
    void setMarkAt(int x, int y);

    static QPointF tileForCoordinate(qreal lat, qreal lon, int zoom);
    static qreal longitudeFromTile(qreal tx, int zoom);
    static qreal latitudeFromTile(qreal ty, int zoom);
    // Pixel distance of a coordinate from the viewport's centre.
    QPointF pixelOffset(qreal lat, qreal lon) const;
    QRect tileRect(const QPoint &tp) const;

    // The tile server in use, already checked (see TileMath::tileServerBase).
    QUrl tileServer() const { return server; }
    // Off: tiles are neither fetched nor queued, as for a map nobody sees; on again, the
    // missing ones of the current view are fetched. On from the start.
    void setFetching(bool on);
    bool isFetching() const { return fetching; }
    // True while no fetch is in flight.
    bool isIdle() const { return fetches.isEmpty(); }
    int fetchesInFlight() const { return int(fetches.size()); }
    QRect coveredTiles() const { return tilesRect; }
    QList<QPoint> heldTiles() const { return tilePixmaps.keys(); }

    // The map view reads and writes these directly.
    int width = 400;
    int height = 300;
    int zoom = 16;
    qreal latitude = 59.913822;
    qreal longitude = 10.738741;
    qreal storeMarkLatitude = 0;
    qreal storeMarkLongitude = 0;
    qreal gpsMarkLatitude = 0;
    qreal gpsMarkLongitude = 0;
    bool storeMarkVisible = false;
    bool gpsMarkVisible = false;
    // Further stores shown beside the main pin, smaller and paler, as (latitude, longitude).
    QList<QPointF> otherStoreMarks;
    // Milliseconds a tile may take in all; a server that dribbles must not hold up the queue.
    int fetchTimeout = 15000;
    // Milliseconds until the answer must have begun: a silent server costs this per tile, two
    // at a time, so a whole view of silent tiles settles grey well within half a minute.
    int firstByteTimeout = 2500;
    static constexpr int maxParallelFetches = 2;

signals:
    void updated(const QRect &rect);

private slots:
    void tileFetched(quint64 id, bool ok, const QByteArray &body, const QUrl &finalUrl);
    void download();

private:
    struct Fetch
    {
        QPoint tile;
        QUrl url;
    };

    // Made at the first tile wanted: a map that is never shown loads no network stack. Null
    // when the stack cannot be loaded.
    TileFetcher *fetcher();
    void holdTile(const QPoint &tp, const QImage &image);

    QPoint offset;
    QRect tilesRect;
    QPixmap emptyTile;
    QPixmap storePin;
    QPixmap otherPin;
    QPixmap gpsPin;
    QHash<QPoint, QPixmap> tilePixmaps;
    TileFetcher *tileFetcher = nullptr;
    bool fetcherFailed = false;
    bool fetching = true;
    QUrl server;
    QHash<quint64, Fetch> fetches;
};
