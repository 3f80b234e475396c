#pragma once

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QThread>

#include <memory>

// geoclue of the test's own, on a private bus that the program takes for the system bus: a
// manager that hands out one client, the client's properties as the program sets them, and the
// locations the test gives it, each a Location object announced with LocationUpdated as geoclue
// does. It answers from a thread of its own, since Qt's geoclue source asks for properties
// with calls that block the test's thread until the answer is there.
class GeoclueStandIn
{
public:
    explicit GeoclueStandIn(const QString &busAddress);
    ~GeoclueStandIn();

    // Owns org.freedesktop.GeoClue2 on the bus; false when it could not.
    bool isRegistered() const { return registered; }

    // A new location; speed in m/s, negative when not known.
    void moveTo(double latitude, double longitude, double accuracy, double speed = -1.0);
    // Every TimeThreshold (in seconds) the client was given, oldest first.
    QList<uint> timeThresholds() const;
    // Whether the client was started and not stopped since.
    bool isStarted() const;
    // The desktop id the client was given, by which geoclue knows the program.
    QString desktopId() const;

private:
    class Service;

    QString connectionName;
    QDBusConnection connection;
    QThread thread;
    std::unique_ptr<Service> service;
    bool registered = false;
    int locations = 0;
};
