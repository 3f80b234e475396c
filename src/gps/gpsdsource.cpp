#include "gpsdsource.h"

#include <QCoreApplication>

#include <limits>

namespace {
// A report may come a little early against the interval; gpsd reports once a second.
constexpr int intervalSlackMs = 100;
// Bounds one read and what the socket holds, so a flooding peer is slowed by TCP itself.
constexpr qint64 readChunk = 64 * 1024;
constexpr qint64 socketBuffer = 256 * 1024;
// One pass over the socket leaves the event loop this soon; the rest waits for the next turn.
constexpr qint64 passBudgetNs = 4'000'000;
} // namespace

GpsdPositionSource::GpsdPositionSource(const QString &host, quint16 port, QObject *parent)
    : QGeoPositionInfoSource(parent)
    , peerHost(host)
    , peerPort(port)
{
    reconnectTimer.setSingleShot(true);
    requestTimer.setSingleShot(true);
    moreToRead.setSingleShot(true);
    moreToRead.setInterval(0);
    intervalTimer.setSingleShot(true);
    wakeTimer.setSingleShot(true);
    socket.setReadBufferSize(socketBuffer);
    connect(&moreToRead, &QTimer::timeout, this, &GpsdPositionSource::readReports);
    connect(&intervalTimer, &QTimer::timeout, this, &GpsdPositionSource::deliverHeld);
    connect(&wakeTimer, &QTimer::timeout, this, &GpsdPositionSource::wake);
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

void GpsdPositionSource::setWakeLead(int ms)
{
    wakeLead = qMax(0, ms);
    if (resting)
        planRest();
}

void GpsdPositionSource::setUpdateInterval(int msec)
{
    QGeoPositionInfoSource::setUpdateInterval(msec);
    if (!running || !sinceDelivery.isValid())
        return;
    // A longer interval may leave time to rest, a shorter one none.
    planRest();
    if (heldFix && intervalTimer.isActive()) {
        // The held fix goes out when the new interval is up, at once if it already is.
        const qint64 wait = qint64(updateInterval()) - intervalSlackMs - sinceDelivery.elapsed();
        intervalTimer.start(int(qBound<qint64>(0, wait, qint64(std::numeric_limits<int>::max()))));
    }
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
    resting = false;
    wakeTimer.stop();
    intervalTimer.stop();
    heldFix.reset();
    updateConnection();
}

void GpsdPositionSource::planRest()
{
    const int interval = updateInterval();
    if (!running || interval <= restingIntervalMs || !sinceDelivery.isValid()) {
        wake();
        return;
    }
    const qint64 untilWake = qint64(interval) - wakeLead - sinceDelivery.elapsed();
    if (untilWake <= 0) {
        wake();
        return;
    }
    wakeTimer.start(int(qMin<qint64>(untilWake, std::numeric_limits<int>::max())));
    resting = true;
    heldFix.reset();
    intervalTimer.stop();
    // Also after a request that was answered while resting: the watch it opened closes.
    updateConnection();
}

void GpsdPositionSource::wake()
{
    wakeTimer.stop();
    if (!resting)
        return;
    resting = false;
    // A fresh start: the pauses after a failure begin small again.
    nextDelay = firstDelay;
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
    QElapsedTimer pass;
    pass.start();
    std::optional<QGeoPositionInfo> newest;
    while (socket.bytesAvailable() > 0 && pass.nsecsElapsed() < passBudgetNs) {
        const QByteArray data = socket.read(readChunk);
        if (data.isEmpty())
            break;
        const QList<QByteArray> lines = reader.feed(data);
        // Only the newest fix of a pass is used, so the lines are read from the last one back
        // and the older ones are never parsed.
        for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
            if (std::optional<QGeoPositionInfo> info = Gpsd::positionFromReport(*line)) {
                newest = std::move(info);
                break;
            }
            if (pass.nsecsElapsed() >= passBudgetNs)
                break;
        }
    }
    if (socket.bytesAvailable() > 0)
        moreToRead.start();
    if (newest)
        offer(*newest);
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

void GpsdPositionSource::offer(const QGeoPositionInfo &info)
{
    // What was still on its way when the watch closed is not the fix that is due.
    if (!wanted())
        return;
    lastPosition = info;
    const bool answersRequest = requestPending;
    const qint64 wait = sinceDelivery.isValid()
        ? qint64(updateInterval()) - intervalSlackMs - sinceDelivery.elapsed()
        : 0;
    if (answersRequest || (running && wait <= 0)) {
        deliver(info);
        return;
    }
    if (!running)
        return;
    heldFix = info;
    if (!intervalTimer.isActive())
        intervalTimer.start(int(qMin<qint64>(wait, std::numeric_limits<int>::max())));
}

void GpsdPositionSource::deliverHeld()
{
    if (!heldFix || !running)
        return;
    const QGeoPositionInfo info = *heldFix;
    deliver(info);
}

void GpsdPositionSource::deliver(const QGeoPositionInfo &info)
{
    heldFix.reset();
    intervalTimer.stop();
    requestPending = false;
    requestTimer.stop();
    sinceDelivery.start();
    if (!running)
        updateConnection();
    emit positionUpdated(info);
    // Whoever took the fix may have set a new interval or stopped the updates meanwhile.
    if (running)
        planRest();
}

void GpsdPositionSource::fail(Error newError, const QString &text)
{
    lastError = newError;
    lastErrorText = text;
    emit errorOccurred(newError);
}
