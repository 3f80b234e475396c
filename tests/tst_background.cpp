// Kestrova in the desktop session: one instance on a private session bus, tracking with the
// window closed behind a resident notification on the test's own notification server, the
// desktop entry's actions, the login entry, and the real program started, handed over to and
// ended by a signal.
#include "autostart.h"
#include "database.h"
#include "nmeafeed.h"
#include "qssettings.h"
#include "qsshopgps.h"
#include "sessionbus.h"
#include "shopwindowprobe.h"
#include "singleinstance.h"
#include "testhome.h"
#include "trackingnotification.h"
#include "traywatcher.h"
#include "uidriver.h"

#include <QCheckBox>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QLabel>
#include <QProcess>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <memory>
#include <thread>

namespace {

// Two stores 400 m apart on a meridian; nearBaker is 111 m short of the first.
const double bakerLatitude = 59.9000;
const double hardwareLatitude = 59.9036;
const double longitude = 10.7000;
const double nearBakerLatitude = 59.8990;
const double farLatitude = 59.8800;

// The well-known bus name the program claims. The cases also use it as the destination of their
// calls and expect it in the sign's desktop-entry hint.
const QString appId = QStringLiteral("org.orvell.Kestrova");

// Finds the key behind a button's label, so that a case can press a button by what the user reads
// on it. An empty string comes back when no such label is there.
QString actionKey(const NotificationServerFixture::Notification &n, const QString &text)
{
    const qsizetype at = n.actions.indexOf(text);
    // The list is flat, key and label in turn, so labels stand at odd indexes. In { "open",
    // "Open", "stop-tracking", "Stop tracking" } the label "Stop tracking" is at 3 and its key at
    // 2. An even index means the text matched a key, and -1 that nothing matched; both give an
    // empty string.
    return at > 0 && at % 2 == 1 ? n.actions.at(at - 1) : QString();
}

// The sign and the shopping reminders arrive at the same server and land in one list. The category
// hint is what tells them apart, as the summary or body may change with the status.
bool isTrackingSign(const NotificationServerFixture::Notification &n)
{
    return n.hints.value("category").toString() == QLatin1String(TrackingNotification::category());
}

} // namespace

// Has to be a macro: QSKIP contains a return, which must leave the function that uses it. The
// reason shown is the one init() kept when the bus did not start.
#define NEED_BUS()                                                                                 \
    do {                                                                                           \
        if (bus->address().isEmpty())                                                              \
            QSKIP(qPrintable(busProblem));                                                         \
    } while (false)

// A failed QVERIFY returns from the helper it stands in and not from the case, which would then
// run on with, say, a null window. This ends the caller as well. The do-while makes it a single
// statement, so it can follow an if without braces.
#define CALL(helper)                                                                               \
    do {                                                                                           \
        helper;                                                                                    \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

// Runs each case against a fresh bus, position feed and home folder. Some cases drive a ShopWindow
// inside this process through the probe; others start the real program with QProcess, or let the
// bus start it, and see it only through the bus, the notification server and its exit. In the
// second kind window and probe stay null.
class TstBackground : public QObject
{
    Q_OBJECT

public:
    explicit TstBackground(TestHome &home)
        : home(home)
    {
    }

private slots:
    void init();
    void cleanup();

    // one instance
    void onlyTheFirstOwnsTheName();
    void withoutABusEveryLaunchRunsAlone();
    void desktopEntryActionsAreAnswered();
    void actionsOverTheBusDriveTheWindow();

    // the window closed while tracking
    void closingWhileTrackingKeepsTheSign_data();
    void closingWhileTrackingKeepsTheSign();
    void closingEndsAsBefore_data();
    void closingEndsAsBefore();
    void reminderWhileHidden_data();
    void reminderWhileHidden();
    void dismissedSignBringsTheWindowBack();
    void signFollowsTheStatus();

    // start at login
    void loginOptionWritesAndRemovesTheEntry();
    void loginEntryThatCannotBeWritten();
    void entryRunsTheProgramItWasWrittenBy();

    // the real program
    void backgroundStartIsHiddenAndTracks();
    void secondLaunchHandsOver();
    void stopWhileHiddenEndsTheProgram_data();
    void stopWhileHiddenEndsTheProgram();
    void stopTrackingWithNothingRunning();
    void busStartsTheProgramForALauncher_data();
    void busStartsTheProgramForALauncher();
    void trayItemWhereTheDesktopHasATray_data();
    void trayItemWhereTheDesktopHasATray();

private:
    void seed();
    void exec(const QString &statement);
    void makeWindow();
    void startTracking();
    void startServer();
    void arriveAt(double latitude);
    // The tracking sign the server shows now.
    const NotificationServerFixture::Notification *trackingSign() const;
    QProcessEnvironment programEnvironment() const;
    void startProgram(QProcess &program, const QStringList &arguments);
    bool nameOwned();

    TestHome &home;
    // The server, the instances and the started programs all connect to this bus's address, so it
    // has to be running before them and go after them. One case replaces it with a bus that can
    // start services.
    std::unique_ptr<SessionBusFixture> bus;
    QString busProblem;
    std::unique_ptr<NmeaFeed> feed;
    std::unique_ptr<NotificationServerFixture> server;
    std::unique_ptr<SingleInstance> instance;
    // Owned here as a plain pointer and deleted by cleanup(), after the probe that was built on
    // it. Both are null in cases that make no window.
    ShopWindow *window = nullptr;
    ShopWindowProbe *probe = nullptr;
    // The name under which Qt keeps the test's own client connection; empty until a case opens
    // one. Cases set it so that cleanup() knows what to disconnect.
    QString clientName;
};

// Runs before each case and each data row. The bus address, the position source and the GPS
// setting are put in place here, ahead of any window or program a case creates.
void TstBackground::init()
{
    home.wipe();
    // A bus of its own for every case: no name or notification outlives its case.
    bus = std::make_unique<SessionBusFixture>();
    busProblem.clear();
    // A bus that fails to start is only a warning here, since skipping in init() would also drop
    // the cases that work without one, such as those for the login entry. The address variable is
    // then left unset.
    if (!bus->start(&busProblem))
        qWarning("No private session bus, the cases that need one skip: %s",
                 qPrintable(busProblem));
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8());
    feed = std::make_unique<NmeaFeed>();
    Nmea::setPositionSource(feed->setting());
    QsSettings::instance().setGpsEnabled(true);
}

// Takes things down against the order they were built in: the probe before its window, the window
// before the instance and server it talks to, and the bus last. It runs after a failed case too,
// so each step must cope with what that case never created.
void TstBackground::cleanup()
{
    delete probe;
    probe = nullptr;
    delete window;
    window = nullptr;
    instance.reset();
    server.reset();
    // Qt holds named connections in a table for the whole process, and connectToBus() returns the
    // existing one for a known name. Left in place, the next case's "test-client" would still be
    // tied to this case's ended bus.
    if (!clientName.isEmpty())
        QDBusConnection::disconnectFromBus(clientName);
    clientName.clear();
    feed.reset();
    bus.reset();
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("XDG_ACTIVATION_TOKEN");
    // Hiding the window while tracking switches this application-wide setting off. A case that
    // ends with the window hidden would otherwise pass that on to the next one.
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

void TstBackground::exec(const QString &statement)
{
    const QString error = home.execInDatabase(statement);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// Two stores with a position and a list each, which is where "Tracking 2 stores" comes from. The
// rye loaf is the row the shopping page shows once the baker's reminder is accepted. Cases call
// this before the window or the program exists, so that the rows are there when tracking starts.
void TstBackground::seed()
{
    CALL(exec("insert into magazin values (1, 'Baker', NULL, NULL)"));
    // arg() writes a double with six significant digits by default: 59.9036 comes out whole, but a
    // latitude with a fifth decimal would be rounded by up to some five metres on its way into the
    // table.
    CALL(exec(QStringLiteral("insert into gpscoord values (1, %1, %2, 0)")
                  .arg(bakerLatitude)
                  .arg(longitude)));
    CALL(exec("insert into shoplist values (1, 'Bread', 1, 1)"));
    CALL(exec("insert into purchase values (1, 'Rye loaf', 1, 1, 0)"));
    CALL(exec("insert into magazin values (2, 'Hardware', NULL, NULL)"));
    CALL(exec(QStringLiteral("insert into gpscoord values (2, %1, %2, 0)")
                  .arg(hardwareLatitude)
                  .arg(longitude)));
    CALL(exec("insert into shoplist values (2, 'Nails', 2, 1)"));
}

void TstBackground::makeWindow()
{
    window = UiDriver::showWindow();
    QVERIFY(window);
    probe = new ShopWindowProbe(*window);
}

// Leaves a visible window that tracks both stores and has had no position yet, so the status names
// no distance until a case supplies one. Waiting for the receiver first means that whatever a case
// sends through the feed later finds a reader.
void TstBackground::startTracking()
{
    CALL(seed());
    CALL(makeWindow());
    QVERIFY(feed->waitForReceiver());
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStartButton");
    QVERIFY(probe->trackingActive());
}

void TstBackground::startServer()
{
    NEED_BUS();
    // The server announces that it can show buttons and body text. The cases depend on both: they
    // press the sign's actions and compare its body.
    server = std::make_unique<NotificationServerFixture>(bus->address(),
                                                         QStringList { "actions", "body" });
    QVERIFY(server->isRegistered());
}

// Hands the position straight to the window's own GPS object, without the feed. It needs the
// probe, so it works only where the window lives in this process; the real program gets its
// positions as NMEA text through the feed.
void TstBackground::arriveAt(double latitude)
{
    probe->gps()->positionUpdated(
        QGeoPositionInfo(QGeoCoordinate(latitude, longitude), QDateTime::currentDateTimeUtc()));
}

// Returns the newest sign the server has recorded, or null when there was none. A sign stays in
// the list after it was closed, so a result does not prove that it is still up; closeRequests
// tells that. The pointer leads into the list and may dangle once another notification arrives,
// hence the copies some cases take.
const NotificationServerFixture::Notification *TstBackground::trackingSign() const
{
    const NotificationServerFixture::Notification *last = nullptr;
    for (const auto &n : server->notifications) {
        if (isTrackingSign(n))
            last = &n;
    }
    return last;
}

// ---------------------------------------------------------------------------- one instance

void TstBackground::onlyTheFirstOwnsTheName()
{
    NEED_BUS();
    auto first = std::make_unique<SingleInstance>(bus->address(), nullptr);
    QCOMPARE(first->claim(), SingleInstance::Role::First);
    SingleInstance second(bus->address(), nullptr);
    QCOMPARE(second.claim(), SingleInstance::Role::Second);

    // The second's launch reaches the first, with its token.
    QSignalSpy activated(first.get(), &SingleInstance::activated);
    qputenv("XDG_ACTIVATION_TOKEN", "launch-token");
    // The first answers from this thread's loop, so the blocking call runs in another.
    QString why;
    // Only this flag is read while the thread runs, so only it is atomic. The other two results
    // are read after join(), which puts the thread's writes before those reads.
    std::atomic<bool> done { false };
    bool handedOver = false;
    std::thread launch([&] {
        handedOver = second.handOver(QString(), &why);
        done = true;
    });
    // The waiting macro keeps this thread's event loop turning, and that is what lets the first
    // instance answer. Joining straight away would block the loop and leave the hand-over without
    // a reply.
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    launch.join();
    QVERIFY2(handedOver, qPrintable(why));
    QCOMPARE(activated.at(0).at(0).toString(), QStringLiteral("launch-token"));

    // The first gone, the name is free for the next.
    first.reset();
    SingleInstance third(bus->address(), nullptr);
    // The claim is repeated until it succeeds, because the bus may take a moment to notice that
    // the first instance has gone.
    QTRY_COMPARE(third.claim(), SingleInstance::Role::First);
}

void TstBackground::withoutABusEveryLaunchRunsAlone()
{
    SingleInstance none(QString(), nullptr);
    QCOMPARE(none.claim(), SingleInstance::Role::Alone);
    QVERIFY(!none.whyAlone().isEmpty());
    // A well-formed address in the test's home with no socket behind it, so the connection itself
    // fails. That differs from the empty address above, where there is nothing to connect to.
    const QString nowhere = "unix:path=" + home.path() + "/no-bus-here";
    SingleInstance gone(nowhere, nullptr);
    QCOMPARE(gone.claim(), SingleInstance::Role::Alone);
    // A second launch at the same dead address must be Alone as well and not Second: without a bus
    // neither can learn of the other, and a Second would hand over to nobody.
    SingleInstance goneToo(nowhere, nullptr);
    QCOMPARE(goneToo.claim(), SingleInstance::Role::Alone);
    // And the window works as always, tracking and closing included.
    qputenv("DBUS_SESSION_BUS_ADDRESS", nowhere.toUtf8());
    CALL(startTracking());
    // Besides keeping the warning out of the log, ignoreMessage() fails the case if the message
    // never comes, so this line also checks that the warning is given.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("neither a tray nor a notification"));
    // The window says why tracking ends with it, and Yes closes it.
    QVERIFY(!window->close());
    QCOMPARE(probe->page(), int(ShopWindow::ConfirmPage));
    CLICK(window, "confirmYesButton");
    QVERIFY(!window->isVisible());
    QVERIFY(!window->isInBackground());
}

void TstBackground::desktopEntryActionsAreAnswered()
{
    NEED_BUS();
    // Read by hand: QSettings takes the ';' of a desktop entry's lists for a comment.
    QFile file(KESTROVA_SOURCE_DIR "/resources/org.orvell.Kestrova.desktop");
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    QVERIFY(lines.contains("DBusActivatable=true"));
    QStringList actions;
    for (const QString &line : lines) {
        // mid(8) cuts off "Actions=", which is eight characters long. Desktop entry lists may end
        // in a ';', and skipping empty parts keeps that from adding an empty last name.
        if (line.startsWith("Actions="))
            actions = line.mid(8).split(';', Qt::SkipEmptyParts);
    }
    // Compares names and order, so an action added to the program or to the desktop entry alone
    // fails here. The loop below then asks for the group that each listed action must have.
    QCOMPARE(actions, SingleInstance::actionNames());
    for (const QString &name : std::as_const(actions))
        QVERIFY2(lines.contains("[Desktop Action " + name + "]"), qPrintable(name));

    instance = std::make_unique<SingleInstance>(bus->address(), nullptr);
    QCOMPARE(instance->claim(), SingleInstance::Role::First);
    QSignalSpy spy(instance.get(), &SingleInstance::actionActivated);
    clientName = "test-client";
    QDBusConnection client = QDBusConnection::connectToBus(bus->address(), clientName);
    // The call is asynchronous because the instance that has to answer lives in this same thread.
    // A blocking call would stop the loop the answer depends on.
    const auto call = [&](const QString &name) {
        QDBusMessage m = QDBusMessage::createMethodCall(
            appId, "/org/orvell/Kestrova", "org.freedesktop.Application", "ActivateAction");
        // The arguments follow the ActivateAction signature of org.freedesktop.Application: the
        // name, a list of parameters and a map of platform data. Each token carries its action's
        // name, so a token left over from an earlier call would show.
        m << name << QVariantList() << QVariantMap { { "activation-token", "t-" + name } };
        return client.asyncCall(m, 5000);
    };
    for (const QString &name : std::as_const(actions)) {
        QDBusPendingCall pending = call(name);
        QTRY_VERIFY(pending.isFinished());
        QVERIFY2(!pending.isError(), qPrintable(pending.error().message()));
        QCOMPARE(spy.last().at(0).toString(), name);
        QCOMPARE(spy.last().at(1).toString(), "t-" + name);
    }
    QCOMPARE(spy.count(), actions.size());
    // One it does not know is refused, and nothing runs.
    QDBusPendingCall unknown = call("make-coffee");
    // The refusal must reach the caller as an error reply, and the unchanged signal count below
    // shows that it did not also get through to the program.
    QTRY_VERIFY(unknown.isFinished());
    QCOMPARE(unknown.error().type(), QDBusError::InvalidArgs);
    QCOMPARE(spy.count(), actions.size());
}

// Wired as the program wires them: the bus's calls reach the window.
void TstBackground::actionsOverTheBusDriveTheWindow()
{
    CALL(startServer());
    CALL(startTracking());
    instance = std::make_unique<SingleInstance>(bus->address(), nullptr);
    QCOMPARE(instance->claim(), SingleInstance::Role::First);
    connect(instance.get(), &SingleInstance::activated, window, &ShopWindow::activateFromLauncher);
    connect(instance.get(), &SingleInstance::actionActivated, window,
            &ShopWindow::runDesktopAction);
    clientName = "test-client";
    QDBusConnection client = QDBusConnection::connectToBus(bus->address(), clientName);
    // The checks inside return only from this lambda, which is why each use is wrapped in CALL. A
    // method the instance rejects ends the case with the bus's own error text.
    const auto send = [&](const QString &method, const QVariantList &arguments) {
        QDBusMessage m = QDBusMessage::createMethodCall(appId, "/org/orvell/Kestrova",
                                                        "org.freedesktop.Application", method);
        m.setArguments(arguments);
        QDBusPendingCall pending = client.asyncCall(m, 5000);
        QTRY_VERIFY(pending.isFinished());
        QVERIFY2(!pending.isError(), qPrintable(pending.error().message()));
    };

    // Closed while tracking: hidden; a launcher's Activate brings it back with its token.
    QVERIFY(!window->close());
    QVERIFY(!window->isVisible());
    CALL(send("Activate", { QVariantMap { { "activation-token", "from-the-dock" } } }));
    QTRY_VERIFY(window->isVisible());
    QVERIFY(!window->isInBackground());
    QCOMPARE(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"), QStringLiteral("from-the-dock"));

    // The desktop entry's Stop tracking, with the window up: tracking stops, the window stays.
    CALL(send("ActivateAction", { "stop-tracking", QVariantList(), QVariantMap() }));
    QTRY_VERIFY(!probe->trackingActive());
    QVERIFY(window->isVisible());
    QCOMPARE(probe->page(), int(ShopWindow::TrackingPage));

    // Start tracking: every store, as at login.
    CALL(send("ActivateAction", { "start-tracking", QVariantList(), QVariantMap() }));
    // No radio button was touched for this: the action has to choose tracking of both stores
    // itself, and the button and the title are checked to agree with it.
    QTRY_VERIFY(probe->trackingActive());
    QCOMPARE(window->findChild<QRadioButton *>("trackAllRadio")->isChecked(), true);
    QVERIFY(window->windowTitle().contains("Tracking 2 stores"));
}

// ------------------------------------------------------------ the window closed while tracking

void TstBackground::closingWhileTrackingKeepsTheSign_data()
{
    QTest::addColumn<bool>("serverRemoves");
    QTest::newRow("server removes it on an action") << true;
    // As a resident notification should be, and some servers keep any.
    QTest::newRow("server keeps it") << false;
}

void TstBackground::closingWhileTrackingKeepsTheSign()
{
    QFETCH(bool, serverRemoves);
    CALL(startServer());
    server->setRemovesOnAction(serverRemoves);
    CALL(startTracking());
    arriveAt(farLatitude);
    // The distance has to be in the status before the window closes, as the first sign is expected
    // to carry it already. Otherwise its body would read "Tracking 2 stores" alone.
    QTRY_VERIFY(window->windowTitle().contains("nearest"));

    // Closing is refused: the window hides and tracking goes on.
    QVERIFY(!window->close());
    QVERIFY(!window->isVisible());
    QVERIFY(window->isInBackground());
    QVERIFY(probe->trackingActive());
    QVERIFY(!QGuiApplication::quitOnLastWindowClosed());
    QTRY_VERIFY(trackingSign());
    // A copy, because the list grows when the window is closed again further down, while the old
    // sign's id is still needed to press a stale button.
    const auto sign = *trackingSign();
    QCOMPARE(server->notifications.size(), 1);
    QCOMPARE(sign.summary, QStringLiteral("Kestrova"));
    QCOMPARE(sign.body, QStringLiteral("Tracking 2 stores, nearest 2.2 km"));
    QCOMPARE(sign.hints.value("resident").toBool(), true);
    // The notification specification wants urgency as a byte. An int of the same value would pass
    // the comparison on the next line, so the type is checked by itself.
    QCOMPARE(sign.hints.value("urgency").metaType(), QMetaType::fromType<uchar>());
    QCOMPARE(sign.hints.value("urgency").toInt(), 0);
    QCOMPARE(sign.hints.value("desktop-entry").toString(), appId);
    // Zero means that the notification does not expire. With the server's default of -1 the sign
    // could vanish while tracking went on.
    QCOMPARE(sign.expireTimeout, 0);
    QCOMPARE(sign.actions, (QStringList { "open", "Open", "stop-tracking", "Stop tracking" }));

    // Open: the window comes back raised with the shell's token, and the sign goes, whether
    // or not the server took it down itself.
    server->invokeAction(sign.id, "open", "shell-token");
    QTRY_VERIFY(window->isVisible());
    QVERIFY(!window->isInBackground());
    QVERIFY(probe->trackingActive());
    QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    QCOMPARE(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"), QStringLiteral("shell-token"));
    // The whole list is compared, so the program must ask for this sign to be closed exactly once
    // in both rows, also when the server has already removed it.
    QTRY_COMPARE(server->closeRequests, QList<uint> { sign.id });

    // Closed again, a new sign; the old one's action is stale.
    QVERIFY(!window->close());
    QTRY_COMPARE(server->notifications.size(), 2);
    QVERIFY(isTrackingSign(server->notifications.last()));
    server->invokeAction(sign.id, "stop-tracking");
    // There is no event to wait for when nothing should happen, so the case gives a wrong reaction
    // 200 ms to show. Had the old id been accepted, tracking would have stopped.
    QTest::qWait(200);
    QVERIFY(probe->trackingActive());
    QVERIFY(!window->isVisible());
}

// Each row takes away one thing that tracking in the background needs: the tracking itself, the
// option, or a place to show the sign. Closing must then really close the window.
void TstBackground::closingEndsAsBefore_data()
{
    QTest::addColumn<bool>("withServer");
    QTest::addColumn<bool>("option");
    QTest::addColumn<bool>("tracking");
    QTest::newRow("not tracking") << true << true << false;
    QTest::newRow("option off") << true << false << true;
    QTest::newRow("neither tray nor notifications") << false << true << true;
}

void TstBackground::closingEndsAsBefore()
{
    QFETCH(bool, withServer);
    QFETCH(bool, option);
    QFETCH(bool, tracking);
    NEED_BUS();
    if (withServer)
        CALL(startServer());
    QsSettings::instance().setBackgroundTracking(option);
    if (tracking) {
        CALL(startTracking());
    } else {
        CALL(seed());
        CALL(makeWindow());
    }
    if (!withServer)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Kestrova: the desktop has neither a tray nor a "
                                                "notification service.*closing the window ends"));
    // Only this combination asks first. With the option off, or with nothing tracked, the window
    // closes without a question, as the other branch checks.
    if (tracking && !withServer) {
        // Said on the window first: No keeps it and tracking, Yes ends both.
        const int shown = probe->page();
        QVERIFY(!window->close());
        QCOMPARE(probe->page(), int(ShopWindow::ConfirmPage));
        QVERIFY(probe->labelText("confirmTextLabel").contains("neither a tray nor notifications"));
        CLICK(window, "confirmNoButton");
        QCOMPARE(probe->page(), shown);
        QVERIFY(window->isVisible());
        QVERIFY(probe->trackingActive());
        // Told once: the next close ends it at once.
        QVERIFY(window->close());
    } else {
        QVERIFY(window->close());
    }
    QVERIFY(!window->isVisible());
    QVERIFY(!window->isInBackground());
    QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    QTest::qWait(100);
    if (server)
        QVERIFY(server->notifications.isEmpty());
    // Said once: a second close is as quiet as the first was loud.
    if (!withServer) {
        // Turned on only now, since the same warning was expected at the first close; from here on
        // it fails the case. Closing left the window object and its tracking alive in this
        // process, so it can be shown and closed a second time.
        QTest::failOnWarning(QRegularExpression("neither a tray nor a notification"));
        window->show();
        QVERIFY(probe->trackingActive());
        QVERIFY(window->close());
    }
}

// The two answers differ in what the user needs to see next: shopping needs the window, so it
// comes back and tracking ends, while moving on to the next store leaves both the window hidden
// and tracking on.
void TstBackground::reminderWhileHidden_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("tracking");
    QTest::newRow("Start Shopping")
        << "Start Shopping" << true << int(ShopWindow::DoShoppingPage) << false;
    // The baker skipped, the hardware store is still tracked, unseen.
    QTest::newRow("Next Store") << "Next Store" << false << int(ShopWindow::TrackingPage) << true;
}

void TstBackground::reminderWhileHidden()
{
    QFETCH(QString, answer);
    QFETCH(bool, visible);
    QFETCH(int, page);
    QFETCH(bool, tracking);
    CALL(startServer());
    CALL(startTracking());
    QVERIFY(!window->close());
    QTRY_VERIFY(trackingSign());
    // The id is kept now, because the checks below have to name this sign after the reminder has
    // joined the list.
    const uint signId = trackingSign()->id;

    if (answer.isEmpty())
        QsSettings::instance().setNotifications(false);
    // The reminder page is made by the reminder itself, with the window hidden.
    QVERIFY(!window->isPageBuilt(ShopWindow::ReminderPage));
    // Goes in as NMEA text through the feed, so the path from the position source to the reminder
    // is covered with the window hidden. The spot is 0.001 degrees from the baker, which gives the
    // 111 metres expected below.
    feed->send(Nmea::fix(0, nearBakerLatitude, longitude, 10));
    QTRY_COMPARE_WITH_TIMEOUT(probe->page(), int(ShopWindow::ReminderPage), 10000);
    if (answer.isEmpty()) {
        QVERIFY(window->isVisible());
        QVERIFY(!window->isInBackground());
        QVERIFY(probe->trackingActive());
        QTRY_VERIFY(server->closeRequests.contains(signId));
        QCOMPARE(server->notifications.size(), 1);
        return;
    }
    // The reminder goes out as it does with the window open; the window stays hidden.
    QTRY_COMPARE(server->notifications.size(), 2);
    const auto reminder = server->notifications.last();
    QVERIFY(!isTrackingSign(reminder));
    QVERIFY(reminder.body.startsWith("Baker (at 111."));
    QVERIFY(!window->isVisible());

    // The reminder's button is looked up by its label, so the case does not depend on which keys
    // the reminder uses.
    server->invokeAction(reminder.id, actionKey(reminder, answer), "reminder-token");
    QTRY_COMPARE(probe->page(), page);
    QTRY_COMPARE(window->isVisible(), visible);
    QCOMPARE(probe->trackingActive(), tracking);
    // Being in the background and being visible exclude each other here: the flag has to clear as
    // the window returns and stay set while it is hidden.
    QCOMPARE(window->isInBackground(), !visible);
    if (visible) {
        QCOMPARE(UiDriver::rowTexts(window, "doShoppingList"), QStringList { "Rye loaf" });
        QCOMPARE(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"), QStringLiteral("reminder-token"));
        // With the window up, no sign is left.
        QTRY_VERIFY(server->closeRequests.contains(signId));
    } else {
        // While the window is hidden the sign must stay up, and only waiting can show that no
        // request to close it follows. The reminder itself is closed after either answer.
        QTest::qWait(200);
        QVERIFY(!server->closeRequests.contains(signId));
    }
    QVERIFY(server->closeRequests.contains(reminder.id));
}

void TstBackground::dismissedSignBringsTheWindowBack()
{
    CALL(startServer());
    CALL(startTracking());
    QVERIFY(!window->close());
    QTRY_VERIFY(trackingSign());
    // Plays the user swiping the sign away, which removes the last trace of a hidden window that
    // is still tracking. The window must come back by itself, without any action being pressed.
    server->dismiss(trackingSign()->id);
    // Never tracking unseen.
    QTRY_VERIFY(window->isVisible());
    QVERIFY(!window->isInBackground());
    QVERIFY(probe->trackingActive());
}

void TstBackground::signFollowsTheStatus()
{
    CALL(startServer());
    const int interval = 400;
    // The function returns a reference to a value shared by the whole process, so the assignment
    // changes it for later cases too. The guard sets 20000 again even when a check below returns
    // early.
    TrackingNotification::updateIntervalMs() = interval;
    const auto restore = qScopeGuard([] { TrackingNotification::updateIntervalMs() = 20000; });
    CALL(startTracking());
    QVERIFY(!window->close());
    QTRY_VERIFY(trackingSign());
    QCOMPARE(trackingSign()->body, QStringLiteral("Tracking 2 stores"));
    const uint id = trackingSign()->id;
    // Fixes in quick succession: the shell hears of them once, in place, with the last.
    arriveAt(farLatitude);
    arriveAt(farLatitude + 0.005);
    arriveAt(farLatitude + 0.009);
    // A quarter of the interval, 100 ms, is too soon for an update, so the count must still be
    // one. The single update that follows shows 1.2 km from the third position and not 2.2 or 1.7
    // km from the first two.
    QTest::qWait(interval / 4);
    QCOMPARE(server->notifications.size(), 1);
    QTRY_COMPARE(server->notifications.size(), 2);
    // The update names the first sign's id, so the desktop changes it in place and shows no second
    // one. The server records each call, which is why the count rises to two all the same.
    QCOMPARE(server->notifications.last().replacesId, id);
    QCOMPARE(server->notifications.last().body,
             QStringLiteral("Tracking 2 stores, nearest 1.2 km"));
    QTest::qWait(interval * 2);
    QCOMPARE(server->notifications.size(), 2);
    // The same words again are no news.
    arriveAt(farLatitude + 0.009);
    QTest::qWait(interval * 2);
    QCOMPARE(server->notifications.size(), 2);
}

// ------------------------------------------------------------------------------ start at login

void TstBackground::loginOptionWritesAndRemovesTheEntry()
{
    CALL(makeWindow());
    // The entry lies below XDG_CONFIG_HOME, which belongs to the test's home, so the user's own
    // autostart folder is not touched. init() wiped that home, hence no entry exists at the start.
    const QString entry = Autostart::entryPath();
    QCOMPARE(entry,
             qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart/org.orvell.Kestrova.desktop");
    QVERIFY(!QFile::exists(entry));
    CLICK(window, "mainOptionsButton");
    auto *login = window->findChild<QCheckBox *>("loginTrackingCheck");
    auto *background = window->findChild<QCheckBox *>("backgroundTrackingCheck");
    QVERIFY(login && background);
    QVERIFY(!login->isChecked());
    QVERIFY(background->isChecked());
    // The wrapped text ticks its box.
    auto *text = window->findChild<QLabel *>("loginTrackingCheckText");
    QVERIFY(text && text->isVisible());
    QTest::mouseClick(text, Qt::LeftButton);
    QVERIFY(login->isChecked());
    CLICK(window, "optionsOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::MainPage));
    QVERIFY(QFile::exists(entry));

    // QSettings will do as a reader here, because neither of the two values holds a ';' that it
    // would take for the start of a comment.
    QSettings read(entry, QSettings::IniFormat);
    QCOMPARE(read.value("Desktop Entry/Type").toString(), QStringLiteral("Application"));
    QVERIFY2(read.value("Desktop Entry/Exec").toString().endsWith("kestrova --background"),
             qPrintable(read.value("Desktop Entry/Exec").toString()));
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    // The validator is an optional tool, so its absence is reported and does not fail the case.
    // Where it is present, any output counts as a failure, even a mere hint with exit code 0.
    if (validator.isEmpty()) {
        qWarning("desktop-file-validate is missing (package desktop-file-utils)");
    } else {
        QProcess validate;
        validate.start(validator, { entry });
        QVERIFY(validate.waitForFinished(10000));
        const QString said
            = QString::fromUtf8(validate.readAllStandardOutput() + validate.readAllStandardError());
        QVERIFY2(validate.exitCode() == 0 && said.isEmpty(), qPrintable(said));
    }

    // Back on the page it reads as on; the background option is kept off when unticked.
    CLICK(window, "mainOptionsButton");
    QVERIFY(login->isChecked());
    login->setChecked(false);
    background->setChecked(false);
    CLICK(window, "optionsOkButton");
    QVERIFY(!QFile::exists(entry));
    QCOMPARE(QsSettings::instance().backgroundTracking(), false);

    // Switched off by the desktop's own autostart settings, it reads as off too.
    QString why;
    QVERIFY2(Autostart::setEnabled(true, &why), qPrintable(why));
    QFile file(entry);
    // Appending puts the key into the last group of the file. By the autostart specification
    // Hidden=true makes an entry count as deleted, so the box must go by the content and not by
    // the file's existence.
    QVERIFY(file.open(QIODevice::Append));
    file.write("Hidden=true\n");
    file.close();
    // Opening the page again is what makes it read the entry anew; the tick left from before would
    // say nothing about the file.
    CLICK(window, "mainOptionsButton");
    QVERIFY(!login->isChecked());
}

void TstBackground::loginEntryThatCannotBeWritten()
{
    CALL(makeWindow());
    // A file where the autostart folder belongs.
    const QString folder = QFileInfo(Autostart::entryPath()).absolutePath();
    // The wiped home may lack the configuration folder, and the blocking file needs a parent. A
    // plain file in the folder's place stops the write even for root, whom missing permissions
    // would not hold back.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CLICK(window, "mainOptionsButton");
    window->findChild<QCheckBox *>("loginTrackingCheck")->setChecked(true);
    CLICK(window, "optionsOkButton");
    // The page stays and says why; nothing was saved.
    QCOMPARE(probe->page(), int(ShopWindow::OptionsPage));
    const auto *note = window->findChild<QLabel *>("loginTrackingNote");
    QVERIFY(note->isVisible());
    QVERIFY2(note->text().contains(folder), qPrintable(note->text()));
    QVERIFY(!Autostart::isEnabled());
}

// Checks the text alone, without writing a file. The first section() drops what comes before
// "Exec=", the second cuts at the line's end, so just the command is compared.
void TstBackground::entryRunsTheProgramItWasWrittenBy()
{
    // Quoted as freedesktop.org's Exec rules want, where a path needs it.
    QCOMPARE(Autostart::entryText("kestrova").section("Exec=", 1).section('\n', 0, 0),
             QStringLiteral("kestrova --background"));
    QCOMPARE(Autostart::entryText("/opt/my apps/kestrova").section("Exec=", 1).section('\n', 0, 0),
             QStringLiteral("\"/opt/my apps/kestrova\" --background"));
    // A percent sign starts a field code in an Exec line, so a literal one has to be doubled. This
    // path has no space, yet it is expected in quotes too.
    QCOMPARE(Autostart::entryText("/opt/100%/kestrova").section("Exec=", 1).section('\n', 0, 0),
             QStringLiteral("\"/opt/100%%/kestrova\" --background"));
    // This test program is not kestrova: the entry names the program by its name.
    QCOMPARE(Autostart::programCommand(), QStringLiteral("kestrova"));
}

// ---------------------------------------------------------------------------- the real program

QProcessEnvironment TstBackground::programEnvironment() const
{
    // Starts from this process's environment, so the program inherits the test's home and with it
    // the same settings and database. A token left behind by an earlier step is taken out, as it
    // would look like one from the launcher.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("DBUS_SESSION_BUS_ADDRESS", bus->address());
    environment.remove("XDG_ACTIVATION_TOKEN");
    return environment;
}

void TstBackground::startProgram(QProcess &program, const QStringList &arguments)
{
    program.setProcessEnvironment(programEnvironment());
    program.start(KESTROVA_PROGRAM, arguments);
    // Says only that the process exists. Whether it has claimed its name or begun to track must be
    // awaited separately, by its sign or with nameOwned().
    QVERIFY(program.waitForStarted(10000));
}

// Opens the client connection on first use and records its name for cleanup(); later calls get the
// same connection back. A failed query gives false, so the result can mean "not owned" or "could
// not ask".
bool TstBackground::nameOwned()
{
    if (clientName.isEmpty())
        clientName = "test-client";
    QDBusConnection client = QDBusConnection::connectToBus(bus->address(), clientName);
    return client.interface()->isServiceRegistered(appId).value();
}

// Ends a program that is still running when the case leaves early at a failed check. The guard
// holds the process by reference, so it must come after the QProcess in the same scope. The
// argument is pasted into the guard's name and so has to be a plain variable.
#define STOP_AT_THE_END(program)                                                                   \
    const auto stop##program = qScopeGuard([&program] {                                            \
        if (program.state() != QProcess::NotRunning) {                                             \
            program.kill();                                                                        \
            program.waitForFinished(5000);                                                         \
        }                                                                                          \
    })

void TstBackground::backgroundStartIsHiddenAndTracks()
{
    CALL(startServer());
    CALL(seed());
    QProcess program;
    CALL(startProgram(program, { "--background" }));
    STOP_AT_THE_END(program);
    // No window to see: the sign says it tracks every store.
    QTRY_VERIFY_WITH_TIMEOUT(trackingSign(), 20000);
    QCOMPARE(trackingSign()->body, QStringLiteral("Tracking 2 stores"));
    QVERIFY(nameOwned());
    // The sign can be up before the program reads positions, so the case waits for the reader
    // before it sends one.
    QVERIFY2(feed->waitForReceiver(10000), "the program never read the position feed");

    // A reminder, hidden, goes out too.
    feed->send(Nmea::fix(0, nearBakerLatitude, longitude, 10));
    QTRY_VERIFY_WITH_TIMEOUT(server->notifications.size() >= 2, 10000);
    QVERIFY(server->notifications.last().body.startsWith("Baker (at 111."));
    const uint reminderId = server->notifications.last().id;
    const uint signId = trackingSign()->id;

    // A logout: both go, and the program ends as closing it does.
    QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
    // The waiting macro keeps the event loop turning, which QProcess needs to notice the end.
    // NormalExit matters here: a program killed by the signal's default action would be reported
    // as CrashExit.
    QTRY_COMPARE_WITH_TIMEOUT(program.state(), QProcess::NotRunning, 20000);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QTRY_VERIFY(server->closeRequests.contains(signId));
    QVERIFY(server->closeRequests.contains(reminderId));
    // A sanitizer can report an error and still let the program go on to exit with 0, so the error
    // output is searched as well.
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(!errors.contains("Sanitizer") && !errors.contains("runtime error"),
             qPrintable(errors));
}

void TstBackground::secondLaunchHandsOver()
{
    CALL(startServer());
    CALL(seed());
    QProcess first;
    CALL(startProgram(first, { "--background" }));
    STOP_AT_THE_END(first);
    QTRY_VERIFY_WITH_TIMEOUT(trackingSign(), 20000);
    // Kept for the check that this very sign is closed once the first program shows its window.
    // That is the only evidence from outside that the second launch got through.
    const uint signId = trackingSign()->id;

    // A plain launch: it hands over and ends at once; the first shows its window, so its sign
    // goes.
    QProcess second;
    CALL(startProgram(second, {}));
    STOP_AT_THE_END(second);
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QTRY_VERIFY(server->closeRequests.contains(signId));
    QCOMPARE(first.state(), QProcess::Running);
    // Only the first one's sign ever went up.
    QCOMPARE(
        std::count_if(server->notifications.cbegin(), server->notifications.cend(), isTrackingSign),
        1);

    QCOMPARE(::kill(pid_t(first.processId()), SIGTERM), 0);
    QTRY_COMPARE_WITH_TIMEOUT(first.state(), QProcess::NotRunning, 20000);
    QCOMPARE(first.exitCode(), 0);
}

// Four ways to the same end. With the window hidden there is nothing left to show once tracking
// stops, so the program must quit; with the window up the same action leaves it open, as
// actionsOverTheBusDriveTheWindow() checks.
void TstBackground::stopWhileHiddenEndsTheProgram_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the desktop entry's action over the bus") << "bus";
    QTest::newRow("kestrova --stop-tracking") << "launch";
    QTest::newRow("the sign's Stop tracking") << "sign";
    QTest::newRow("the reminder's Stop tracking") << "reminder";
}

void TstBackground::stopWhileHiddenEndsTheProgram()
{
    QFETCH(QString, how);
    CALL(startServer());
    CALL(seed());
    QProcess program;
    CALL(startProgram(program, { "--background" }));
    STOP_AT_THE_END(program);
    QTRY_VERIFY_WITH_TIMEOUT(trackingSign(), 20000);
    const uint signId = trackingSign()->id;

    QProcess second;
    // Only the "launch" row starts this process. In the others it stays NotRunning and the guard
    // has nothing to do.
    STOP_AT_THE_END(second);
    if (how == "bus") {
        clientName = "test-client";
        QDBusConnection client = QDBusConnection::connectToBus(bus->address(), clientName);
        QDBusMessage m = QDBusMessage::createMethodCall(
            appId, "/org/orvell/Kestrova", "org.freedesktop.Application", "ActivateAction");
        m << QStringLiteral("stop-tracking") << QVariantList() << QVariantMap();
        QDBusPendingCall pending = client.asyncCall(m, 5000);
        QTRY_VERIFY(pending.isFinished());
        QVERIFY2(!pending.isError(), qPrintable(pending.error().message()));
    } else if (how == "launch") {
        CALL(startProgram(second, { "--stop-tracking" }));
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 0);
    } else if (how == "sign") {
        server->invokeAction(signId, "stop-tracking");
    } else {
        // This way needs a reminder first, so the program has to be reading the feed before the
        // position near the baker is sent.
        QVERIFY2(feed->waitForReceiver(10000), "the program never read the position feed");
        feed->send(Nmea::fix(0, nearBakerLatitude, longitude, 10));
        QTRY_VERIFY_WITH_TIMEOUT(server->notifications.size() >= 2, 10000);
        const auto reminder = server->notifications.last();
        QVERIFY(!isTrackingSign(reminder));
        server->invokeAction(reminder.id, actionKey(reminder, "Stop tracking"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(program.state(), QProcess::NotRunning, 20000);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QTRY_VERIFY(server->closeRequests.contains(signId));
}

void TstBackground::stopTrackingWithNothingRunning()
{
    // No seed() here: writing the rows would create the very database whose absence shows that the
    // program ended before it opened anything.
    CALL(startServer());
    QProcess program;
    CALL(startProgram(program, { "--stop-tracking" }));
    STOP_AT_THE_END(program);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    // Nothing started: no database, no sign.
    QVERIFY(!QFile::exists(home.databasePath()));
    QVERIFY(server->notifications.isEmpty());
    QVERIFY(!nameOwned());
}

void TstBackground::busStartsTheProgramForALauncher_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("tracks");
    QTest::addColumn<bool>("stays");
    QTest::newRow("Activate") << "Activate"
                              << "" << false << true;
    QTest::newRow("Start tracking") << "ActivateAction"
                                    << "start-tracking" << true << true;
    // Nothing to stop: it ends as soon as it has answered.
    QTest::newRow("Stop tracking") << "ActivateAction"
                                   << "stop-tracking" << false << false;
}

// DBusActivatable: a launcher calls the name, and the bus starts the program through the
// service file to answer.
void TstBackground::busStartsTheProgramForALauncher()
{
    QFETCH(QString, method);
    QFETCH(QString, action);
    QFETCH(bool, tracks);
    QFETCH(bool, stays);
    // Must outlive the bus's work, because the bus reads the service file from this folder when
    // the name is called.
    QTemporaryDir services;
    QFile in(KESTROVA_SOURCE_DIR "/resources/org.orvell.Kestrova.service.in");
    QVERIFY(in.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(in.readAll());
    // Puts in the folder of the program under test, so the bus starts this build and not one
    // installed on the machine.
    text.replace("@KESTROVA_SERVICE_BINDIR@", QFileInfo(KESTROVA_PROGRAM).absolutePath());
    QFile out(services.filePath("org.orvell.Kestrova.service"));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(text.toUtf8());
    // Closed before the bus starts, so that the text is written out when the bus reads the folder.
    out.close();
    // This case's bus starts services.
    bus = std::make_unique<SessionBusFixture>();
    if (!bus->start(&busProblem, services.path()))
        QSKIP(qPrintable(busProblem));
    // The bus from init() is gone, so the variable must point to the new one. The server is
    // started afterwards for the same reason: it has to register where the program will look for
    // it.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8());
    CALL(startServer());
    CALL(seed());

    clientName = "test-client";
    QDBusConnection client = QDBusConnection::connectToBus(bus->address(), clientName);
    // Shows that nothing answers to the name yet. A reply to the call below can then come only
    // from a program the bus has started.
    QVERIFY(!nameOwned());
    QDBusMessage m = QDBusMessage::createMethodCall(appId, "/org/orvell/Kestrova",
                                                    "org.freedesktop.Application", method);
    // Activate takes just the map of platform data, ActivateAction the name and parameters before
    // it. The signatures must match for the call to be accepted.
    if (action.isEmpty())
        m << QVariantMap();
    else
        m << action << QVariantList() << QVariantMap();
    // Allows 20 seconds where other calls have 5, because the reply has to wait until the program
    // has started.
    QDBusPendingCall pending = client.asyncCall(m, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(pending.isFinished(), 20000);
    QVERIFY2(!pending.isError(), qPrintable(pending.error().message()));
    if (tracks) {
        QTRY_VERIFY_WITH_TIMEOUT(trackingSign(), 10000);
        QCOMPARE(trackingSign()->body, QStringLiteral("Tracking 2 stores"));
    }
    if (!stays) {
        QTRY_VERIFY_WITH_TIMEOUT(!nameOwned(), 10000);
        QVERIFY(server->notifications.isEmpty());
        return;
    }
    QVERIFY(nameOwned());
    // The bus started the program, so there is no QProcess to ask; the bus knows which process
    // owns the name. For the same reason its end is seen below by the name becoming free.
    const uint pid = client.interface()->servicePid(appId).value();
    QVERIFY(pid > 0);
    if (!tracks) {
        // Plain activation must open the program without tracking. That no sign appears can only
        // be shown by giving it time to.
        QTest::qWait(300);
        QVERIFY(!trackingSign());
    }
    // It ends as it was asked to: on a logout.
    QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!nameOwned(), 10000);
    if (tracks)
        QTRY_VERIFY(server->closeRequests.contains(trackingSign()->id));
}

// The first three names double as the menu labels that get clicked, so they must match the tray
// menu's wording. SIGTERM stands for a logout and is sent to the process instead.
void TstBackground::trayItemWhereTheDesktopHasATray_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("ends");
    QTest::newRow("Stop tracking") << "Stop tracking" << true;
    QTest::newRow("Quit") << "Quit" << true;
    QTest::newRow("Open") << "Open" << false;
    QTest::newRow("SIGTERM") << "SIGTERM" << true;
}

void TstBackground::trayItemWhereTheDesktopHasATray()
{
    QFETCH(QString, how);
    QFETCH(bool, ends);
    CALL(startServer());
    if (!XServerFixture::installed())
        QSKIP("Xvfb is not installed (Debian package xvfb)");
    XServerFixture x;
    QString why;
    QVERIFY2(x.start(&why), qPrintable(why));
    StatusNotifierWatcherFixture tray(bus->address());
    QVERIFY(tray.isRegistered());
    CALL(seed());

    // QSystemTrayIcon speaks StatusNotifierItem only on a real platform, so this one runs on X.
    QProcess program;
    QProcessEnvironment environment = programEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // libxkbcommon-x11 copies X atom names with strndup out of replies that hold no NUL;
    // AddressSanitizer's strict string checks read such a source to its end and call that an
    // overflow. The program's own strings stay checked in every other case.
    if (environment.contains("ASAN_OPTIONS"))
        environment.insert("ASAN_OPTIONS",
                           environment.value("ASAN_OPTIONS") + ":strict_string_checks=0");
    environment.insert("DISPLAY", x.display());
    environment.remove("WAYLAND_DISPLAY");
    // Qt chooses its platform theme by this variable, so without it the result does not depend on
    // the desktop the tests are run from.
    environment.remove("XDG_CURRENT_DESKTOP");
    program.setProcessEnvironment(environment);
    program.start(KESTROVA_PROGRAM, { "--background" });
    QVERIFY(program.waitForStarted(10000));
    STOP_AT_THE_END(program);
    // When no item appears, the message says whether the program fell back to a notification and
    // adds its error output, since the two point to different causes.
    if (!QTest::qWaitFor([&tray] { return !tray.registeredItems().isEmpty(); }, 30000))
        QFAIL(qPrintable(QStringLiteral("no tray item; a notification instead: %1; the program "
                                        "said: %2")
                             .arg(trackingSign() ? "yes" : "no",
                                  QString::fromLocal8Bit(program.readAllStandardError()))));
    const QString item = tray.registeredItems().constFirst();
    QCOMPARE(tray.toolTipTitle(item), QStringLiteral("Tracking 2 stores"));
    // Maps each label to the number of its menu entry, which is what clickMenu() is given further
    // down. All three labels are checked first, because a missing one would turn into entry 0.
    const QVariantMap labels = tray.menuLabels(item);
    for (const char *label : { "Open", "Stop tracking", "Quit" })
        QVERIFY2(labels.contains(label), qPrintable(QStringList(labels.keys()).join(", ")));
    // The tray is the sign: no notification besides.
    QVERIFY(!trackingSign());
    // Also sets clientName as a side effect, and the Open row below relies on it: connectToBus()
    // with that name returns the connection made here.
    QVERIFY(nameOwned());

    if (how == "SIGTERM")
        QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
    else
        QVERIFY(tray.clickMenu(item, labels.value(how).toInt()));
    if (ends) {
        QTRY_COMPARE_WITH_TIMEOUT(program.state(), QProcess::NotRunning, 20000);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    } else {
        // The window is up: the item goes, the program stays.
        QDBusConnection client = QDBusConnection::connectToBus(bus->address(), clientName);
        QTRY_VERIFY_WITH_TIMEOUT(!client.interface()->isServiceRegistered(item).value(), 10000);
        QCOMPARE(program.state(), QProcess::Running);
    }
    // In the Open row the program is still running, so this reads what it has written so far, and
    // the guard ends it afterwards.
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(!errors.contains("Sanitizer") && !errors.contains("runtime error"),
             qPrintable(errors));
}

KESTROVA_TEST_MAIN(TstBackground)
#include "tst_background.moc"
