#pragma once

#include <QString>

// The two text forms of a coordinate on the coordinates page: decimal degrees, and degrees,
// minutes and seconds with a hemisphere letter. All arithmetic is single precision, so the
// texts come out exactly as the page has always shown them.
namespace CoordForms {

struct Dms
{
    QString degrees;
    QString minutes;
    QString seconds;
    QString hemisphere; // "N"/"S" for a latitude, "E"/"W" for a longitude
};

enum class Axis { Latitude, Longitude };

// Decimal text to the four fields. Empty text, or text that does not parse, reads as 0. A
// value off the globe (or not finite) gives empty fields.
bool decimalToDms(const QString &decimal, Axis axis, Dms &dms);

// The four fields to decimal text with six decimals; false (and decimal untouched) when the
// degrees are empty. Seconds count only together with minutes; any hemisphere text other than
// "N" (or "E") means south (or west).
bool dmsToDecimal(const Dms &dms, Axis axis, QString &decimal);

// The letter the hemisphere button shows after a tap.
QString toggledHemisphere(const QString &current, Axis axis);

// True when the value is zero for the page's purposes (a magnitude of about 1e-5 or less).
bool isZero(float value);

// Whether the pair lies on the globe.
bool inRange(float latitude, float longitude);

// The same meridian within -180..180 (a map panned past the antimeridian gives 190 for -170).
double wrapLongitude(double longitude);

// A pair fit to be stored: the longitude wrapped onto the globe; false, and the pair left as
// it was, for a latitude past a pole or a value that is not a number.
bool normalizePair(double &latitude, double &longitude);

} // namespace CoordForms
