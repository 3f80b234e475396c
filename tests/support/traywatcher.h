#pragma once

#include "sessionbus.h"

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

// A tray of the test's own on a private bus: it owns org.kde.StatusNotifierWatcher, says a host
// is there, and records the items that register, as a panel's tray would.
class StatusNotifierWatcherFixture : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    explicit StatusNotifierWatcherFixture(const QString &busAddress);
    ~StatusNotifierWatcherFixture() override;

    bool isRegistered() const { return bus.isPublished(); }
    QStringList registeredItems() const { return items; }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

    // What a panel reads of an item: its tool tip's title, and the labels of its menu with
    // their ids.
    QString toolTipTitle(const QString &item);
    QVariantMap menuLabels(const QString &item);
    // A click on the menu entry with that id, as the panel sends it.
    bool clickMenu(const QString &item, int id);

public slots:
    void RegisterStatusNotifierItem(const QString &service);
    void RegisterStatusNotifierHost(const QString &service);

signals:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierItemUnregistered(const QString &service);
    void StatusNotifierHostRegistered();

private:
    QString itemService(const QString &item) const;
    BusServiceName bus;
    QStringList items;
};

// An X server of the test's own (Xvfb), for a program that must run on xcb: the tray item of
// QSystemTrayIcon needs a real platform, which offscreen is not.
class XServerFixture
{
public:
    XServerFixture() = default;
    ~XServerFixture();
    static bool installed();
    // False with the reason when Xvfb is missing or did not start.
    bool start(QString *why);
    QString display() const { return name; }

private:
    QProcess server;
    QString name;
};
