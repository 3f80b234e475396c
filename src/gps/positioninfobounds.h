#pragma once

#include "positionbounds.h"

#include <QGeoPositionInfo>

// The bounds applied to what a position source hands over.
namespace PositionBounds {

// Whether value is one that attribute can really take.
bool isPlausible(QGeoPositionInfo::Attribute attribute, double value);

// The position without the attributes and the altitude that are past their bounds.
QGeoPositionInfo withinBounds(const QGeoPositionInfo &info);

} // namespace PositionBounds
