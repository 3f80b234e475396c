#include "positionbounds.h"

#include <cmath>
#include <limits>

namespace PositionBounds {

bool isPlausibleAltitude(double altitude)
{
    return std::isfinite(altitude) && std::abs(altitude) <= maxAltitude;
}

std::optional<int> roundedToInt(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double rounded = std::round(value);
    // Both ends are exact in a double, so the comparison is too.
    if (rounded < double(std::numeric_limits<int>::min())
        || rounded > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(rounded);
}

} // namespace PositionBounds
