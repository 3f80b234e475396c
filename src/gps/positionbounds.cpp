#include "positionbounds.h"

#include <cmath>
#include <limits>

namespace PositionBounds {

bool isPlausible(QGeoPositionInfo::Attribute attribute, double value)
{
    if (!std::isfinite(value))
        return false;
    switch (attribute) {
    case QGeoPositionInfo::Direction:
        return value >= 0 && value <= 360;
    case QGeoPositionInfo::GroundSpeed:
        return value >= 0 && value <= maxSpeed;
    case QGeoPositionInfo::VerticalSpeed:
        return std::abs(value) <= maxSpeed;
    case QGeoPositionInfo::MagneticVariation:
        return std::abs(value) <= 180;
    case QGeoPositionInfo::HorizontalAccuracy:
        return value >= 0 && value <= maxHorizontalAccuracy;
    case QGeoPositionInfo::VerticalAccuracy:
        return value >= 0 && value <= maxVerticalAccuracy;
    case QGeoPositionInfo::DirectionAccuracy:
        return value >= 0 && value <= 360;
    }
    return false;
}

bool isPlausibleAltitude(double altitude)
{
    return std::isfinite(altitude) && std::abs(altitude) <= maxAltitude;
}

QGeoPositionInfo withinBounds(const QGeoPositionInfo &info)
{
    QGeoPositionInfo result = info;
    static constexpr QGeoPositionInfo::Attribute attributes[] = {
        QGeoPositionInfo::Direction,          QGeoPositionInfo::GroundSpeed,
        QGeoPositionInfo::VerticalSpeed,      QGeoPositionInfo::MagneticVariation,
        QGeoPositionInfo::HorizontalAccuracy, QGeoPositionInfo::VerticalAccuracy,
        QGeoPositionInfo::DirectionAccuracy,
    };
    for (const QGeoPositionInfo::Attribute attribute : attributes) {
        if (result.hasAttribute(attribute)
            && !isPlausible(attribute, double(result.attribute(attribute))))
            result.removeAttribute(attribute);
    }
    QGeoCoordinate coordinate = result.coordinate();
    // NaN is "no altitude" already.
    if (!std::isnan(coordinate.altitude()) && !isPlausibleAltitude(coordinate.altitude())) {
        coordinate.setAltitude(qQNaN());
        result.setCoordinate(coordinate);
    }
    return result;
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
