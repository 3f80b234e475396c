#pragma once

#include <QtGlobal>

// The great-circle distance the whole program measures with (tracking, the receiver, sharing's
// place matching), in the core so that measuring never needs the positioning stack.
namespace GeoDistance {

// Metres between two positions in degrees on a sphere of the Earth's mean radius; 0 when
// either lies off the globe (latitude beyond ±90, longitude beyond ±180, or not a number), as
// such a position says nothing about where the user is.
qreal metres(qreal lat1, qreal lon1, qreal lat2, qreal lon2);

bool onGlobe(qreal latitude, qreal longitude);

} // namespace GeoDistance
