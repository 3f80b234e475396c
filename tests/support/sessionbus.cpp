#include "sessionbus.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>

namespace {

// Applied twice in start(), once for the process to launch and once for its address to appear, so
// a failing start can take about 10 s.
constexpr int daemonStartMs = 5000;
// Qt keeps connections by name and hands back the existing one when a name is reused. Counting up
// gives each fixture its own, such as test-notification-server-1 and then -2.
int serverCount = 0;
int feedbackCount = 0;

} // namespace

SessionBusFixture::~SessionBusFixture()
{
    if (daemon.state() == QProcess::NotRunning)
        return;
    // This runs before the members are destroyed, so the daemon is stopped while its socket
    // directory still exists.
    daemon.terminate();
    if (!daemon.waitForFinished(2000)) {
        daemon.kill();
        daemon.waitForFinished(2000);
    }
}

// The reason is written without a null check, so the caller must pass a valid string.
bool SessionBusFixture::start(QString *why, const QString &serviceDirectory)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
        *why = QStringLiteral("dbus-daemon is not installed (Debian package dbus-daemon)");
        return false;
    }
    if (!dir.isValid()) {
        *why = QStringLiteral("no temporary directory for the bus");
        return false;
    }
    // The session type without the session configuration's service directories.
    const QString config = dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        *why = QStringLiteral("cannot write %1").arg(config);
        return false;
    }
    // With unix:dir the daemon picks the socket's file name itself, so the address is known only
    // once it prints it. The two-argument arg() fills both places in one pass, so a percent sign
    // in a path is not taken for a placeholder.
    file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC "
                              "\"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                              "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig>\n"
                              "  <type>session</type>\n"
                              "  <listen>unix:dir=%1</listen>\n"
                              "  <auth>EXTERNAL</auth>\n%2"
                              "  <policy context=\"default\">\n"
                              "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                              "    <allow eavesdrop=\"true\"/>\n"
                              "    <allow own=\"*\"/>\n"
                              "  </policy>\n"
                              "</busconfig>\n")
                   .arg(dir.path(),
                        serviceDirectory.isEmpty()
                            ? QString()
                            : QStringLiteral("  <servicedir>%1</servicedir>\n")
                                  .arg(serviceDirectory.toHtmlEscaped()))
                   .toUtf8());
    // Closing flushes the text to disk before the daemon reads it.
    file.close();

    daemon.setProgram(program);
    // Without forking, the daemon stays the child process that the destructor can terminate.
    daemon.setArguments({ QStringLiteral("--config-file=") + config,
                          QStringLiteral("--print-address"), QStringLiteral("--nofork") });
    // Kept apart so that a warning on standard error cannot be read as the address, and can be
    // quoted when none comes.
    daemon.setProcessChannelMode(QProcess::SeparateChannels);
    daemon.start();
    if (!daemon.waitForStarted(daemonStartMs)) {
        *why = QStringLiteral("dbus-daemon did not start: %1").arg(daemon.errorString());
        return false;
    }
    QByteArray output;
    const QDeadlineTimer deadline(daemonStartMs);
    while (!output.contains('\n') && !deadline.hasExpired()
           && daemon.state() == QProcess::Running) {
        // The address may come in pieces, so output is collected until a newline. The floor of 1
        // ms keeps the wait positive when the deadline passes between the loop's check and this
        // call; a negative value would mean no limit.
        daemon.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        output += daemon.readAllStandardOutput();
    }
    // Without a newline indexOf() gives -1, which QByteArray::left() treats as 0, so a
    // half-printed address counts as none.
    busAddress = QString::fromUtf8(output.left(output.indexOf('\n'))).trimmed();
    if (busAddress.isEmpty()) {
        *why = QStringLiteral("dbus-daemon printed no address: %1")
                   .arg(QString::fromLocal8Bit(daemon.readAllStandardError()));
        return false;
    }
    return true;
}

BusServiceName::BusServiceName(const QString &busAddress, const QString &connectionName)
    : connectionName(connectionName)
    , bus(QDBusConnection::connectToBus(busAddress, connectionName))
{
}

BusServiceName::~BusServiceName()
{
    // Giving up the name explicitly frees it for the next fixture: disconnecting by name does not
    // close the connection while the bus member still refers to it.
    if (published) {
        bus.unregisterService(serviceName);
        bus.unregisterObject(objectPath);
    }
    QDBusConnection::disconnectFromBus(connectionName);
}

bool BusServiceName::publish(QObject *object, const QString &path, const QString &service,
                             bool withProperties)
{
    if (!bus.isConnected())
        return false;
    QDBusConnection::RegisterOptions options
        = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals;
    if (withProperties)
        options |= QDBusConnection::ExportAllProperties;
    objectPath = path;
    serviceName = service;
    // The object goes first, so a client that sees the name appear finds something at the path. If
    // that fails, the name is not requested.
    published = bus.registerObject(path, object, options) && bus.registerService(service);
    return published;
}

void BusServiceName::release()
{
    // Later answers go out at once again. Clearing the flag alone, as holdReplies(false) does,
    // leaves replies already queued unsent until this method runs.
    holding = false;
    for (const QDBusMessage &reply : std::as_const(heldReplies))
        bus.send(reply);
    heldReplies.clear();
}

NotificationServerFixture::NotificationServerFixture(const QString &busAddress,
                                                     const QStringList &capabilities)
    : bus(busAddress, QStringLiteral("test-notification-server-%1").arg(++serverCount))
    , capabilityList(capabilities)
{
    // A constructor cannot return the outcome; isRegistered() reports it.
    bus.publish(this, QStringLiteral("/org/freedesktop/Notifications"),
                QStringLiteral("org.freedesktop.Notifications"));
}

NotificationServerFixture::~NotificationServerFixture() = default;

void NotificationServerFixture::invokeAction(uint id, const QString &key, const QString &token)
{
    // The token goes first so that the receiver already has it when it handles the action.
    if (!token.isEmpty())
        emit ActivationToken(id, token);
    emit ActionInvoked(id, key);
    if (removesOnAction)
        emit NotificationClosed(id, 2);
}

void NotificationServerFixture::dismiss(uint id)
{
    emit NotificationClosed(id, 2);
}

QStringList NotificationServerFixture::GetCapabilities()
{
    ++capabilityRequests;
    return capabilityList;
}

uint NotificationServerFixture::Notify(const QString &app_name, uint replaces_id,
                                       const QString &app_icon, const QString &summary,
                                       const QString &body, const QStringList &actions,
                                       const QVariantMap &hints, int expire_timeout)
{
    Notification n;
    n.appName = app_name;
    n.replacesId = replaces_id;
    n.icon = app_icon;
    n.summary = summary;
    n.body = body;
    n.actions = actions;
    n.hints = hints;
    n.expireTimeout = expire_timeout;
    // A replacement keeps its id: calls with replaces_id 0, 1, 0 get ids 1, 1, 2. Each call is
    // appended, so the list is a log of requests and not the set on display.
    n.id = replaces_id != 0 ? replaces_id : nextId++;
    notifications << n;
    if (bus.holding) {
        // A delayed reply makes QtDBus ignore the return value below. The reply is built now
        // because message() is valid only during the call, and from a uint so that its D-Bus type
        // matches the method's.
        setDelayedReply(true);
        bus.hold(message().createReply(QVariant::fromValue(n.id)));
    }
    return n.id;
}

void NotificationServerFixture::CloseNotification(uint id)
{
    // Only recorded: no closed signal follows unless the test calls dismiss().
    closeRequests << id;
}

// QtDBus sends the return value first and then the reference parameters, so the caller receives
// four strings.
QString NotificationServerFixture::GetServerInformation(QString &vendor, QString &version,
                                                        QString &protocolVersion)
{
    vendor = QStringLiteral("Kestrova tests");
    version = QStringLiteral("1");
    protocolVersion = QStringLiteral("1.2");
    return QStringLiteral("test-notifications");
}

FeedbackServiceFixture::FeedbackServiceFixture(const QString &busAddress)
    : bus(busAddress, QStringLiteral("test-feedback-service-%1").arg(++feedbackCount))
{
    bus.publish(this, QStringLiteral("/org/sigxcpu/Feedback"),
                QStringLiteral("org.sigxcpu.Feedback"));
}

FeedbackServiceFixture::~FeedbackServiceFixture() = default;

uint FeedbackServiceFixture::TriggerFeedback(const QString &app_id, const QString &event,
                                             const QVariantMap &hints, int timeout)
{
    Trigger trigger;
    trigger.appId = app_id;
    trigger.event = event;
    trigger.hints = hints;
    trigger.timeout = timeout;
    // Unlike notifications, every trigger gets a fresh id, counting from 1.
    trigger.id = nextId++;
    triggers << trigger;
    if (bus.holding) {
        setDelayedReply(true);
        bus.hold(message().createReply(QVariant::fromValue(trigger.id)));
    }
    return trigger.id;
}

void FeedbackServiceFixture::EndFeedback(uint id)
{
    endRequests << id;
    // Emitted for whatever id is given, even one never triggered, and before the method's own
    // reply goes out.
    emit FeedbackEnded(id, 0);
}
