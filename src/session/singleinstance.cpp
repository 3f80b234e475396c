#include "singleinstance.h"

// The id lives with the command line, the one header of src/app without widgets.
#include "../app/commandline.h"
#include "remindernotifier.h"

#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusReply>

namespace {

// A first instance that does not answer by then is hung; the launch says so rather than wait.
constexpr int handOverTimeoutMs = 5000;

const char *const actions[] = { "start-tracking", "stop-tracking" };

quint64 connectionCount = 0;

// The token a launcher hands a program it starts, under either of its names.
QVariantMap launchPlatformData()
{
    QVariantMap data;
    const QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    if (!token.isEmpty())
        data.insert(QStringLiteral("activation-token"), token);
    const QString startupId = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    if (!startupId.isEmpty())
        data.insert(QStringLiteral("desktop-startup-id"), startupId);
    return data;
}

QString tokenOf(const QVariantMap &platformData)
{
    const QString token = platformData.value(QStringLiteral("activation-token")).toString();
    if (!token.isEmpty())
        return token;
    return platformData.value(QStringLiteral("desktop-startup-id")).toString();
}

} // namespace

// org.freedesktop.Application, the interface freedesktop.org gives launchers for this.
// An object of its own rather than an adaptor: the call's context, which an error reply needs,
// is only given to the object that is exported.
class ApplicationObject : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    explicit ApplicationObject(SingleInstance *instance)
        : QObject(instance)
        , instance(instance)
    {
    }

public slots:
    void Activate(const QVariantMap &platform_data) { instance->answerActivate(platform_data); }
    // The program opens no files: a launch with some is a launch.
    void Open(const QStringList &uris, const QVariantMap &platform_data)
    {
        Q_UNUSED(uris)
        instance->answerActivate(platform_data);
    }
    void ActivateAction(const QString &action_name, const QVariantList &parameter,
                        const QVariantMap &platform_data)
    {
        Q_UNUSED(parameter)
        if (!instance->answerAction(action_name, platform_data) && calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs,
                           QStringLiteral("no action '%1'").arg(action_name));
    }

private:
    SingleInstance *instance;
};

QStringList SingleInstance::actionNames()
{
    QStringList names;
    for (const char *name : actions)
        names << QString::fromLatin1(name);
    return names;
}

QString SingleInstance::objectPath()
{
    // The path launchers derive from the name: dots become slashes.
    return QLatin1Char('/')
        + CommandLine::applicationId().replace(QLatin1Char('.'), QLatin1Char('/'));
}

SingleInstance::SingleInstance(QObject *parent)
    : SingleInstance(ReminderNotifier::sessionBusAddress(), parent)
{
}

SingleInstance::SingleInstance(const QString &busAddress, QObject *parent)
    : QObject(parent)
    , connectionName(QStringLiteral("kestrova-instance-%1").arg(++connectionCount))
    , bus(QStringLiteral("kestrova-instance-none"))
{
    if (busAddress.isEmpty()) {
        alone = QStringLiteral("no session bus");
        return;
    }
    bus = QDBusConnection::connectToBus(busAddress, connectionName);
    if (!bus.isConnected())
        alone = QStringLiteral("session bus at %1: %2").arg(busAddress, bus.lastError().message());
}

SingleInstance::~SingleInstance()
{
    if (current == Role::First) {
        bus.unregisterObject(objectPath());
        bus.unregisterService(CommandLine::applicationId());
    }
    QDBusConnection::disconnectFromBus(connectionName);
}

SingleInstance::Role SingleInstance::claim()
{
    if (claimed)
        return current;
    claimed = true;
    if (!bus.isConnected())
        return current = Role::Alone;
    QDBusConnectionInterface *daemon = bus.interface();
    // The object first: a call queued for the name while the program starts (D-Bus activation)
    // is delivered as soon as the name is ours.
    auto *exported = new ApplicationObject(this);
    if (!bus.registerObject(objectPath(), exported, QDBusConnection::ExportAllSlots)) {
        alone = QStringLiteral("cannot export %1").arg(objectPath());
        return current = Role::Alone;
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply
        = daemon->registerService(CommandLine::applicationId(),
                                  QDBusConnectionInterface::DontQueueService,
                                  QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        bus.unregisterObject(objectPath());
        alone = reply.error().message();
        return current = Role::Alone;
    }
    if (reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return current = Role::First;
    bus.unregisterObject(objectPath());
    return current = Role::Second;
}

bool SingleInstance::handOver(const QString &action, QString *why)
{
    QDBusMessage call;
    const QVariantMap platformData = launchPlatformData();
    if (action.isEmpty()) {
        call = QDBusMessage::createMethodCall(CommandLine::applicationId(), objectPath(),
                                              interfaceName(), QStringLiteral("Activate"));
        call << platformData;
    } else {
        call = QDBusMessage::createMethodCall(CommandLine::applicationId(), objectPath(),
                                              interfaceName(), QStringLiteral("ActivateAction"));
        call << action << QVariantList() << platformData;
    }
    const QDBusMessage answer = bus.call(call, QDBus::Block, handOverTimeoutMs);
    if (answer.type() == QDBusMessage::ReplyMessage)
        return true;
    *why = answer.errorMessage().isEmpty() ? answer.errorName() : answer.errorMessage();
    return false;
}

void SingleInstance::answerActivate(const QVariantMap &platformData)
{
    emit activated(tokenOf(platformData));
}

bool SingleInstance::answerAction(const QString &name, const QVariantMap &platformData)
{
    if (!actionNames().contains(name))
        return false;
    emit actionActivated(name, tokenOf(platformData));
    return true;
}

#include "singleinstance.moc"
