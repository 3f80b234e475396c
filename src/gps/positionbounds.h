#pragma once

#include <optional>

// What a position may say and still be about a person with a shopping list on this planet.
// Sources are outside input: a value past these bounds is broken, and is left out rather than
// shown or reckoned with.
namespace PositionBounds {

// Deeper than any mine or higher than any aircraft.
constexpr double maxAltitude = 100000.0;
// Half way round the Earth: a larger error says nothing at all.
constexpr double maxHorizontalAccuracy = 20000000.0;
constexpr double maxVerticalAccuracy = maxAltitude;
// Receivers stop reporting at 515 m/s; twice that is no honest reading.
constexpr double maxSpeed = 1030.0;

bool isPlausibleAltitude(double altitude);

// value rounded to the nearest int, or nothing when it is not a number or no int holds it.
std::optional<int> roundedToInt(double value);

} // namespace PositionBounds
