#include "positionrate.h"

#include "geodistance.h"

#include <cmath>

namespace PositionRate {

int interval(const Situation &situation)
{
    // Inside the reminder distance the reminder decides at the usual pace. NaN fails the
    // comparison: without a distance nothing can be spared.
    if (situation.storesOnScreen || !(situation.nearestDistance > reachDistance))
        return nearIntervalMs;
    // The user may be as much nearer as the position's accuracy says; within reach by it, the
    // next position comes as soon as it may.
    const qreal nearest = situation.accuracy > 0 ? situation.nearestDistance - situation.accuracy
                                                 : situation.nearestDistance;
    const qreal speed = situation.speed > assumedSpeed ? situation.speed : assumedSpeed;
    // Rounded down, so the user cannot cross into the reminder distance before the next
    // position at that speed. An infinite distance or speed cannot come from a position, but
    // would still give an answer here.
    const qreal seconds = std::floor((nearest - reachDistance) / speed);
    if (!(seconds < longestIntervalMs / 1000))
        return longestIntervalMs;
    if (!(seconds > shortestIntervalMs / 1000))
        return shortestIntervalMs;
    return int(seconds) * 1000;
}

qreal observedSpeed(const PositionFix &earlier, const PositionFix &later)
{
    qreal speed = qQNaN();
    // Some sources write a negative value for "not known"; NaN is none reported.
    if (std::isfinite(later.groundSpeed) && later.groundSpeed >= 0)
        speed = later.groundSpeed;
    // The fixes' own times, not their arrival: a source may hold a fix back, and a replayed
    // log keeps its pace in its times.
    if (earlier.isValid() && later.isValid() && earlier.timestamp.isValid()
        && later.timestamp.isValid()) {
        const qint64 ms = earlier.timestamp.msecsTo(later.timestamp);
        if (ms > 0) {
            const qreal way = GeoDistance::metres(earlier.latitude, earlier.longitude,
                                                  later.latitude, later.longitude)
                * 1000.0 / ms;
            if (std::isfinite(way) && !(way <= speed))
                speed = way;
        }
    }
    return speed;
}

} // namespace PositionRate
