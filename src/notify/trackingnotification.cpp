/*
 * Keeps a single low-urgency desktop notification up for as long as its owner wants one, and
 * reports what the user does with it. The first show() sends at once through send(); later ones
 * only store their texts and let a single-shot timer send the newest, which limits the rate of
 * updates. The server's reply supplies shownId, which the next Notify replaces, close() takes down
 * and the signal handlers match against. sentBody remembers the last text handed over, so an
 * unchanged one is not sent again.
 */
#include "trackingnotification.h"

#include "notificationsproxy.h"
#include "remindernotifier.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>
#include <QVariantMap>
#include <QtDebug>

#include <utility>

namespace {

constexpr int callTimeoutMs = 5000;
constexpr int closeAtExitTimeoutMs = 500;
// An uchar, so that the hint travels as a D-Bus byte, the type the notification specification
// gives urgency.
constexpr uchar urgencyLow = 0;
constexpr int neverExpires = 0;
// The reason a server gives for a notification taken down by CloseNotification.
constexpr uint closedByCall = 3;

const char openKey[] = "open";
const char stopKey[] = "stop-tracking";

// Numbers the connection names: Qt shares connections by name, so a reused name would let one
// object's destructor disconnect another's bus.
quint64 connectionCount = 0;

} // namespace

// Returned by reference, so callers can change it; a new value counts from the next start of the
// timer, not for one already running.
int &TrackingNotification::updateIntervalMs()
{
    static int interval = 20000;
    return interval;
}

TrackingNotification::TrackingNotification(QObject *parent)
    : QObject(parent)
    , connectionName(QStringLiteral("kestrova-tracking-%1").arg(++connectionCount))
    , bus(QStringLiteral("kestrova-tracking-none"))
{
    // Created before the early returns below, because close() stops the timer even when there is
    // no bus.
    updateTimer = new QTimer(this);
    updateTimer->setSingleShot(true);
    connect(updateTimer, &QTimer::timeout, this, &TrackingNotification::send);

    const QString address = ReminderNotifier::sessionBusAddress();
    if (address.isEmpty())
        return;
    bus = QDBusConnection::connectToBus(address, connectionName);
    if (!bus.isConnected())
        return;
    proxy = new NotificationsProxy(bus, this);
    proxy->setTimeout(callTimeoutMs);
    connect(proxy, &NotificationsProxy::ActionInvoked, this, &TrackingNotification::actionInvoked);
    connect(proxy, &NotificationsProxy::NotificationClosed, this,
            &TrackingNotification::notificationClosed);
    connect(proxy, &NotificationsProxy::ActivationToken, this, [this](uint id, const QString &t) {
        if (id != 0 && id == shownId)
            activationToken = t;
    });
}

TrackingNotification::~TrackingNotification()
{
    // Left up, it would say the program tracks after it has ended. The calls wait this once:
    // the connection goes right after them.
    for (QDBusPendingCallWatcher *watcher : findChildren<QDBusPendingCallWatcher *>())
        watcher->disconnect(this);
    uint up = shownId;
    // A Notify still in flight may be answered with a new id, so its reply is awaited and takes
    // precedence over shownId.
    if (pendingNotify) {
        QDBusPendingCall call = *pendingNotify;
        call.waitForFinished();
        const QDBusPendingReply<uint> reply = call;
        if (reply.isValid())
            up = reply.value();
    }
    if (proxy && up != 0) {
        proxy->setTimeout(closeAtExitTimeoutMs);
        proxy->call(QStringLiteral("CloseNotification"), up);
    }
    delete proxy;
    if (bus.isConnected())
        QDBusConnection::disconnectFromBus(connectionName);
}

// True when the service runs or the bus can start it on demand. Both questions block until the bus
// answers, unlike the asynchronous calls in show() and close().
bool TrackingNotification::serviceAvailable()
{
    if (!proxy || !bus.interface())
        return false;
    const QString name = QStringLiteral("org.freedesktop.Notifications");
    const QDBusReply<bool> running = bus.interface()->isServiceRegistered(name);
    if (running.isValid() && running.value())
        return true;
    const QDBusReply<QStringList> startable = bus.interface()->activatableServiceNames();
    return startable.isValid() && startable.value().contains(name);
}

void TrackingNotification::show(const QString &newSummary, const QString &newBody,
                                const QString &newOpenText, const QString &newStopText)
{
    summary = newSummary;
    body = newBody;
    openText = newOpenText;
    stopText = newStopText;
    const bool first = !wanted;
    wanted = true;
    if (!proxy)
        return;
    // A running timer is never restarted, so frequent calls cannot postpone the update. With 20000
    // ms, a text changed at 5 s starts the timer, another at 10 s leaves it alone, and at 25 s the
    // second text is sent. A new summary or label does not start it.
    if (first)
        send();
    else if (!updateTimer->isActive() && body != sentBody)
        updateTimer->start(updateIntervalMs());
}

void TrackingNotification::send()
{
    if (!wanted || !proxy)
        return;
    // One call at a time: its answer carries the id the next one replaces.
    if (pendingNotify)
        return;
    if (shownId != 0 && body == sentBody)
        return;
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"),
                 QString::fromLatin1(ReminderNotifier::applicationIcon()));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(urgencyLow));
    hints.insert(QStringLiteral("category"), QString::fromLatin1(category()));
    // Kept when an action is picked: the actions are for as long as tracking goes on.
    hints.insert(QStringLiteral("resident"), true);
    hints.insert(QStringLiteral("transient"), false);
    const QStringList actions { QString::fromLatin1(openKey), openText,
                                QString::fromLatin1(stopKey), stopText };
    sentBody = body;
    auto *watcher = new QDBusPendingCallWatcher(
        proxy->asyncCall(QStringLiteral("Notify"), QStringLiteral("Kestrova"), shownId,
                         QString::fromLatin1(ReminderNotifier::applicationIcon()), summary, body,
                         actions, hints, neverExpires),
        this);
    pendingNotify = watcher;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        // Cleared before the error check, since send() refuses to work while a call is pending.
        pendingNotify = nullptr;
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            if (!warned)
                qWarning().noquote()
                    << "Kestrova: the tracking notification failed:" << reply.error().message();
            warned = true;
            return;
        }
        if (!wanted) {
            // Closed while the server was still showing it.
            proxy->asyncCall(QStringLiteral("CloseNotification"), reply.value());
            return;
        }
        shownId = reply.value();
        // A text that changed meanwhile goes out in its turn.
        if (body != sentBody && !updateTimer->isActive())
            updateTimer->start(updateIntervalMs());
    });
}

void TrackingNotification::close()
{
    wanted = false;
    updateTimer->stop();
    sentBody.clear();
    activationToken.clear();
    if (shownId == 0 || !proxy)
        return;
    // shownId is zeroed before the server confirms, so the resulting NotificationClosed matches
    // nothing and dismissed() is not emitted.
    auto *watcher = new QDBusPendingCallWatcher(
        proxy->asyncCall(QStringLiteral("CloseNotification"), std::exchange(shownId, 0u)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, watcher, &QObject::deleteLater);
}

void TrackingNotification::actionInvoked(uint id, const QString &key)
{
    // The server's signals can concern other programs' notifications too. shownId stays set after
    // a match, because a resident notification can have its actions picked again.
    if (id == 0 || id != shownId)
        return;
    if (key == QLatin1String(openKey))
        emit openRequested(std::exchange(activationToken, QString()));
    else if (key == QLatin1String(stopKey))
        emit stopRequested();
}

void TrackingNotification::notificationClosed(uint id, uint reason)
{
    if (id == 0 || id != shownId)
        return;
    shownId = 0;
    // Makes the same text count as unsent, so a later show() can bring it back while wanted is
    // still set.
    sentBody.clear();
    if (reason != closedByCall && wanted)
        emit dismissed();
}
