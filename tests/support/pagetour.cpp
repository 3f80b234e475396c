/*
 * Fills an empty database with sample rows, then drives the window through its pages by invoking
 * slots by name and writing private state through the probe, calling the visitor at each stop. The
 * walk is one long sequence: a step starts from the page, selection and ids that earlier steps
 * left, so moving or dropping one changes what later stops show. It also leans on the seeded data,
 * picking lists 1 and 2 and store 1 by number and reusing an item name and coordinates from the
 * rows.
 */
#include "pagetour.h"

#include "shopwindowprobe.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>

namespace PageTour {

void seed()
{
    // 59 characters, as a store register of another program may hold.
    const QString longStore
        = QStringLiteral("Northern Quarter Supermarket at the Old Railway Goods Yards");
    // The name is spliced into the SQL text below between single quotes, so a replacement must
    // hold no apostrophe as well as keep the length.
    Q_ASSERT(longStore.size() == 59);
    const QStringList rows = {
        "insert into category values (1, 'Groceries and household goods')",
        "insert into category values (2, '<b>Tools</b> & <i>hardware</i>')",
        "insert into magazin values (1, '" + longStore + "', 1, NULL)",
        "insert into gpscoord values (1, 59.9139, 10.7522, 10)",
        "insert into magazin values (2, 'Fish & Chips', 1, NULL)",
        "insert into gpscoord values (2, 59.9165, 10.7490, 12)",
        "insert into magazin values (3, 'Bäckerei 🥐 Sonnenschein', 2, NULL)",
        "insert into gpscoord values (3, 59.9102, 10.7610, 8)",
        "insert into shoplist values (1, 'Saturday big shop for all', 1, 2)",
        "insert into shoplist values (2, 'Breakfast 🥐 & coffee', 2, 1)",
        "insert into shoplist values (3, '<b>Shelf</b> repair', 3, 1)",
        "insert into purchase values (1, 'Wholegrain sourdough loaf', 1, 2, 0)",
        "insert into purchase values (2, 'Extra virgin olive oil 1l', 1, 1, 0)",
        "insert into purchase values (3, 'Spaghetti', 1, 12, 1)",
        "insert into purchase values (4, 'Parmigiano Reggiano 24 mo', 1, 1, 0)",
        "insert into purchase values (5, 'Basil', 1, 99, 1)",
        "insert into purchase values (6, 'Croissants', 2, 4, 0)",
        "insert into purchase values (7, 'Screws 4x40 & <plugs>', 3, 20, 0)",
    };
    // A QSqlQuery made without arguments runs on Qt's default connection, so the window's database
    // has to be that one.
    for (const QString &row : rows)
        QSqlQuery().exec(row);
}

void walk(ShopWindow &window, const Visitor &visit)
{
    ShopWindowProbe probe(window);
    // Looking a slot up by name reaches private ones too, but the compiler does not check the
    // text: a renamed slot must be renamed here by hand. The direct connection runs it before the
    // call returns, so a following visit sees its result.
    const auto call = [&window](const char *slot) {
        QMetaObject::invokeMethod(&window, slot, Qt::DirectConnection);
    };
    // Remembers the page shown before the slot runs and returns to it by index, so a help stop
    // does not disturb the sequence around it.
    const auto help = [&](const char *slot, const QString &stop) {
        const int back = probe.page();
        call(slot);
        visit(stop);
        probe.showPage(back);
    };
    probe.gpsAvailableRef() = true;
    probe.gpsEnabledRef() = true;

    visit(QStringLiteral("main"));
    help("mainPageHelp", QStringLiteral("help-main"));
    help("mainPageAbout", QStringLiteral("about"));
    call("optionsClicked");
    visit(QStringLiteral("options"));
    help("optionsPageHelp", QStringLiteral("help-options"));
    call("backClicked");

    probe.currentShopListId() = 1;
    call("buyClicked");
    visit(QStringLiteral("shopping"));
    // The longest state name, on a list whose store's name holds "&".
    probe.currentShopListId() = 2;
    // Writing the id through the probe changes only the number, so the slot has to run again for
    // the page to take up the new list.
    call("buyClicked");
    visit(QStringLiteral("shopping-unchecked"));
    // Back to list 1, whose seeded items the item stops below depend on.
    probe.currentShopListId() = 1;
    call("buyClicked");
    help("shopListPageHelp", QStringLiteral("help-shopping"));
    call("showShoppingLists");
    visit(QStringLiteral("lists"));
    call("cancelShoppingLists");
    call("listPropertiesEditClicked");
    visit(QStringLiteral("listedit"));
    call("cancelListCreateClicked");
    call("listEditClicked");
    visit(QStringLiteral("items"));
    // The probe's child() gives null for a widget that does not exist yet, and pages are built
    // when first wanted, so this must follow the slot that opens the items page.
    probe.child<QListWidget>("itemsList")->setCurrentRow(0);
    call("fillItemEditPage");
    visit(QStringLiteral("itemedit"));
    // What the page says to a name over the limit and an amount it cannot take.
    probe.child<QLineEdit>("itemNameEdit")
        ->setText(QStringLiteral("Wholegrain sourdough loaf, sliced"));
    // The text goes into the spin box's inner line edit because setValue() would clamp 250 to the
    // box's range.
    probe.child<QSpinBox>("itemAmountSpin")
        ->findChild<QLineEdit *>()
        ->setText(QStringLiteral("250"));
    visit(QStringLiteral("itemedit-refused"));
    call("addShoppingItemCancelClicked");
    // A name the list has already, with the offer to raise its amount instead.
    call("addListItemClicked");
    // The seeded row is "Spaghetti" with a capital, so this stop also relies on the match ignoring
    // case.
    probe.child<QLineEdit>("itemNameEdit")->setText(QStringLiteral("spaghetti"));
    visit(QStringLiteral("itemedit-onlist"));
    call("addShoppingItemCancelClicked");
    call("addAgainClicked");
    visit(QStringLiteral("items-addagain"));
    probe.child<QPushButton>("addAgainCancelButton")->click();
    call("cancelShoppingItemsClicked");
    call("startShopping");
    probe.child<QListWidget>("doShoppingList")->setCurrentRow(1);
    visit(QStringLiteral("doshopping"));
    call("doShoppingOkClicked");
    call("backClicked");

    // Longitude comes first here, while the seeded gpscoord rows put latitude first. This point is
    // roughly 240 m from store 1, at 59.9139, 10.7522.
    window.gpsAcquired(10.7500, 59.9120, 20);
    probe.currentStoreId() = 1;
    call("shopsClicked");
    visit(QStringLiteral("stores"));
    call("viewShopsClicked");
    visit(QStringLiteral("storelist"));
    call("cancelViewShopsClicked");
    probe.editedStoreId() = 1;
    call("editShopClicked");
    // Store 1's seeded coordinates again, written after the slot has opened the page for it.
    probe.coordsSet() = true;
    probe.editLatitude() = 59.9139;
    probe.editLongitude() = 10.7522;
    visit(QStringLiteral("storeedit"));
    // The reminder stop near the end needs store 1, so the answer to this question must leave that
    // row in place.
    call("deleteShopClicked");
    visit(QStringLiteral("confirm"));
    call("messageBoxOkClicked");
    call("showCategoriesClicked");
    visit(QStringLiteral("categories"));
    call("addCategoryClicked");
    visit(QStringLiteral("categoryedit"));
    call("addCategoryCancelClicked");
    call("backFromCategoryClicked");

    call("manualEnterGps");
    // The next field gets a real key press because setText() is not held back by a validator as
    // typing is.
    call("showGpsEditPage");
    // A key the field cannot take brings its note.
    QTest::keyClick(probe.child<QLineEdit>("latitudeEdit"), Qt::Key_X);
    visit(QStringLiteral("coordsdecimal"));
    probe.child<QTabWidget>("manualFormTabs")->setCurrentIndex(1);
    visit(QStringLiteral("coordsdms"));
    // The decimal tab returns to the front because the later values go into its fields.
    probe.child<QTabWidget>("manualFormTabs")->setCurrentIndex(0);
    call("showGpsGetPage");
    visit(QStringLiteral("coordsgps"));
    call("showGpsMapPage");
    visit(QStringLiteral("coordsmap"));
    call("showGpsEditPage");
    // A point off the globe brings the range warning, the longest title of all.
    probe.child<QLineEdit>("latitudeEdit")->setText(QStringLiteral("95"));
    probe.child<QLineEdit>("longitudeEdit")->setText(QStringLiteral("10"));
    call("saveEnteredGps");
    visit(QStringLiteral("warning"));
    call("messageBoxOkClicked");
    // Only the latitude was out of range, as 95 exceeds 90. The longitude typed before stays, so
    // the second save takes 59.9139, 10.
    probe.child<QLineEdit>("latitudeEdit")->setText(QStringLiteral("59.9139"));
    call("saveEnteredGps");
    visit(QStringLiteral("storeedit-coordsset"));
    call("addShopCancelClicked");
    call("backClicked");

    // Nothing chosen yet: both selectors read "(click to select)".
    const int category = probe.currentCategoryId();
    const int store = probe.currentStoreId();
    // Seeded ids start at 1, so 0 matches no row. The old values were copied above and go back
    // after this stop.
    probe.currentCategoryId() = 0;
    probe.currentStoreId() = 0;
    call("trackingClicked");
    visit(QStringLiteral("tracking-unselected"));
    probe.currentCategoryId() = category;
    probe.currentStoreId() = store;
    call("trackingClicked");
    probe.child<QRadioButton>("trackByStoreRadio")->setChecked(true);
    visit(QStringLiteral("tracking"));
    // Tracking starts with all stores, so the reminder below does not hang on the store selected
    // for the previous stop.
    probe.child<QRadioButton>("trackAllRadio")->setChecked(true);
    call("startTracking");
    call("viewFilteredTracking");
    visit(QStringLiteral("trackedlist"));
    call("trackingMapShow");
    visit(QStringLiteral("trackedmap"));
    call("trackingListShow");
    // A step next to the long-named store brings its reminder.
    window.gpsAcquired(10.7522, 59.9138, 20);
    // The position just given is 0.0001 degrees of latitude from store 1, about 11 m. No event
    // loop runs in between, so the reminder must be up when gpsAcquired() returns.
    visit(QStringLiteral("reminder"));
    call("stopTracking");
    probe.showWaitPage();
    visit(QStringLiteral("wait"));
    call("waitingCanceled");
    probe.showPage(ShopWindow::MainPage);
}

} // namespace PageTour
