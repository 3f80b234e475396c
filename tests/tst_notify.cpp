// The reminder as a desktop notification: a private session bus with a notification server of
// the test's own, the real window, and a walk up to the stores in NMEA over a local socket.
#include "alarmsound.h"
#include "database.h"
#include "nmeafeed.h"
#include "qssettings.h"
#include "qsshopgps.h"
#include "sessionbus.h"
#include "shopwindowprobe.h"
#include "testhome.h"
#include "uidriver.h"

#include <QCheckBox>
#include <QDir>
#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QSqlQuery>
#include <memory>

namespace {

// Two stores 400 m apart on a meridian; the walk stops 111 m short of the first.
const double bakerLatitude = 59.9000;
const double hardwareLatitude = 59.9036;
const double longitude = 10.7000;
// 0.0010 of a degree of latitude is about 111.2 m, so the reminder text checked below starts with
// "Baker (at 111.". Moving this or bakerLatitude changes that distance and breaks the checks on
// it.
const double nearBakerLatitude = 59.8990;

// The English source text. It matches as long as a case leaves the language alone; the Russian
// case compares against its own string.
const QString summary = QStringLiteral("You have a Shopping List for this Store:");
// The order counts: it is compared with the labels in the order in which the notification carries
// them, and the language case takes the first entry as the English text that must be gone.
const QStringList answerTexts = { "Next Store", "Stop tracking", "Start Shopping" };
const QStringList fullCapabilities = { "actions", "body" };

// Warnings about notifications, and all the program's warnings, counted; everything goes on to the
// handler before.
int notificationWarnings = 0;
// Reset in init() together with the counter above, so a case reads just what its own run produced.
int warnings = 0;
QtMessageHandler previousHandler = nullptr;
// A message about missing notifications is a warning like the others and raises both counters. The
// filters affect the counting alone: what is left out of a count is still printed.
void countNotificationWarnings(QtMsgType type, const QMessageLogContext &context,
                               const QString &text)
{
    if (type == QtWarningMsg && text.contains(QLatin1String("no desktop notifications")))
        ++notificationWarnings;
    // The offscreen platform's note on raise() is the test machine's, not the program's.
    if (type == QtWarningMsg && !text.contains(QLatin1String("does not support raise()")))
        ++warnings;
    // qInstallMessageHandler() returned this handler when ours went in, so it is set by the time a
    // message gets here.
    previousHandler(type, context, text);
}

} // namespace

// QSKIP and QVERIFY in a helper end only the helper; the case must end too.
#define START_SERVER(capabilities)                                                                 \
    do {                                                                                           \
        startServer(capabilities);                                                                 \
        if (!server || !server->isRegistered())                                                    \
            return;                                                                                \
    } while (false)

// Variadic so that an empty argument list falls back to the default of walkToTheBaker(). The bare
// return limits it to functions that return void, as test cases do.
#define WALK_TO_THE_BAKER(...)                                                                     \
    do {                                                                                           \
        walkToTheBaker(__VA_ARGS__);                                                               \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

// The bus is started once and serves the whole run, while the home's contents, the NMEA feed, the
// notification server and the window are new for each case. A case seeds the database and writes
// its settings first and then opens the window, because the window reads them when it starts.
class TstNotify : public QObject
{
    Q_OBJECT

public:
    explicit TstNotify(TestHome &home)
        : home(home)
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void reminderGoesOutOnceWithTheAnswers();
    void answerOnTheBusActsLikeTheButton_data();
    void answerOnTheBusActsLikeTheButton();
    void answerOnThePageClosesTheNotification_data();
    void answerOnThePageClosesTheNotification();
    void dismissedNotificationLeavesThePage();
    void answerBeforeTheServerRepliedStillCloses();
    void capabilitiesShapeTheNotification_data();
    void capabilitiesShapeTheNotification();
    void withoutServiceThePageIsTheReminder_data();
    void withoutServiceThePageIsTheReminder();
    void optionOffSendsNothing();
    void closingTheWindowTakesTheNotificationDown();
    void closingTheWindowWhileTheServerThinksIsSafe();
    void notificationSpeaksTheWindowsLanguage();
    void reminderVibratesUntilAnswered_data();
    void reminderVibratesUntilAnswered();
    void answerBeforeTheVibrationStartedEndsIt();
    void withoutFeedbackServiceTheReminderIsAsBefore();

private:
    void seed(const QString &bakerName = QStringLiteral("Baker"));
    void exec(const QString &statement, const QVariant &bound = QVariant());
    void makeWindow();
    void walkToTheBaker(bool overNmea = false);
    void arriveAt(double latitude);
    void startServer(const QStringList &capabilities);
    // Finds the key to send back for an answer's visible text.
    QString actionKey(const NotificationServerFixture::Notification &n, const QString &text);

    TestHome &home;
    SessionBusFixture bus;
    // Why the bus did not start; shown as the reason by the cases that skip.
    QString busProblem;
    std::unique_ptr<NmeaFeed> feed;
    std::unique_ptr<NotificationServerFixture> server;
    // Owned by the case and deleted in cleanup(), or earlier by the cases about closing the
    // window. Whoever deletes it must also null it, or cleanup() deletes it a second time.
    ShopWindow *window = nullptr;
    // Refers to the window above, so it is deleted first.
    ShopWindowProbe *probe = nullptr;
};

void TstNotify::initTestCase()
{
    // A machine without a bus daemon must still run the cases that need no bus, so failing here
    // warns and does not fail the run. The bus address then stays empty, and that is what the
    // cases test before they skip.
    if (!bus.start(&busProblem))
        qWarning("No private session bus, the cases that need one skip: %s",
                 qPrintable(busProblem));
    previousHandler = qInstallMessageHandler(countNotificationWarnings);
}

void TstNotify::init()
{
    // The wipe comes first, because the position source and the GPS switch set below are stored
    // settings that the window will read.
    home.wipe();
    notificationWarnings = 0;
    warnings = 0;
    feed = std::make_unique<NmeaFeed>();
    Nmea::setPositionSource(feed->setting());
    QsSettings::instance().setGpsEnabled(true);
    // Set again for each case, since cleanup() removes the variable and one case removes it
    // itself. It has to be in place before the window looks for the session bus.
    if (!bus.address().isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
}

void TstNotify::cleanup()
{
    // This runs after failed and skipped cases too, so the pointers may be null, which delete
    // accepts. The window goes before the server, so that what it sends while closing still finds
    // a server on the bus.
    delete probe;
    probe = nullptr;
    delete window;
    window = nullptr;
    server.reset();
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // An action invoked with a token leaves it in this process's environment, where the next case
    // would find it.
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

// The rows go in through a connection of the test's own, into the file the window will open.
void TstNotify::exec(const QString &statement, const QVariant &bound)
{
    {
        // SQLite creates a missing database file but not the folder for it.
        QDir().mkpath(home.path() + "/.kestrova");
        // A named connection leaves Qt's default connection alone. The inner block exists for the
        // same reason as the name: the database handle and the query must be destroyed before
        // removeDatabase(), or Qt warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "seed");
        db.setDatabaseName(home.databasePath());
        QVERIFY(db.open());
        // Runs on each call, so the first statement finds its tables and later ones find them
        // already there.
        KestrovaDb::createTables(db);
        QSqlQuery query(db);
        QVERIFY(query.prepare(statement));
        // Statements without a placeholder come with a default-constructed, invalid QVariant, and
        // binding that would give the query one value too many.
        if (bound.isValid())
            query.addBindValue(bound);
        QVERIFY2(query.exec(), qPrintable(statement));
    }
    QSqlDatabase::removeDatabase("seed");
}

// The name is bound and not pasted into the statement, so a name such as "Fish & Chips <1>"
// reaches the table unchanged. Store 1 gets the list "Bread" with the row "Rye loaf", store 2 the
// list "Nails"; the cases recognise the store they ended up in by these texts and ids.
void TstNotify::seed(const QString &bakerName)
{
    exec("insert into magazin values (1, ?, NULL, NULL)", bakerName);
    exec(QStringLiteral("insert into gpscoord values (1, %1, %2, 0)")
             .arg(bakerLatitude)
             .arg(longitude));
    exec("insert into shoplist values (1, 'Bread', 1, 1)");
    exec("insert into purchase values (1, 'Rye loaf', 1, 1, 0)");
    exec("insert into magazin values (2, 'Hardware', NULL, NULL)");
    exec(QStringLiteral("insert into gpscoord values (2, %1, %2, 0)")
             .arg(hardwareLatitude)
             .arg(longitude));
    exec("insert into shoplist values (2, 'Nails', 2, 1)");
}

// A failed check ends this helper alone and leaves probe null, so callers must test for failure
// before they use either pointer.
void TstNotify::makeWindow()
{
    window = UiDriver::showWindow();
    QVERIFY(window);
    probe = new ShopWindowProbe(*window);
}

void TstNotify::startServer(const QStringList &capabilities)
{
    // Skipping here leaves server null, which is how START_SERVER learns that the case must end as
    // well.
    if (bus.address().isEmpty())
        QSKIP(qPrintable(busProblem));
    server = std::make_unique<NotificationServerFixture>(bus.address(), capabilities);
    QVERIFY(server->isRegistered());
}

// Starts tracking all stores and walks up to the baker until the reminder page shows. Over
// NMEA the source's 3 s update interval applies; the cases about the bus alone hand the position
// to the source's slot instead.
void TstNotify::walkToTheBaker(bool overNmea)
{
    makeWindow();
    // The window has to be connected to the feed before a fix is sent, or there is nobody to
    // receive it.
    QVERIFY(feed->waitForReceiver());
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStartButton");
    // Without tracking a position brings no reminder, and the wait below would just run into its
    // timeout.
    QVERIFY(probe->trackingActive());
    if (overNmea)
        feed->send(Nmea::fix(0, nearBakerLatitude, longitude, 10));
    else
        arriveAt(nearBakerLatitude);
    // The slot changes the page before it returns, but a fix over the socket has to pass the
    // update interval first. Ten seconds leave room for that on a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(probe->page(), int(ShopWindow::ReminderPage), 10000);
}

// A direct call to the slot, with no socket or timer in between, so a caller can check the page on
// the very next line. The time is the current one, as from a live receiver.
void TstNotify::arriveAt(double latitude)
{
    probe->gps()->positionUpdated(
        QGeoPositionInfo(QGeoCoordinate(latitude, longitude), QDateTime::currentDateTimeUtc()));
}

QString TstNotify::actionKey(const NotificationServerFixture::Notification &n, const QString &text)
{
    // The list is flat, key then text: in { k0, "Next Store", k1, "Stop tracking" } the text "Stop
    // tracking" is at 3 and its key at 2. A text that is missing (-1) or that matches at an even
    // index, where keys stand, gives an empty string.
    const qsizetype at = n.actions.indexOf(text);
    return at > 0 && at % 2 == 1 ? n.actions.at(at - 1) : QString();
}

void TstNotify::reminderGoesOutOnceWithTheAnswers()
{
    START_SERVER(fullCapabilities);
    seed();
    WALK_TO_THE_BAKER(true);
    // The notification travels over the bus and arrives after the page has already changed, so it
    // is polled for.
    QTRY_COMPARE(server->notifications.size(), 1);
    const auto n = server->notifications.first();
    QCOMPARE(n.summary, summary);
    QCOMPARE(n.body, probe->labelText("reminderStoreLabel"));
    QVERIFY(n.body.startsWith("Baker (at 111."));
    QCOMPARE(n.appName, QStringLiteral("Kestrova"));
    QCOMPARE(n.icon, QStringLiteral("org.orvell.Kestrova"));
    // Zero asks for a new notification instead of replacing one that is already up.
    QCOMPARE(n.replacesId, 0u);
    QCOMPARE(n.hints.value("desktop-entry").toString(), QStringLiteral("org.orvell.Kestrova"));
    QCOMPARE(n.hints.value("category").toString(), QStringLiteral("x-kestrova.reminder"));
    // The notification interface types urgency as a byte; servers ignore an int there.
    QCOMPARE(n.hints.value("urgency").metaType(), QMetaType::fromType<uchar>());
    // Level 2 is "critical" in the desktop notification specification.
    QCOMPARE(n.hints.value("urgency").toInt(), 2);
    // Three answers, each a key and a text.
    QCOMPARE(n.actions.size(), 6);
    QStringList keys, texts;
    for (int i = 0; i < n.actions.size(); i += 2) {
        keys << n.actions.at(i);
        texts << n.actions.at(i + 1);
    }
    QCOMPARE(texts, answerTexts);
    // The key is what the server sends back when an action is chosen, so an empty or repeated one
    // could not tell the answers apart.
    QVERIFY(!keys.contains(QString()));
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), 3);
    QCOMPARE(probe->page(), int(ShopWindow::ReminderPage));

    // Updates stopped with the reminder: a further fix brings no second notification.
    feed->send(Nmea::fix(3, nearBakerLatitude + 0.0001, longitude, 10));
    // That something does not happen cannot be polled for. The wait gives a wrong second
    // notification time to arrive before the count is checked.
    QTest::qWait(500);
    QCOMPARE(server->notifications.size(), 1);
    QVERIFY(server->closeRequests.isEmpty());
}

void TstNotify::answerOnTheBusActsLikeTheButton_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("tracking");
    QTest::addColumn<QStringList>("shoppingRows");
    QTest::addColumn<bool>("serverRemoves");
    // Three answers with two kinds of server make six rows. Some servers take a notification down
    // once an action is chosen and others leave it up; the program has to behave the same with
    // both.
    for (const bool removes : { true, false }) {
        const QByteArray server = removes ? " (server removes it)" : " (server keeps it)";
        QTest::newRow("Start Shopping" + server)
            << "Start Shopping" << int(ShopWindow::DoShoppingPage) << false
            << QStringList { "Rye loaf" } << removes;
        QTest::newRow("Stop tracking" + server) << "Stop tracking" << int(ShopWindow::TrackingPage)
                                                << false << QStringList() << removes;
        QTest::newRow("Next Store" + server)
            << "Next Store" << int(ShopWindow::TrackingPage) << true << QStringList() << removes;
    }
}

void TstNotify::answerOnTheBusActsLikeTheButton()
{
    QFETCH(QString, answer);
    QFETCH(int, page);
    QFETCH(bool, tracking);
    QFETCH(QStringList, shoppingRows);
    QFETCH(bool, serverRemoves);
    START_SERVER(fullCapabilities);
    server->setRemovesOnAction(serverRemoves);
    seed();
    WALK_TO_THE_BAKER(true);
    QTRY_COMPARE(server->notifications.size(), 1);
    // A copy, because the server's list grows when the second reminder arrives further down.
    const auto n = server->notifications.first();
    // The window is out of sight when the user answers.
    window->showMinimized();
    QVERIFY(window->isMinimized());

    // Built from the notification's id, so the value found in the environment can only be the one
    // sent with this action.
    const QString token = QStringLiteral("token-%1").arg(n.id);
    server->invokeAction(n.id, actionKey(n, answer), token);
    QTRY_COMPARE(probe->page(), page);
    // Handed on for the compositor, which takes it at the window's activation.
    QCOMPARE(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"), token);
    QCOMPARE(probe->trackingActive(), tracking);
    QVERIFY(!window->isMinimized());
    QVERIFY(window->isVisible());
    QVERIFY(!probe->alarmSound()->isPlaying());
    if (page == int(ShopWindow::DoShoppingPage)) {
        QCOMPARE(probe->currentShopListId(), 1);
        QCOMPARE(probe->currentStoreId(), 1);
        QCOMPARE(UiDriver::rowTexts(window, "doShoppingList"), shoppingRows);
    }
    if (tracking) {
        // The baker is skipped: walking on, the hardware store is the next reminder.
        feed->send(Nmea::fix(6, hardwareLatitude - 0.0005, longitude, 10));
        // The fix is 0.0005 degrees, some 56 m, short of the hardware store and about 345 m past
        // the baker.
        QTRY_COMPARE_WITH_TIMEOUT(probe->page(), int(ShopWindow::ReminderPage), 10000);
        QTRY_COMPARE(server->notifications.size(), 2);
        QVERIFY(server->notifications.at(1).body.startsWith("Hardware (at "));
    }
    // Answered, it goes, whether or not the server takes it down itself; the next reminder
    // stays up.
    QTRY_COMPARE(server->closeRequests, QList<uint> { n.id });
    // The wait above passes as soon as the list matches once. Comparing again after a pause
    // catches a second request for the same id, or one that takes down the next store's reminder.
    QTest::qWait(200);
    QCOMPARE(server->closeRequests, QList<uint> { n.id });
    // The same action a second time is stale and changes nothing.
    const int pageNow = probe->page();
    // The id was answered before. When "Next Store" was the answer a second reminder is on the
    // page by now, and it must not take this action as its own.
    server->invokeAction(n.id, actionKey(n, answer));
    QTest::qWait(200);
    QCOMPARE(probe->page(), pageNow);
}

void TstNotify::answerOnThePageClosesTheNotification_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Next Store") << "reminderNextButton";
    QTest::newRow("Stop tracking") << "reminderStopButton";
    QTest::newRow("Start Shopping") << "reminderShopButton";
}

void TstNotify::answerOnThePageClosesTheNotification()
{
    QFETCH(QString, button);
    START_SERVER(fullCapabilities);
    seed();
    WALK_TO_THE_BAKER();
    QTRY_COMPARE(server->notifications.size(), 1);
    CLICK(window, button);
    // The whole list is compared, so a request with a wrong id fails as well as a missing one.
    QTRY_COMPARE(server->closeRequests, QList<uint> { server->notifications.first().id });
}

void TstNotify::dismissedNotificationLeavesThePage()
{
    START_SERVER(fullCapabilities);
    seed();
    WALK_TO_THE_BAKER();
    QTRY_COMPARE(server->notifications.size(), 1);
    // Closing the notification is not an answer: the page stays and tracking goes on.
    server->dismiss(server->notifications.first().id);
    QTest::qWait(300);
    QCOMPARE(probe->page(), int(ShopWindow::ReminderPage));
    QVERIFY(probe->trackingActive());
    // It is gone already: answering on the page has nothing left to close.
    CLICK(window, "reminderStopButton");
    QCOMPARE(probe->page(), int(ShopWindow::TrackingPage));
    QTest::qWait(300);
    QVERIFY(server->closeRequests.isEmpty());
}

// A busy server answers Notify only after the user answered on the page.
void TstNotify::answerBeforeTheServerRepliedStillCloses()
{
    START_SERVER(fullCapabilities);
    // Must come before the walk. The server still records the Notify call, so the case can see
    // that it arrived while the program waits for the id.
    server->holdReplies(true);
    seed();
    WALK_TO_THE_BAKER();
    QTRY_COMPARE(server->notifications.size(), 1);
    CLICK(window, "reminderStopButton");
    // The id comes with the reply, so there is nothing yet that a close request could name. The
    // program has to remember the answer and close once the id is known.
    QVERIFY(server->closeRequests.isEmpty());
    server->releaseReplies();
    QTRY_COMPARE(server->closeRequests, QList<uint> { server->notifications.first().id });
}

void TstNotify::capabilitiesShapeTheNotification_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("actionCount");
    QTest::addColumn<QString>("bodyStart");
    // Buttons may be sent only to a server that announces "actions"; without it the action list is
    // empty.
    QTest::newRow("no actions") << QStringList { "body" } << "Baker" << 0 << "Baker (at ";
    QTest::newRow("plain body keeps the name")
        << fullCapabilities << "Fish & Chips <1>" << 6 << "Fish & Chips <1> (at ";
    QTest::newRow("markup body escapes the name")
        << QStringList { "actions", "body", "body-markup" } << "Fish & Chips <1>" << 6
        << "Fish &amp; Chips &lt;1&gt; (at ";
}

void TstNotify::capabilitiesShapeTheNotification()
{
    QFETCH(QStringList, capabilities);
    QFETCH(QString, name);
    QFETCH(int, actionCount);
    QFETCH(QString, bodyStart);
    START_SERVER(capabilities);
    // The name that needs escaping comes from the store's row, as a user would have typed it.
    seed(name);
    WALK_TO_THE_BAKER();
    QTRY_COMPARE(server->notifications.size(), 1);
    const auto n = server->notifications.first();
    QCOMPARE(n.actions.size(), actionCount);
    QVERIFY2(n.body.startsWith(bodyStart), qPrintable(n.body));
    QCOMPARE(n.summary, summary);
    // The page's answers work all the same.
    CLICK(window, "reminderShopButton");
    QCOMPARE(probe->page(), int(ShopWindow::DoShoppingPage));
}

void TstNotify::withoutServiceThePageIsTheReminder_data()
{
    QTest::addColumn<bool>("withBus");
    QTest::newRow("no session bus") << false;
    QTest::newRow("bus without a notification service") << true;
}

void TstNotify::withoutServiceThePageIsTheReminder()
{
    QFETCH(bool, withBus);
    if (withBus && bus.address().isEmpty())
        QSKIP(qPrintable(busProblem));
    // init() has set the address, so it is taken away again before the window is made. In the
    // other row the bus runs, but no notification server was started on it.
    if (!withBus)
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    seed();
    WALK_TO_THE_BAKER();
    // Fourteen characters are "Baker (at 111."; the digits after the point are left out of the
    // comparison.
    QCOMPARE(probe->labelText("reminderStoreLabel").left(14), QStringLiteral("Baker (at 111."));
    QTRY_COMPARE(notificationWarnings, 1);
    // The next reminder says nothing more about it.
    CLICK(window, "reminderNextButton");
    QCOMPARE(probe->page(), int(ShopWindow::TrackingPage));
    arriveAt(hardwareLatitude - 0.0005);
    QCOMPARE(probe->page(), int(ShopWindow::ReminderPage));
    // Time for a second warning to show up, since the first one also came with a delay.
    QTest::qWait(300);
    QCOMPARE(notificationWarnings, 1);
    CLICK(window, "reminderShopButton");
    QCOMPARE(probe->page(), int(ShopWindow::DoShoppingPage));
    QCOMPARE(probe->labelText("doShoppingTitleLabel"), QStringLiteral("Nails"));
}

void TstNotify::optionOffSendsNothing()
{
    // The server is there and able to show the reminder, so that nothing arrives can be put down
    // to the option.
    START_SERVER(fullCapabilities);
    seed();
    makeWindow();
    // The check in makeWindow() ends just that helper.
    if (!window)
        return;
    CLICK(window, "mainOptionsButton");
    auto *check = probe->child<QCheckBox>("notificationsCheck");
    QVERIFY(check);
    QVERIFY(check->isChecked());
    QCOMPARE(check->accessibleName(), QStringLiteral("Desktop notifications"));
    check->setChecked(false);
    CLICK(window, "optionsOkButton");
    QCOMPARE(QsSettings::instance().notifications(), false);
    // A second visit shows whether the page reads the saved value back.
    CLICK(window, "mainOptionsButton");
    QVERIFY(!probe->child<QCheckBox>("notificationsCheck")->isChecked());
    CLICK(window, "optionsCancelButton");

    // The walk is done by hand here, because walkToTheBaker() would open a second window.
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStartButton");
    arriveAt(nearBakerLatitude);
    QCOMPARE(probe->page(), int(ShopWindow::ReminderPage));
    QTest::qWait(300);
    // With the option off the program does not even ask what the server can do.
    QCOMPARE(server->capabilityRequests, 0);
    QVERIFY(server->notifications.isEmpty());
}

void TstNotify::closingTheWindowTakesTheNotificationDown()
{
    START_SERVER(fullCapabilities);
    seed();
    WALK_TO_THE_BAKER();
    QTRY_COMPARE(server->notifications.size(), 1);
    // Both pointers are nulled because cleanup() deletes them again.
    delete probe;
    probe = nullptr;
    delete window;
    window = nullptr;
    // The server belongs to the test, so it is still there to receive the request after the window
    // is gone.
    QTRY_COMPARE(server->closeRequests, QList<uint> { server->notifications.first().id });
}

// The window goes while Notify still waits for its answer (a slow server, a loaded machine):
// the wait at exit ends without harm, however the answer comes.
void TstNotify::closingTheWindowWhileTheServerThinksIsSafe()
{
    START_SERVER(fullCapabilities);
    server->holdReplies(true);
    seed();
    WALK_TO_THE_BAKER();
    QTRY_COMPARE(server->notifications.size(), 1);
    delete probe;
    probe = nullptr;
    delete window;
    window = nullptr;
    // The reply now arrives when the window that asked for it no longer exists.
    server->releaseReplies();
    QTest::qWait(100);
    QCOMPARE(server->notifications.size(), 1);
}

void TstNotify::notificationSpeaksTheWindowsLanguage()
{
    START_SERVER(fullCapabilities);
    // Read when the window is built, so it must be set before the walk.
    QsSettings::instance().setLanguageId(2);
    seed();
    WALK_TO_THE_BAKER();
    QTRY_COMPARE(server->notifications.size(), 1);
    const auto n = server->notifications.first();
    QCOMPARE(n.summary, QStringLiteral("У вас есть список покупок для этого магазина:"));
    const QStringList buttons
        = { "reminderNextButton", "reminderStopButton", "reminderShopButton" };
    // The labels are at 1, 3 and 5 in the flat list, in the order of these buttons.
    for (int i = 0; i < buttons.size(); ++i)
        QCOMPARE(n.actions.at(2 * i + 1), probe->child<QPushButton>(buttons.at(i))->text());
    // The loop compares the notification with the page and would also pass if both had stayed
    // English.
    QVERIFY(n.actions.at(1) != answerTexts.at(0));
}

void TstNotify::reminderVibratesUntilAnswered_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Next Store") << "reminderNextButton";
    QTest::newRow("Stop tracking") << "reminderStopButton";
    QTest::newRow("Start Shopping") << "reminderShopButton";
}

// A phone's feedbackd: the reminder is an alarm that went off, in the phone's own profile, and
// it stops with the answer.
void TstNotify::reminderVibratesUntilAnswered()
{
    QFETCH(QString, button);
    if (bus.address().isEmpty())
        QSKIP(qPrintable(busProblem));
    // Shares the private bus. No notification server is started, so the vibration has to work
    // without one.
    FeedbackServiceFixture feedback(bus.address());
    QVERIFY(feedback.isRegistered());
    seed();
    WALK_TO_THE_BAKER();
    QTRY_COMPARE(feedback.triggers.size(), 1);
    const auto trigger = feedback.triggers.first();
    QCOMPARE(trigger.appId, QStringLiteral("org.orvell.Kestrova"));
    QCOMPARE(trigger.event, QStringLiteral("alarm-clock-elapsed"));
    // Neither "important" nor a profile of its own: quiet mode keeps the phone quiet.
    QVERIFY2(trigger.hints.isEmpty(), qPrintable(trigger.hints.keys().join(' ')));
    // With a limit the feedback ends even if the program is no longer there to end it.
    QVERIFY(trigger.timeout > 0);
    QVERIFY(feedback.endRequests.isEmpty());

    CLICK(window, button.toLatin1().constData());
    QTRY_COMPARE(feedback.endRequests, QList<uint> { trigger.id });
    if (button == QLatin1String("reminderNextButton")) {
        // The next store's reminder vibrates anew.
        arriveAt(hardwareLatitude - 0.0005);
        QCOMPARE(probe->page(), int(ShopWindow::ReminderPage));
        QTRY_COMPARE(feedback.triggers.size(), 2);
        QCOMPARE(feedback.triggers.at(1).event, QStringLiteral("alarm-clock-elapsed"));
    }
    QTest::qWait(200);
    // After "Next Store" the second vibration is still running, so the list must hold the first id
    // alone.
    QCOMPARE(feedback.endRequests, QList<uint> { trigger.id });
}

void TstNotify::answerBeforeTheVibrationStartedEndsIt()
{
    if (bus.address().isEmpty())
        QSKIP(qPrintable(busProblem));
    FeedbackServiceFixture feedback(bus.address());
    QVERIFY(feedback.isRegistered());
    // As with the notifications, the trigger is recorded while its reply, which carries the id, is
    // held back. The request to end it can go out only after the release.
    feedback.holdReplies(true);
    seed();
    WALK_TO_THE_BAKER();
    QTRY_COMPARE(feedback.triggers.size(), 1);
    CLICK(window, "reminderStopButton");
    QCOMPARE(probe->page(), int(ShopWindow::TrackingPage));
    feedback.releaseReplies();
    QTRY_COMPARE(feedback.endRequests, QList<uint> { feedback.triggers.first().id });
}

void TstNotify::withoutFeedbackServiceTheReminderIsAsBefore()
{
    START_SERVER(fullCapabilities);
    seed();
    WALK_TO_THE_BAKER();
    // The sound is part of the reminder whether or not anything vibrates.
    QVERIFY(probe->alarmSound()->isPlaying());
    QTRY_COMPARE(server->notifications.size(), 1);
    CLICK(window, "reminderNextButton");
    QCOMPARE(probe->page(), int(ShopWindow::TrackingPage));
    // The next reminder comes with the position itself, not after a wait for the service.
    arriveAt(hardwareLatitude - 0.0005);
    QCOMPARE(probe->page(), int(ShopWindow::ReminderPage));
    QTRY_COMPARE(server->notifications.size(), 2);
    CLICK(window, "reminderShopButton");
    QCOMPARE(probe->page(), int(ShopWindow::DoShoppingPage));
    QCOMPARE(probe->labelText("doShoppingTitleLabel"), QStringLiteral("Nails"));
    QTest::qWait(200);
    // A desktop has no feedback service as a rule, so its absence must not be reported. The count
    // leaves out the offscreen platform's note on raise().
    QCOMPARE(warnings, 0);
}

KESTROVA_TEST_MAIN(TstNotify)
#include "tst_notify.moc"
