#include "gpsdsource.h"

#include <QCoreApplication>

namespace {
// A report may come a little early against the interval; gpsd reports once a second.
constexpr int intervalSlackMs = 100;
// Bounds one read, so a flooding peer cannot keep the event loop in here.
constexpr qint64 readChunk = 64 * 1024;
} // namespace

GpsdPositionSource::GpsdPositionSource(const QString &host, quint16 port, QObject *parent)
    : QGeoPositionInfoSource(parent)
    , peerHost(host)
    , peerPort(port)
{
    reconnectTimer.setSingleShot(true);
    requestTimer.setSingleShot(true);
    connect(&reconnectTimer, &QTimer::timeout, this, &GpsdPositionSource::connectNow);
    connect(&requestTimer, &QTimer::timeout, this, &GpsdPositionSource::requestTimedOut);
    connect(&socket, &QTcpSocket::connected, this, &GpsdPositionSource::connected);
    connect(&socket, &QTcpSocket::readyRead, this, &GpsdPositionSource::readReports);
    connect(&socket, &QTcpSocket::errorOccurred, this, &GpsdPositionSource::socketFailed);
    connect(&socket, &QTcpSocket::disconnected, this, &GpsdPositionSource::scheduleReconnect);
}

GpsdPositionSource::~GpsdPositionSource()
{
    // No signal of the socket may reach a half-destroyed source.
    socket.disconnect(this);
    socket.abort();
}

QGeoPositionInfo GpsdPositionSource::lastKnownPosition(bool) const
{
    return lastPosition;
}

QGeoPositionInfoSource::PositioningMethods GpsdPositionSource::supportedPositioningMethods() const
{
    return SatellitePositioningMethods;
}

int GpsdPositionSource::minimumUpdateInterval() const
{
    return 1000;
}

QGeoPositionInfoSource::Error GpsdPositionSource::error() const
{
    return lastError;
}

void GpsdPositionSource::setReconnectDelays(int firstMs, int mostMs)
{
    firstDelay = qMax(1, firstMs);
    mostDelay = qMax(firstDelay, mostMs);
    nextDelay = firstDelay;
}

void GpsdPositionSource::startUpdates()
{
    lastError = NoError;
    if (!running)
        sinceDelivery.invalidate();
    running = true;
    updateConnection();
}

void GpsdPositionSource::stopUpdates()
{
    running = false;
    updateConnection();
}

void GpsdPositionSource::requestUpdate(int timeout)
{
    lastError = NoError;
    if (timeout < 0) {
        fail(UpdateTimeoutError, QCoreApplication::translate("ShopWindow", "Invalid time-out"));
        return;
    }
    requestPending = true;
    requestTimer.start(timeout == 0 ? defaultRequestTimeout : timeout);
    updateConnection();
}

void GpsdPositionSource::updateConnection()
{
    if (wanted()) {
        if (socket.state() == QAbstractSocket::UnconnectedState && !reconnectTimer.isActive())
            connectNow();
        return;
    }
    reconnectTimer.stop();
    if (socket.state() == QAbstractSocket::ConnectedState)
        socket.write(Gpsd::unwatchCommand());
    // gpsd stops the receiver once its last watcher leaves.
    socket.disconnectFromHost();
}

void GpsdPositionSource::connectNow()
{
    if (!wanted() || socket.state() != QAbstractSocket::UnconnectedState)
        return;
    reader.reset();
    socket.connectToHost(peerHost, peerPort);
}

void GpsdPositionSource::scheduleReconnect()
{
    if (!wanted() || reconnectTimer.isActive())
        return;
    reconnectTimer.start(nextDelay);
    nextDelay = qMin(nextDelay * 2, mostDelay);
}

void GpsdPositionSource::connected()
{
    nextDelay = firstDelay;
    socket.write(Gpsd::watchCommand());
}

void GpsdPositionSource::readReports()
{
    while (socket.bytesAvailable() > 0) {
        const QByteArray data = socket.read(readChunk);
        if (data.isEmpty())
            break;
        for (const QByteArray &line : reader.feed(data)) {
            if (const std::optional<QGeoPositionInfo> info = Gpsd::positionFromReport(line))
                deliver(*info);
        }
    }
}

void GpsdPositionSource::socketFailed(QAbstractSocket::SocketError socketError)
{
    if (!wanted())
        return;
    if (socketError == QAbstractSocket::RemoteHostClosedError)
        fail(ClosedError, QCoreApplication::translate("ShopWindow", "gpsd closed the connection"));
    else
        fail(AccessError, socket.errorString());
    scheduleReconnect();
}

void GpsdPositionSource::requestTimedOut()
{
    if (!requestPending)
        return;
    requestPending = false;
    fail(UpdateTimeoutError, QCoreApplication::translate("ShopWindow", "No position in time"));
    updateConnection();
}

void GpsdPositionSource::deliver(const QGeoPositionInfo &info)
{
    lastPosition = info;
    const bool answersRequest = requestPending;
    const bool intervalPassed = !sinceDelivery.isValid()
        || sinceDelivery.elapsed() + intervalSlackMs >= qint64(updateInterval());
    if (!answersRequest && !(running && intervalPassed))
        return;
    requestPending = false;
    requestTimer.stop();
    sinceDelivery.start();
    if (!running)
        updateConnection();
    emit positionUpdated(info);
}

void GpsdPositionSource::fail(Error newError, const QString &text)
{
    lastError = newError;
    lastErrorText = text;
    emit errorOccurred(newError);
}
