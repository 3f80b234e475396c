#include "qsshopgps.h"

#include "nmeareader.h"
#include "qssettings.h"

#include <QDebug>
#include <QGeoCoordinate>
#include <QLoggingCategory>
#include <QNmeaPositionInfoSource>
#include <QTcpSocket>
#include <QUrl>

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

PositionSourceChoice parsePositionSource(const QString &setting)
{
    PositionSourceChoice choice;
    const QString text = setting.trimmed();
    if (text.isEmpty())
        return choice;

    choice.platformDefault = false;
    // Only the first colon separates: parameters such as "serial:/dev/ttyUSB0" have their own.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    choice.plugin = text.left(colon).trimmed();
    if (colon < 0 || choice.plugin.isEmpty())
        return choice;
    const QString parameter = text.mid(colon + 1).trimmed();
    if (!parameter.isEmpty())
        choice.parameters.insert(choice.plugin + QLatin1String(".source"), parameter);
    return choice;
}

QsShopGps::QsShopGps(QObject *parent)
    : QObject(parent)
{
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
    source->startUpdates();
    source->setUpdateInterval(3000);
}

void QsShopGps::stopUpdates()
{
    if (source)
        source->stopUpdates();
}

void QsShopGps::requestUpdate()
{
    // 0 leaves the time-out to the source.
    if (source)
        source->requestUpdate(0);
}

bool QsShopGps::isAvailable() const
{
    return available;
}

qreal QsShopGps::distance(qreal lat1, qreal lon1, qreal lat2, qreal lon2) const
{
    QGeoCoordinate first;
    first.setLongitude(double(lon1));
    first.setLatitude(double(lat1));
    QGeoCoordinate second;
    second.setLongitude(double(lon2));
    second.setLatitude(double(lat2));
    return qreal(first.distanceTo(second));
}

void QsShopGps::positionUpdated(const QGeoPositionInfo &info)
{
    if (isUsablePosition(info)) {
        last = info;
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
    if (choice.platformDefault)
        return QGeoPositionInfoSource::createDefaultSource(this);
    if (choice.plugin.isEmpty())
        return nullptr;
    const QString parameter
        = choice.parameters.value(choice.plugin + QLatin1String(".source")).toString();
    if (choice.plugin == QLatin1String("nmea") && parameter.startsWith(QLatin1String("socket:")))
        return createNmeaSocketSource(parameter);
    return QGeoPositionInfoSource::createSource(choice.plugin, choice.parameters, this);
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

void QsShopGps::attach(QGeoPositionInfoSource *newSource)
{
    source = newSource;
    source->setParent(this);
    connect(source, &QGeoPositionInfoSource::positionUpdated, this, &QsShopGps::positionUpdated);
    // Qt 6 reports a request that ran out of time as an error rather than a signal of its own.
    connect(source, &QGeoPositionInfoSource::errorOccurred, this, &QsShopGps::sourceError);
}

void QsShopGps::sourceError(QGeoPositionInfoSource::Error error)
{
    if (error == QGeoPositionInfoSource::UpdateTimeoutError)
        updateTimeout();
}
