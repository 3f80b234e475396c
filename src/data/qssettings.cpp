#include "qssettings.h"

#include <QSettings>

namespace {

QVariant readKey(const char *key, const QVariant &defaultValue)
{
    const QSettings store(QString::fromLatin1(QsSettings::organizationName()),
                          QString::fromLatin1(QsSettings::applicationName()));
    return store.value(QLatin1String(key), defaultValue);
}

void writeKey(const char *key, const QVariant &value)
{
    QSettings store(QString::fromLatin1(QsSettings::organizationName()),
                    QString::fromLatin1(QsSettings::applicationName()));
    store.setValue(QLatin1String(key), value);
}

} // namespace

QsSettings &QsSettings::instance()
{
    static QsSettings settings;
    return settings;
}

bool QsSettings::gpsEnabled() const
{
    return readKey("GpsEnabled", false).toBool();
}

void QsSettings::setGpsEnabled(const bool &value)
{
    writeKey("GpsEnabled", value);
}

bool QsSettings::gpsAutoStart() const
{
    return readKey("GpsAutoStart", false).toBool();
}

void QsSettings::setGpsAutoStart(const bool &value)
{
    writeKey("GpsAutoStart", value);
}

bool QsSettings::trackAutoStart() const
{
    return readKey("TrackAutoStart", false).toBool();
}

void QsSettings::setTrackAutoStart(const bool &value)
{
    writeKey("TrackAutoStart", value);
}

QString QsSettings::soundFileName() const
{
    return readKey("SoundFileName", QString()).toString();
}

void QsSettings::setSoundFileName(const QString &value)
{
    writeKey("SoundFileName", value);
}

int QsSettings::languageId() const
{
    return readKey("LanguageId", 0).toInt();
}

void QsSettings::setLanguageId(const int &value)
{
    writeKey("LanguageId", value);
}

qreal QsSettings::lastLatitude() const
{
    return readKey("LastLatitude", 0).toFloat();
}

void QsSettings::setLastLatitude(const qreal &value)
{
    writeKey("LastLatitude", static_cast<float>(value));
}

qreal QsSettings::lastLongitude() const
{
    return readKey("LastLongitude", 0).toFloat();
}

void QsSettings::setLastLongitude(const qreal &value)
{
    writeKey("LastLongitude", static_cast<float>(value));
}

QString QsSettings::defaultNetworkConfiguration() const
{
    return readKey("DefaultNetworkConfiguration", QVariant()).toString();
}

void QsSettings::setDefaultNetworkConfiguration(const QString &value)
{
    writeKey("DefaultNetworkConfiguration", value);
}

QString QsSettings::tileServer() const
{
    return readKey("TileServer", QStringLiteral("https://tile.openstreetmap.org")).toString();
}

QString QsSettings::reportAddress() const
{
    return readKey("ReportAddress", QStringLiteral("kestrova@orvell.org")).toString();
}

QString QsSettings::positionSource() const
{
    return readKey("PositionSource", QString()).toString();
}

void QsSettings::setPositionSource(const QString &value)
{
    writeKey("PositionSource", value);
}

QString QsSettings::syncServer() const
{
    return readKey("SyncServer", QString()).toString();
}

void QsSettings::setSyncServer(const QString &value)
{
    writeKey("SyncServer", value);
}

QString QsSettings::syncUser() const
{
    return readKey("SyncUser", QString()).toString();
}

void QsSettings::setSyncUser(const QString &value)
{
    writeKey("SyncUser", value);
}

bool QsSettings::notifications() const
{
    return readKey("Notifications", true).toBool();
}

void QsSettings::setNotifications(const bool &value)
{
    writeKey("Notifications", value);
}

bool QsSettings::backgroundTracking() const
{
    return readKey("BackgroundTracking", true).toBool();
}

void QsSettings::setBackgroundTracking(const bool &value)
{
    writeKey("BackgroundTracking", value);
}

bool QsSettings::walkOrder() const
{
    return readKey("WalkOrder", true).toBool();
}

void QsSettings::setWalkOrder(const bool &value)
{
    writeKey("WalkOrder", value);
}
