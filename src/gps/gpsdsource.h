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
// itself, with growing pauses, when gpsd goes away. Past an interval of 30 s the watch is closed
// between fixes and opened again shortly before the next one is due, so gpsd may let the
// receiver sleep.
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

    // Intervals longer than this close the watch between fixes.
    static constexpr int restingIntervalMs = 30000;
    // How long before a fix is due the watch opens again: time for a receiver that slept to
    // find its place. Tests lengthen it to see the watch come back soon.
    void setWakeLead(int ms);
    static constexpr int defaultWakeLeadMs = 10000;
    // The watch is closed until the next fix is nearly due.
    bool isResting() const { return resting; }

    void setUpdateInterval(int msec) override;

public slots:
    void startUpdates() override;
    void stopUpdates() override;
    void requestUpdate(int timeout = 0) override;

private:
    bool wanted() const { return (running && !resting) || requestPending; }
    // After a fix: rests while the interval allows it, and wakes when it no longer does.
    void planRest();
    void wake();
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
    // Opens the watch again before the next fix is due.
    QTimer wakeTimer;
    std::optional<QGeoPositionInfo> heldFix;
    QElapsedTimer sinceDelivery;
    Gpsd::LineReader reader;
    QGeoPositionInfo lastPosition;
    Error lastError = NoError;
    QString lastErrorText;
    bool running = false;
    bool requestPending = false;
    bool resting = false;
    int wakeLead = defaultWakeLeadMs;
    int firstDelay = 1000;
    int mostDelay = 30000;
    int nextDelay = 1000;
    int defaultRequestTimeout = 30000;
};
