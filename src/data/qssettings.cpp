/*
 * Reads and writes the program's settings as key-value pairs in a QSettings store, keeping no copy
 * of its own. Getters go through readKey with a key and a default, setters through writeKey, and
 * each of these calls works on a short-lived Store. The keys needed at start have helpers that
 * take a store already open, so startValues can read them all from one Store while the single
 * getters pass a temporary.
 */
#include "qssettings.h"

#include <QSettings>

namespace {

// Passing both names explicitly keeps the location of the settings independent of whatever names
// the application object carries, or whether one exists yet.
class Store : public QSettings
{
public:
    Store()
        : QSettings(QString::fromLatin1(QsSettings::organizationName()),
                    QString::fromLatin1(QsSettings::applicationName()))
    {
    }
};

QVariant readKey(const QSettings &store, const char *key, const QVariant &defaultValue)
{
    // The default stands in only for a missing key. A stored value that does not convert is
    // handled by the caller's conversion instead, so text that is no number reads as 0 through
    // toInt().
    return store.value(QLatin1String(key), defaultValue);
}

QVariant readKey(const char *key, const QVariant &defaultValue)
{
    // The temporary Store lives until the end of this full expression, long enough for the read,
    // and the result is returned by value.
    return readKey(Store(), key, defaultValue);
}

// The keys read at start, shared by their getters and the start-up batch so the two cannot
// come to disagree on a name or a default.
bool gpsEnabledIn(const QSettings &store)
{
    return readKey(store, "GpsEnabled", false).toBool();
}

bool gpsAutoStartIn(const QSettings &store)
{
    return readKey(store, "GpsAutoStart", false).toBool();
}

bool trackAutoStartIn(const QSettings &store)
{
    return readKey(store, "TrackAutoStart", false).toBool();
}

QString soundFileNameIn(const QSettings &store)
{
    return readKey(store, "SoundFileName", QString()).toString();
}

int languageIdIn(const QSettings &store)
{
    return readKey(store, "LanguageId", 0).toInt();
}

QString syncServerIn(const QSettings &store)
{
    return readKey(store, "SyncServer", QString()).toString();
}

QString syncUserIn(const QSettings &store)
{
    return readKey(store, "SyncUser", QString()).toString();
}

// Setters spell the key again, so it has to match the getter's literal exactly; otherwise the
// getter would go on returning its default.
void writeKey(const char *key, const QVariant &value)
{
    Store store;
    store.setValue(QLatin1String(key), value);
}

} // namespace

QsSettings &QsSettings::instance()
{
    // Built on the first call and shared from then on; the private constructor keeps other code
    // from making a second one.
    static QsSettings settings;
    return settings;
}

QsStartSettings QsSettings::startValues() const
{
    // Opened once: each opening stats the file and builds its own view of it.
    const Store store;
    QsStartSettings values;
    values.gpsEnabled = gpsEnabledIn(store);
    values.gpsAutoStart = gpsAutoStartIn(store);
    values.trackAutoStart = trackAutoStartIn(store);
    values.soundFileName = soundFileNameIn(store);
    values.languageId = languageIdIn(store);
    values.syncServer = syncServerIn(store);
    values.syncUser = syncUserIn(store);
    return values;
}

bool QsSettings::gpsEnabled() const
{
    return gpsEnabledIn(Store());
}

void QsSettings::setGpsEnabled(const bool &value)
{
    writeKey("GpsEnabled", value);
}

bool QsSettings::gpsAutoStart() const
{
    return gpsAutoStartIn(Store());
}

void QsSettings::setGpsAutoStart(const bool &value)
{
    writeKey("GpsAutoStart", value);
}

bool QsSettings::trackAutoStart() const
{
    return trackAutoStartIn(Store());
}

void QsSettings::setTrackAutoStart(const bool &value)
{
    writeKey("TrackAutoStart", value);
}

QString QsSettings::soundFileName() const
{
    return soundFileNameIn(Store());
}

void QsSettings::setSoundFileName(const QString &value)
{
    writeKey("SoundFileName", value);
}

int QsSettings::languageId() const
{
    return languageIdIn(Store());
}

void QsSettings::setLanguageId(const int &value)
{
    writeKey("LanguageId", value);
}

qreal QsSettings::lastLatitude() const
{
    // Narrowing to float rounds the angle: between 32 and 64 degrees neighbouring floats lie 2^-18
    // degrees apart, about 0.4 m on the ground. A key never written gives 0, the same as a real
    // position on the equator.
    return readKey("LastLatitude", 0).toFloat();
}

void QsSettings::setLastLatitude(const qreal &value)
{
    writeKey("LastLatitude", static_cast<float>(value));
}

qreal QsSettings::lastLongitude() const
{
    // Steps are coarser for large longitudes: from 128 degrees up they are 2^-16 degrees, about
    // 1.7 m at the equator.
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
    // An empty string stored under this key is returned as it is and does not bring the default
    // back.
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
    return syncServerIn(Store());
}

void QsSettings::setSyncServer(const QString &value)
{
    writeKey("SyncServer", value);
}

QString QsSettings::syncUser() const
{
    return syncUserIn(Store());
}

void QsSettings::setSyncUser(const QString &value)
{
    writeKey("SyncUser", value);
}

bool QsSettings::notifications() const
{
    // On until a false is stored, unlike the GPS switches, which start off.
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
