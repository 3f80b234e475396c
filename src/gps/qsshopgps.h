#pragma once

#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

// What the PositionSource setting asks for: the platform's default source, or a named
// positioning plugin with the parameters it is created with.
struct PositionSourceChoice
{
    bool platformDefault = true;
    QString plugin;
    QVariantMap parameters;
};

// Empty: the platform default. Otherwise "plugin" or "plugin:parameter"; the parameter is passed
// as "<plugin>.source", which is the key the nmea plugin reads.
PositionSourceChoice parsePositionSource(const QString &setting);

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
    QGeoPositionInfo lastPosition() const { return last; }

signals:
    void startGpsFailed();
    void coordinateUpdated(qreal longitude, qreal latitude, qreal altitude);
    void coordinateRequestTimeout();

public slots:
    void positionUpdated(const QGeoPositionInfo &info);
    void updateTimeout();

private:
    QGeoPositionInfoSource *createConfiguredSource();
    QGeoPositionInfoSource *createNmeaSocketSource(const QString &address);
    void attach(QGeoPositionInfoSource *newSource);
    void sourceError(QGeoPositionInfoSource::Error error);

    QPointer<QGeoPositionInfoSource> source;
    bool available = true;
    QGeoPositionInfo last;
};
