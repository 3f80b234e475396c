#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class NotificationsProxy;
class QDBusPendingCallWatcher;

// A reminder as a desktop notification on the session bus, with the reminder page's three
// answers as its actions. Everything is asynchronous: a slow or missing notification service
// never holds up the window, and without one the reminder stays what it is in the window.
class ReminderNotifier : public QObject
{
    Q_OBJECT

public:
    enum class Answer { NextStore, StopTracking, StartShopping };

    // The texts of the three answers, in the order of Answer.
    struct Texts
    {
        QString summary;
        QString body;
        QStringList answers;
    };

    // The session bus named by the environment, or none.
    explicit ReminderNotifier(QObject *parent = nullptr);
    ~ReminderNotifier() override;

    // Shows the reminder, replacing one that is still up.
    void show(const Texts &texts);
    // Takes the reminder down (it was answered elsewhere); nothing when none is up.
    void close();

    // The address the session bus is reached at: DBUS_SESSION_BUS_ADDRESS, else the socket
    // the user's bus listens on by convention; empty when there is neither.
    static QString sessionBusAddress();

    static const char *applicationIcon() { return "org.orvell.Kestrova"; }
    static const char *category() { return "x-kestrova.reminder"; }

signals:
    // An action was invoked on the notification that is up; it is gone from the screen. The
    // token, when the server sent one, lets a Wayland compositor give the window the focus.
    void answered(ReminderNotifier::Answer answer, const QString &activationToken);

private:
    void sendNotify(const Texts &texts, bool withActions, bool markup, quint64 generation);
    void sendClose(uint id);
    void actionInvoked(uint id, const QString &key);
    void notificationClosed(uint id, uint reason);
    void activationTokenGiven(uint id, const QString &token);
    void warnOnce(const QString &why);

    QString connectionName;
    QDBusConnection bus;
    QPointer<NotificationsProxy> proxy;
    // The Notify call of the current generation while its answer is outstanding.
    QPointer<QDBusPendingCallWatcher> pendingNotify;
    // Why there is no proxy.
    QString unavailable;
    // Id of the notification that is up, 0 for none.
    uint shownId = 0;
    // Every show() and close() starts a new generation; a reply from an older one is stale.
    quint64 generation = 0;
    bool warned = false;
    QString activationToken;
};
