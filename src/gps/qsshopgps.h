#pragma once

#include "tracking.h"

#include <QElapsedTimer>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <optional>

// What the PositionSource setting asks for: the platform's default source, or a named
// positioning plugin with the parameters it is created with.
struct PositionSourceChoice
{
    bool platformDefault = true;
    QString plugin;
    QVariantMap parameters;
};

// Empty: the platform default. Otherwise "plugin" or "plugin:parameter"; the parameter is passed
// as "<plugin>.source", which is the key the nmea plugin reads. "gpsd" and "gpsd://HOST:PORT"
// name our own gpsd client; its parameters are "gpsd.host" and "gpsd.port" (none if the address
// is unusable).
PositionSourceChoice parsePositionSource(const QString &setting);

// The source in words for the user ("gpsd at 127.0.0.1:2947", "the system location service").
QString describePositionSource(const QString &setting);

// The program's only contact with the positioning service: hides whether a source exists and
// turns its updates into plain numbers.
class QsShopGps : public QObject
{
    Q_OBJECT

public:
    explicit QsShopGps(QObject *parent = nullptr);

    void init();
    // Lets a test hand in a source of its own; init() then has nothing left to do.
    void setSource(QGeoPositionInfoSource *newSource);
    void startUpdates();
    void stopUpdates();
    void requestUpdate();
    bool isAvailable() const;
    qreal distance(qreal lat1, qreal lon1, qreal lat2, qreal lon2) const;
    // The last position passed on, with what the source said about it (accuracy, time).
    QGeoPositionInfo lastPosition() const { return last ? *last : QGeoPositionInfo(); }

    // Drops the source and forgets that none could be made, so that init() makes the newly
    // chosen one; updates that ran, and a request that waited, go on with it.
    void reconfigure();
    // Its horizontal accuracy in metres, NaN where the source does not know it.
    qreal lastHorizontalAccuracy() const;
    // Milliseconds since the last usable position arrived, or -1 before the first one. Counted
    // from its arrival, not its timestamp: a replayed log carries old times.
    qint64 lastPositionAge() const;
    // How long positions may stay away past their time before noPositionForAWhile(); tests
    // shorten it.
    void setNoPositionWarningInterval(int ms);
    int noPositionWarningInterval() const { return warningMs; }
    static constexpr int defaultNoPositionWarningMs = int(Tracking::positionSilenceMs);
    // The silence after the last position that is worth telling: the warning interval, and
    // the time by which the interval asked of the source is longer than the usual one.
    qint64 silenceLimit() const;

    // The pace positions are wanted at while updates run, in ms. A source that sets its own
    // pace (the system location service, gpsd) is asked for it; an NMEA receiver or log keeps
    // the usual one, since its positions are only read and reading fewer saves nothing.
    void setWantedInterval(int ms);
    int wantedInterval() const { return wanted; }
    // What the source is asked for: the wanted interval, or the usual one where it is not
    // followed.
    int updateInterval() const;
    bool updatesActive() const { return updatesRunning; }
    static constexpr int usualUpdateIntervalMs = 3000;

signals:
    void startGpsFailed();
    void coordinateUpdated(qreal longitude, qreal latitude, qreal altitude);
    void coordinateRequestTimeout();
    // Updates or a request have waited the warning interval without a position; said once
    // until a position arrives.
    void noPositionForAWhile();
    // The source reported an error other than a time-out; reason is in words.
    void sourceFailed(const QString &reason);

public slots:
    void positionUpdated(const QGeoPositionInfo &info);
    void updateTimeout();

private:
    QGeoPositionInfoSource *createConfiguredSource();
    QGeoPositionInfoSource *createNmeaSocketSource(const QString &address);
    QGeoPositionInfoSource *createNmeaSerialSource(const QString &portName);
    QGeoPositionInfoSource *createNmeaLogSource(const QString &location);
    void attach(QGeoPositionInfoSource *newSource);
    void sourceError(QGeoPositionInfoSource::Error error);
    void waitForPosition();
    void silenceEnded();
    bool sourceFollowsInterval() const;
    // Counts the silence now running to the current limit, from its start.
    void retimeSilence();

    QPointer<QGeoPositionInfoSource> source;
    bool available = true;
    // Empty until the first position: a program that never uses GPS makes nothing of Qt
    // Positioning, not even an empty position.
    std::optional<QGeoPositionInfo> last;
    QElapsedTimer sinceLast;
    QTimer silenceTimer;
    // When the silence now counted began.
    QElapsedTimer silenceSince;
    bool updatesRunning = false;
    bool requestOutstanding = false;
    int warningMs = defaultNoPositionWarningMs;
    int wanted = usualUpdateIntervalMs;
    // What the source was last given, so an unchanged plan costs it nothing.
    int given = 0;
};
