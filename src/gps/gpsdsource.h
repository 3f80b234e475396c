#pragma once

#include "gpsdprotocol.h"

#include <QElapsedTimer>
#include <QGeoPositionInfoSource>
#include <QTcpSocket>
#include <QTimer>

#include <optional>

// Positions from a gpsd daemon over its JSON protocol. It behaves like the platform's sources:
// periodic updates at the update interval, one-shot requests with a time-out, errors through
// errorOccurred(). The connection is held only while positions are wanted, and comes back by
// itself, with growing pauses, when gpsd goes away.
class GpsdPositionSource : public QGeoPositionInfoSource
{
    Q_OBJECT

public:
    GpsdPositionSource(const QString &host, quint16 port, QObject *parent = nullptr);
    ~GpsdPositionSource() override;

    QGeoPositionInfo lastKnownPosition(bool satelliteOnly = false) const override;
    PositioningMethods supportedPositioningMethods() const override;
    int minimumUpdateInterval() const override;
    Error error() const override;

    QString host() const { return peerHost; }
    quint16 port() const { return peerPort; }
    // The last error in words, for the user.
    QString errorText() const { return lastErrorText; }

    // The pauses before a reconnection start at first and double up to most.
    void setReconnectDelays(int firstMs, int mostMs);
    // What requestUpdate(0) waits before it reports a time-out.
    void setDefaultRequestTimeout(int ms) { defaultRequestTimeout = ms; }

public slots:
    void startUpdates() override;
    void stopUpdates() override;
    void requestUpdate(int timeout = 0) override;

private:
    bool wanted() const { return running || requestPending; }
    void updateConnection();
    void connectNow();
    void scheduleReconnect();
    void connected();
    void readReports();
    void offer(const QGeoPositionInfo &info);
    void deliverHeld();
    void socketFailed(QAbstractSocket::SocketError socketError);
    void requestTimedOut();
    void deliver(const QGeoPositionInfo &info);
    void fail(Error newError, const QString &text);

    QString peerHost;
    quint16 peerPort;
    QTcpSocket socket;
    QTimer reconnectTimer;
    QTimer requestTimer;
    // The rest of a flood is read on the next turn of the event loop.
    QTimer moreToRead;
    // A fix that came before the interval was up waits here for it; a newer one replaces it.
    QTimer intervalTimer;
    std::optional<QGeoPositionInfo> heldFix;
    QElapsedTimer sinceDelivery;
    Gpsd::LineReader reader;
    QGeoPositionInfo lastPosition;
    Error lastError = NoError;
    QString lastErrorText;
    bool running = false;
    bool requestPending = false;
    int firstDelay = 1000;
    int mostDelay = 30000;
    int nextDelay = 1000;
    int defaultRequestTimeout = 30000;
};
