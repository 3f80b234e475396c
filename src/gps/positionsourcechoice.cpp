/*
 * Turns the setting text into a plugin name with its parameters, and into words for the user. Both
 * go through parsePositionSource(), so the description follows the same split that picks the
 * source. Malformed text is not reported as an error: it shows as an empty plugin name or as
 * missing parameters, which callers have to check.
 */
#include "positionsourcechoice.h"

#include "gpsdaddress.h"

#include <QCoreApplication>

PositionSourceChoice parsePositionSource(const QString &setting)
{
    PositionSourceChoice choice;
    const QString text = setting.trimmed();
    if (text.isEmpty())
        return choice;

    choice.platformDefault = false;
    // Only the first colon separates: parameters such as "serial:/dev/ttyUSB0" have their own.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // Without a colon the index is -1, and left(-1) returns the whole text, so plain "gpsd" is its
    // own plugin name.
    choice.plugin = text.left(colon).trimmed();
    if (choice.plugin == QLatin1String("gpsd")) {
        const Gpsd::Address address = Gpsd::addressFromSetting(text);
        if (address.isValid()) {
            choice.parameters.insert(QStringLiteral("gpsd.host"), address.host);
            choice.parameters.insert(QStringLiteral("gpsd.port"), int(address.port));
        }
        return choice;
    }
    // A text like ":x" leaves here with platformDefault false and no plugin name.
    if (colon < 0 || choice.plugin.isEmpty())
        return choice;
    // "nmea:serial:/dev/ttyUSB0" gives "serial:/dev/ttyUSB0", stored under "nmea.source".
    const QString parameter = text.mid(colon + 1).trimmed();
    if (!parameter.isEmpty())
        choice.parameters.insert(choice.plugin + QLatin1String(".source"), parameter);
    return choice;
}

QString describePositionSource(const QString &setting)
{
    const auto text
        = [](const char *source) { return QCoreApplication::translate("ShopWindow", source); };
    const PositionSourceChoice choice = parsePositionSource(setting);
    if (choice.platformDefault)
        return text(QT_TRANSLATE_NOOP("ShopWindow", "the system location service"));
    if (choice.plugin == QLatin1String("gpsd")) {
        const Gpsd::Address address = Gpsd::addressFromSetting(setting);
        if (!address.isValid())
            return text(QT_TRANSLATE_NOOP("ShopWindow", "gpsd at an unusable address"));
        return text(QT_TRANSLATE_NOOP("ShopWindow", "gpsd at %1:%2"))
            .arg(address.host)
            .arg(address.port);
    }
    const QString parameter
        = choice.parameters.value(choice.plugin + QLatin1String(".source")).toString();
    if (choice.plugin == QLatin1String("nmea") && !parameter.isEmpty()) {
        if (parameter.startsWith(QLatin1String("serial:")))
            return text(QT_TRANSLATE_NOOP("ShopWindow", "the NMEA receiver at %1"))
                .arg(parameter.mid(7));
        if (parameter.startsWith(QLatin1String("socket://")))
            return text(QT_TRANSLATE_NOOP("ShopWindow", "the NMEA stream at %1"))
                .arg(parameter.mid(9));
        // Neither prefix matched, so whatever remains is taken as a log's location, "qrc:" and
        // "file:" forms included.
        return text(QT_TRANSLATE_NOOP("ShopWindow", "the NMEA log file %1")).arg(parameter);
    }
    // Also reached by "nmea" without a parameter.
    return text(QT_TRANSLATE_NOOP("ShopWindow", "the position source %1")).arg(setting.trimmed());
}
