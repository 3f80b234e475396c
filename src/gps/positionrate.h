#pragma once

#include <QGeoPositionInfo>
#include <QtGlobal>

// How often tracking asks for a position. Near a store, or while the user watches the tracked
// stores, positions come at the usual pace; farther out there is time to spare, and the source
// may rest until the user could be near.
namespace PositionRate {

// The usual pace, and the one near a store.
constexpr int nearIntervalMs = 3000;
// However far the nearest store, a position at least this often.
constexpr int longestIntervalMs = 120000;
// Within this distance of the nearest tracked store positions come at the usual pace.
constexpr qreal nearDistance = 1000.0;
// How fast the user is taken to move unless the positions show more, in m/s: brisk for town
// traffic, quick for anyone on foot.
constexpr qreal assumedSpeed = 15.0;

struct Situation
{
    // Metres to the nearest tracked store; NaN before the first position or with none tracked.
    qreal nearestDistance = qQNaN();
    // The speed the positions show in m/s; NaN when they do not show one.
    qreal speed = qQNaN();
    // The tracked list or map is in front of the user, who watches it move.
    bool storesOnScreen = false;
};

// The interval to the next position in ms: the time the user needs to come within the near
// distance, at the assumed speed or faster, in whole seconds, between the usual pace and the
// longest interval.
int interval(const Situation &situation);

// The speed the fixes show in m/s: the faster of the one the receiver reports with the later
// fix and the one of the way between the two by their own times. NaN when neither says.
qreal observedSpeed(const QGeoPositionInfo &earlier, const QGeoPositionInfo &later);

} // namespace PositionRate
