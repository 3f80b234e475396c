#include "positionrate.h"

#include <QGeoCoordinate>

#include <cmath>

namespace PositionRate {

int interval(const Situation &situation)
{
    // NaN fails the comparison: without a distance nothing can be spared.
    if (situation.storesOnScreen || !(situation.nearestDistance > nearDistance))
        return nearIntervalMs;
    const qreal speed = situation.speed > assumedSpeed ? situation.speed : assumedSpeed;
    // An infinite distance or speed cannot come from a position, but would still give an
    // answer here.
    const qreal seconds = std::floor((situation.nearestDistance - nearDistance) / speed);
    if (!(seconds < longestIntervalMs / 1000))
        return longestIntervalMs;
    return qMax(nearIntervalMs, int(seconds) * 1000);
}

qreal observedSpeed(const QGeoPositionInfo &earlier, const QGeoPositionInfo &later)
{
    qreal speed = qQNaN();
    if (later.hasAttribute(QGeoPositionInfo::GroundSpeed)) {
        const qreal reported = later.attribute(QGeoPositionInfo::GroundSpeed);
        // Some sources write a negative value for "not known".
        if (std::isfinite(reported) && reported >= 0)
            speed = reported;
    }
    // The fixes' own times, not their arrival: a source may hold a fix back, and a replayed
    // log keeps its pace in its times.
    if (earlier.isValid() && later.isValid() && earlier.timestamp().isValid()
        && later.timestamp().isValid()) {
        const qint64 ms = earlier.timestamp().msecsTo(later.timestamp());
        if (ms > 0) {
            const qreal way = earlier.coordinate().distanceTo(later.coordinate()) * 1000.0 / ms;
            if (std::isfinite(way) && !(way <= speed))
                speed = way;
        }
    }
    return speed;
}

} // namespace PositionRate
