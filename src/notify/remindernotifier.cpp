#include "remindernotifier.h"

#include "notificationsproxy.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QVariantMap>
#include <QtDebug>

#include <iterator>
#include <utility>

namespace {

// A service that has not answered by then is not going to; the window never waits for it.
constexpr int callTimeoutMs = 5000;
constexpr int closeAtExitTimeoutMs = 500;
// Critical: the shells keep it up until it is answered.
constexpr uchar urgencyCritical = 2;
// 0 asks the server never to let it expire on its own.
constexpr int neverExpires = 0;

const char *const answerKeys[] = { "next-store", "stop-tracking", "start-shopping" };

quint64 connectionCount = 0;

} // namespace

ReminderNotifier::ReminderNotifier(QObject *parent)
    : QObject(parent)
    , connectionName(QStringLiteral("kestrova-notify-%1").arg(++connectionCount))
    , bus(QStringLiteral("kestrova-notify-none"))
{
    const QString address = sessionBusAddress();
    if (address.isEmpty()) {
        unavailable = QStringLiteral("no session bus");
        return;
    }
    bus = QDBusConnection::connectToBus(address, connectionName);
    if (!bus.isConnected()) {
        unavailable
            = QStringLiteral("session bus at %1: %2").arg(address, bus.lastError().message());
        return;
    }
    proxy = new NotificationsProxy(bus, this);
    proxy->setTimeout(callTimeoutMs);
    connect(proxy, &NotificationsProxy::ActionInvoked, this, &ReminderNotifier::actionInvoked);
    connect(proxy, &NotificationsProxy::NotificationClosed, this,
            &ReminderNotifier::notificationClosed);
    connect(proxy, &NotificationsProxy::ActivationToken, this,
            &ReminderNotifier::activationTokenGiven);
}

ReminderNotifier::~ReminderNotifier()
{
    // A reminder left up would offer answers nobody is there to take. This once the calls
    // wait, since the connection goes right after them.
    // No answer that arrives while the calls below wait may act on a notifier already going
    // (a capabilities answer would otherwise send a new notification from here).
    for (QDBusPendingCallWatcher *watcher : findChildren<QDBusPendingCallWatcher *>())
        watcher->disconnect(this);
    QList<uint> up;
    if (shownId != 0)
        up << shownId;
    if (pendingNotify) {
        // On a copy of the call: the watcher need not outlive the wait.
        QDBusPendingCall call = *pendingNotify;
        call.waitForFinished();
        const QDBusPendingReply<uint> reply = call;
        if (reply.isValid() && !up.contains(reply.value()))
            up << reply.value();
    }
    if (proxy) {
        proxy->setTimeout(closeAtExitTimeoutMs);
        for (const uint id : std::as_const(up))
            proxy->call(QStringLiteral("CloseNotification"), id);
    }
    delete proxy;
    if (bus.isConnected())
        QDBusConnection::disconnectFromBus(connectionName);
}

QString ReminderNotifier::sessionBusAddress()
{
    const QString fromEnvironment = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // Sessions started by systemd often leave the variable out and rely on this socket.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return QString();
    const QString socket = QDir(runtime).filePath(QStringLiteral("bus"));
    if (!QFileInfo::exists(socket))
        return QString();
    return QStringLiteral("unix:path=") + socket;
}

void ReminderNotifier::show(const Texts &texts)
{
    const quint64 current = ++generation;
    if (!proxy) {
        warnOnce(unavailable);
        return;
    }
    // Asked every time: the service may have been restarted or replaced since the last one.
    auto *watcher
        = new QDBusPendingCallWatcher(proxy->asyncCall(QStringLiteral("GetCapabilities")), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, texts, current](QDBusPendingCallWatcher *) {
                watcher->deleteLater();
                const QDBusPendingReply<QStringList> reply = *watcher;
                if (reply.isError()) {
                    warnOnce(reply.error().message());
                    return;
                }
                if (current != generation)
                    return;
                const QStringList capabilities = reply.value();
                sendNotify(texts, capabilities.contains(QLatin1String("actions")),
                           capabilities.contains(QLatin1String("body-markup")), current);
            });
}

void ReminderNotifier::sendNotify(const Texts &texts, bool withActions, bool markup,
                                  quint64 current)
{
    QStringList actions;
    if (withActions) {
        for (int i = 0; i < int(std::size(answerKeys)) && i < texts.answers.size(); ++i)
            actions << QString::fromLatin1(answerKeys[i]) << texts.answers.at(i);
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(applicationIcon()));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(urgencyCritical));
    hints.insert(QStringLiteral("category"), QString::fromLatin1(category()));
    // A server that reads markup would take a store's "&" or "<" for the start of a tag.
    const QString body = markup ? texts.body.toHtmlEscaped() : texts.body;

    const QDBusPendingCall call = proxy->asyncCall(
        QStringLiteral("Notify"), QStringLiteral("Kestrova"), shownId,
        QString::fromLatin1(applicationIcon()), texts.summary, body, actions, hints, neverExpires);
    auto *watcher = new QDBusPendingCallWatcher(call, this);
    pendingNotify = watcher;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, current](QDBusPendingCallWatcher *) {
                watcher->deleteLater();
                if (pendingNotify == watcher)
                    pendingNotify = nullptr;
                const QDBusPendingReply<uint> reply = *watcher;
                if (reply.isError()) {
                    warnOnce(reply.error().message());
                    return;
                }
                // Answered or replaced while the service was still busy showing it.
                if (current != generation) {
                    sendClose(reply.value());
                    return;
                }
                shownId = reply.value();
            });
}

void ReminderNotifier::close()
{
    ++generation;
    if (shownId == 0)
        return;
    sendClose(shownId);
    shownId = 0;
}

void ReminderNotifier::sendClose(uint id)
{
    if (!proxy || id == 0)
        return;
    // Nothing to do with the answer: a notification that is already gone is just as well.
    auto *watcher = new QDBusPendingCallWatcher(
        proxy->asyncCall(QStringLiteral("CloseNotification"), id), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, watcher, &QObject::deleteLater);
}

void ReminderNotifier::actionInvoked(uint id, const QString &key)
{
    if (id == 0 || id != shownId)
        return;
    for (int i = 0; i < int(std::size(answerKeys)); ++i) {
        if (key == QLatin1String(answerKeys[i])) {
            shownId = 0;
            ++generation;
            // Not every server takes a notification down with its action (dunst keeps a
            // critical one), and an answered reminder must not stay over the window. It is
            // never sent as resident, so nothing wants it kept; a server that already took it
            // down ignores the close.
            sendClose(id);
            emit answered(Answer(i), std::exchange(activationToken, QString()));
            return;
        }
    }
}

void ReminderNotifier::notificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason)
    if (id != 0 && id == shownId) {
        shownId = 0;
        activationToken.clear();
    }
}

void ReminderNotifier::activationTokenGiven(uint id, const QString &token)
{
    if (id != 0 && id == shownId)
        activationToken = token;
}

void ReminderNotifier::warnOnce(const QString &why)
{
    if (warned)
        return;
    warned = true;
    qWarning().noquote() << "Kestrova: no desktop notifications (" + why
            + "); reminders show in the window only";
}
