#pragma once

#include <QDateTime>
#include <QtGlobal>

// A position as the window reckons with it: plain values, so nothing outside the positions
// library needs the positioning stack's types. NaN where the source did not say.
struct PositionFix
{
    bool valid = false;
    double latitude = qQNaN();
    double longitude = qQNaN();
    double altitude = qQNaN();
    QDateTime timestamp;
    // In metres, and in m/s; NaN also where the source's value was past what is possible.
    double horizontalAccuracy = qQNaN();
    double groundSpeed = qQNaN();

    bool isValid() const { return valid; }
};
