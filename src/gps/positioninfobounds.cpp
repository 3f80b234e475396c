/*
 * Filters what a position source hands over down to values that can be real. withinBounds works on
 * a copy and asks isPlausible about each attribute present, dropping those that fail; the altitude
 * is treated apart because it belongs to the coordinate. Latitude, longitude and time pass through
 * as they came.
 */
#include "positioninfobounds.h"

#include <cmath>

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
        // Signed, since a descent is negative: -5 passes here, while a GroundSpeed of -5 does not.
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
    // Reached only by an attribute not listed above; without a known range it counts as
    // implausible.
    return false;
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
        // coordinate() returned a copy, so the change has to be written back.
        result.setCoordinate(coordinate);
    }
    return result;
}

} // namespace PositionBounds
