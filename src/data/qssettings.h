#pragma once

#include <QString>
#include <QtGlobal>

// What the window reads when it starts, in one opening of the store.
struct QsStartSettings
{
    bool gpsEnabled = false;
    bool gpsAutoStart = false;
    bool trackAutoStart = false;
    QString soundFileName;
    int languageId = 0;
    QString syncServer;
    QString syncUser;
};

// The one way into the settings store. Every call opens the store, touches the keys it names
// and closes it again, so a setter's value has reached the store when it returns.
class QsSettings
{
public:
    static QsSettings &instance();

    static const char *organizationName() { return "Orvell"; }
    static const char *applicationName() { return "Kestrova"; }

    // The keys the window needs at start, each as its own getter gives it.
    QsStartSettings startValues() const;

    bool gpsEnabled() const;
    void setGpsEnabled(const bool &value);
    bool gpsAutoStart() const;
    void setGpsAutoStart(const bool &value);
    bool trackAutoStart() const;
    void setTrackAutoStart(const bool &value);
    QString soundFileName() const;
    void setSoundFileName(const QString &value);
    int languageId() const;
    void setLanguageId(const int &value);
    // Stored as single-precision floats: about seven significant digits survive.
    qreal lastLatitude() const;
    void setLastLatitude(const qreal &value);
    qreal lastLongitude() const;
    void setLastLongitude(const qreal &value);
    QString defaultNetworkConfiguration() const;
    void setDefaultNetworkConfiguration(const QString &value);
    // Base address of the map tile server.
    QString tileServer() const;
    // Where the about page sends reports.
    QString reportAddress() const;
    // Empty for the platform's positioning, or "plugin:parameter" (e.g. nmea:socket://host:port).
    QString positionSource() const;
    void setPositionSource(const QString &value);
    // The CalDAV account of shared lists; its password lives in the secret store.
    QString syncServer() const;
    void setSyncServer(const QString &value);
    QString syncUser() const;
    void setSyncUser(const QString &value);
    // Whether a reminder also goes out as a desktop notification.
    bool notifications() const;
    void setNotifications(const bool &value);
    // Whether closing the window while tracking runs keeps tracking, with a sign on the desktop.
    bool backgroundTracking() const;
    void setBackgroundTracking(const bool &value);
    // Whether the do-shopping page learns each store's walking order and sorts by it.
    bool walkOrder() const;
    void setWalkOrder(const bool &value);

private:
    QsSettings() = default;
};
