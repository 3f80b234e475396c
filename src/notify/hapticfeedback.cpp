#include "hapticfeedback.h"

#include "remindernotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <utility>

namespace {

const char service[] = "org.sigxcpu.Feedback";
const char path[] = "/org/sigxcpu/Feedback";
const char interface[] = "org.sigxcpu.Feedback";
// A feedback service that has not answered by then is not going to.
constexpr int callTimeoutMs = 5000;

quint64 connectionCount = 0;

QDBusMessage method(const char *name)
{
    return QDBusMessage::createMethodCall(QLatin1String(service), QLatin1String(path),
                                          QLatin1String(interface), QLatin1String(name));
}

} // namespace

HapticFeedback::HapticFeedback(QObject *parent)
    : QObject(parent)
    , connectionName(QStringLiteral("kestrova-feedback-%1").arg(++connectionCount))
    , bus(QStringLiteral("kestrova-feedback-none"))
{
    const QString address = ReminderNotifier::sessionBusAddress();
    if (!address.isEmpty())
        bus = QDBusConnection::connectToBus(address, connectionName);
}

HapticFeedback::~HapticFeedback()
{
    // The service ends what a client started when that client leaves the bus, so going is
    // enough to stop a vibration that is still running.
    if (bus.isConnected())
        QDBusConnection::disconnectFromBus(connectionName);
}

void HapticFeedback::remind()
{
    const quint64 current = ++generation;
    if (!bus.isConnected())
        return;
    if (runningId != 0)
        sendEnd(std::exchange(runningId, 0u));
    QDBusMessage call = method("TriggerFeedback");
    // The desktop entry's id, by which the phone's settings for each application go; no
    // "important" hint, so a phone set to quiet stays quiet.
    call << QString::fromLatin1(ReminderNotifier::applicationIcon()) << QString::fromLatin1(event())
         << QVariantMap() << timeoutSeconds;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, current](QDBusPendingCallWatcher *) {
                watcher->deleteLater();
                const QDBusPendingReply<uint> reply = *watcher;
                // No feedback service on this machine: the sound and the page remind alone.
                if (reply.isError())
                    return;
                // Answered while the service was still starting it.
                if (current != generation) {
                    sendEnd(reply.value());
                    return;
                }
                runningId = reply.value();
            });
}

void HapticFeedback::end()
{
    ++generation;
    if (runningId != 0)
        sendEnd(std::exchange(runningId, 0u));
}

void HapticFeedback::sendEnd(uint id)
{
    if (!bus.isConnected() || id == 0)
        return;
    QDBusMessage call = method("EndFeedback");
    call << id;
    // Nothing to do with the answer: a feedback that has already ended is just as well.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, watcher, &QObject::deleteLater);
}
