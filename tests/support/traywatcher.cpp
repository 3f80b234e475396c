/*
 * Plays the panel's side of a tray over D-Bus and runs an Xvfb server for programs that need xcb.
 * A registering item's string is stored and announced; the same string is later handed back to the
 * reading methods, which turn it into a destination and make blocking calls on the fixture's own
 * connection. A menu click first reads the menu again to learn its object path. The X server part
 * launches the process, reads the display number it prints, then tries the socket until a client
 * gets in, and its destructor stops the process.
 */
#include "traywatcher.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {

// Raised before use, so the first fixture passes test-tray-watcher-1, the next
// test-tray-watcher-2, and two in one process do not share a name.
int watcherCount = 0;
// Bounds one blocking call. clickMenu makes three in a row, so a slow item can hold a test for
// nearly 15 seconds.
constexpr int callMs = 5000;

// One (ia{sv}av) node of a dbusmenu layout, its children walked too.
void readLayout(const QDBusArgument &argument, QVariantMap &labels)
{
    // Fields come off the argument in signature order: id, properties, then children. Reading them
    // in another order would break the demarshalling.
    int id = 0;
    QVariantMap properties;
    argument.beginStructure();
    argument >> id >> properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        // Each child is wrapped in a variant that holds another node of the same shape, hence the
        // unwrapping before the recursion.
        QDBusVariant child;
        argument >> child;
        readLayout(child.variant().value<QDBusArgument>(), labels);
    }
    argument.endArray();
    argument.endStructure();
    // Runs after the children are read, so where a label occurs twice the parent's id replaces a
    // descendant's, and a later sibling's replaces an earlier one's. A node without a label adds
    // no entry, but its children still do.
    if (properties.contains(QStringLiteral("label")))
        labels.insert(properties.value(QStringLiteral("label")).toString(), id);
}

} // namespace

StatusNotifierWatcherFixture::StatusNotifierWatcherFixture(const QString &busAddress)
    : bus(busAddress, QStringLiteral("test-tray-watcher-%1").arg(++watcherCount))
{
    bus.publish(this, QStringLiteral("/StatusNotifierWatcher"),
                QStringLiteral("org.kde.StatusNotifierWatcher"), true);
}

StatusNotifierWatcherFixture::~StatusNotifierWatcherFixture() = default;

void StatusNotifierWatcherFixture::RegisterStatusNotifierItem(const QString &service)
{
    // Stored before the signal goes out, so a listener that reads the property at once finds the
    // new item. A repeated registration is kept twice.
    items << service;
    emit StatusNotifierItemRegistered(service);
}

void StatusNotifierWatcherFixture::RegisterStatusNotifierHost(const QString &service)
{
    // The host's name is not kept: hostRegistered() answers true with or without this call.
    Q_UNUSED(service)
    emit StatusNotifierHostRegistered();
}

// An item registers by its service name, or by its path on its sender's connection.
QString StatusNotifierWatcherFixture::itemService(const QString &item) const
{
    return item.startsWith(QLatin1Char('/')) ? QString() : item;
}

QString StatusNotifierWatcherFixture::toolTipTitle(const QString &item)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        itemService(item), QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("ToolTip");
    const QDBusMessage reply = bus.connection().call(get, QDBus::Block, callMs);
    // The error text goes back as the result, so a failed comparison in a test shows why there was
    // no tool tip.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QStringLiteral("<no tool tip: %1>").arg(reply.errorMessage());
    // (s a(iiay) s s): icon name, icon pixmaps, title, text.
    const QDBusArgument argument
        = reply.arguments().constFirst().value<QDBusVariant>().variant().value<QDBusArgument>();
    QString iconName, title, text;
    // The argument can only be read forwards, so the icon name and all pixmaps are consumed and
    // dropped to reach the title.
    argument.beginStructure();
    argument >> iconName;
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0, height = 0;
        QByteArray pixels;
        argument.beginStructure();
        argument >> width >> height >> pixels;
        argument.endStructure();
    }
    argument.endArray();
    argument >> title >> text;
    argument.endStructure();
    // An item that fills in just the text is still readable; the result is empty when both are.
    return title.isEmpty() ? text : title;
}

QVariantMap StatusNotifierWatcherFixture::menuLabels(const QString &item)
{
    // Takes two calls: the Menu property gives the object path, and GetLayout on that path gives
    // the tree. A failure of either returns an empty map, without the path entry clickMenu looks
    // for.
    QVariantMap labels;
    QDBusMessage get = QDBusMessage::createMethodCall(
        itemService(item), QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
    const QDBusMessage menu = bus.connection().call(get, QDBus::Block, callMs);
    if (menu.type() != QDBusMessage::ReplyMessage || menu.arguments().isEmpty())
        return labels;
    const QString path = menu.arguments()
                             .constFirst()
                             .value<QDBusVariant>()
                             .variant()
                             .value<QDBusObjectPath>()
                             .path();
    QDBusMessage layout = QDBusMessage::createMethodCall(itemService(item), path,
                                                         QStringLiteral("com.canonical.dbusmenu"),
                                                         QStringLiteral("GetLayout"));
    // Start at the root (id 0), go down all levels (-1), and return all properties (empty list).
    layout << 0 << -1 << QStringList();
    const QDBusMessage reply = bus.connection().call(layout, QDBus::Block, callMs);
    // The reply is a revision number followed by the root node, so the layout is argument 1.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return labels;
    readLayout(reply.arguments().at(1).value<QDBusArgument>(), labels);
    // The path travels among the labels under a key of its own, so a caller that walks the map
    // meets one entry that is no menu item.
    labels.insert(QStringLiteral("<path>"), path);
    return labels;
}

bool StatusNotifierWatcherFixture::clickMenu(const QString &item, int id)
{
    // An empty path means the menu could not be read, and no event is sent. The id itself is not
    // checked against the layout.
    const QString path = menuLabels(item).value(QStringLiteral("<path>")).toString();
    if (path.isEmpty())
        return false;
    QDBusMessage event = QDBusMessage::createMethodCall(
        itemService(item), path, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
    // The arguments are id, event name, data and timestamp. The timestamp has to be unsigned to
    // match the method's signature, hence 0u.
    event << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
    const QDBusMessage reply = bus.connection().call(event, QDBus::Block, callMs);
    // True says that the item answered the call, not that the entry's action had its effect.
    return reply.type() == QDBusMessage::ReplyMessage;
}

XServerFixture::~XServerFixture()
{
    // Covers a server that was not started, failed to start or has already exited.
    if (server.state() == QProcess::NotRunning)
        return;
    // A polite stop first, so the server can clean up after itself, then a forced one; the two
    // waits bound this at about 4 seconds.
    server.terminate();
    if (!server.waitForFinished(2000)) {
        server.kill();
        server.waitForFinished(2000);
    }
}

bool XServerFixture::installed()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

bool XServerFixture::start(QString *why)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) {
        *why = QStringLiteral("Xvfb is not installed (Debian package xvfb)");
        return false;
    }
    // It picks a free display and writes its number on standard output once it accepts.
    server.setProgram(program);
    // An X server resets when its last client leaves, and a client that comes meanwhile is
    // turned away: the program's own display check is such a client, just before Qt's.
    server.setArguments({ QStringLiteral("-noreset"), QStringLiteral("-displayfd"),
                          QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                          QStringLiteral("-screen"), QStringLiteral("0"),
                          QStringLiteral("800x600x24") });
    server.start();
    if (!server.waitForStarted(5000)) {
        *why = QStringLiteral("Xvfb did not start: %1").arg(server.errorString());
        return false;
    }
    QByteArray output;
    // One deadline for both loops below: if the number takes 3 seconds, about 7 are left for the
    // probe.
    const QDeadlineTimer deadline(10000);
    // The number may arrive in pieces, so reading goes on to the newline: "1" followed by "0\n" is
    // display 10, not 1. A server that exits ends the wait early.
    while (!output.contains('\n') && !deadline.hasExpired()
           && server.state() == QProcess::Running) {
        // At least 1 ms, in case the time runs out between the loop's test and this call.
        server.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        output += server.readAllStandardOutput();
    }
    const QByteArray number = output.trimmed();
    if (number.isEmpty()) {
        *why = QStringLiteral("Xvfb gave no display: %1")
                   .arg(QString::fromLocal8Bit(server.readAllStandardError()));
        return false;
    }
    // "99\n" becomes ":99". It is set before the probe, so display() can be non-empty although
    // start() returned false.
    name = QLatin1Char(':') + QString::fromLatin1(number);
    // Ready is when a client gets in: a loaded machine has been seen to hand out a number that
    // the program then could not reach.
    const QString socket = QStringLiteral("/tmp/.X11-unix/X") + QString::fromLatin1(number);
    while (!deadline.hasExpired() && server.state() == QProcess::Running) {
        QLocalSocket probe;
        probe.connectToServer(socket);
        if (probe.waitForConnected(500))
            return true;
        // A refused connection fails at once; the pause keeps the loop from spinning.
        QThread::msleep(50);
    }
    *why = QStringLiteral("Xvfb took no client at %1: %2")
               .arg(socket, QString::fromLocal8Bit(server.readAllStandardError()));
    return false;
}
