/*
 * Turns gpsd's byte stream into positions in two separate steps: LineReader cuts the bytes into
 * lines and carries an unfinished one over to the next feed(), and positionFromReport() judges one
 * line by itself. Only the reader keeps state, so it has to be reset when a new stream begins,
 * while lines can be parsed in any order or skipped. A report without a usable latitude and
 * longitude gives nothing; accuracy, speed and direction are simply left unset when missing.
 */
#include "gpsdprotocol.h"
#include "positioninfobounds.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace Gpsd {

QByteArray watchCommand()
{
    return QByteArrayLiteral("?WATCH={\"enable\":true,\"json\":true}\n");
}

QByteArray unwatchCommand()
{
    return QByteArrayLiteral("?WATCH={\"enable\":false}\n");
}

LineReader::LineReader(qsizetype maxLength)
    : limit(maxLength)
{
}

QList<QByteArray> LineReader::feed(const QByteArray &data)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < data.size()) {
        const qsizetype end = data.indexOf('\n', start);
        const qsizetype stop = end < 0 ? data.size() : end;
        if (!skipping) {
            pending.append(data.constData() + start, stop - start);
            // Tested after each append, so pieces add up: with a limit of 8192, two feeds of 5000
            // bytes without a line end drop the line at 10000, counted once. A CR still counts
            // towards the limit here.
            if (pending.size() > limit) {
                // The rest of this line is thrown away as it comes, never kept.
                pending.clear();
                skipping = true;
                ++dropped;
            }
        }
        // The unfinished tail stays in pending, or skipping stays set, for the next feed() to
        // continue.
        if (end < 0)
            break;
        if (!skipping) {
            if (pending.endsWith('\r'))
                pending.chop(1);
            // Blank lines are left out without counting as dropped.
            if (!pending.isEmpty())
                lines << pending;
        }
        pending.clear();
        skipping = false;
        start = end + 1;
    }
    return lines;
}

// Without this, half a line from an old connection would be joined to the first line of the next.
// The dropped count carries on.
void LineReader::reset()
{
    pending.clear();
    skipping = false;
}

namespace {

// A finite number, or nothing: gpsd leaves out what it does not know.
std::optional<double> number(const QJsonObject &report, const char *key)
{
    const QJsonValue value = report.value(QLatin1String(key));
    // A missing key and a number sent as a string both fail this test.
    if (!value.isDouble())
        return std::nullopt;
    const double result = value.toDouble();
    if (!std::isfinite(result))
        return std::nullopt;
    return result;
}

std::optional<double> nonNegative(const QJsonObject &report, const char *key)
{
    const std::optional<double> value = number(report, key);
    if (value && *value >= 0)
        return value;
    return std::nullopt;
}

} // namespace

std::optional<QGeoPositionInfo> positionFromReport(const QByteArray &line)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject report = document.object();
    if (report.value(QLatin1String("class")).toString() != QLatin1String("TPV"))
        return std::nullopt;
    // 0 unknown, 1 no fix, 2 two-dimensional, 3 three-dimensional.
    const int mode = report.value(QLatin1String("mode")).toInt(0);
    if (mode < 2)
        return std::nullopt;
    const std::optional<double> latitude = number(report, "lat");
    const std::optional<double> longitude = number(report, "lon");
    // number() has already ruled out NaN, which would slip through these comparisons.
    if (!latitude || !longitude || std::abs(*latitude) > 90.0 || std::abs(*longitude) > 180.0)
        return std::nullopt;

    QGeoCoordinate coordinate(*latitude, *longitude);
    if (mode >= 3) {
        // Height above sea level, as a receiver's GGA gives it; older gpsd sends only "alt".
        std::optional<double> altitude = number(report, "altMSL");
        // Only a missing altMSL falls back to alt; an implausible one leaves the position without
        // a height.
        if (!altitude)
            altitude = number(report, "alt");
        if (altitude && PositionBounds::isPlausibleAltitude(*altitude))
            coordinate.setAltitude(*altitude);
    }

    QGeoPositionInfo info;
    info.setCoordinate(coordinate);
    QDateTime time
        = QDateTime::fromString(report.value(QLatin1String("time")).toString(), Qt::ISODateWithMs);
    // A position is worth having without its time; it then counts from when it arrived.
    if (!time.isValid())
        time = QDateTime::currentDateTimeUtc();
    info.setTimestamp(time.toUTC());

    using PositionBounds::isPlausible;
    if (const auto eph = nonNegative(report, "eph");
        eph && isPlausible(QGeoPositionInfo::HorizontalAccuracy, *eph)) {
        info.setAttribute(QGeoPositionInfo::HorizontalAccuracy, *eph);
    } else {
        // Reached when eph is missing, negative or implausible. Both axes are needed: errors of 3
        // m and 4 m combine to 5 m.
        const auto epx = nonNegative(report, "epx");
        const auto epy = nonNegative(report, "epy");
        if (epx && epy)
            info.setAttribute(QGeoPositionInfo::HorizontalAccuracy, std::hypot(*epx, *epy));
    }
    if (const auto epv = nonNegative(report, "epv"); epv && mode >= 3)
        info.setAttribute(QGeoPositionInfo::VerticalAccuracy, *epv);
    // The condition tests the optional, not the number, so a speed of 0 is still set.
    if (const auto speed = nonNegative(report, "speed"))
        info.setAttribute(QGeoPositionInfo::GroundSpeed, *speed);
    if (const auto track = number(report, "track"))
        info.setAttribute(QGeoPositionInfo::Direction, *track);
    // A broken receiver's 1e308 m error or speed is left out, not passed on.
    return PositionBounds::withinBounds(info);
}

} // namespace Gpsd
