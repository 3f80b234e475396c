#include "geocluestandin.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QVariantMap>

#include <limits>

namespace {

const QString serviceName = QStringLiteral("org.freedesktop.GeoClue2");
const QString rootPath = QStringLiteral("/org/freedesktop/GeoClue2");
const QString managerPath = QStringLiteral("/org/freedesktop/GeoClue2/Manager");
const QString clientPath = QStringLiteral("/org/freedesktop/GeoClue2/Client/1");
const QString managerInterface = QStringLiteral("org.freedesktop.GeoClue2.Manager");
const QString clientInterface = QStringLiteral("org.freedesktop.GeoClue2.Client");
const QString locationInterface = QStringLiteral("org.freedesktop.GeoClue2.Location");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// What geoclue calls the accuracy of a satellite fix.
constexpr uint exactAccuracyLevel = 8;
int standInCount = 0;

} // namespace

// Every object below the geoclue root, answered by hand: its properties, methods and the
// properties interface.
class GeoclueStandIn::Service : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return QString(); }

    // Returns true once a reply has been sent; false makes Qt D-Bus answer the caller with an
    // error, as for an unknown method or property.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        const QString path = message.path();
        const QString member = message.member();
        if (message.interface() == propertiesInterface) {
            // The first argument, the interface name, is not looked at: properties are kept by
            // path and property name alone.
            const QList<QVariant> args = message.arguments();
            if (member == QLatin1String("Get") && args.size() == 2) {
                const QVariant value = property(path, args.at(1).toString());
                if (!value.isValid())
                    return false;
                // Get is declared to return a variant, so the value is wrapped in QDBusVariant;
                // unwrapped, the reply would carry the bare type and not match the signature.
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
                return true;
            }
            if (member == QLatin1String("Set") && args.size() == 3) {
                set(path, args.at(1).toString(), args.at(2).value<QDBusVariant>().variant());
                connection.send(message.createReply());
                return true;
            }
            if (member == QLatin1String("GetAll") && args.size() == 1) {
                QVariantMap all;
                QMutexLocker lock(&mutex);
                for (auto it = properties[path].cbegin(); it != properties[path].cend(); ++it)
                    all.insert(it.key(), it.value());
                // The copy is complete, so the lock need not be held while the reply goes out.
                lock.unlock();
                connection.send(message.createReply(QVariant::fromValue(all)));
                return true;
            }
            return false;
        }
        if (path == managerPath
            && (member == QLatin1String("GetClient") || member == QLatin1String("CreateClient"))) {
            // Each call gets the same path, so two callers would share one client and its
            // properties.
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(clientPath))));
            return true;
        }
        if (path == clientPath
            && (member == QLatin1String("Start") || member == QLatin1String("Stop"))) {
            // The flag that isStarted() reads and the Active property change under one lock, so
            // they cannot be seen to disagree.
            QMutexLocker lock(&mutex);
            started = member == QLatin1String("Start");
            properties[clientPath][QStringLiteral("Active")] = started;
            lock.unlock();
            connection.send(message.createReply());
            return true;
        }
        return false;
    }

    // Takes the mutex itself, and QMutex is not recursive by default: calling this with the lock
    // held would deadlock. An unknown path or name gives an invalid QVariant, which
    // handleMessage() turns into an error.
    QVariant property(const QString &path, const QString &name)
    {
        QMutexLocker lock(&mutex);
        if (name == QLatin1String("Timestamp") && stamps.contains(path)) {
            // A (tt) structure: seconds and microseconds since the epoch.
            QDBusArgument stamp;
            stamp.beginStructure();
            // The stamp is in milliseconds: 5250 becomes 5 seconds and 250 * 1000 = 250000
            // microseconds. Both must be quint64 to give the two t fields.
            stamp << quint64(stamps.value(path) / 1000)
                  << quint64(stamps.value(path) % 1000 * 1000);
            stamp.endStructure();
            return QVariant::fromValue(stamp);
        }
        return properties.value(path).value(name);
    }

    // Stores the value without checking that the property exists or may be written. The zero
    // TimeThreshold from the constructor does not pass through here, so thresholds holds just what
    // clients set, repeats included.
    void set(const QString &path, const QString &name, const QVariant &value)
    {
        QMutexLocker lock(&mutex);
        properties[path][name] = value;
        if (path == clientPath && name == QLatin1String("TimeThreshold"))
            thresholds << value.toUInt();
    }

    // Guards the four members below, which the service thread and the test's thread both use.
    mutable QMutex mutex;
    QHash<QString, QHash<QString, QVariant>> properties;
    // Milliseconds since the epoch by location path, kept apart from properties because property()
    // has to build a structure from them.
    QHash<QString, qint64> stamps;
    QList<uint> thresholds;
    bool started = false;
};

GeoclueStandIn::GeoclueStandIn(const QString &busAddress)
    : connectionName(QStringLiteral("test-geoclue-%1").arg(++standInCount))
    , connection(QDBusConnection::connectToBus(busAddress, connectionName))
    , service(std::make_unique<Service>())
{
    service->properties[managerPath] = {
        { QStringLiteral("AvailableAccuracyLevel"), exactAccuracyLevel },
        { QStringLiteral("InUse"), false },
    };
    // The C++ type of each value decides its D-Bus type, hence 0u for the unsigned properties. The
    // path "/" stands in until there is a location, so the first LocationUpdated names it as the
    // old one.
    service->properties[clientPath] = {
        { QStringLiteral("Location"), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/"))) },
        { QStringLiteral("DistanceThreshold"), 0u },
        { QStringLiteral("TimeThreshold"), 0u },
        { QStringLiteral("DesktopId"), QString() },
        { QStringLiteral("RequestedAccuracyLevel"), 0u },
        { QStringLiteral("Active"), false },
    };
    if (!connection.isConnected())
        return;
    // Registered first: the bus keeps a helper object beside it, which moves along with it.
    registered = connection.registerVirtualObject(rootPath, service.get(), QDBusConnection::SubPath)
        && connection.registerService(serviceName);
    thread.setObjectName(QStringLiteral("geoclue stand-in"));
    thread.start();
    service->moveToThread(&thread);
}

GeoclueStandIn::~GeoclueStandIn()
{
    // Calls are cut off before the thread is stopped, and the thread has ended before the members,
    // the service among them, are destroyed. If the connection failed, the thread never ran and
    // quit() and wait() return at once.
    if (connection.isConnected()) {
        connection.unregisterService(serviceName);
        connection.unregisterObject(rootPath, QDBusConnection::UnregisterTree);
    }
    QDBusConnection::disconnectFromBus(connectionName);
    thread.quit();
    thread.wait();
}

void GeoclueStandIn::moveTo(double latitude, double longitude, double accuracy, double speed)
{
    // Each location gets a new path, ending in Location/1, then Location/2; earlier ones stay in
    // the table and can still be read.
    const QString path = QStringLiteral("%1/Location/%2").arg(clientPath).arg(++locations);
    QString old;
    {
        // The new object, its stamp and the client's Location change under one lock, so a reader
        // never finds Location pointing at a path without properties.
        QMutexLocker lock(&service->mutex);
        service->properties[path] = {
            { QStringLiteral("Latitude"), latitude },
            { QStringLiteral("Longitude"), longitude },
            { QStringLiteral("Accuracy"), accuracy },
            // geoclue's word for "no height".
            { QStringLiteral("Altitude"), std::numeric_limits<double>::lowest() },
            { QStringLiteral("Speed"), speed },
            { QStringLiteral("Heading"), -1.0 },
            { QStringLiteral("Description"), QString() },
        };
        service->stamps.insert(path, QDateTime::currentMSecsSinceEpoch());
        old = service->properties[clientPath][QStringLiteral("Location")]
                  .value<QDBusObjectPath>()
                  .path();
        service->properties[clientPath][QStringLiteral("Location")]
            = QVariant::fromValue(QDBusObjectPath(path));
    }
    // Announced only after the table is updated and unlocked, since a client may ask for the new
    // object as soon as the signal arrives. It is sent whether or not the client was started.
    QDBusMessage updated = QDBusMessage::createSignal(clientPath, clientInterface,
                                                      QStringLiteral("LocationUpdated"));
    updated << QVariant::fromValue(QDBusObjectPath(old))
            << QVariant::fromValue(QDBusObjectPath(path));
    connection.send(updated);
}

QList<uint> GeoclueStandIn::timeThresholds() const
{
    QMutexLocker lock(&service->mutex);
    return service->thresholds;
}

bool GeoclueStandIn::isStarted() const
{
    QMutexLocker lock(&service->mutex);
    return service->started;
}

QString GeoclueStandIn::desktopId() const
{
    QMutexLocker lock(&service->mutex);
    return service->properties.value(clientPath).value(QStringLiteral("DesktopId")).toString();
}
