// The two map pages of the window: the tracked stores map and the coordinates page's map tab,
// with tiles from a local server, and the network session step.
#include "mapscore.h"
#include "mapswidget.h"
#include "networksession.h"
#include "qssettings.h"
#include "shopwindowprobe.h"
#include "testhome.h"
#include "tileserver.h"
#include "uidriver.h"

#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSettings>
#include <QSqlQuery>
#include <QStackedWidget>
#include <memory>

// Checks where the two maps are centred, which marks they show and at what zoom, by feeding
// positions to the window and reading the MapsCore behind each map widget. Stores and positions
// come from rows inserted by SQL and from direct gpsAcquired() calls, so no receiver is needed.
// init() prepares the settings, the tile server and the network platform but no window: a test
// first sets what the window should find and then calls makeWindow(). The last tests cover the
// tile requests and the network session that a map may need, with the platform's configurations
// made up by the test.
class TstMapPages : public QObject
{
    Q_OBJECT

public:
    explicit TstMapPages(TestHome &home)
        : home(home)
    {
    }

private slots:
    void init();
    void cleanup();
    void trackedMapFollowsAHeldPositionNotTheStorePagesFlag();
    void trackedMapShowsEveryTrackedStore();
    void trackedMapWithoutAPositionCentresOnTheNearestStore();
    void zoomIsKeptPerViewAcrossARebuild();
    void trackingStepOnTheMapKeepsTheOrderCurrent();
    void gotoStoreWithAnEmptySetDoesNothing();
    void coordinatesMapStartsAtTheLastPosition();
    void coordinatesMapShowsTheStoredStore();
    void markOnTheMapBecomesTheStoresCoordinates();
    void centreByGpsTakesThePosition();
    void tilesComeFromTheConfiguredServer();
    void desktopNeedsNoSession();
    void sessionRemembersItsConfiguration_data();
    void sessionRemembersItsConfiguration();

private:
    void makeWindow();
    void addTrackedStores();
    // Looks the widget up on each call, because a rebuild of the pages replaces it and a kept
    // pointer would be stale.
    MapsCore *core(const char *name) { return probe->child<MapsWidget>(name)->core(); }

    TestHome &home;
    // Made anew for each test, so the requests it records belong to that test alone.
    std::unique_ptr<TileServerFixture> tiles;
    ShopWindow *window = nullptr;
    ShopWindowProbe *probe = nullptr;
};

// The server address is in the settings before a window exists, so the maps of this test ask the
// local server for tiles. The platform description is static and keeps what an earlier test put
// there, hence the reset.
void TstMapPages::init()
{
    home.wipe();
    tiles = std::make_unique<TileServerFixture>();
    QSettings("Orvell", "Kestrova").setValue("TileServer", tiles->address());
    NetworkConfigurationManager::platform() = {};
}

// The pointers go back to null because init() doesn't set them: if the next test ends before
// makeWindow(), deleting null does nothing, while a stale pointer would be deleted twice.
void TstMapPages::cleanup()
{
    delete probe;
    probe = nullptr;
    delete window;
    window = nullptr;
}

void TstMapPages::makeWindow()
{
    window = UiDriver::showWindow();
    QVERIFY(window);
    probe = new ShopWindowProbe(*window);
}

// Three stores with unfinished lists, north of each other along one meridian.
void TstMapPages::addTrackedStores()
{
    // A QSqlQuery built from a string runs at once on the default connection. By id the stores are
    // Far, Near, Middle, which is the order by distance neither from the south nor from the north,
    // so a test can tell sorting from insertion order.
    QSqlQuery("insert into magazin values (1, 'Far', NULL, NULL)");
    QSqlQuery("insert into gpscoord values (1, 59.95, 10.7, 0)");
    QSqlQuery("insert into shoplist values (1, 'A', 1, 1)");
    QSqlQuery("insert into magazin values (2, 'Near', NULL, NULL)");
    QSqlQuery("insert into gpscoord values (2, 59.91, 10.7, 0)");
    QSqlQuery("insert into shoplist values (2, 'B', 2, 1)");
    QSqlQuery("insert into magazin values (3, 'Middle', NULL, NULL)");
    QSqlQuery("insert into gpscoord values (3, 59.93, 10.7, 0)");
    QSqlQuery("insert into shoplist values (3, 'C', 3, 2)");
}

void TstMapPages::trackedMapFollowsAHeldPositionNotTheStorePagesFlag()
{
    makeWindow();
    probe->showPage(ShopWindow::TrackedStoresPage);
    MapsCore *map = core("trackedMap");
    QCOMPARE(map->zoom, 14);
    const qreal lat = map->latitude;
    // The store page's flag says nothing about where the user is.
    probe->coordsSet() = true;
    QTest::mouseClick(probe->child<QPushButton>("trackedMapButton"), Qt::LeftButton);
    QCOMPARE(probe->child<QStackedWidget>("trackedViewStack")->currentIndex(), 1);
    QVERIFY(probe->child<QPushButton>("trackedMapButton")->isChecked());
    QVERIFY(!probe->child<QPushButton>("trackedListButton")->isChecked());
    // No position has been received yet, so opening the map must leave the centre where it was and
    // draw no position mark, even with the flag set.
    QCOMPARE(map->latitude, lat);
    QVERIFY(!map->gpsMarkVisible);

    probe->coordsSet() = false;
    // gpsAcquired() takes the longitude first: this is latitude 59.9, longitude 30.3.
    window->gpsAcquired(30.3, 59.9, 0);
    // A one-shot request clears this flag again; the position is still the last one known.
    probe->hasGpsPositionRef() = false;
    // The slot is called by name and, within one thread, runs before invokeMethod returns, so the
    // checks can follow directly.
    QMetaObject::invokeMethod(window, "trackingMapShow");
    QCOMPARE(map->latitude, 59.9);
    QCOMPARE(map->longitude, 30.3);
    QVERIFY(map->gpsMarkVisible);
}

void TstMapPages::trackedMapShowsEveryTrackedStore()
{
    QSqlDatabase::database();
    makeWindow();
    addTrackedStores();
    probe->gpsEnabledRef() = true;
    // South of all three stores: Near is 0.01 degrees away, Middle 0.03 and Far 0.05, which gives
    // the order of the rows.
    window->gpsAcquired(10.7, 59.90, 0);
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackingViewButton");
    QCOMPARE(UiDriver::rowTexts(window, "trackedList"), QStringList({ "Near", "Middle", "Far" }));
    CLICK(window, "trackedMapButton");
    MapsCore *map = core("trackedMap");
    QCOMPARE(map->latitude, 59.90);
    QVERIFY(map->gpsMarkVisible);
    QVERIFY(map->storeMarkVisible);
    // The nearest store has the main mark and the others follow in order of distance. Their points
    // hold the latitude as x and the longitude as y.
    QCOMPARE(map->storeMarkLatitude, 59.91);
    QCOMPARE(map->otherStoreMarks, QList<QPointF>({ QPointF(59.93, 10.7), QPointF(59.95, 10.7) }));

    // Tracking from far north: the order turns round and the first-class pin goes with it.
    CLICK(window, "trackedOkButton");
    CLICK(window, "trackStartButton");
    // Now north of all three: Far is 0.55 degrees away, Middle 0.57 and Near 0.59, the reverse of
    // the first order.
    window->gpsAcquired(10.7, 60.5, 0);
    CLICK(window, "trackingViewButton");
    CLICK(window, "trackedMapButton");
    QCOMPARE(map->storeMarkLatitude, 59.95);
    QCOMPARE(map->otherStoreMarks, QList<QPointF>({ QPointF(59.93, 10.7), QPointF(59.91, 10.7) }));
}

void TstMapPages::trackedMapWithoutAPositionCentresOnTheNearestStore()
{
    QSqlDatabase::database();
    makeWindow();
    addTrackedStores();
    // The flags are set by hand and no gpsAcquired() follows, so tracking is on while no position
    // is held.
    probe->gpsEnabledRef() = true;
    probe->gpsAvailableRef() = true;
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStartButton");
    QVERIFY(probe->trackingActive());
    probe->showPage(ShopWindow::TrackedStoresPage);
    QMetaObject::invokeMethod(window, "trackingMapShow");
    MapsCore *map = core("trackedMap");
    // No distances yet: the first of the set, and no position mark at some made-up place.
    QCOMPARE(map->latitude, 59.95);
    QCOMPARE(map->longitude, 10.7);
    QVERIFY(!map->gpsMarkVisible);
    QVERIFY(map->storeMarkVisible);
    QCOMPARE(map->otherStoreMarks.size(), 2);
}

void TstMapPages::zoomIsKeptPerViewAcrossARebuild()
{
    makeWindow();
    probe->buildEveryPage();
    // A QPointer turns null when its widget is destroyed, which is how the test sees below that
    // the old map is gone.
    QPointer<MapsWidget> tracked = probe->child<MapsWidget>("trackedMap");
    tracked->zoomOut();
    tracked->zoomOut();
    // Two steps down from the starting zoom of 14. The other map keeps its own 16, so the two
    // levels aren't shared.
    QCOMPARE(tracked->zoomLevel(), 12);
    QCOMPARE(probe->child<MapsWidget>("coordsMap")->zoomLevel(), 16);

    // A language change builds every page and both maps anew.
    CLICK(window, "mainOptionsButton");
    probe->child<QRadioButton>("langEnglishRadio")->setChecked(true);
    CLICK(window, "optionsOkButton");
    // The old pages need not be gone as soon as the click returns. Waiting here makes sure that
    // the lookups below find the new map and not the one that was zoomed.
    QTRY_VERIFY(!tracked);
    probe->buildEveryPage();
    QVERIFY(probe->child<MapsWidget>("trackedMap"));
    QCOMPARE(probe->child<MapsWidget>("trackedMap")->zoomLevel(), 12);
    QCOMPARE(probe->child<MapsWidget>("coordsMap")->zoomLevel(), 16);
    // The widget's level and the zoom of the core behind it must agree after the rebuild, or the
    // map would be drawn at another level than it reports.
    QCOMPARE(core("trackedMap")->zoom, 12);
}

void TstMapPages::trackingStepOnTheMapKeepsTheOrderCurrent()
{
    QSqlDatabase::database();
    makeWindow();
    QSqlQuery("insert into magazin values (1, 'Far', NULL, NULL)");
    QSqlQuery("insert into gpscoord values (1, 59.95, 10.7, 0)");
    QSqlQuery("insert into shoplist values (1, 'A', 1, 1)");
    QSqlQuery("insert into magazin values (2, 'Near', NULL, NULL)");
    QSqlQuery("insert into gpscoord values (2, 59.91, 10.7, 0)");
    QSqlQuery("insert into shoplist values (2, 'B', 2, 1)");
    probe->gpsEnabledRef() = true;
    window->gpsAcquired(10.7, 59.90, 0);
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStartButton");
    CLICK(window, "trackingViewButton");
    QCOMPARE(UiDriver::rowTexts(window, "trackedList"), QStringList({ "Near", "Far" }));
    CLICK(window, "trackedMapButton");
    // North of "Far" now; the map follows, and so does the order, though the rows wait.
    window->gpsAcquired(10.7, 59.96, 0);
    QCOMPARE(core("trackedMap")->latitude, 59.96);
    QCOMPARE(core("trackedMap")->gpsMarkLatitude, 59.96);
    QCOMPARE(probe->page(), int(ShopWindow::TrackedStoresPage));
    QCOMPARE(UiDriver::rowTexts(window, "trackedList"), QStringList({ "Near", "Far" }));
    // The full-size pin goes to the nearest by this position, the other one is drawn small.
    QCOMPARE(core("trackedMap")->storeMarkLatitude, 59.95);
    QCOMPARE(core("trackedMap")->otherStoreMarks, QList<QPointF>({ QPointF(59.91, 10.7) }));
    // "Goto Store" centres on the nearest by this position.
    QMetaObject::invokeMethod(window, "mapTrackCenterByStore");
    QCOMPARE(core("trackedMap")->latitude, 59.95);
    // Walking up to it with the map still open rings.
    window->gpsAcquired(10.7, 59.951, 0);
    QCOMPARE(probe->page(), int(ShopWindow::ReminderPage));
}

// With no stores in the database there is no nearest one to centre on, so the map must stay where
// it is. The position button differs: it centres on whatever position is held, even the initial
// one.
void TstMapPages::gotoStoreWithAnEmptySetDoesNothing()
{
    makeWindow();
    window->ensurePage(ShopWindow::TrackedStoresPage);
    MapsCore *map = core("trackedMap");
    const qreal lat = map->latitude;
    QMetaObject::invokeMethod(window, "mapTrackCenterByStore");
    QCOMPARE(map->latitude, lat);
    // "Goto Current GPS" before any position centres on the initial (0, 0).
    QMetaObject::invokeMethod(window, "mapTrackCenterByGps");
    QCOMPARE(map->latitude, 0.0);
    QCOMPARE(map->longitude, 0.0);
}

void TstMapPages::coordinatesMapStartsAtTheLastPosition()
{
    QsSettings::instance().setLastLatitude(55.75);
    QsSettings::instance().setLastLongitude(37.62);
    makeWindow();
    CLICK(window, "mainShopsButton");
    CLICK(window, "storesNewButton");
    CLICK(window, "shopCoordsButton");
    CLICK(window, "mapTabButton");
    QCOMPARE(probe->child<QStackedWidget>("coordsTabStack")->currentIndex(), 2);
    MapsCore *map = core("coordsMap");
    QCOMPARE(map->zoom, 16);
    // The settings keep these values as float. 37.62 has no exact float form, and the rounding is
    // larger than what QCOMPARE allows between doubles, so the expected value has to pass through
    // float as well.
    QCOMPARE(map->latitude, double(55.75f));
    QCOMPARE(map->longitude, double(37.62f));
    // A new store has no coordinates yet; the map starts at the remembered position without
    // marking it as the store.
    QVERIFY(!map->storeMarkVisible);
}

void TstMapPages::coordinatesMapShowsTheStoredStore()
{
    makeWindow();
    QSqlQuery("insert into magazin values (1, 'Stored', NULL, NULL)");
    QSqlQuery("insert into gpscoord values (1, 37.7749, -122.4194, 0)");
    // The edit button opens the current store, so the id has to be set before the clicks.
    probe->currentStoreId() = 1;
    CLICK(window, "mainShopsButton");
    CLICK(window, "editShopButton");
    CLICK(window, "shopCoordsButton");
    CLICK(window, "mapTabButton");
    MapsCore *map = core("coordsMap");
    QCOMPARE(map->latitude, 37.7749);
    QCOMPARE(map->longitude, -122.4194);
    QVERIFY(map->storeMarkVisible);
    QCOMPARE(map->storeMarkLatitude, 37.7749);
}

void TstMapPages::markOnTheMapBecomesTheStoresCoordinates()
{
    makeWindow();
    CLICK(window, "mainShopsButton");
    CLICK(window, "storesNewButton");
    probe->child<QLineEdit>("shopNameEdit")->setText("Placed");
    CLICK(window, "shopCoordsButton");
    CLICK(window, "mapTabButton");
    // The signal is emitted directly in place of a press on the map. It carries the latitude
    // first, the other way round from gpsAcquired().
    emit probe->child<MapsWidget>("coordsMap")->markUpdated(-33.8688, 151.2093);
    QCOMPARE(probe->coordsSet(), true);
    QCOMPARE(probe->child<QLineEdit>("latitudeEdit")->text(), QStringLiteral("-33.8688"));
    // Cancel keeps what the visit took.
    CLICK(window, "coordsCancelButton");
    CLICK(window, "saveShopButton");
    // The row is written by saving the store, not by leaving the coordinates page. The home was
    // wiped, so the new store has id 1.
    QSqlQuery stored("select latitude, longitude from gpscoord where id = 1");
    QVERIFY(stored.next());
    QCOMPARE(stored.value(0).toString() + ' ' + stored.value(1).toString(),
             QStringLiteral("-33.8688 151.2093"));
}

void TstMapPages::centreByGpsTakesThePosition()
{
    makeWindow();
    CLICK(window, "mainShopsButton");
    CLICK(window, "storesNewButton");
    CLICK(window, "shopCoordsButton");
    CLICK(window, "mapTabButton");
    // The position arrives while the map tab is open and is held until the button asks for it.
    window->gpsAcquired(24.94, 60.17, 3);
    emit probe->child<MapsWidget>("coordsMap")->centerByGps();
    MapsCore *map = core("coordsMap");
    QCOMPARE(map->latitude, 60.17);
    QCOMPARE(map->longitude, 24.94);
    QCOMPARE(probe->coordsSet(), true);
    QCOMPARE(probe->child<QPushButton>("shopCoordsButton")->text(),
             QStringLiteral("coords is set (update...)"));
    // Taking the position uses it up, so a second press can't reuse an old one and has to wait for
    // new data.
    QCOMPARE(probe->hasGpsPosition(), false);
    // Without a held position the map waits for the next one.
    emit probe->child<MapsWidget>("coordsMap")->centerByGps();
    QVERIFY(probe->gpsRequestPending());
    // The waiting request is answered by the next position: the map moves without another press,
    // and the request is over.
    window->gpsAcquired(25.0, 60.2, 0);
    QCOMPARE(map->latitude, 60.2);
    QVERIFY(!probe->gpsRequestPending());
}

void TstMapPages::tilesComeFromTheConfiguredServer()
{
    makeWindow();
    CLICK(window, "mainShopsButton");
    CLICK(window, "storesNewButton");
    CLICK(window, "shopCoordsButton");
    CLICK(window, "mapTabButton");
    // Tiles are fetched asynchronously, so the test keeps the event loop running for up to ten
    // seconds until a first request arrives.
    QTRY_VERIFY_WITH_TIMEOUT(!tiles->requests().isEmpty(), 10000);
    // The path begins with the zoom level, here the 16 that the coordinates map starts with.
    QVERIFY(tiles->requests().first().path.startsWith("/16/"));
    QVERIFY(tiles->requests().first().userAgent.startsWith("Kestrova/"));
}

void TstMapPages::desktopNeedsNoSession()
{
    // A remembered configuration alone must not lead to a session. init() left the platform at its
    // defaults, which don't ask for one, and the stored name has to stay as it was.
    QsSettings::instance().setDefaultNetworkConfiguration("wlan-home");
    makeWindow();
    probe->showPage(ShopWindow::TrackedStoresPage);
    QMetaObject::invokeMethod(window, "trackingMapShow");
    CLICK(window, "trackedListButton");
    CLICK(window, "trackedMapButton");
    QVERIFY(!probe->networkSession());
    QCOMPARE(QsSettings::instance().defaultNetworkConfiguration(), QStringLiteral("wlan-home"));
}

// Each row gives the name stored before the map opens and the name expected in the settings once
// the session is there. The names match the configurations set up in the test itself.
void TstMapPages::sessionRemembersItsConfiguration_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("remembered");
    QTest::newRow("stored one is discovered") << "wlan-home"
                                              << "wlan-home";
    // This configuration is known to the platform but only as Defined, not Discovered, so the
    // default one is used and remembered instead.
    QTest::newRow("stored one is gone: the default") << "wlan-old"
                                                     << "gprs";
    // The stored entry is of the type UserChoice and names no network itself, so what is
    // remembered is the one picked through it.
    QTest::newRow("user choice: what the user picked") << "ask"
                                                       << "wlan-cafe";
}

void TstMapPages::sessionRemembersItsConfiguration()
{
    QFETCH(QString, stored);
    QFETCH(QString, remembered);
    // The platform and the stored name are set before makeWindow(), so the first map already finds
    // them. The reference leads to static data, which init() resets for the next row.
    NetworkConfigurationManager::Platform &platform = NetworkConfigurationManager::platform();
    platform.sessionRequired = true;
    platform.configurations
        = { { "wlan-home", NetworkConfiguration::Discovered,
              NetworkConfiguration::InternetAccessPoint },
            { "wlan-old", NetworkConfiguration::Defined,
              NetworkConfiguration::InternetAccessPoint },
            { "ask", NetworkConfiguration::Discovered, NetworkConfiguration::UserChoice } };
    platform.defaultConfiguration
        = { "gprs", NetworkConfiguration::Discovered, NetworkConfiguration::InternetAccessPoint };
    platform.userChoice = "wlan-cafe";
    QsSettings::instance().setDefaultNetworkConfiguration(stored);
    makeWindow();
    probe->showPage(ShopWindow::TrackedStoresPage);
    QMetaObject::invokeMethod(window, "trackingMapShow");
    QVERIFY(probe->networkSession());
    // The settings may be updated only after the event loop has run, hence the retrying
    // comparison.
    QTRY_COMPARE(QsSettings::instance().defaultNetworkConfiguration(), remembered);
    // Once made, the session serves every later map.
    NetworkSession *session = probe->networkSession();
    QMetaObject::invokeMethod(window, "trackingMapShow");
    QCOMPARE(probe->networkSession(), session);
}

KESTROVA_TEST_MAIN(TstMapPages)
#include "tst_mappages.moc"
