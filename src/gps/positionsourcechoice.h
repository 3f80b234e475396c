#pragma once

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
// as "<plugin>.source", which is the key the nmea plugin reads. "gpsd" and "gpsd://HOST:PORT"
// name our own gpsd client; its parameters are "gpsd.host" and "gpsd.port" (none if the address
// is unusable).
PositionSourceChoice parsePositionSource(const QString &setting);

// The source in words for the user ("gpsd at 127.0.0.1:2947", "the system location service").
QString describePositionSource(const QString &setting);
