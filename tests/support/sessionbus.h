#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

// A private session bus for one test program: its own dbus-daemon on a socket in a temporary
// directory, with no service activation, so nothing installed on the machine can answer in
// place of the test's own servers.
class SessionBusFixture
{
public:
    SessionBusFixture() = default;
    ~SessionBusFixture();

    // Starts the daemon, bounded in time; false with a reason when it is missing or fails.
    // With a service directory, the daemon starts the services described there on demand, as
    // a session's bus does with the installed ones.
    bool start(QString *why, const QString &serviceDirectory = QString());
    QString address() const { return busAddress; }

private:
    QTemporaryDir dir;
    QProcess daemon;
    QString busAddress;
};

// One name of a test's stand-in service on that bus: a connection of its own, the object it
// exports there, and the replies it holds back while it plays a busy server.
class BusServiceName
{
public:
    BusServiceName(const QString &busAddress, const QString &connectionName);
    ~BusServiceName();
    BusServiceName(const BusServiceName &) = delete;
    BusServiceName &operator=(const BusServiceName &) = delete;

    // Exports the object's slots, signals and (if asked) properties at path and owns the name;
    // false when either could not be had.
    bool publish(QObject *object, const QString &path, const QString &service,
                 bool withProperties = false);
    bool isPublished() const { return published; }
    QDBusConnection &connection() { return bus; }

    // While held, answers wait until released, in the order they were made.
    bool holding = false;
    void hold(const QDBusMessage &reply) { heldReplies << reply; }
    void release();

private:
    QString connectionName;
    QDBusConnection bus;
    QString objectPath;
    QString serviceName;
    bool published = false;
    QList<QDBusMessage> heldReplies;
};

// A notification server of the test's own on that bus, speaking the freedesktop interface:
// it records what it is asked and emits the signals a user's answer would.
class NotificationServerFixture : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notification
    {
        QString appName;
        uint replacesId = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = -1;
        uint id = 0;
    };

    NotificationServerFixture(const QString &busAddress, const QStringList &capabilities);
    ~NotificationServerFixture() override;

    // Owns the service name on the bus; false when it could not.
    bool isRegistered() const { return bus.isPublished(); }

    QList<Notification> notifications;
    QList<uint> closeRequests;
    int capabilityRequests = 0;

    // Notify's answers wait until released, as from a busy server.
    void holdReplies(bool hold) { bus.holding = hold; }
    void releaseReplies() { bus.release(); }

    // Whether an invoked action takes the notification down (most shells); some keep it.
    void setRemovesOnAction(bool removes) { removesOnAction = removes; }

    // What the shell sends when the user picks an action: a token for the window's focus
    // (when one is given), the action, then, if it removes on action, the close.
    void invokeAction(uint id, const QString &key, const QString &token = QString());
    // The user dismissed it (reason 2).
    void dismiss(uint id);

public slots:
    QStringList GetCapabilities();
    uint Notify(const QString &app_name, uint replaces_id, const QString &app_icon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int expire_timeout);
    void CloseNotification(uint id);
    QString GetServerInformation(QString &vendor, QString &version, QString &protocolVersion);

signals:
    void ActionInvoked(uint id, const QString &action_key);
    void NotificationClosed(uint id, uint reason);
    void ActivationToken(uint id, const QString &activation_token);

private:
    BusServiceName bus;
    QStringList capabilityList;
    bool removesOnAction = true;
    uint nextId = 1;
};

// A phone's feedback service (feedbackd) of the test's own on that bus: it records the events
// it is asked to give feedback for and the feedbacks it is asked to end.
class FeedbackServiceFixture : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.sigxcpu.Feedback")

public:
    struct Trigger
    {
        QString appId;
        QString event;
        QVariantMap hints;
        int timeout = 0;
        uint id = 0;
    };

    explicit FeedbackServiceFixture(const QString &busAddress);
    ~FeedbackServiceFixture() override;

    bool isRegistered() const { return bus.isPublished(); }

    QList<Trigger> triggers;
    QList<uint> endRequests;

    // TriggerFeedback's answers wait until released, as from a service still starting.
    void holdReplies(bool hold) { bus.holding = hold; }
    void releaseReplies() { bus.release(); }

public slots:
    uint TriggerFeedback(const QString &app_id, const QString &event, const QVariantMap &hints,
                         int timeout);
    void EndFeedback(uint id);

signals:
    void FeedbackEnded(uint id, uint reason);

private:
    BusServiceName bus;
    uint nextId = 1;
};
