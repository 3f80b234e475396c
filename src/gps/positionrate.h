#pragma once

#include "positionfix.h"
#include "tracking.h"

#include <QtGlobal>

// How often tracking asks for a position. Near a store, or while the user watches the tracked
// stores, positions come at the usual pace; farther out there is time to spare, and the source
// may rest until the user could be near.
namespace PositionRate {

// The usual pace: inside a reminder's reach, and while the user watches the tracked stores.
constexpr int nearIntervalMs = 3000;
// Just outside a reminder's reach a position may come sooner than the usual pace, so that a
// fast user is reminded near the edge rather than well inside it.
constexpr int shortestIntervalMs = 1000;
// However far the nearest store, a position at least this often.
constexpr int longestIntervalMs = 120000;
// The distance the next position must find the user outside of: a store's reminder distance.
constexpr qreal reachDistance = Tracking::reminderDistance;
// How fast the user is taken to move unless the positions show more, in m/s: brisk for town
// traffic, quick for anyone on foot.
constexpr qreal assumedSpeed = 15.0;

struct Situation
{
    // Metres to the nearest tracked store; NaN before the first position or with none tracked.
    qreal nearestDistance = qQNaN();
    // The speed the positions show in m/s; NaN when they do not show one.
    qreal speed = qQNaN();
    // The accuracy the last position claims in metres; NaN when it claims none. The user may be
    // that much nearer than it says.
    qreal accuracy = qQNaN();
    // The tracked list or map is in front of the user, who watches it move.
    bool storesOnScreen = false;
};

// The interval to the next position in ms: the time the user needs to come within a store's
// reminder distance from as near as the position's accuracy allows, at the assumed speed or
// faster, in whole seconds, between the shortest and
// the longest interval; the usual pace inside that distance, without one, or while the stores
// are on screen.
int interval(const Situation &situation);

// The speed the fixes show in m/s: the faster of the one the receiver reports with the later
// fix and the one of the way between the two by their own times. NaN when neither says.
qreal observedSpeed(const PositionFix &earlier, const PositionFix &later);

} // namespace PositionRate
