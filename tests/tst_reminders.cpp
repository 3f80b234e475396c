// Tracking and reminders through the window: the tracking page's criteria and refusals, the
// tracked stores list, and a walk past two stores with positions arriving as NMEA sentences
// over a local socket.
#include "alarmsound.h"
#include "database.h"
#include "datadir.h"
#include "nmeafeed.h"
#include "qssettings.h"
#include "qsshopgps.h"
#include "shopwindowprobe.h"
#include "testhome.h"
#include "uidriver.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTcpServer>
#include <QUrl>
#include <memory>

namespace {

// Two stores 400 m apart on a meridian in Oslo, each with an unfinished list; a florist
// between them with only a finished list, and a butcher without coordinates.
const double storeALatitude = 59.9000;
// 0.0036 degrees further north; at about 111.2 km to a degree of latitude that makes the 400 m.
const double storeBLatitude = 59.9036;
const double longitude = 10.7000;

// Both points get the shared longitude, so the distance depends on latitude alone. For 59.8990 and
// store A it is 0.001 degrees, about 111 m.
double metresTo(double latitude, double storeLatitude)
{
    return QGeoCoordinate(latitude, longitude).distanceTo(QGeoCoordinate(storeLatitude, longitude));
}

} // namespace

// Each test starts from an empty home and a new feed, both made in init(), then writes its rows
// and settings and only after that opens the window with makeWindow(). Positions reach the window
// in three ways. Sentences sent through the feed travel over a socket, so their effect has to be
// awaited with the QTRY macros. Calls to gpsAcquired() on the window and to positionUpdated() on
// probe->gps() take effect before they return, so the checks follow at once.
class TstReminders : public QObject
{
    Q_OBJECT

public:
    explicit TstReminders(TestHome &home)
        : home(home)
    {
    }

private slots:
    void init();
    void cleanup();
    void refusals_data();
    void refusals();
    void selectorsFollowTheRadios();
    void storeAndCategoryAreChosenForTracking();
    void viewWithGpsOffListsUnknownDistances();
    void viewWaitsForAPositionThenSorts();
    void unreachableReceiverCanBeCancelled();
    void walkPastTwoStores();
    void startShoppingMakesTheListCurrent_data();
    void startShoppingMakesTheListCurrent();
    void nextStoreOnTheLastStoreEndsTracking();
    void stopWithAutoStartOffForgetsThePosition();
    void shownRowsFollowEachPositionInPlace();
    void trackingStartsByItselfWhenAsked();
    void brokenPositionIsIgnored();
    void runningTrackingShowsOnTheMainPageAndInTheTitle();
    void trackingStatusCountsInRussian_data();
    void trackingStatusCountsInRussian();
    void viewBeforeTheFirstTrackingPositionMovesOn();
    void reminderLineShowsTheNameAsTyped_data();
    void reminderLineShowsTheNameAsTyped();
    void vagueFixDecidesNothing_data();
    void vagueFixDecidesNothing();
    void longSilenceIsSaid_data();
    void longSilenceIsSaid();
    void trackingGoesOnWithANewSource();

private:
    void makeWindow(bool gpsEnabled);
    void seed();
    void exec(const QString &statement);

    TestHome &home;
    // Replaced by each init(). cleanup() leaves it alone, so it outlives the window that listens
    // to it.
    std::unique_ptr<NmeaFeed> feed;
    // Null until makeWindow() has run; exec() relies on that to tell which database connection to
    // use.
    ShopWindow *window = nullptr;
    ShopWindowProbe *probe = nullptr;
};

// Before a window exists the rows go in through a connection of the test's own, into the file
// the window will open.
void TstReminders::exec(const QString &statement)
{
    const bool ownConnection = !window;
    {
        // The inner block ends the life of db and query before removeDatabase() below; Qt
        // complains about a connection that still has handles in use.
        QSqlDatabase db;
        if (ownConnection) {
            // SQLite creates a missing database file but not the directory it belongs in.
            QDir().mkpath(home.path() + "/.kestrova");
            db = QSqlDatabase::addDatabase("QSQLITE", "seed");
            // Each call before the window exists opens the file anew and runs createTables()
            // again, so seed() repeats it for every statement, over tables that are already there.
            db.setDatabaseName(home.databasePath());
            QVERIFY(db.open());
            KestrovaDb::createTables(db);
        } else {
            // Once the window is up, the default connection is the one to share.
            db = QSqlDatabase::database();
        }
        QSqlQuery query(db);
        QVERIFY2(query.exec(statement), qPrintable(statement));
    }
    if (ownConnection)
        QSqlDatabase::removeDatabase("seed");
}

void TstReminders::init()
{
    // Done before each test, because the tests insert rows under the same small ids and count what
    // they find.
    home.wipe();
    // The feed has to exist before the next line, since its setting names the port it uses.
    feed = std::make_unique<NmeaFeed>();
    Nmea::setPositionSource(feed->setting());
}

void TstReminders::cleanup()
{
    delete probe;
    // Both pointers go back to null: a stale window pointer would send the next test's rows
    // through exec() to the default connection and not into the new file. It also keeps the
    // deletes harmless for a test that stops before makeWindow().
    probe = nullptr;
    delete window;
    window = nullptr;
}

void TstReminders::makeWindow(bool gpsEnabled)
{
    // Written before the window is built, so that it starts up with this value. Other settings a
    // test needs are likewise set ahead of makeWindow().
    QsSettings::instance().setGpsEnabled(gpsEnabled);
    window = UiDriver::showWindow();
    QVERIFY(window);
    probe = new ShopWindowProbe(*window);
}

// Fills the four stores used by most tests here. The last value of a shoplist row is its state: 3
// is finished, 1 and 2 are still to do. Tracking everything therefore yields the baker and the
// hardware store. The inserts name no columns, so each has to give a value for every column in
// table order.
void TstReminders::seed()
{
    exec("insert into category values (1, 'Food')");
    exec(QStringLiteral("insert into magazin values (1, 'Baker', 1, NULL)"));
    exec(QStringLiteral("insert into gpscoord values (1, %1, %2, 0)")
             .arg(storeALatitude)
             .arg(longitude));
    exec("insert into shoplist values (1, 'Bread', 1, 1)");
    exec("insert into purchase values (1, 'Rye loaf', 1, 1, 0)");
    exec(QStringLiteral("insert into magazin values (2, 'Hardware', NULL, NULL)"));
    exec(QStringLiteral("insert into gpscoord values (2, %1, %2, 0)")
             .arg(storeBLatitude)
             .arg(longitude));
    exec("insert into shoplist values (2, 'Nails', 2, 2)");
    exec("insert into shoplist values (3, 'Paint', 2, 3)");
    // Lists 2 and 3 both belong to the hardware store, so shopping there shows these three items
    // together, although the paint list is finished.
    exec("insert into purchase values (2, 'Nails 40mm', 2, 100, 0)");
    exec("insert into purchase values (3, 'Hammer', 2, 1, 1)");
    exec("insert into purchase values (4, 'White paint', 3, 2, 1)");
    exec(QStringLiteral("insert into magazin values (3, 'Florist', 1, NULL)"));
    // 59.8991 is only some 11 m from the walk's stop at 59.8990, while the baker is 111 m away. If
    // finished lists counted, the florist would be reminded first.
    exec(QStringLiteral("insert into gpscoord values (3, 59.8991, %1, 0)").arg(longitude));
    exec("insert into shoplist values (4, 'Roses', 3, 3)");
    // This store has a list to do but no gpscoord row, so it must stay out of the tracked stores.
    exec("insert into magazin values (4, 'Butcher', 1, NULL)");
    exec("insert into shoplist values (5, 'Meat', 4, 1)");
}

void TstReminders::refusals_data()
{
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("byStore");
    QTest::addColumn<QString>("title");
    // Each row spoils one condition and leaves the others in order, so the title shows which check
    // refused the start.
    QTest::newRow("no position source") << false << true << false << "No GPS available";
    QTest::newRow("GPS disabled") << true << false << false << "GPS is not Enabled";
    QTest::newRow("by store without a store") << true << true << true << "Tracking Warning";
}

void TstReminders::refusals()
{
    QFETCH(bool, available);
    QFETCH(bool, enabled);
    QFETCH(bool, byStore);
    QFETCH(QString, title);
    seed();
    makeWindow(enabled);
    // Overrides what the window found out for itself while starting, so it has to come after
    // makeWindow().
    probe->gpsAvailableRef() = available;
    CLICK(window, "mainReminderButton");
    if (byStore)
        probe->child<QRadioButton>("trackByStoreRadio")->setChecked(true);
    CLICK(window, "trackStartButton");
    QCOMPARE(probe->labelText("messageTitleLabel"), title);
    CLICK(window, "messageOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::TrackingPage));
    QCOMPARE(probe->trackingActive(), false);
    // A refused start leaves the buttons as they were, so the user can correct the choice and try
    // again.
    QVERIFY(probe->child<QPushButton>("trackStartButton")->isEnabled());
    QVERIFY(!probe->child<QPushButton>("trackStopButton")->isEnabled());
}

void TstReminders::selectorsFollowTheRadios()
{
    makeWindow(false);
    CLICK(window, "mainReminderButton");
    auto *store = probe->child<QPushButton>("trackStoreButton");
    auto *category = probe->child<QPushButton>("trackCategoryButton");
    QVERIFY(probe->child<QRadioButton>("trackAllRadio")->isChecked());
    QVERIFY(!store->isEnabled() && !category->isEnabled());
    // Checking one radio button unchecks the others, so each step also proves that the selector
    // enabled before is switched off again.
    probe->child<QRadioButton>("trackByStoreRadio")->setChecked(true);
    QVERIFY(store->isEnabled() && !category->isEnabled());
    probe->child<QRadioButton>("trackByCategoryRadio")->setChecked(true);
    QVERIFY(!store->isEnabled() && category->isEnabled());
    // Enabling the button does not choose a store; it goes on inviting a click until one is
    // picked.
    QCOMPARE(store->text(), QStringLiteral("(click to select)"));
}

void TstReminders::storeAndCategoryAreChosenForTracking()
{
    seed();
    makeWindow(true);
    CLICK(window, "mainReminderButton");
    probe->child<QRadioButton>("trackByStoreRadio")->setChecked(true);
    CLICK(window, "trackStoreButton");
    QCOMPARE(probe->page(), int(ShopWindow::StoreListPage));
    // Rows are counted from 0 and sorted by name, not by id: the florist has id 3 but stands at
    // row 2.
    TAP_ROW(window, "shopList", 2); // Baker, Butcher, Florist, Hardware
    CLICK(window, "storeListSelectButton");
    QCOMPARE(probe->page(), int(ShopWindow::TrackingPage));
    QCOMPARE(probe->child<QPushButton>("trackStoreButton")->text(), QStringLiteral("Florist"));
    // The florist has no unfinished list.
    CLICK(window, "trackStartButton");
    QCOMPARE(probe->labelText("messageTitleLabel"), QStringLiteral("Tracking Warning"));
    CLICK(window, "messageOkButton");

    probe->child<QRadioButton>("trackByCategoryRadio")->setChecked(true);
    CLICK(window, "trackCategoryButton");
    QCOMPARE(probe->page(), int(ShopWindow::CategoryListPage));
    // No row is tapped first; with Food as the only category, the select button takes it.
    CLICK(window, "categoryListSelectButton");
    QCOMPARE(probe->child<QPushButton>("trackCategoryButton")->text(), QStringLiteral("Food"));
    CLICK(window, "trackStartButton");
    QCOMPARE(probe->trackingActive(), true);
    // The criteria are locked while tracking runs, and come back with Stop.
    QVERIFY(!probe->child<QWidget>("trackCriteriaBox")->isEnabled());
    QVERIFY(!probe->child<QPushButton>("trackStartButton")->isEnabled());
    // Reopening the page names the chosen store and category.
    CLICK(window, "trackStopButton");
    CLICK(window, "trackingBackButton");
    CLICK(window, "mainReminderButton");
    // Both choices are kept, although the last run was by category and had no use for the store.
    QCOMPARE(probe->child<QPushButton>("trackStoreButton")->text(), QStringLiteral("Florist"));
    QCOMPARE(probe->child<QPushButton>("trackCategoryButton")->text(), QStringLiteral("Food"));
}

void TstReminders::viewWithGpsOffListsUnknownDistances()
{
    seed();
    makeWindow(false);
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackingViewButton");
    QCOMPARE(probe->page(), int(ShopWindow::TrackedStoresPage));
    // No wait page comes in between, as no position is to be expected. The florist is missing for
    // its finished list, the butcher for its lack of coordinates.
    QCOMPARE(UiDriver::rowTexts(window, "trackedList"), QStringList({ "Baker", "Hardware" }));
    auto *list = probe->child<QListWidget>("trackedList");
    // The rows carry their distance as text under UserRole + 1; the item's own text is the store
    // name alone.
    QCOMPARE(list->item(0)->data(Qt::UserRole + 1).toString(), QStringLiteral("unknown"));
    QVERIFY(!probe->child<QPushButton>("trackedMapButton")->isEnabled());
    CLICK(window, "trackedOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::TrackingPage));
}

void TstReminders::viewWaitsForAPositionThenSorts()
{
    seed();
    makeWindow(true);
    // A sentence sent before the window has connected to the feed would reach nobody, and the wait
    // below would run out.
    QVERIFY(feed->waitForReceiver());
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackingViewButton");
    QCOMPARE(probe->page(), int(ShopWindow::WaitPage));
    // North of both stores: the hardware store is nearer.
    feed->send(Nmea::fix(0, 59.9100, longitude, 10));
    QTRY_COMPARE_WITH_TIMEOUT(probe->page(), int(ShopWindow::TrackedStoresPage), 10000);
    // From 59.9100 the hardware store is about 712 m away and the baker about 1112 m, which
    // reverses the order of the rows listed without a position.
    QCOMPARE(UiDriver::rowTexts(window, "trackedList"), QStringList({ "Hardware", "Baker" }));
    auto *list = probe->child<QListWidget>("trackedList");
    const QString second = list->item(0)->data(Qt::UserRole + 1).toString();
    // section('.', 1) is what follows the decimal point, so the stored distance must have six
    // decimals.
    QCOMPARE(second.section('.', 1).size(), 6);
    // The half metre leaves room for rounding of the position on its way through the sentence.
    QVERIFY(qAbs(second.toDouble() - metresTo(59.91, storeBLatitude)) < 0.5);
    QVERIFY(probe->child<QPushButton>("trackedMapButton")->isEnabled());
    // The position was used up: the next view asks again.
    QCOMPARE(probe->hasGpsPosition(), false);
}

void TstReminders::unreachableReceiverCanBeCancelled()
{
    seed();
    // A port where nothing listens: the source never answers.
    quint16 port = 0;
    {
        // The server gets a free port from the system and gives it up at the end of this block, so
        // a later connection there is refused.
        QTcpServer probePort;
        QVERIFY(probePort.listen(QHostAddress::LocalHost));
        port = probePort.serverPort();
    }
    // Replaces the setting made in init(), and has to do so before the window starts its source.
    Nmea::setPositionSource(QStringLiteral("nmea:socket://127.0.0.1:%1").arg(port));
    makeWindow(true);
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackingViewButton");
    QCOMPARE(probe->page(), int(ShopWindow::WaitPage));
    // The refused connection is said once, in words, and OK goes back to the waiting.
    QTRY_COMPARE_WITH_TIMEOUT(probe->page(), int(ShopWindow::MessagePage), 3000);
    QCOMPARE(probe->labelText("messageTitleLabel"), QStringLiteral("GPS"));
    QCOMPARE(probe->labelText("messageTextLabel"),
             QStringLiteral("Positions from the NMEA stream at 127.0.0.1:%1 failed: Connection "
                            "refused.")
                 .arg(port));
    CLICK(window, "messageOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::WaitPage));
    // Gives a repeated failure time to open the message again; the page must still be the wait
    // page afterwards.
    QTest::qWait(200);
    QCOMPARE(probe->page(), int(ShopWindow::WaitPage));
    CLICK(window, "waitCancelButton");
    QCOMPARE(probe->page(), int(ShopWindow::TrackingPage));
    // Cancelling ends the request itself, not just the page, so a later position would find nobody
    // waiting.
    QCOMPARE(probe->gpsRequestPending(), false);
}

// "View tracked" right after Start: the wait ends with the first position tracking gets.
void TstReminders::viewBeforeTheFirstTrackingPositionMovesOn()
{
    seed();
    makeWindow(true);
    QVERIFY(feed->waitForReceiver());
    CLICK(window, "mainReminderButton");
    // Tracking is on but holds no position yet, which is why the view below has to wait.
    CLICK(window, "trackStartButton");
    CLICK(window, "trackingViewButton");
    QCOMPARE(probe->page(), int(ShopWindow::WaitPage));
    feed->send(Nmea::fix(0, 59.9100, longitude, 10));
    // At 712 m from the nearer store no reminder is due, so the page that follows the wait is the
    // list and not the reminder.
    QTRY_COMPARE_WITH_TIMEOUT(probe->page(), int(ShopWindow::TrackedStoresPage), 10000);
    QCOMPARE(UiDriver::rowTexts(window, "trackedList"), QStringList({ "Hardware", "Baker" }));
    QCOMPARE(probe->gpsRequestPending(), false);
    // One position serves both: it ends the view's request and leaves tracking running.
    QVERIFY(probe->trackingActive());
}

void TstReminders::reminderLineShowsTheNameAsTyped_data()
{
    QTest::addColumn<QString>("name");
    // With chained arg() calls the name would become part of the pattern: "Shop %1 (at %2 meters)"
    // would take the distance into the name.
    QTest::newRow("placeholder") << "Shop %1";
    QTest::newRow("second placeholder") << "50% off %2";
    // Qt widgets can read an ampersand as the mark of a shortcut key, so it has to come through
    // untouched as well.
    QTest::newRow("ampersand") << "Fish & Chips";
}

void TstReminders::reminderLineShowsTheNameAsTyped()
{
    QFETCH(QString, name);
    // Goes through exec() so that the file and its tables exist; the real name follows as a bound
    // value, which needs no quoting.
    exec("insert into magazin values (1, 'x', NULL, NULL)");
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "named");
    db.setDatabaseName(home.databasePath());
    QVERIFY(db.open());
    QSqlQuery named(db);
    named.prepare("update magazin set name = ? where id = 1");
    named.addBindValue(name);
    QVERIFY(named.exec());
    // Query and database handle are emptied in turn, since removeDatabase() expects that nothing
    // uses the connection any more.
    named = QSqlQuery();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("named");
    exec(QStringLiteral("insert into gpscoord values (1, %1, %2, 0)")
             .arg(storeALatitude)
             .arg(longitude));
    exec("insert into shoplist values (1, 'Bread', 1, 1)");
    makeWindow(true);
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStartButton");
    // Longitude comes first. The point is 111 m south of the store, near enough for the reminder
    // to open within this call.
    window->gpsAcquired(longitude, 59.8990, 10);
    QCOMPARE(probe->page(), int(ShopWindow::ReminderPage));
    // The arg() taking two strings fills both markers in one pass, so a %1 inside the name is left
    // as it is.
    QCOMPARE(probe->labelText("reminderStoreLabel"),
             QStringLiteral("%1 (at %2 meters)")
                 .arg(name, QString::number(metresTo(59.8990, storeALatitude), 'f', 2)));
}

void TstReminders::walkPastTwoStores()
{
    seed();
    makeWindow(true);
    QVERIFY(feed->waitForReceiver());
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStartButton");
    QVERIFY(probe->trackingActive());
    QCOMPARE(probe->page(), int(ShopWindow::TrackingPage));

    // 556 m south of the baker: nothing yet.
    feed->send(Nmea::fix(0, 59.8950, longitude, 10));
    // The page should not change here, so the test first waits until the position has arrived;
    // otherwise the next check could pass before anything was received. The tolerance of 1e-6
    // degrees is about 0.1 m.
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(probe->currentLatitude() - 59.8950) < 1e-6, 10000);
    QCOMPARE(probe->page(), int(ShopWindow::TrackingPage));

    // 111 m from the baker (the florist is nearer still, but has nothing to buy).
    feed->send(Nmea::fix(5, 59.8990, longitude, 10));
    QTRY_COMPARE_WITH_TIMEOUT(probe->page(), int(ShopWindow::ReminderPage), 10000);
    QCOMPARE(
        probe->labelText("reminderStoreLabel"),
        QStringLiteral("Baker (at %1 meters)").arg(metresTo(59.8990, storeALatitude), 0, 'f', 2));

    // Next Store drops the baker; near the hardware store the next position reminds it.
    CLICK(window, "reminderNextButton");
    // Another store is left, so Next Store returns to the tracking page with tracking still on.
    QCOMPARE(probe->page(), int(ShopWindow::TrackingPage));
    QVERIFY(probe->trackingActive());
    // 59.9030 lies 0.0006 degrees, about 67 m, from the hardware store and about 334 m from the
    // baker already dropped.
    feed->send(Nmea::fix(10, 59.9030, longitude, 10));
    QTRY_COMPARE_WITH_TIMEOUT(probe->page(), int(ShopWindow::ReminderPage), 10000);
    QCOMPARE(probe->labelText("reminderStoreLabel"),
             QStringLiteral("Hardware (at %1 meters)")
                 .arg(metresTo(59.9030, storeBLatitude), 0, 'f', 2));

    // Start Shopping: tracking ends, the list becomes active, every list of the store shows.
    CLICK(window, "reminderShopButton");
    QCOMPARE(probe->trackingActive(), false);
    QCOMPARE(probe->page(), int(ShopWindow::DoShoppingPage));
    // Of the store's two lists, Nails is the one still to do, so it and not Paint becomes current.
    QCOMPARE(probe->currentShopListId(), 2);
    QCOMPARE(probe->currentStoreId(), 2);
    QCOMPARE(probe->labelText("doShoppingTitleLabel"), QStringLiteral("Nails"));
    QCOMPARE(UiDriver::rowTexts(window, "doShoppingList"),
             QStringList({ "Nails 40mm", "Hammer", "White paint" }));
    // Leaving the reminder for shopping must also silence its alarm.
    QVERIFY(!probe->alarmSound()->isPlaying());
    CLICK(window, "doShoppingOkButton");
    // Uses the default connection, which the window opened. Nothing was marked as bought, so OK
    // leaves the list in state 2.
    QSqlQuery state("select state from shoplist where id = 2");
    QVERIFY(state.next());
    QCOMPARE(state.value(0).toInt(), 2);
}

void TstReminders::startShoppingMakesTheListCurrent_data()
{
    QTest::addColumn<bool>("listBefore");
    QTest::addColumn<QString>("leave");
    // The first row starts with no current list; the second has Nails chosen beforehand, which the
    // reminder has to push aside. Each also leaves the shopping page by a different button.
    QTest::newRow("none before, OK") << false << "doShoppingOkButton";
    QTest::newRow("another before, back") << true << "doShoppingBackButton";
}

// After shopping from a reminder the shopping page is that list's, as if chosen on the lists
// page: name, store, state and both buttons.
void TstReminders::startShoppingMakesTheListCurrent()
{
    QFETCH(bool, listBefore);
    QFETCH(QString, leave);
    seed();
    makeWindow(true);
    if (listBefore) {
        // Rows: Bread, Meat, Nails, Paint, Roses; Nails is the hardware store's.
        CLICK(window, "mainShoppingButton");
        CLICK(window, "shoppingListsButton");
        TAP_ROW(window, "shopListsList", 2);
        TAP_ROW(window, "shopListsList", 2);
        // Makes sure that another store's list really is current; otherwise this row would test
        // the same as the first.
        QCOMPARE(probe->labelText("listStoreLabel"), QStringLiteral("Hardware"));
        CLICK(window, "shoppingBackButton");
    }
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStartButton");
    window->gpsAcquired(longitude, 59.8990, 0);
    QCOMPARE(probe->page(), int(ShopWindow::ReminderPage));
    CLICK(window, "reminderShopButton");
    QCOMPARE(probe->page(), int(ShopWindow::DoShoppingPage));
    QCOMPARE(UiDriver::rowTexts(window, "doShoppingList"), QStringList({ "Rye loaf" }));
    // The two taps leave the loaf marked as bought. It is the list's only item, so the list is
    // finished when the page is left.
    TAP_ROW(window, "doShoppingList", 0);
    TAP_ROW(window, "doShoppingList", 0);
    CLICK(window, leave);

    QCOMPARE(probe->page(), int(ShopWindow::ShoppingPage));
    QCOMPARE(probe->labelText("listNameLabel"), QStringLiteral("Bread"));
    QCOMPARE(probe->labelText("listStoreLabel"), QStringLiteral("Baker"));
    // The state was changed on the shopping page a moment ago, so a label still holding the old
    // one would show here.
    QCOMPARE(probe->labelText("listStateLabel"), QStringLiteral("Finished (checked)"));
    CLICK(window, "listGoodsButton");
    // The goods and edit buttons work on the current list; both are followed to see that neither
    // still leads to the list chosen before.
    QCOMPARE(probe->labelText("itemsTitleLabel"), QStringLiteral("Bread"));
    QCOMPARE(UiDriver::rowTexts(window, "itemsList"), QStringList({ "Rye loaf" }));
    CLICK(window, "itemsBackButton");
    CLICK(window, "listEditButton");
    QCOMPARE(probe->page(), int(ShopWindow::ListEditPage));
    QCOMPARE(probe->child<QLineEdit>("listCaptionEdit")->text(), QStringLiteral("Bread"));
    QCOMPARE(probe->child<QPushButton>("listStoreButton")->text(), QStringLiteral("Baker"));
    QCOMPARE(probe->labelText("listEditStateLabel"), QStringLiteral("Finished (checked)"));
}

void TstReminders::nextStoreOnTheLastStoreEndsTracking()
{
    // A single store with one list to do, so skipping it leaves nothing to track.
    exec("insert into magazin values (1, 'Only', NULL, NULL)");
    exec("insert into gpscoord values (1, 59.9, 10.7, 0)");
    exec("insert into shoplist values (1, 'L', 1, 1)");
    makeWindow(true);
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStartButton");
    // 0.0001 degrees from the store, about 11 m, so the reminder opens at once.
    window->gpsAcquired(10.7, 59.9001, 0);
    QCOMPARE(probe->page(), int(ShopWindow::ReminderPage));
    CLICK(window, "reminderNextButton");
    QCOMPARE(probe->trackingActive(), false);
    QCOMPARE(probe->page(), int(ShopWindow::TrackingPage));
    QVERIFY(probe->child<QPushButton>("trackStartButton")->isEnabled());
    // The page says why tracking ended; the user did not press Stop.
    auto *notice = probe->child<QLabel>("trackingNoticeLabel");
    QVERIFY(notice);
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), QStringLiteral("No other store to track: tracking stopped."));
    // A new run has nothing to explain yet, and a stop by the user needs no word.
    CLICK(window, "trackStartButton");
    // Tracking runs again although its only store was just skipped, so a skip does not outlast the
    // run it was made in.
    QVERIFY(probe->trackingActive());
    QCOMPARE(notice->text(), QString());
    CLICK(window, "trackStopButton");
    QCOMPARE(notice->text(), QString());
}

void TstReminders::stopWithAutoStartOffForgetsThePosition()
{
    seed();
    makeWindow(true);
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStartButton");
    // 0.1 degrees or about 11 km south of the baker: the position is kept, but no reminder gets in
    // the way.
    window->gpsAcquired(10.7, 59.80, 0);
    QCOMPARE(probe->hasGpsPosition(), true);
    // Positions while tracking keep the stores page's distance line fresh.
    probe->currentStoreId() = 1;
    CLICK(window, "trackStopButton");
    QCOMPARE(probe->trackingActive(), false);
    // Nothing else keeps the position source going here. With GPS started automatically the
    // position stays, as trackingStartsByItselfWhenAsked() checks.
    QCOMPARE(probe->hasGpsPosition(), false);
    QVERIFY(probe->child<QWidget>("trackCriteriaBox")->isEnabled());
}

void TstReminders::shownRowsFollowEachPositionInPlace()
{
    // Forty stores a kilometre apart on the meridian, each with a list still to do.
    constexpr int stores = 40;
    // Store 1 ends up at 60.01 and Store 40 at 60.40, so a point south of the row and one north of
    // it give exactly opposite orders.
    for (int i = 1; i <= stores; ++i) {
        exec(QStringLiteral("insert into magazin values (%1, 'Store %1', NULL, NULL)").arg(i));
        exec(QStringLiteral("insert into gpscoord values (%1, %2, %3, 0)")
                 .arg(i)
                 .arg(60.0 + i * 0.01, 0, 'f', 4)
                 .arg(longitude));
        exec(QStringLiteral("insert into shoplist values (%1, 'List %1', %1, 1)").arg(i));
    }
    makeWindow(true);
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStartButton");
    QVERIFY(probe->trackingActive());
    // South of them all: Store 1 is nearest.
    window->gpsAcquired(longitude, 59.9, 0);
    // A position is already held, so the list opens directly without the wait page.
    CLICK(window, "trackingViewButton");
    QCOMPARE(probe->page(), int(ShopWindow::TrackedStoresPage));
    auto *list = probe->child<QListWidget>("trackedList");
    QCOMPARE(list->count(), stores);
    QCOMPARE(list->item(0)->text(), QStringLiteral("Store 1"));
    // The view is moved away from the top, so that a list rebuilt from scratch would be noticed by
    // its lost scroll position.
    list->scrollToBottom();
    const int scrolled = list->verticalScrollBar()->value();
    QVERIFY(scrolled > 0);
    // The address of the row's item is kept to compare later; clearing and refilling the list
    // would put another object there.
    QListWidgetItem *firstRow = list->item(0);

    // North of them all: the order turns round and every distance follows.
    const double north = 60.5;
    // Still 11 km beyond Store 40, so the update reaches the open list and no reminder takes its
    // place.
    window->gpsAcquired(longitude, north, 0);
    QCOMPARE(probe->page(), int(ShopWindow::TrackedStoresPage));
    QStringList expected;
    for (int i = stores; i >= 1; --i)
        expected << QStringLiteral("Store %1").arg(i);
    QCOMPARE(UiDriver::rowTexts(window, "trackedList"), expected);
    // First, middle and last row stand for the rest.
    for (int row : { 0, stores / 2, stores - 1 }) {
        const QString distance = list->item(row)->data(Qt::UserRole + 1).toString();
        QCOMPARE(distance.section('.', 1).size(), 6);
        // Row 0 now shows Store 40 at 60.40, row 20 shows Store 20 at 60.20 and row 39 shows Store
        // 1 at 60.01.
        const double storeLatitude = 60.0 + (stores - row) * 0.01;
        QVERIFY2(qAbs(distance.toDouble() - metresTo(north, storeLatitude)) < 1.0,
                 qPrintable(distance));
    }
    // The rows were rewritten, not rebuilt: the reader keeps their place in the list.
    QCOMPARE(list->item(0), firstRow);
    QCOMPARE(list->verticalScrollBar()->value(), scrolled);
    // Rewriting the rows must not select one on the user's behalf.
    QCOMPARE(list->currentItem(), nullptr);
}

void TstReminders::trackingStartsByItselfWhenAsked()
{
    seed();
    // Both switches are set before the window is built, as the start happens while it comes up,
    // without any click.
    QsSettings::instance().setGpsAutoStart(true);
    QsSettings::instance().setTrackAutoStart(true);
    makeWindow(true);
    QCOMPARE(probe->trackingActive(), true);
    QVERIFY(probe->child<QRadioButton>("trackAllRadio")->isChecked());
    QVERIFY(probe->child<QPushButton>("trackStopButton")->isEnabled());
    // The tracked stores page is not needed to track; built later, it names what is tracked.
    QVERIFY(!window->isPageBuilt(ShopWindow::TrackedStoresPage));
    // Built only now, after tracking began, so the caption has to be filled from the running state
    // and not by the start itself.
    window->ensurePage(ShopWindow::TrackedStoresPage);
    QCOMPARE(probe->labelText("trackedCaptionLabel"), QStringLiteral("All Stores / Lists"));
    // With GPS always on, stopping leaves the position source running and the position held.
    window->gpsAcquired(10.7, 59.80, 0);
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStopButton");
    QCOMPARE(probe->hasGpsPosition(), true);
}

void TstReminders::brokenPositionIsIgnored()
{
    seed();
    makeWindow(true);
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStartButton");
    // Not a number in either place, then a latitude beyond 90 and a longitude beyond 180;
    // QGeoCoordinate holds all four as invalid.
    for (const QGeoCoordinate &broken :
         { QGeoCoordinate(qQNaN(), 10.7), QGeoCoordinate(59.9, qQNaN()), QGeoCoordinate(91, 10.7),
           QGeoCoordinate(59.9, 181) }) {
        probe->gps()->positionUpdated(QGeoPositionInfo(broken, QDateTime::currentDateTimeUtc()));
        // The broken value is neither stored nor compared with any store, and tracking waits on
        // for the next one.
        QCOMPARE(probe->hasGpsPosition(), false);
        QCOMPARE(probe->page(), int(ShopWindow::TrackingPage));
    }
    // A good one right at the baker reminds it.
    probe->gps()->positionUpdated(
        QGeoPositionInfo(QGeoCoordinate(59.9, 10.7), QDateTime::currentDateTimeUtc()));
    QCOMPARE(probe->page(), int(ShopWindow::ReminderPage));
    QCOMPARE(probe->labelText("reminderStoreLabel"), QStringLiteral("Baker (at 0.00 meters)"));
}

void TstReminders::runningTrackingShowsOnTheMainPageAndInTheTitle()
{
    seed();
    makeWindow(true);
    QVERIFY(feed->waitForReceiver());
    auto *status = probe->child<QLabel>("mainTrackingLabel");
    QVERIFY(status);
    // With no tracking there is no status: the label is hidden and the title is the bare program
    // name.
    QVERIFY(!status->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Kestrova"));

    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStartButton");
    CLICK(window, "trackingBackButton");
    QCOMPARE(probe->page(), int(ShopWindow::MainPage));
    QVERIFY(status->isVisible());
    // Before the first position the status gives the count alone. Two of the four seeded stores
    // qualify.
    QCOMPARE(status->text(), QStringLiteral("Tracking 2 stores"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Kestrova \u2014 Tracking 2 stores"));

    // 556 m south of the baker, the nearer of the two.
    feed->send(Nmea::fix(0, 59.8950, longitude, 10));
    // Below a kilometre the distance is rounded to whole metres, here 0.005 degrees or 556 m.
    const QString near = QStringLiteral("Tracking 2 stores, nearest %1 m")
                             .arg(qRound(metresTo(59.8950, storeALatitude)));
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), near, 10000);
    QCOMPARE(window->windowTitle(), QStringLiteral("Kestrova \u2014 ") + near);

    // Reminded at the baker, skipped: one store left, still counted right.
    feed->send(Nmea::fix(5, 59.8990, longitude, 10));
    QTRY_COMPARE_WITH_TIMEOUT(probe->page(), int(ShopWindow::ReminderPage), 10000);
    CLICK(window, "reminderNextButton");
    // No new position has come since the skip; Next Store itself has to renew the text. From
    // 59.8990 the hardware store is about 511 m away, and one store takes the singular.
    QCOMPARE(status->text(),
             QStringLiteral("Tracking 1 store, nearest %1 m")
                 .arg(qRound(metresTo(59.8990, storeBLatitude))));

    // Far away the distance turns to kilometres.
    feed->send(Nmea::fix(10, 59.8000, longitude, 10));
    // 0.1036 degrees make about 11520 m, shown as 11.5 km.
    QTRY_COMPARE_WITH_TIMEOUT(status->text(),
                              QStringLiteral("Tracking 1 store, nearest %1 km")
                                  .arg(metresTo(59.8000, storeBLatitude) / 1000, 0, 'f', 1),
                              10000);

    CLICK(window, "trackStopButton");
    CLICK(window, "trackingBackButton");
    QVERIFY(!status->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Kestrova"));
}

void TstReminders::trackingStatusCountsInRussian_data()
{
    QTest::addColumn<int>("stores");
    QTest::addColumn<QString>("status");
    // The Russian noun has three forms: one for 1, another for 2 to 4 and a third from 5 on. 21
    // ends in 1 and goes back to the first, so a plain choice between one and many would fail.
    QTest::newRow("1") << 1 << QStringLiteral("Отслеживается 1 магазин");
    QTest::newRow("3") << 3 << QStringLiteral("Отслеживается 3 магазина");
    QTest::newRow("5") << 5 << QStringLiteral("Отслеживается 5 магазинов");
    QTest::newRow("21") << 21 << QStringLiteral("Отслеживается 21 магазин");
}

void TstReminders::trackingStatusCountsInRussian()
{
    QFETCH(int, stores);
    QFETCH(QString, status);
    // Without the translation file the texts would stay untranslated, so the test is skipped and
    // not failed.
    if (!QFile::exists(KestrovaData::directory() + "kestrova_ru.qm"))
        QSKIP("this build reads its translation from a data directory that has none");
    for (int id = 1; id <= stores; ++id) {
        exec(QStringLiteral("insert into magazin values (%1, 'S%1', NULL, NULL)").arg(id));
        // All stores share one point, which does no harm: no position is sent, so only their
        // number shows in the status.
        exec(QStringLiteral("insert into gpscoord values (%1, 59.9, 10.7, 0)").arg(id));
        exec(QStringLiteral("insert into shoplist values (%1, 'L%1', %1, 1)").arg(id));
    }
    // Has to precede makeWindow(), so that the window's texts are translated from the start.
    QsSettings::instance().setLanguageId(2);
    makeWindow(true);
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStartButton");
    QVERIFY(probe->trackingActive());
    QCOMPARE(probe->labelText("mainTrackingLabel"), status);
    // Only the end is compared, because the title has the program name in front of the status.
    QVERIFY(window->windowTitle().endsWith(status));
}

void TstReminders::vagueFixDecidesNothing_data()
{
    QTest::addColumn<double>("accuracy"); // NaN: the source does not know
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<bool>("reminded");

    const QDateTime now = QDateTime::currentDateTimeUtc();
    QTest::newRow("city level") << 800.0 << now << false;
    // Together with the next row this pins the limit: a fix may be as uncertain as the reminder
    // radius of 250 m, but not a metre more.
    QTest::newRow("just wider than the radius") << 251.0 << now << false;
    QTest::newRow("as wide as the radius") << 250.0 << now << true;
    QTest::newRow("good") << 5.0 << now << true;
    // A source that does not state its accuracy is taken at its word, or it could never remind of
    // anything.
    QTest::newRow("unknown") << qQNaN() << now << true;
    // A replayed log: its old time is no reason to refuse it.
    QTest::newRow("recorded years ago")
        << 5.0 << QDateTime(QDate(2011, 5, 3), QTime(9, 0), Qt::UTC) << true;
}

void TstReminders::vagueFixDecidesNothing()
{
    QFETCH(double, accuracy);
    QFETCH(QDateTime, time);
    QFETCH(bool, reminded);
    seed();
    makeWindow(true);
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStartButton");

    // 111 m from the baker.
    QGeoPositionInfo fix(QGeoCoordinate(59.899, longitude), time);
    // Unknown accuracy is expressed by leaving the attribute out, not by storing NaN in it.
    if (!qIsNaN(accuracy))
        fix.setAttribute(QGeoPositionInfo::HorizontalAccuracy, accuracy);
    probe->gps()->positionUpdated(fix);
    // Shown either way: the position moved.
    QVERIFY(qAbs(probe->currentLatitude() - 59.899) < 1e-9);
    // All rows use the same place within reach of the baker, so accuracy and time alone make the
    // difference.
    QCOMPARE(probe->page(), int(reminded ? ShopWindow::ReminderPage : ShopWindow::TrackingPage));
    QCOMPARE(probe->trackingActive(), true);
    // The rest concerns the rows whose fix was too vague; in the others the reminder page is
    // already open.
    if (reminded)
        return;
    // The tracked list still follows the vague position, nearest first.
    CLICK(window, "trackingViewButton");
    // No wait page appears: a vague position is still good enough to sort the list by.
    QCOMPARE(probe->page(), int(ShopWindow::TrackedStoresPage));
    QCOMPARE(UiDriver::rowTexts(window, "trackedList"), QStringList({ "Baker", "Hardware" }));
    // A sharp fix at the same place decides.
    fix.setAttribute(QGeoPositionInfo::HorizontalAccuracy, 10.0);
    probe->gps()->positionUpdated(fix);
    // The reminder also comes up over the tracked stores page, not just from the tracking page.
    QCOMPARE(probe->page(), int(ShopWindow::ReminderPage));
}

void TstReminders::longSilenceIsSaid_data()
{
    QTest::addColumn<bool>("tracking");
    QTest::newRow("tracking page") << true;
    QTest::newRow("wait page") << false;
}

void TstReminders::longSilenceIsSaid()
{
    QFETCH(bool, tracking);
    seed();
    makeWindow(true);
    QVERIFY(feed->waitForReceiver());
    // Set low enough for the notice to appear within the four seconds waited below.
    probe->gps()->setNoPositionWarningInterval(1000);
    CLICK(window, "mainReminderButton");
    // Start leaves the window on the tracking page; asking for the list without tracking leads to
    // the wait page. Both then wait for the same silent receiver.
    CLICK(window, tracking ? "trackStartButton" : "trackingViewButton");
    const int page = tracking ? ShopWindow::TrackingPage : ShopWindow::WaitPage;
    // While tracking, the tracking status tells the silence and counts it.
    const QString label = tracking ? "trackingStatusLabel" : "waitNoticeLabel";
    QCOMPARE(probe->page(), page);
    QVERIFY(!probe->labelText(label).contains("No position"));

    const QString word = QStringLiteral("No position from the NMEA stream at 127.0.0.1:%1 for ")
                             .arg(QUrl(feed->setting().mid(5)).port());
    QTRY_VERIFY_WITH_TIMEOUT(probe->labelText(label).contains(word), 4000);
    // The words are escaped because the dots of the address would match any character. After them
    // come a count of at least 1, a no-break space, s and a full stop.
    QVERIFY2(probe->labelText(label).contains(QRegularExpression(
                 QRegularExpression::escape(word) + QStringLiteral("[1-9][0-9]*\u00a0s\\."))),
             qPrintable(probe->labelText(label)));
    // Still waiting, still usable.
    QCOMPARE(probe->page(), page);
    QVERIFY(
        probe->child<QPushButton>(tracking ? "trackStopButton" : "waitCancelButton")->isEnabled());

    // The first position ends the word.
    feed->send(Nmea::fix(0, 59.85, longitude, 10));
    // 0.05 degrees or 5.6 km short of the baker, so the position ends the silence without opening
    // a reminder.
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(probe->currentLatitude() - 59.85) < 1e-6, 5000);
    QVERIFY(!probe->labelText(label).contains("No position"));
}

void TstReminders::trackingGoesOnWithANewSource()
{
    seed();
    makeWindow(true);
    // The old source is properly connected but gets no sentence, so the reminder at the end can
    // only come from the log.
    QVERIFY(feed->waitForReceiver());
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStartButton");
    QVERIFY(probe->trackingActive());

    // The receiver stays silent; the user switches to a log recorded at the baker's door.
    const QString log = QStringLiteral(KESTROVA_TEST_DATA "/nmea/oslo-walk.nmea");
    // Stands in for the file dialog, which would wait for a user; whatever it is asked, it answers
    // with the log's path.
    ShopWindow::positionLogChooser()
        = [log](QWidget *, const QString &, const QString &, const QString &) { return log; };
    CLICK(window, "trackingBackButton");
    CLICK(window, "mainOptionsButton");
    auto *sources = probe->child<QComboBox>("positionSourceCombo");
    // The entry is picked with keys as a user would, because changing the index from code does not
    // emit the combo box's activated() signal.
    sources->setFocus();
    // The last entry is the hand-written setting of this test's receiver; the log is above it.
    QTest::keyClick(sources, Qt::Key_End);
    QTest::keyClick(sources, Qt::Key_Up);
    QCOMPARE(sources->currentText(), QStringLiteral("NMEA log file"));
    CLICK(window, "positionLogButton");
    CLICK(window, "optionsOkButton");
    QCOMPARE(QsSettings::instance().positionSource(), "nmea:" + log);
    // Changing the source keeps the running tracking; Start is not pressed again before the
    // reminder.
    QVERIFY(probe->trackingActive());
    QTRY_COMPARE_WITH_TIMEOUT(probe->page(), int(ShopWindow::ReminderPage), 8000);
    QCOMPARE(probe->labelText("reminderStoreLabel"), QStringLiteral("Baker (at 0.00 meters)"));
}

KESTROVA_TEST_MAIN(TstReminders)
#include "tst_reminders.moc"
