/*
 * Converts between the stored position source text and a pair of kind and detail. split() tries
 * the known forms in turn and falls back to Other with the whole trimmed text, so an unrecognised
 * setting is kept. join() goes the other way, and both check a gpsd address with the same parser.
 */
#include "positionsetting.h"

#include "gpsdaddress.h"

namespace PositionSetting {

Parts split(const QString &setting)
{
    const QString text = setting.trimmed();
    Parts parts;
    if (text.isEmpty())
        return parts;
    if (text == QLatin1String("gpsd")) {
        parts.kind = Kind::Gpsd;
        return parts;
    }
    // An unusable address falls through to Other with its text intact.
    if (text.startsWith(QLatin1String("gpsd://")) && Gpsd::addressFromSetting(text).isValid()) {
        parts.kind = Kind::Gpsd;
        parts.detail = text.mid(7);
        return parts;
    }
    const QLatin1String serial("nmea:serial:");
    if (text.startsWith(serial) && text.size() > serial.size()) {
        parts.kind = Kind::Serial;
        parts.detail = text.mid(serial.size()).trimmed();
        return parts;
    }
    // A path: the nmea plugin's other forms (socket://, serial:) start otherwise.
    if (text.startsWith(QLatin1String("nmea:/"))) {
        parts.kind = Kind::LogFile;
        // Drops only "nmea:", so "nmea:/tmp/a.log" yields "/tmp/a.log".
        parts.detail = text.mid(5);
        return parts;
    }
    parts.kind = Kind::Other;
    parts.detail = text;
    return parts;
}

QString join(Kind kind, const QString &detail)
{
    const QString value = detail.trimmed();
    switch (kind) {
    case Kind::System:
        // Empty is the proper result here, while for Serial and LogFile it means refusal.
        return QString();
    case Kind::Gpsd: {
        if (value.isEmpty())
            return QStringLiteral("gpsd");
        const QString setting = QStringLiteral("gpsd://") + value;
        return Gpsd::addressFromSetting(setting).isValid() ? setting : QString();
    }
    case Kind::Serial:
        return value.isEmpty() ? QString() : QStringLiteral("nmea:serial:") + value;
    case Kind::LogFile:
        return value.startsWith(QLatin1Char('/')) ? QStringLiteral("nmea:") + value : QString();
    case Kind::Other:
        return value;
    }
    return QString();
}

} // namespace PositionSetting
