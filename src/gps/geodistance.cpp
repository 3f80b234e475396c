#include "geodistance.h"

#include <algorithm>
#include <cmath>

namespace GeoDistance {

namespace {
// The mean radius of the Earth (IUGG), in metres.
constexpr double earthRadius = 6371008.8;
constexpr double radiansPerDegree = M_PI / 180.0;
} // namespace

bool onGlobe(qreal latitude, qreal longitude)
{
    // Written so that NaN fails.
    return latitude >= -90.0 && latitude <= 90.0 && longitude >= -180.0 && longitude <= 180.0;
}

qreal metres(qreal lat1, qreal lon1, qreal lat2, qreal lon2)
{
    if (!onGlobe(lat1, lon1) || !onGlobe(lat2, lon2))
        return 0;
    // Haversine: well conditioned for the short distances that decide a reminder.
    const double halfLat = std::sin((double(lat2) - double(lat1)) * radiansPerDegree / 2.0);
    const double halfLon = std::sin((double(lon2) - double(lon1)) * radiansPerDegree / 2.0);
    const double h = halfLat * halfLat
        + std::cos(double(lat1) * radiansPerDegree) * std::cos(double(lat2) * radiansPerDegree)
            * halfLon * halfLon;
    return qreal(2.0 * earthRadius * std::asin(std::sqrt(std::min(1.0, h))));
}

} // namespace GeoDistance
