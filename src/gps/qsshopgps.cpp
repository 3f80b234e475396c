#include "qsshopgps.h"

#include "gpsdsource.h"
#include "nmeareader.h"
#include "positioninfobounds.h"
#include "qssettings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QGeoCoordinate>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QNmeaPositionInfoSource>
#include <QSerialPort>
#include <QTcpSocket>
#include <QUrl>

#include <memory>

// Every fix, for whoever debugs a receiver: QT_LOGGING_RULES="kestrova.position.debug=true".
Q_LOGGING_CATEGORY(lcPosition, "kestrova.position", QtInfoMsg)

namespace {

// The one gate for positions. Qt 6.4's isValid() already turns down a coordinate off the globe;
// the range is spelled out anyway, since distances and the map rely on it and not on Qt.
bool isUsablePosition(const QGeoPositionInfo &info)
{
    if (!info.isValid())
        return false;
    const QGeoCoordinate coordinate = info.coordinate();
    // NaN fails both comparisons, so it is rejected here too.
    return qAbs(coordinate.latitude()) <= 90.0 && qAbs(coordinate.longitude()) <= 180.0;
}

} // namespace

QsShopGps::QsShopGps(QObject *parent)
    : PositionService(parent)
{
    silenceTimer.setSingleShot(true);
    connect(&silenceTimer, &QTimer::timeout, this, &QsShopGps::silenceEnded);
}

void QsShopGps::init()
{
    if (source)
        return;
    QGeoPositionInfoSource *created = createConfiguredSource();
    if (!created) {
        available = false;
        emit startGpsFailed();
        return;
    }
    attach(created);
    // Only after reconfigure(): what the old source was doing, the new one takes over.
    if (updatesRunning)
        startUpdates();
    if (requestOutstanding)
        requestUpdate();
}

void QsShopGps::setSource(QGeoPositionInfoSource *newSource)
{
    if (newSource == source)
        return;
    if (source) {
        source->disconnect(this);
        source->deleteLater();
    }
    source = nullptr;
    if (newSource)
        attach(newSource);
}

void QsShopGps::startUpdates()
{
    if (!source)
        return;
    updatesRunning = true;
    waitForPosition();
    source->startUpdates();
    given = updateInterval();
    source->setUpdateInterval(given);
}

void QsShopGps::stopUpdates()
{
    updatesRunning = false;
    if (!requestOutstanding)
        silenceTimer.stop();
    if (source)
        source->stopUpdates();
}

void QsShopGps::requestUpdate()
{
    if (!source)
        return;
    requestOutstanding = true;
    waitForPosition();
    // 0 leaves the time-out to the source.
    source->requestUpdate(0);
}

void QsShopGps::reconfigure()
{
    setSource(nullptr);
    available = true;
    // The new source gets a fresh minute.
    silenceTimer.stop();
}

qreal QsShopGps::lastHorizontalAccuracy() const
{
    const qreal accuracy = last && last->hasAttribute(QGeoPositionInfo::HorizontalAccuracy)
        ? qreal(last->attribute(QGeoPositionInfo::HorizontalAccuracy))
        : qQNaN();
    // Some sources write a negative value for "not known".
    return accuracy < 0 ? qQNaN() : accuracy;
}

qint64 QsShopGps::lastPositionAge() const
{
    return sinceLast.isValid() ? sinceLast.elapsed() : -1;
}

void QsShopGps::setNoPositionWarningInterval(int ms)
{
    warningMs = ms;
    retimeSilence();
}

qint64 QsShopGps::silenceLimit() const
{
    return qint64(warningMs) + qMax(0, updateInterval() - usualUpdateIntervalMs);
}

void QsShopGps::setWantedInterval(int ms)
{
    wanted = qMax(0, ms);
    const int interval = updateInterval();
    if (source && updatesRunning && interval != given) {
        given = interval;
        source->setUpdateInterval(interval);
    }
    retimeSilence();
}

int QsShopGps::updateInterval() const
{
    return sourceFollowsInterval() ? wanted : usualUpdateIntervalMs;
}

bool QsShopGps::sourceFollowsInterval() const
{
    // Every NMEA source, whether it reads a receiver, a stream or a log, is one of these.
    return source && !qobject_cast<QNmeaPositionInfoSource *>(source.data());
}

void QsShopGps::waitForPosition()
{
    // The wait is counted from its start: repeated requests after time-outs do not restart it.
    if (!silenceTimer.isActive()) {
        silenceSince.start();
        silenceTimer.start(int(updatesRunning ? silenceLimit() : warningMs));
    }
}

void QsShopGps::retimeSilence()
{
    if (!silenceTimer.isActive() || !updatesRunning)
        return;
    silenceTimer.start(int(qMax<qint64>(0, silenceLimit() - silenceSince.elapsed())));
}

void QsShopGps::silenceEnded()
{
    if (updatesRunning || requestOutstanding)
        emit noPositionForAWhile();
}

bool QsShopGps::isAvailable() const
{
    return available;
}

PositionFix QsShopGps::lastPosition() const
{
    return last ? fixOf(*last) : PositionFix();
}

PositionFix QsShopGps::fixOf(const QGeoPositionInfo &info)
{
    PositionFix fix;
    fix.valid = info.isValid();
    const QGeoCoordinate coordinate = info.coordinate();
    fix.latitude = coordinate.latitude();
    fix.longitude = coordinate.longitude();
    fix.altitude = coordinate.altitude();
    fix.timestamp = info.timestamp();
    // An attribute the source did not set reads as NaN, which is what the fix says for it.
    if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy))
        fix.horizontalAccuracy = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
    if (info.hasAttribute(QGeoPositionInfo::GroundSpeed))
        fix.groundSpeed = info.attribute(QGeoPositionInfo::GroundSpeed);
    return fix;
}

void QsShopGps::positionUpdated(const QGeoPositionInfo &fix)
{
    // Whatever the source, a value past what is physically possible goes no further.
    const QGeoPositionInfo info = PositionBounds::withinBounds(fix);
    if (isUsablePosition(info)) {
        last = info;
        sinceLast.start();
        requestOutstanding = false;
        // A new silence is counted from this position on; it is told again if it lasts.
        silenceTimer.stop();
        if (updatesRunning) {
            silenceSince.start();
            silenceTimer.start(int(silenceLimit()));
        }
        const QGeoCoordinate coordinate = info.coordinate();
        emit coordinateUpdated(qreal(coordinate.longitude()), qreal(coordinate.latitude()),
                               qreal(coordinate.altitude()));
    }
    qCDebug(lcPosition) << "Position updated:" << info;
}

void QsShopGps::updateTimeout()
{
    emit coordinateRequestTimeout();
}

QGeoPositionInfoSource *QsShopGps::createConfiguredSource()
{
    const PositionSourceChoice choice
        = parsePositionSource(QsSettings::instance().positionSource());
    // Qt 6.4's geoclue source names the program to geoclue by this parameter only, else by the
    // executable's name, which matches no desktop entry; geoclue's agent decides by the entry.
    QVariantMap parameters = choice.parameters;
    if (!QGuiApplication::desktopFileName().isEmpty()
        && (choice.platformDefault || choice.plugin == QLatin1String("geoclue2")))
        parameters.insert(QStringLiteral("desktopId"), QGuiApplication::desktopFileName());
    if (choice.platformDefault)
        return QGeoPositionInfoSource::createDefaultSource(parameters, this);
    if (choice.plugin.isEmpty())
        return nullptr;
    if (choice.plugin == QLatin1String("gpsd")) {
        if (choice.parameters.isEmpty())
            return nullptr;
        return new GpsdPositionSource(
            choice.parameters.value(QStringLiteral("gpsd.host")).toString(),
            quint16(choice.parameters.value(QStringLiteral("gpsd.port")).toInt()), this);
    }
    const QString parameter
        = choice.parameters.value(choice.plugin + QLatin1String(".source")).toString();
    if (choice.plugin == QLatin1String("nmea")) {
        if (parameter.startsWith(QLatin1String("socket:")))
            return createNmeaSocketSource(parameter);
        if (parameter.startsWith(QLatin1String("serial:")))
            return createNmeaSerialSource(parameter.mid(7));
        if (!parameter.isEmpty())
            return createNmeaLogSource(parameter);
    }
    return QGeoPositionInfoSource::createSource(choice.plugin, parameters, this);
}

// A receiver on the network is outside input: its stream passes our bounded reader before Qt's
// parser sees a byte, which the plugin's own socket would not allow.
QGeoPositionInfoSource *QsShopGps::createNmeaSocketSource(const QString &address)
{
    const QUrl url(address);
    if (!url.isValid() || url.host().isEmpty() || url.port() <= 0)
        return nullptr;
    auto *nmea = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::RealTimeMode, this);
    auto *socket = new QTcpSocket(nmea);
    // What the reader has not taken yet stays small even when the receiver floods us.
    socket->setReadBufferSize(64 * 1024);
    auto *reader = new NmeaLineReader(socket, nmea);
    nmea->setDevice(reader);
    // Qt's parser does not notice that its device ended; losing the receiver is an error of the
    // source, as it is with the platform's own sources.
    const auto lost = [nmea] { emit nmea->errorOccurred(QGeoPositionInfoSource::AccessError); };
    connect(socket, &QTcpSocket::disconnected, nmea, lost);
    connect(socket, &QTcpSocket::errorOccurred, nmea, [lost](QAbstractSocket::SocketError e) {
        if (e != QAbstractSocket::RemoteHostClosedError) // that one ends in disconnected()
            lost();
    });
    socket->connectToHost(url.host(), quint16(url.port()), QIODevice::ReadOnly);
    return nmea;
}

// A receiver on a serial port is outside input as well: we open the port ourselves so that its
// bytes pass the bounded reader.
QGeoPositionInfoSource *QsShopGps::createNmeaSerialSource(const QString &portName)
{
    // The plugin's search for a known receiver ("serial:" alone) is not offered: it would pick
    // a device the user never named.
    if (portName.trimmed().isEmpty())
        return nullptr;
    auto *nmea = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::RealTimeMode, this);
    auto *port = new QSerialPort(portName.trimmed(), nmea);
    port->setReadBufferSize(64 * 1024);
    // The setting names only the device; 4800 8N1 is the NMEA 0183 standard rate, the one the
    // nmea plugin used as well. Receivers at other rates are reached through gpsd, which finds
    // the rate itself.
    port->setBaudRate(QSerialPort::Baud4800);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    auto *reader = new NmeaLineReader(port, nmea);
    nmea->setDevice(reader);
    const auto lost = [nmea] { emit nmea->errorOccurred(QGeoPositionInfoSource::AccessError); };
    if (!port->open(QIODevice::ReadOnly)) {
        // Told once the source is attached, as a socket's failure to connect is.
        QMetaObject::invokeMethod(nmea, lost, Qt::QueuedConnection);
        return nmea;
    }
    connect(port, &QSerialPort::errorOccurred, nmea, [port, lost](QSerialPort::SerialPortError e) {
        if (e == QSerialPort::NoError || e == QSerialPort::TimeoutError || !port->isOpen())
            return;
        lost();
        // A device that went away (a pseudo-terminal reports a read error, a USB one a resource
        // error) fails on every read: stop reading it, so it is told once and costs no time.
        port->close();
    });
    return nmea;
}

// A recorded log replays with its own timestamps; it passes the same bounded reader, since a
// log is anybody's file.
QGeoPositionInfoSource *QsShopGps::createNmeaLogSource(const QString &location)
{
    QString path = location;
    if (location.startsWith(QLatin1String("qrc:")))
        path = QLatin1Char(':') + QUrl(location).path();
    else if (const QUrl url(location); url.isLocalFile())
        path = url.toLocalFile();
    auto file = std::make_unique<QFile>(path);
    // A log that is not there makes no source, so the window says GPS cannot start.
    if (!file->open(QIODevice::ReadOnly))
        return nullptr;
    auto *nmea = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode, this);
    file->setParent(nmea);
    auto *reader = new NmeaLineReader(file.release(), nmea);
    nmea->setDevice(reader);
    return nmea;
}

void QsShopGps::attach(QGeoPositionInfoSource *newSource)
{
    source = newSource;
    source->setParent(this);
    given = 0;
    // Without this geoclue serves city-level positions and never starts a receiver.
    source->setPreferredPositioningMethods(QGeoPositionInfoSource::SatellitePositioningMethods);
    connect(source, &QGeoPositionInfoSource::positionUpdated, this, &QsShopGps::positionUpdated);
    // Qt 6 reports a request that ran out of time as an error rather than a signal of its own.
    connect(source, &QGeoPositionInfoSource::errorOccurred, this, &QsShopGps::sourceError);
}

void QsShopGps::sourceError(QGeoPositionInfoSource::Error error)
{
    if (error == QGeoPositionInfoSource::UpdateTimeoutError) {
        // The window asks again inside this call if it still waits.
        requestOutstanding = false;
        updateTimeout();
        if (!updatesRunning && !requestOutstanding)
            silenceTimer.stop();
        return;
    }
    if (error == QGeoPositionInfoSource::NoError)
        return;
    const auto text
        = [](const char *words) { return QCoreApplication::translate("ShopWindow", words); };
    QString reason;
    if (auto *gpsd = qobject_cast<GpsdPositionSource *>(source.data()))
        reason = gpsd->errorText();
    // A receiver on the network: its socket knows best what went wrong.
    else if (const auto *socket = source ? source->findChild<QTcpSocket *>() : nullptr;
             socket && socket->error() != QAbstractSocket::UnknownSocketError)
        reason = socket->errorString();
    // A receiver on a serial port: its port knows why it cannot be opened. Once reading fails,
    // the system's words are about whatever call came last, so ours are plainer.
    else if (const auto *port = source ? source->findChild<QSerialPort *>() : nullptr;
             port && port->error() != QSerialPort::NoError) {
        if (port->error() == QSerialPort::ReadError || port->error() == QSerialPort::ResourceError)
            reason = text(QT_TRANSLATE_NOOP("ShopWindow", "the receiver was disconnected"));
        else
            reason = port->errorString();
    }
    if (reason.isEmpty()) {
        switch (error) {
        case QGeoPositionInfoSource::AccessError:
            reason = text(QT_TRANSLATE_NOOP("ShopWindow", "access was denied"));
            break;
        case QGeoPositionInfoSource::ClosedError:
            reason = text(QT_TRANSLATE_NOOP("ShopWindow", "the source was closed"));
            break;
        default:
            // What the nmea plugin reports for a socket or device it cannot open.
            reason = text(QT_TRANSLATE_NOOP("ShopWindow", "it cannot be reached or read"));
            break;
        }
    }
    const QString words
        = text(QT_TRANSLATE_NOOP("ShopWindow", "Positions from %1 failed: %2."))
              .arg(describePositionSource(QsSettings::instance().positionSource()), reason);
    emit sourceFailed(words);
}

// What the program looks up when it loads this library: the one way it makes a service.
extern "C" Q_DECL_EXPORT PositionService *kestrova_positions_create(QObject *parent)
{
    return new QsShopGps(parent);
}
