// Stores and categories through the window: the stores page and its distance line, the store
// list in its three modes, store add/edit/delete, the category list and category page.
#include "qsshopgps.h"
#include "shopwindowprobe.h"
#include "testhome.h"
#include "uidriver.h"

#include <QGeoCoordinate>
#include <QLineEdit>
#include <QSqlQuery>

// Drives the real shop window through clicks on named widgets and checks both what the pages show
// and what the database then holds. A case usually prepares rows with exec() or by clicking
// through addStore(), sets window state that no click reaches through the probe, walks the pages,
// and reads the result back with Sql::value(). init() and cleanup() give each case, and each row
// of a data-driven case, its own wiped home, window and probe, so ids can be written as fixed
// numbers. The inserts rely on the column order: magazin is id, name, categoryid, gpsid; gpscoord
// is id, latitude, longitude, altitude; shoplist has the store's id third.
class TstStores : public QObject
{
    Q_OBJECT

public:
    explicit TstStores(TestHome &home)
        : home(home)
    {
    }

private slots:
    // QTest calls these two around every test function and, where a _data function supplies rows,
    // around every row as well.
    void init();
    void cleanup();

    void idsFollowTheHighestStore();
    void noCurrentStoreShowsNotSelected();
    void storeListModesReturnWhereTheyCameFrom_data();
    void storeListModesReturnWhereTheyCameFrom();
    void storeListPreselectsAndSecondTapSelects();
    void addingFromTheListAppendsAtTheBottom();
    void distanceLine_data();
    void distanceLine();
    void pendingDistanceIsServedByTheNextPosition();
    void distanceHasTwoDecimals();
    void storeWithoutCategoryStoresNull();
    void categoryChosenForTheStoreIsSaved();
    void namesAreStoredUnchanged_data();
    void namesAreStoredUnchanged();
    void emptyNamesAreRefused();
    void editKeepsCoordinatesUnlessNewOnesWereSet();
    void editSaysWhetherCoordinatesAreStored_data();
    void editSaysWhetherCoordinatesAreStored();
    void deletedStoreLeavesItsListsWithoutStore();
    void categoryListAlwaysHasACurrentRow_data();
    void categoryListAlwaysHasACurrentRow();
    void secondTapOpensACategoryForEditing();
    void renameCategory();
    void deletingACategoryClearsItFromItsStores();
    void refusedCategoryDeleteKeepsEverything();
    void twoCategoriesMayShareAName();
    void listIsBoundToAStoreFromTheListEditPage();
    void addingFromTheListChangesNothingElse_data();
    void addingFromTheListChangesNothingElse();
    void ampersandInNamesIsTextNotAShortcut();

private:
    void exec(const QString &statement);
    void addStore(const QString &name);

    // Held by reference and not owned: the home has to outlive the test object, which wipes it
    // again before each case.
    TestHome &home;
    // Owned by the test object: made in init(), deleted in cleanup(), so a pointer to one of its
    // widgets must not be kept from one case to the next.
    ShopWindow *window = nullptr;
    ShopWindowProbe *probe = nullptr;
};

// Runs on the default database connection, so it has to come after init() has made the window. A
// failing statement is reported with its text, but QVERIFY2 returns from this helper alone: the
// calling case is marked failed and still runs on.
void TstStores::exec(const QString &statement)
{
    QSqlQuery query;
    QVERIFY2(query.exec(statement), qPrintable(statement));
}

// The order matters: the home is wiped while no window exists, then the window starts on the empty
// home, and the probe is made last because it refers to that window.
void TstStores::init()
{
    home.wipe();
    window = UiDriver::showWindow();
    QVERIFY(window);
    probe = new ShopWindowProbe(*window);
}

// The probe goes first, since it was built on the window and must not outlive it.
void TstStores::cleanup()
{
    delete probe;
    delete window;
}

// Adds a store without category or coordinates by the buttons alone. It must start on the page
// with the main buttons and it returns there, so calls can follow one another. The page checks
// show that Save came back to the stores page and not to a message.
void TstStores::addStore(const QString &name)
{
    CLICK(window, "mainShopsButton");
    CLICK(window, "storesNewButton");
    QCOMPARE(probe->page(), int(ShopWindow::StoreEditPage));
    probe->child<QLineEdit>("shopNameEdit")->setText(name);
    CLICK(window, "saveShopButton");
    QCOMPARE(probe->page(), int(ShopWindow::StoresPage));
    CLICK(window, "storesBackButton");
}

// A new id is the highest existing id plus one; gaps are not filled. With 1, 2, 3 stored and 2
// deleted, the next store gets 4. With 4 deleted again the highest is 3, so 4 is given out a
// second time. That reuse is why deleting a store must also clean up the rows that mention its id.
void TstStores::idsFollowTheHighestStore()
{
    addStore("One");
    QCOMPARE(Sql::value("select id from magazin where name = 'One'").toInt(), 1);
    addStore("Two");
    addStore("Three");
    exec("delete from magazin where id = 2");
    addStore("Four");
    QCOMPARE(Sql::value("select id from magazin where name = 'Four'").toInt(), 4);
    exec("delete from magazin where id = 4");
    addStore("Again four");
    QCOMPARE(Sql::value("select id from magazin where name = 'Again four'").toInt(), 4);
    // The gpsid column stays null for stores added here. Coordinates are tied to a store the other
    // way round: the row in gpscoord carries the store's own id.
    QCOMPARE(Sql::value("select count(*) from magazin where gpsid is not null").toInt(), 0);
}

// A store in the table is not enough: until one is chosen, the three lines show the placeholder
// and Edit is disabled, as there is nothing to edit. After the choice the category line still
// shows the placeholder, this time because the store's categoryid is null.
void TstStores::noCurrentStoreShowsNotSelected()
{
    exec("insert into magazin values (1, 'Corner shop', NULL, NULL)");
    CLICK(window, "mainShopsButton");
    for (const char *label : { "shopNameLabel", "shopCategoryLabel", "shopDistanceLabel" })
        QCOMPARE(probe->labelText(label), QStringLiteral("(not selected)"));
    QVERIFY(!probe->child<QPushButton>("editShopButton")->isEnabled());
    CLICK(window, "storesListButton");
    TAP_ROW(window, "shopList", 0);
    CLICK(window, "storeListSelectButton");
    QCOMPARE(probe->page(), int(ShopWindow::StoresPage));
    QCOMPARE(probe->labelText("shopNameLabel"), QStringLiteral("Corner shop"));
    QCOMPARE(probe->labelText("shopCategoryLabel"), QStringLiteral("(not selected)"));
    QVERIFY(probe->child<QPushButton>("editShopButton")->isEnabled());
}

void TstStores::storeListModesReturnWhereTheyCameFrom_data()
{
    QTest::addColumn<int>("from");
    QTest::newRow("stores page") << int(ShopWindow::StoresPage);
    QTest::newRow("list edit page") << int(ShopWindow::ListEditPage);
    QTest::newRow("tracking page") << int(ShopWindow::TrackingPage);
}

// The store list remembers the page it was opened from and returns there on Back and on Select
// alike. Back must leave the current store at 0, meaning none; Select on row 1 must make it 2, the
// id of 'Market', which sorts after 'Corner shop'.
void TstStores::storeListModesReturnWhereTheyCameFrom()
{
    QFETCH(int, from);
    QString shownBefore;
    exec("insert into magazin values (1, 'Corner shop', NULL, NULL)");
    exec("insert into magazin values (2, 'Market', NULL, NULL)");
    probe->showPage(from);
    // The slot is called by name because the three pages reach it from different buttons. The name
    // is looked up at run time, so a renamed slot shows as a failure here and not as a compile
    // error.
    QVERIFY(QMetaObject::invokeMethod(window, "viewShopsClicked"));
    QCOMPARE(probe->page(), int(ShopWindow::StoreListPage));
    QCOMPARE(probe->storeListReturnPage(), from);
    CLICK(window, "storeListBackButton");
    QCOMPARE(probe->page(), from);
    QCOMPARE(probe->currentStoreId(), 0);

    QVERIFY(QMetaObject::invokeMethod(window, "viewShopsClicked"));
    TAP_ROW(window, "shopList", 1);
    CLICK(window, "storeListSelectButton");
    QCOMPARE(probe->currentStoreId(), 2);
    QCOMPARE(probe->page(), from);
    if (from == ShopWindow::StoresPage)
        QCOMPARE(probe->labelText("shopNameLabel"), QStringLiteral("Market"));
    if (from == ShopWindow::ListEditPage)
        QCOMPARE(probe->child<QPushButton>("listStoreButton")->text(), QStringLiteral("Market"));
}

// The list opens with the current store's row marked, here row 2, since 'b shop' sorts after both
// 'A shop' rows. The first tap on row 0 only moves the mark and the page stays; the second tap on
// that row chooses the store and leaves the list.
void TstStores::storeListPreselectsAndSecondTapSelects()
{
    exec("insert into category values (1, 'Food')");
    exec("insert into magazin values (1, 'b shop', 1, NULL)");
    exec("insert into magazin values (2, 'A shop', 7, NULL)");
    exec("insert into magazin values (3, 'A shop', NULL, NULL)");
    probe->currentStoreId() = 1;
    CLICK(window, "mainShopsButton");
    CLICK(window, "storesListButton");
    auto *list = probe->child<QListWidget>("shopList");
    QCOMPARE(UiDriver::rowTexts(window, "shopList"), QStringList({ "A shop", "A shop", "b shop" }));
    QCOMPARE(list->currentRow(), 2);
    // An item carries the store's id under Qt::UserRole and the category's name one role above it.
    QCOMPARE(list->item(2)->data(Qt::UserRole + 1).toString(), QStringLiteral("Food"));
    // A category id that is gone gives no second text.
    QVERIFY(!list->item(0)->data(Qt::UserRole + 1).isValid()
            && !list->item(1)->data(Qt::UserRole + 1).isValid());
    TAP_ROW(window, "shopList", 0);
    QCOMPARE(probe->page(), int(ShopWindow::StoreListPage));
    TAP_ROW(window, "shopList", 0);
    QCOMPARE(probe->page(), int(ShopWindow::StoresPage));
    // Two rows have the same name, so the expected id is read from the tapped item instead of
    // assuming which of stores 2 and 3 sorts first.
    QCOMPARE(probe->currentStoreId(), list->item(0)->data(Qt::UserRole).toInt());
}

// A store added from the open list goes below the existing rows and is not sorted in: 'Apple
// store' ends up in row 1, under 'Zoo shop'. A full reload would put it on top. The appended row
// must still carry the same data as a loaded one, its id 2 and the category name.
void TstStores::addingFromTheListAppendsAtTheBottom()
{
    exec("insert into category values (3, 'Food')");
    exec("insert into magazin values (1, 'Zoo shop', NULL, NULL)");
    CLICK(window, "mainShopsButton");
    CLICK(window, "storesListButton");
    CLICK(window, "storeListAddButton");
    QCOMPARE(probe->storeEditReturnPage(), int(ShopWindow::StoreListPage));
    probe->child<QLineEdit>("shopNameEdit")->setText("Apple store");
    CLICK(window, "shopCategoryButton");
    // Select works without a tap because the category list opens with a row already marked.
    CLICK(window, "categoryListSelectButton");
    QCOMPARE(probe->page(), int(ShopWindow::StoreEditPage));
    CLICK(window, "saveShopButton");
    QCOMPARE(probe->page(), int(ShopWindow::StoreListPage));
    QCOMPARE(UiDriver::rowTexts(window, "shopList"), QStringList({ "Zoo shop", "Apple store" }));
    auto *list = probe->child<QListWidget>("shopList");
    QCOMPARE(list->item(1)->data(Qt::UserRole + 1).toString(), QStringLiteral("Food"));
    QCOMPARE(list->item(1)->data(Qt::UserRole).toInt(), 2);
    QCOMPARE(Sql::value("select categoryid from magazin where id = 2").toInt(), 3);
    // Cancel from the list leads back to the stores page it was opened from.
    CLICK(window, "storeListBackButton");
    QCOMPARE(probe->page(), int(ShopWindow::StoresPage));
}

// The rows follow the order in which the reasons win. A missing position source hides everything
// else, then missing coordinates. A position already held gives a distance even with GPS switched
// off. Only when none is held does the GPS option decide between "disabled" and "calculating". The
// text "distance" is a marker that the test replaces with the computed figure.
void TstStores::distanceLine_data()
{
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("coordinates");
    QTest::addColumn<bool>("position");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("text");
    QTest::newRow("no position source")
        << false << true << true << true << "(GPS is not Available)";
    QTest::newRow("no coordinates") << true << false << true << true << "(no Coordinates set)";
    QTest::newRow("position held") << true << true << true << false << "distance";
    QTest::newRow("GPS off, nothing held") << true << true << false << false << "(GPS disabled)";
    QTest::newRow("GPS on, nothing held") << true << true << false << true << "(calculating)";
}

void TstStores::distanceLine()
{
    QFETCH(bool, available);
    QFETCH(bool, coordinates);
    QFETCH(bool, position);
    QFETCH(bool, enabled);
    QFETCH(QString, text);
    exec("insert into magazin values (1, 'Corner shop', NULL, NULL)");
    if (coordinates)
        exec("insert into gpscoord values (1, 59.93, 30.31, 5)");
    probe->currentStoreId() = 1;
    probe->gpsAvailableRef() = available;
    probe->gpsEnabledRef() = enabled;
    // gpsAcquired() takes the longitude first and the latitude second, the reverse of
    // QGeoCoordinate and of the gpscoord columns. Swapped values would still be accepted as a
    // position and give a wrong distance.
    if (position)
        window->gpsAcquired(30.32, 59.94, 0);
    // A mark that no stored latitude in this case equals: if it is still there after the page was
    // opened, the coordinates were not read.
    probe->editLatitude() = -1;
    CLICK(window, "mainShopsButton");
    if (text == QLatin1String("distance")) {
        const double d = QGeoCoordinate(59.94, 30.32).distanceTo(QGeoCoordinate(59.93, 30.31));
        text = QStringLiteral("%1 meters").arg(d, 0, 'f', 2);
    }
    QCOMPARE(probe->labelText("shopDistanceLabel"), text);
    // Only the "(calculating)" line leaves a request open for the next position to answer.
    QCOMPARE(probe->distanceRequestPending(), text == QLatin1String("(calculating)"));
    // The store's coordinates are read only where they are used for a distance.
    QCOMPARE(probe->editLatitude() == -1, !available || !coordinates);
}

// With GPS on but no position held, the page leaves a request behind, and the next position fills
// in the line without the page being opened again. The position lies 0.01 degrees due north of the
// store, roughly 1.1 km away. The request is used up by that one answer.
void TstStores::pendingDistanceIsServedByTheNextPosition()
{
    exec("insert into magazin values (1, 'Corner shop', NULL, NULL)");
    exec("insert into gpscoord values (1, 59.93, 30.31, 5)");
    probe->currentStoreId() = 1;
    probe->gpsEnabledRef() = true;
    CLICK(window, "mainShopsButton");
    QCOMPARE(probe->labelText("shopDistanceLabel"), QStringLiteral("(calculating)"));
    window->gpsAcquired(30.31, 59.93 + 0.01, 0);
    const double d = QGeoCoordinate(59.94, 30.31).distanceTo(QGeoCoordinate(59.93, 30.31));
    QCOMPARE(probe->labelText("shopDistanceLabel"), QStringLiteral("%1 meters").arg(d, 0, 'f', 2));
    QVERIFY(!probe->distanceRequestPending());
    // A later position no longer touches the line.
    window->gpsAcquired(0, 0, 0);
    QCOMPARE(probe->labelText("shopDistanceLabel"), QStringLiteral("%1 meters").arg(d, 0, 'f', 2));
}

// The latitude is worked backwards from the wanted distance: along a meridian the distance grows
// in proportion to the degrees, so 1234.5 m divided by the metres in one degree gives the store's
// place. The expected text ends in 50 because a shorter number format would drop the last zero and
// show 1234.5.
void TstStores::distanceHasTwoDecimals()
{
    // 0.0111° of latitude north of the equator is 1234.5 m to within a few millimetres.
    exec("insert into magazin values (1, 'Corner shop', NULL, NULL)");
    const double lat = 1234.5 / QGeoCoordinate(0, 0).distanceTo(QGeoCoordinate(1, 0));
    // Seventeen significant digits carry a double through the SQL text unchanged. With the usual
    // six, the rounding could move the store by some millimetres, enough to change the second
    // decimal.
    exec(QStringLiteral("insert into gpscoord values (1, %1, 0, 0)").arg(lat, 0, 'g', 17));
    probe->currentStoreId() = 1;
    // Longitude 0 and latitude 0 count as a real position here, not as "nothing held".
    window->gpsAcquired(0, 0, 0);
    CLICK(window, "mainShopsButton");
    QCOMPARE(probe->labelText("shopDistanceLabel"), QStringLiteral("1234.50 meters"));
}

// The category button shows a placeholder when nothing is chosen, and saving looks a category up
// by the button's text. The category '(click to select)x' starts with that placeholder, so a loose
// match would bind the store to id 1.
void TstStores::storeWithoutCategoryStoresNull()
{
    exec("insert into category values (1, '(click to select)x')");
    addStore("Plain");
    // Tested with isNull() because toInt() would give 0 for a null and for a stored 0 alike.
    QVERIFY(Sql::value("select categoryid from magazin where id = 1").isNull());
    probe->currentStoreId() = 1;
    CLICK(window, "mainShopsButton");
    CLICK(window, "editShopButton");
    QCOMPARE(probe->child<QPushButton>("shopCategoryButton")->text(),
             QStringLiteral("(click to select)"));
    QCOMPARE(probe->currentCategoryId(), 0);
}

// Opening the edit page makes the store's own category the current one, and the category list
// marks that row. Choosing 'Tools' in row 1 changes the button, and after Save both the table and
// the stores page show category 2.
void TstStores::categoryChosenForTheStoreIsSaved()
{
    exec("insert into category values (1, 'Food')");
    exec("insert into category values (2, 'Tools')");
    exec("insert into magazin values (1, 'Corner shop', 1, NULL)");
    probe->currentStoreId() = 1;
    CLICK(window, "mainShopsButton");
    QCOMPARE(probe->labelText("shopCategoryLabel"), QStringLiteral("Food"));
    CLICK(window, "editShopButton");
    QCOMPARE(probe->currentCategoryId(), 1);
    CLICK(window, "shopCategoryButton");
    QCOMPARE(probe->page(), int(ShopWindow::CategoryListPage));
    auto *list = probe->child<QListWidget>("categoryList");
    QCOMPARE(list->currentItem()->text(), QStringLiteral("Food"));
    list->setCurrentRow(1);
    CLICK(window, "categoryListSelectButton");
    QCOMPARE(probe->child<QPushButton>("shopCategoryButton")->text(), QStringLiteral("Tools"));
    CLICK(window, "saveShopButton");
    QCOMPARE(Sql::value("select categoryid from magazin where id = 1").toInt(), 2);
    QCOMPARE(probe->labelText("shopCategoryLabel"), QStringLiteral("Tools"));
}

// Each name would suffer from a different shortcut: the apostrophe and the quotes from SQL put
// together as text, "100%1" from a later QString::arg() that takes %1 for its own marker, the
// blanks from trimming, and the last from a narrow character set, as its emoji needs two UTF-16
// units.
void TstStores::namesAreStoredUnchanged_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("apostrophe") << "Bob's";
    QTest::newRow("quotes") << "\"Best\"; drop table x";
    QTest::newRow("place marker") << "100%1";
    QTest::newRow("blanks only") << "   ";
    QTest::newRow("cyrillic and emoji") << QString::fromUtf8("Пятёрочка 🛒");
}

// Takes the same name through a store and then a category: typed, saved, read back from the table
// and shown again. The new category is picked straight after saving, with no tap, and the store
// must end up with its id 1.
void TstStores::namesAreStoredUnchanged()
{
    QFETCH(QString, name);
    addStore(name);
    QCOMPARE(Sql::value("select name from magazin").toString(), name);
    probe->currentStoreId() = 1;
    CLICK(window, "mainShopsButton");
    QCOMPARE(probe->labelText("shopNameLabel"), name);

    CLICK(window, "editShopButton");
    CLICK(window, "shopCategoryButton");
    CLICK(window, "categoryListAddButton");
    probe->child<QLineEdit>("categoryNameEdit")->setText(name);
    CLICK(window, "saveCategoryButton");
    QCOMPARE(Sql::value("select name from category").toString(), name);
    QCOMPARE(UiDriver::rowTexts(window, "categoryList"), QStringList({ name }));
    CLICK(window, "categoryListSelectButton");
    CLICK(window, "saveShopButton");
    QCOMPARE(Sql::value("select categoryid from magazin where id = 1").toInt(), 1);
    // The table count must be unchanged after the names have passed through the inserts and
    // lookups.
    QCOMPARE(Sql::value("select count(*) from sqlite_master where type = 'table'").toInt(), 7);
}

// A name that is too long is not cut while typing: the field keeps the 30 characters and the
// counter says that 25 fit. An empty name is refused on Save with a message, OK leads back to the
// same edit page, and no row is written. The category page is held to the same rule.
void TstStores::emptyNamesAreRefused()
{
    CLICK(window, "mainShopsButton");
    CLICK(window, "storesNewButton");
    auto *name = probe->child<QLineEdit>("shopNameEdit");
    QTest::keyClicks(name, QString(30, 's'));
    QCOMPARE(name->text().size(), 30);
    QCOMPARE(probe->labelText("shopNameEditCounter"),
             QStringLiteral("30 characters: at most 25 fit"));
    name->clear();
    CLICK(window, "saveShopButton");
    QCOMPARE(probe->labelText("messageTitleLabel"), QStringLiteral("Name field is Empty"));
    CLICK(window, "messageOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::StoreEditPage));
    QCOMPARE(Sql::value("select count(*) from magazin").toInt(), 0);

    CLICK(window, "shopCategoryButton");
    CLICK(window, "categoryListAddButton");
    CLICK(window, "saveCategoryButton");
    QCOMPARE(probe->labelText("messageTitleLabel"), QStringLiteral("Name field is Empty"));
    CLICK(window, "messageOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::CategoryEditPage));
    QCOMPARE(Sql::value("select count(*) from category").toInt(), 0);
}

// Save writes coordinates only when new ones were set on the way. Without that the stored row
// stays as it was, so changing a name cannot lose a store's place.
void TstStores::editKeepsCoordinatesUnlessNewOnesWereSet()
{
    exec("insert into magazin values (1, 'Corner shop', NULL, NULL)");
    exec("insert into gpscoord values (1, 59.93, 30.31, 5)");
    probe->currentStoreId() = 1;
    CLICK(window, "mainShopsButton");
    CLICK(window, "editShopButton");
    QCOMPARE(probe->child<QPushButton>("shopCoordsButton")->text(),
             QStringLiteral("coords is set (edit...)"));
    CLICK(window, "saveShopButton");
    QCOMPARE(Sql::value("select latitude from gpscoord where id = 1").toDouble(), 59.93);

    // New coordinates (as the coordinates page leaves them) replace the old row on Save.
    CLICK(window, "editShopButton");
    // Set after the edit page is open, in place of a visit to the coordinates page. The flag goes
    // with the three values: it tells Save to take them.
    probe->coordsSet() = true;
    probe->editLatitude() = 37.7749;
    probe->editLongitude() = -122.4194;
    probe->editAltitude() = 12.345;
    CLICK(window, "saveShopButton");
    // Still one row: the new coordinates take the place of the old ones under the same store id.
    // The altitude 12.345 comes back as 12.35, rounded to two decimals, while latitude and
    // longitude keep their four.
    QCOMPARE(Sql::value("select count(*) from gpscoord").toInt(), 1);
    QCOMPARE(Sql::value("select latitude || ' ' || longitude || ' ' || altitude from gpscoord")
                 .toString(),
             QStringLiteral("37.7749 -122.4194 12.35"));
}

// The text depends on whether a gpscoord row exists and not on the GPS option, so the two "stored"
// rows expect one text and the two "none" rows the other.
void TstStores::editSaysWhetherCoordinatesAreStored_data()
{
    QTest::addColumn<bool>("gpsOption");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("text");
    QTest::newRow("GPS option off, stored") << false << true << "coords is set (edit...)";
    QTest::newRow("GPS option off, none") << false << false << "(enter GPS)";
    QTest::newRow("GPS option on, stored") << true << true << "coords is set (edit...)";
    QTest::newRow("GPS option on, none") << true << false << "(enter GPS)";
}

void TstStores::editSaysWhetherCoordinatesAreStored()
{
    QFETCH(bool, gpsOption);
    QFETCH(bool, stored);
    QFETCH(QString, text);
    exec("insert into magazin values (1, 'Corner shop', NULL, NULL)");
    if (stored)
        exec("insert into gpscoord values (1, 59.93, 30.31, 5)");
    probe->gpsAvailableRef() = true;
    probe->gpsEnabledRef() = gpsOption;
    probe->currentStoreId() = 1;
    CLICK(window, "mainShopsButton");
    // The add page leaves its own text on the button first.
    CLICK(window, "storesNewButton");
    QCOMPARE(probe->child<QPushButton>("shopCoordsButton")->text(),
             QStringLiteral("(set Coordinates)"));
    CLICK(window, "storeEditBackButton");
    CLICK(window, "editShopButton");
    auto *coords = probe->child<QPushButton>("shopCoordsButton");
    QCOMPARE(coords->text(), text);
    // The button stays usable in all four cases, so coordinates can be typed in even with GPS off.
    QVERIFY(coords->isEnabled());
}

// Deleting store 2 must also remove its coordinates and detach the list that names it, while the
// list of store 1 keeps its store. Afterwards the highest id left is 1, so the next store is given
// 2 again; a list still holding 2 would silently become that new store's list.
void TstStores::deletedStoreLeavesItsListsWithoutStore()
{
    exec("insert into magazin values (1, 'Old', NULL, NULL)");
    exec("insert into magazin values (2, 'Top', NULL, NULL)");
    exec("insert into gpscoord values (2, 1, 1, 0)");
    exec("insert into shoplist values (1, 'Weekend', 2, 1)");
    exec("insert into shoplist values (2, 'Other', 1, 1)");
    probe->currentStoreId() = 2;
    CLICK(window, "mainShopsButton");
    CLICK(window, "editShopButton");
    CLICK(window, "deleteShopButton");
    QCOMPARE(probe->labelText("confirmTextLabel"),
             QStringLiteral("Are You really want to delete store named 'Top' ?"));
    CLICK(window, "confirmYesButton");
    QCOMPARE(probe->page(), int(ShopWindow::StoresPage));
    QCOMPARE(probe->labelText("shopNameLabel"), QStringLiteral("(not selected)"));
    QVERIFY(!probe->child<QPushButton>("editShopButton")->isEnabled());
    QCOMPARE(Sql::value("select count(*) from gpscoord").toInt(), 0);
    // Accepts a stored 0 as well as a null, since toInt() gives 0 for both.
    QCOMPARE(Sql::value("select magazinid from shoplist where id = 1").toInt(), 0);
    QCOMPARE(Sql::value("select magazinid from shoplist where id = 2").toInt(), 1);

    probe->currentShopListId() = 1;
    CLICK(window, "storesBackButton");
    CLICK(window, "mainShoppingButton");
    QCOMPARE(probe->labelText("listStoreLabel"), QStringLiteral("(unknown)"));
    // The next store gets the freed id but none of the old store's lists.
    CLICK(window, "shoppingBackButton");
    addStore("New top");
    QCOMPARE(Sql::value("select id from magazin where name = 'New top'").toInt(), 2);
    QCOMPARE(Sql::value("select count(*) from shoplist where magazinid = 2").toInt(), 0);
}

// The rows sort as Drinks (2), Food (3), Zoo (1), so category 3 is found in row 1. With no
// category, or with an id that no longer exists, the first row is marked, so that the Select
// button always has a row to act on.
void TstStores::categoryListAlwaysHasACurrentRow_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("row");
    QTest::newRow("known category") << 3 << 1;
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("deleted category") << 9 << 0;
}

void TstStores::categoryListAlwaysHasACurrentRow()
{
    QFETCH(int, current);
    QFETCH(int, row);
    exec("insert into category values (1, 'Zoo')");
    exec("insert into category values (3, 'Food')");
    exec("insert into category values (2, 'Drinks')");
    probe->currentCategoryId() = current;
    probe->showPage(ShopWindow::StoreEditPage);
    QVERIFY(QMetaObject::invokeMethod(window, "showCategoriesClicked"));
    QCOMPARE(UiDriver::rowTexts(window, "categoryList"), QStringList({ "Drinks", "Food", "Zoo" }));
    QCOMPARE(probe->child<QListWidget>("categoryList")->currentRow(), row);
    CLICK(window, "categoryListBackButton");
    QCOMPARE(probe->page(), int(ShopWindow::StoreEditPage));
}

// Here the second tap opens the category for editing, unlike the store list, where it chooses the
// store. Back from the edit page leads to the list and not to the store page behind it.
void TstStores::secondTapOpensACategoryForEditing()
{
    exec("insert into category values (1, 'Food')");
    exec("insert into category values (2, 'Tools')");
    probe->showPage(ShopWindow::StoreEditPage);
    QVERIFY(QMetaObject::invokeMethod(window, "showCategoriesClicked"));
    TAP_ROW(window, "categoryList", 1);
    QCOMPARE(probe->page(), int(ShopWindow::CategoryListPage));
    TAP_ROW(window, "categoryList", 1);
    QCOMPARE(probe->page(), int(ShopWindow::CategoryEditPage));
    QCOMPARE(probe->child<QLineEdit>("categoryNameEdit")->text(), QStringLiteral("Tools"));
    QVERIFY(probe->child<QPushButton>("deleteCategoryButton")->isEnabled());
    CLICK(window, "categoryEditBackButton");
    QCOMPARE(probe->page(), int(ShopWindow::CategoryListPage));
}

// Renaming keeps the row and its id 1. Stores refer to a category by id, so they follow the new
// name without being changed themselves.
void TstStores::renameCategory()
{
    exec("insert into category values (1, 'Food')");
    probe->showPage(ShopWindow::StoreEditPage);
    QVERIFY(QMetaObject::invokeMethod(window, "showCategoriesClicked"));
    TAP_ROW(window, "categoryList", 0);
    TAP_ROW(window, "categoryList", 0);
    probe->child<QLineEdit>("categoryNameEdit")->setText("Groceries");
    CLICK(window, "saveCategoryButton");
    QCOMPARE(probe->page(), int(ShopWindow::CategoryListPage));
    QCOMPARE(UiDriver::rowTexts(window, "categoryList"), QStringList({ "Groceries" }));
    QCOMPARE(Sql::value("select name from category where id = 1").toString(),
             QStringLiteral("Groceries"));
}

// Stores A and B lose category 1 and get null; store C keeps category 2. Without this a later
// category could be given the freed id and those stores would turn up under it.
void TstStores::deletingACategoryClearsItFromItsStores()
{
    exec("insert into category values (1, 'Food')");
    exec("insert into category values (2, 'Tools')");
    exec("insert into magazin values (1, 'A', 1, NULL)");
    exec("insert into magazin values (2, 'B', 1, NULL)");
    exec("insert into magazin values (3, 'C', 2, NULL)");
    probe->showPage(ShopWindow::StoreEditPage);
    QVERIFY(QMetaObject::invokeMethod(window, "showCategoriesClicked"));
    TAP_ROW(window, "categoryList", 0);
    TAP_ROW(window, "categoryList", 0);
    CLICK(window, "deleteCategoryButton");
    QCOMPARE(probe->labelText("confirmTextLabel"),
             QStringLiteral("Are You really want to delete category 'Food' ?"));
    CLICK(window, "confirmYesButton");
    QCOMPARE(probe->page(), int(ShopWindow::CategoryListPage));
    QCOMPARE(UiDriver::rowTexts(window, "categoryList"), QStringList({ "Tools" }));
    QCOMPARE(Sql::value("select count(*) from magazin where categoryid is null").toInt(), 2);
    QCOMPARE(Sql::value("select categoryid from magazin where id = 3").toInt(), 2);
    probe->currentStoreId() = 2;
    // Goes to the stores page directly instead of walking back through the pages, and the page has
    // to read store B afresh.
    QVERIFY(QMetaObject::invokeMethod(window, "shopsClicked"));
    QCOMPARE(probe->labelText("shopCategoryLabel"), QStringLiteral("(not selected)"));
}

void TstStores::refusedCategoryDeleteKeepsEverything()
{
    exec("insert into category values (1, 'Food')");
    exec("insert into magazin values (1, 'A', 1, NULL)");
    // The stores are cleared first; the refused delete must take that back.
    exec("create trigger refuse before delete on category begin "
         "select raise(abort, 'disk full'); end");
    probe->showPage(ShopWindow::StoreEditPage);
    QVERIFY(QMetaObject::invokeMethod(window, "showCategoriesClicked"));
    TAP_ROW(window, "categoryList", 0);
    TAP_ROW(window, "categoryList", 0);
    CLICK(window, "deleteCategoryButton");
    CLICK(window, "confirmYesButton");
    QCOMPARE(probe->labelText("messageTitleLabel"), QStringLiteral("Not Saved"));
    CLICK(window, "messageOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::CategoryEditPage));
    // RAISE(ABORT) undoes just the failing delete and leaves the open transaction standing. Store
    // A has its category again only if the earlier update is rolled back too.
    QCOMPARE(Sql::value("select categoryid from magazin where id = 1").toInt(), 1);
    QCOMPARE(UiDriver::rowTexts(window, "categoryList"), QStringList({ "Food" }));
}

// Names need not be unique; the id tells the two apart. After each save the new row is the marked
// one, row 0 and then row 1, so a following Select would take the category just added and not its
// namesake.
void TstStores::twoCategoriesMayShareAName()
{
    probe->showPage(ShopWindow::StoreEditPage);
    QVERIFY(QMetaObject::invokeMethod(window, "showCategoriesClicked"));
    for (int i = 0; i < 2; ++i) {
        CLICK(window, "categoryListAddButton");
        probe->child<QLineEdit>("categoryNameEdit")->setText("Food");
        CLICK(window, "saveCategoryButton");
        QCOMPARE(probe->child<QListWidget>("categoryList")->currentRow(), i);
    }
    QCOMPARE(UiDriver::rowTexts(window, "categoryList"), QStringList({ "Food", "Food" }));
    QCOMPARE(Sql::value("select group_concat(id) from category").toString(), QStringLiteral("1,2"));
}

// A list with store id 0 shows "(unknown)". The store list opened from the list edit page returns
// its choice to that page's button, and Save then writes id 1 to the list.
void TstStores::listIsBoundToAStoreFromTheListEditPage()
{
    exec("insert into magazin values (1, 'Corner shop', NULL, NULL)");
    exec("insert into shoplist values (1, 'Weekend', 0, 1)");
    probe->currentShopListId() = 1;
    CLICK(window, "mainShoppingButton");
    QCOMPARE(probe->labelText("listStoreLabel"), QStringLiteral("(unknown)"));
    CLICK(window, "listEditButton");
    CLICK(window, "listStoreButton");
    QCOMPARE(probe->page(), int(ShopWindow::StoreListPage));
    TAP_ROW(window, "shopList", 0);
    CLICK(window, "storeListSelectButton");
    QCOMPARE(probe->page(), int(ShopWindow::ListEditPage));
    QCOMPARE(probe->child<QPushButton>("listStoreButton")->text(), QStringLiteral("Corner shop"));
    CLICK(window, "listSaveButton");
    QCOMPARE(Sql::value("select magazinid from shoplist where id = 1").toInt(), 1);
    QCOMPARE(probe->labelText("listStoreLabel"), QStringLiteral("Corner shop"));
}

void TstStores::addingFromTheListChangesNothingElse_data()
{
    QTest::addColumn<int>("from");
    QTest::newRow("stores page") << int(ShopWindow::StoresPage);
    QTest::newRow("list edit page") << int(ShopWindow::ListEditPage);
}

// The plus button of the store list only adds a row to choose from: the page that opened the
// list shows and acts on the same store as before.
void TstStores::addingFromTheListChangesNothingElse()
{
    QFETCH(int, from);
    QString shownBefore;
    exec("insert into magazin values (1, 'Corner shop', NULL, NULL)");
    exec("insert into shoplist values (1, 'Weekend', 0, 1)");
    if (from == ShopWindow::StoresPage) {
        probe->currentStoreId() = 1;
        CLICK(window, "mainShopsButton");
        CLICK(window, "storesListButton");
    } else {
        probe->currentShopListId() = 1;
        CLICK(window, "mainShoppingButton");
        CLICK(window, "listEditButton");
        // Remembered as shown instead of spelled out: the test is about the text not changing,
        // whatever it says for a list without a store.
        shownBefore = probe->child<QPushButton>("listStoreButton")->text();
        CLICK(window, "listStoreButton");
    }
    CLICK(window, "storeListAddButton");
    probe->child<QLineEdit>("shopNameEdit")->setText("New one");
    CLICK(window, "saveShopButton");
    QCOMPARE(UiDriver::rowTexts(window, "shopList"), QStringList({ "Corner shop", "New one" }));
    CLICK(window, "storeListBackButton");
    QCOMPARE(probe->page(), from);
    if (from == ShopWindow::StoresPage) {
        QCOMPARE(probe->labelText("shopNameLabel"), QStringLiteral("Corner shop"));
        // Opening the edit page proves more than the label does: the current store itself must
        // still be store 1, not the one just added.
        CLICK(window, "editShopButton");
        QCOMPARE(probe->child<QLineEdit>("shopNameEdit")->text(), QStringLiteral("Corner shop"));
    } else {
        QCOMPARE(probe->child<QPushButton>("listStoreButton")->text(), shownBefore);
        CLICK(window, "listSaveButton");
        // Saving the list after the detour must not bind it to the new store, so its store id
        // stays 0.
        QCOMPARE(Sql::value("select magazinid from shoplist where id = 1").toInt(), 0);
    }
}

// "Fish & Chips" on a button reads as written, takes no shortcut, and still finds its row.
void TstStores::ampersandInNamesIsTextNotAShortcut()
{
    exec("insert into category values (1, 'Snacks & Sweets')");
    exec("insert into magazin values (1, 'Fish & Chips', 1, NULL)");
    exec("insert into shoplist values (1, 'Friday', 0, 1)");
    probe->currentShopListId() = 1;
    CLICK(window, "mainShoppingButton");
    CLICK(window, "listEditButton");
    CLICK(window, "listStoreButton");
    TAP_ROW(window, "shopList", 0);
    CLICK(window, "storeListSelectButton");
    auto *storeButton = probe->child<QPushButton>("listStoreButton");
    // mnemonic() returns an empty sequence when the text holds no shortcut mark; the failure
    // message prints the raw text with its ampersands.
    QVERIFY2(QKeySequence::mnemonic(storeButton->text()).isEmpty(),
             qPrintable(storeButton->text()));
    CLICK(window, "listSaveButton");
    QCOMPARE(Sql::value("select magazinid from shoplist where id = 1").toInt(), 1);
    QCOMPARE(probe->labelText("listStoreLabel"), QStringLiteral("Fish & Chips"));

    // The store page's category button, saved again: the category is found by its name.
    probe->currentStoreId() = 1;
    CLICK(window, "shoppingBackButton");
    CLICK(window, "mainShopsButton");
    CLICK(window, "editShopButton");
    auto *categoryButton = probe->child<QPushButton>("shopCategoryButton");
    QVERIFY2(QKeySequence::mnemonic(categoryButton->text()).isEmpty(),
             qPrintable(categoryButton->text()));
    CLICK(window, "saveShopButton");
    // Nothing was changed on the page, so Save must find 'Snacks & Sweets' again from the button.
    // A failed lookup would lose the store's category here.
    QCOMPARE(Sql::value("select categoryid from magazin where id = 1").toInt(), 1);
}

// QTEST_MAIN would not do, because it creates the test object without arguments and this class
// needs a TestHome.
KESTROVA_TEST_MAIN(TstStores)
#include "tst_stores.moc"
