// Renders the main pages of Kestrova to PNG, in landscape 800x480 and portrait 480x800, from a
// sample database in a scratch home and map tiles from a local server. Run through
// scripts/screenshots.
#include "mapscore.h"
#include "mapswidget.h"
#include "qssettings.h"
#include "shopwindowprobe.h"
#include "testhome.h"
#include "tileserver.h"

#include <QDir>
#include <QListWidget>
#include <QSettings>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabWidget>

#include <cstdio>

namespace {

void seed()
{
    const QStringList rows = {
        "insert into category values (1, 'Groceries')",
        "insert into category values (2, 'Hardware')",
        "insert into magazin values (1, 'Corner Market', 1, NULL)",
        "insert into gpscoord values (1, 59.9139, 10.7522, 10)",
        "insert into magazin values (2, 'Bakery Sunrise', 1, NULL)",
        "insert into gpscoord values (2, 59.9165, 10.7490, 12)",
        "insert into magazin values (3, 'Tool Shed', 2, NULL)",
        "insert into gpscoord values (3, 59.9102, 10.7610, 8)",
        "insert into shoplist values (1, 'Weekend dinner', 1, 2)",
        "insert into shoplist values (2, 'Breakfast', 2, 1)",
        "insert into shoplist values (3, 'Shelf repair', 3, 1)",
        "insert into purchase values (1, 'Tomatoes', 1, 6, 0)",
        "insert into purchase values (2, 'Olive oil', 1, 1, 0)",
        "insert into purchase values (3, 'Spaghetti', 1, 2, 1)",
        "insert into purchase values (4, 'Parmesan', 1, 1, 0)",
        "insert into purchase values (5, 'Basil', 1, 1, 1)",
        "insert into purchase values (6, 'Red wine', 1, 1, 0)",
        "insert into purchase values (7, 'Croissants', 2, 4, 0)",
        "insert into purchase values (8, 'Screws 4x40', 3, 20, 0)",
    };
    for (const QString &row : rows)
        QSqlQuery().exec(row);
}

bool grab(ShopWindow &window, const QString &directory, const QString &name)
{
    QCoreApplication::processEvents();
    const QString file
        = QStringLiteral("%1/%2-%3.png")
              .arg(directory, name, window.height() >= window.width() ? "portrait" : "landscape");
    const bool ok = window.grab().save(file);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
    return ok;
}

// Waits until the map's engine has nothing in flight, so its tiles are on the picture.
void settle(MapsWidget *map)
{
    for (int i = 0; i < 200 && !map->core()->isIdle(); ++i)
        QTest::qWait(20);
    QTest::qWait(50);
}

} // namespace

int main(int argc, char *argv[])
{
    TestHome home;
    QApplication app(argc, argv);
    const QString directory
        = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath() + "/screenshots";
    QDir().mkpath(directory);
    TileServerFixture tiles;
    QSettings("Orvell", "Kestrova").setValue("TileServer", tiles.address());
    QsSettings::instance().setGpsEnabled(true);
    QSettings("Orvell", "Kestrova").setValue("PositionSource", "no-source-for-screenshots");

    bool ok = true;
    for (const QSize size : { QSize(800, 480), QSize(480, 800) }) {
        home.wipe();
        QSettings("Orvell", "Kestrova").setValue("TileServer", tiles.address());
        ShopWindow window;
        window.resize(size);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;
        ShopWindowProbe probe(window);
        seed();
        probe.gpsAvailableRef() = true;
        probe.gpsEnabledRef() = true;

        ok &= grab(window, directory, "main");
        probe.currentShopListId() = 1;
        QMetaObject::invokeMethod(&window, "buyClicked");
        ok &= grab(window, directory, "shopping");
        QMetaObject::invokeMethod(&window, "startShopping");
        probe.child<QListWidget>("doShoppingList")->setCurrentRow(1);
        ok &= grab(window, directory, "doshopping");
        QMetaObject::invokeMethod(&window, "doShoppingOkClicked");

        window.gpsAcquired(10.7500, 59.9120, 20);
        probe.currentStoreId() = 1;
        QMetaObject::invokeMethod(&window, "shopsClicked");
        ok &= grab(window, directory, "stores");

        QMetaObject::invokeMethod(&window, "trackingClicked");
        QMetaObject::invokeMethod(&window, "startTracking");
        ok &= grab(window, directory, "tracking");
        QMetaObject::invokeMethod(&window, "viewFilteredTracking");
        probe.coordsSet() = true;
        QMetaObject::invokeMethod(&window, "trackingMapShow");
        settle(probe.child<MapsWidget>("trackedMap"));
        ok &= grab(window, directory, "trackedmap");
        // A step towards the bakery brings the reminder.
        QMetaObject::invokeMethod(&window, "trackingListShow");
        window.gpsAcquired(10.7492, 59.9155, 20);
        ok &= grab(window, directory, "reminder");
        QMetaObject::invokeMethod(&window, "stopTracking");

        probe.editedStoreId() = 1;
        QMetaObject::invokeMethod(&window, "editShopClicked");
        QMetaObject::invokeMethod(&window, "manualEnterGps");
        QMetaObject::invokeMethod(&window, "showGpsEditPage");
        probe.child<QTabWidget>("manualFormTabs")->setCurrentIndex(1);
        ok &= grab(window, directory, "coordsdms");
        probe.child<QTabWidget>("manualFormTabs")->setCurrentIndex(0);
        QMetaObject::invokeMethod(&window, "showGpsMapPage");
        settle(probe.child<MapsWidget>("coordsMap"));
        ok &= grab(window, directory, "coordsmap");
    }
    return ok ? 0 : 1;
}
