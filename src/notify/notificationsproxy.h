#pragma once

#include <QDBusAbstractInterface>
#include <QDBusConnection>

// The freedesktop notification service as seen from here: its signals become Qt signals, so
// they connect like any other.
class NotificationsProxy : public QDBusAbstractInterface
{
    Q_OBJECT

public:
    NotificationsProxy(const QDBusConnection &connection, QObject *parent)
        : QDBusAbstractInterface(QStringLiteral("org.freedesktop.Notifications"),
                                 QStringLiteral("/org/freedesktop/Notifications"),
                                 "org.freedesktop.Notifications", connection, parent)
    {
    }

signals:
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);
    void ActivationToken(uint id, const QString &activationToken);
};
