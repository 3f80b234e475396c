#pragma once

#include "geodistance.h"
#include "positionfix.h"
#include "tracking.h"

#include <QObject>
#include <QString>

// The program's only contact with positions: hides whether a source exists and turns its
// updates into plain numbers. The service itself lives in the positions library, loaded the
// first time a position is wanted, so a start that never uses GPS loads none of the
// positioning stack.
class PositionService : public QObject
{
    Q_OBJECT

public:
    // Loads the positions library and makes its service; nullptr, with the reason in *why, when
    // the library cannot be loaded.
    static PositionService *create(QObject *parent, QString *why = nullptr);

    explicit PositionService(QObject *parent = nullptr);
    ~PositionService() override;

    virtual void init() = 0;
    virtual void startUpdates() = 0;
    virtual void stopUpdates() = 0;
    virtual void requestUpdate() = 0;
    virtual bool isAvailable() const = 0;
    qreal distance(qreal lat1, qreal lon1, qreal lat2, qreal lon2) const
    {
        return GeoDistance::metres(lat1, lon1, lat2, lon2);
    }
    // The last position passed on, with what the source said about it (accuracy, time); not
    // valid before the first.
    virtual PositionFix lastPosition() const = 0;

    // Drops the source and forgets that none could be made, so that init() makes the newly
    // chosen one; updates that ran, and a request that waited, go on with it.
    virtual void reconfigure() = 0;
    // Its horizontal accuracy in metres, NaN where the source does not know it.
    virtual qreal lastHorizontalAccuracy() const = 0;
    // Milliseconds since the last usable position arrived, or -1 before the first one. Counted
    // from its arrival, not its timestamp: a replayed log carries old times.
    virtual qint64 lastPositionAge() const = 0;
    // How long positions may stay away past their time before noPositionForAWhile(); tests
    // shorten it.
    virtual void setNoPositionWarningInterval(int ms) = 0;
    virtual int noPositionWarningInterval() const = 0;
    static constexpr int defaultNoPositionWarningMs = int(Tracking::positionSilenceMs);
    // The silence after the last position that is worth telling: the warning interval, and
    // the time by which the interval asked of the source is longer than the usual one.
    virtual qint64 silenceLimit() const = 0;

    // The pace positions are wanted at while updates run, in ms. A source that sets its own
    // pace (the system location service, gpsd) is asked for it; an NMEA receiver or log keeps
    // the usual one, since its positions are only read and reading fewer saves nothing.
    virtual void setWantedInterval(int ms) = 0;
    virtual int wantedInterval() const = 0;
    // What the source is asked for: the wanted interval, or the usual one where it is not
    // followed.
    virtual int updateInterval() const = 0;
    virtual bool updatesActive() const = 0;
    static constexpr int usualUpdateIntervalMs = 3000;

signals:
    void startGpsFailed();
    void coordinateUpdated(qreal longitude, qreal latitude, qreal altitude);
    void coordinateRequestTimeout();
    // Updates or a request have waited the warning interval without a position; said once
    // until a position arrives.
    void noPositionForAWhile();
    // The source reported an error other than a time-out; reason is in words.
    void sourceFailed(const QString &reason);
};

// The positions library's entry point, looked up by name when the library is loaded.
extern "C" {
using PositionServiceFactory = PositionService *(*)(QObject *parent);
}
