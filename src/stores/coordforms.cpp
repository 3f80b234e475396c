#include "coordforms.h"

#include <QtGlobal>

#include <cmath>

namespace CoordForms {

namespace {

QLatin1String positiveLetter(Axis axis)
{
    return axis == Axis::Latitude ? QLatin1String("N") : QLatin1String("E");
}

QLatin1String negativeLetter(Axis axis)
{
    return axis == Axis::Latitude ? QLatin1String("S") : QLatin1String("W");
}

} // namespace

bool decimalToDms(const QString &decimal, Axis axis, Dms &dms)
{
    // An empty field reads as 0, as a field that was never typed into always has.
    float v = decimal.toFloat();
    // A value off the globe (a file another program wrote, 1e10, infinity) has no degrees
    // form, and its degrees would not even fit an int: the fields are left empty.
    const float limit = axis == Axis::Latitude ? 90.0f : 180.0f;
    if (!(qAbs(v) <= limit)) {
        dms = Dms { QString(), QString(), QString(), positiveLetter(axis) };
        return true;
    }
    if (v < 0) {
        dms.hemisphere = negativeLetter(axis);
        v = -v;
    } else {
        dms.hemisphere = positiveLetter(axis);
    }
    const int d = int(v);
    const float f = v - float(d);
    const int m = int(f * 60.0f);
    // Rounded only when printed, so a value just below a whole minute reads 60.00 seconds.
    const float s = (float(m) / -60.0f + f) * 3600.0f;
    dms.degrees = QString::number(d);
    dms.minutes = QString::number(m);
    dms.seconds = QString::number(double(s), 'f', 2);
    return true;
}

bool dmsToDecimal(const Dms &dms, Axis axis, QString &decimal)
{
    if (dms.degrees.isEmpty())
        return false;
    float v = dms.degrees.toFloat();
    if (!dms.minutes.isEmpty()) {
        v += dms.minutes.toFloat() / 60.0f;
        if (!dms.seconds.isEmpty())
            v += dms.seconds.toFloat() / 3600.0f;
    }
    if (dms.hemisphere != positiveLetter(axis))
        v = -v;
    decimal = QString::number(double(v), 'f', 6);
    return true;
}

QString toggledHemisphere(const QString &current, Axis axis)
{
    if (current == negativeLetter(axis))
        return positiveLetter(axis);
    return negativeLetter(axis);
}

bool isZero(float value)
{
    return qFuzzyCompare(value + 1.0f, 1.0f);
}

bool inRange(float latitude, float longitude)
{
    return std::isfinite(latitude) && std::isfinite(longitude) && qAbs(latitude) <= 90.0f
        && qAbs(longitude) <= 180.0f;
}

double wrapLongitude(double longitude)
{
    if (!std::isfinite(longitude) || std::abs(longitude) <= 180.0)
        return longitude;
    return std::remainder(longitude, 360.0);
}

bool normalizePair(double &latitude, double &longitude)
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90.0)
        return false;
    longitude = wrapLongitude(longitude);
    return true;
}

} // namespace CoordForms
