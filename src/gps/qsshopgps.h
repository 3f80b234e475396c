#pragma once

#include "positionservice.h"
#include "positionsourcechoice.h"

#include <QElapsedTimer>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QPointer>
#include <QTimer>

#include <optional>

// The position service over Qt Positioning's sources and our own gpsd and NMEA readers.
class QsShopGps : public PositionService
{
    Q_OBJECT

public:
    explicit QsShopGps(QObject *parent = nullptr);

    void init() override;
    // Lets a test hand in a source of its own; init() then has nothing left to do.
    void setSource(QGeoPositionInfoSource *newSource);
    void startUpdates() override;
    void stopUpdates() override;
    void requestUpdate() override;
    bool isAvailable() const override;
    PositionFix lastPosition() const override;
    // The same, as the source gave it.
    QGeoPositionInfo lastPositionInfo() const { return last ? *last : QGeoPositionInfo(); }

    void reconfigure() override;
    qreal lastHorizontalAccuracy() const override;
    qint64 lastPositionAge() const override;
    void setNoPositionWarningInterval(int ms) override;
    int noPositionWarningInterval() const override { return warningMs; }
    qint64 silenceLimit() const override;

    void setWantedInterval(int ms) override;
    int wantedInterval() const override { return wanted; }
    int updateInterval() const override;
    bool updatesActive() const override { return updatesRunning; }

    // A position as the window reckons with it.
    static PositionFix fixOf(const QGeoPositionInfo &info);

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
    // Empty until the first position.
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
