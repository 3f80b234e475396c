#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class NotificationsProxy;
class QDBusPendingCallWatcher;
class QTimer;

// The sign that tracking goes on with the window closed, where the desktop has no tray: one
// resident, low-urgency notification with the tracking status and two actions, Open and Stop
// tracking. It is updated in place, and taken down when the window shows or the program ends.
class TrackingNotification : public QObject
{
    Q_OBJECT

public:
    // The session bus named by the environment, or none.
    explicit TrackingNotification(QObject *parent = nullptr);
    ~TrackingNotification() override;

    // Whether a notification service runs on the bus, or the bus can start one. Asks the bus
    // daemon, which answers at once.
    bool serviceAvailable();

    // Puts the notification up, or its new text in place of the old one. Updates come at most
    // every updateIntervalMs, the last text winning: some shells show every update anew.
    void show(const QString &summary, const QString &body, const QString &openText,
              const QString &stopText);
    void close();
    bool isUp() const { return wanted; }

    // 20 s; tests shorten it.
    static int &updateIntervalMs();
    static const char *category() { return "x-kestrova.tracking"; }

signals:
    void openRequested(const QString &activationToken);
    void stopRequested();
    // Taken away by the user or the shell, not by us.
    void dismissed();

private:
    void send();
    void actionInvoked(uint id, const QString &key);
    void notificationClosed(uint id, uint reason);

    QString connectionName;
    QDBusConnection bus;
    QPointer<NotificationsProxy> proxy;
    QPointer<QDBusPendingCallWatcher> pendingNotify;
    QTimer *updateTimer = nullptr;
    QString summary;
    QString body;
    QString openText;
    QString stopText;
    // What the server shows now, to send nothing when the text did not change.
    QString sentBody;
    uint shownId = 0;
    bool wanted = false;
    bool warned = false;
    QString activationToken;
};
