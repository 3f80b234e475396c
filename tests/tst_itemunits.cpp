// The size or unit beside an item's amount: the rule that shows it, what a save writes, and
// the item page that sets it, through the window.
#include "itemunits.h"
#include "listlogic.h"
#include "qslistdelegate.h"
#include "shopwindowprobe.h"
#include "testhome.h"
#include "uidriver.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QSqlQuery>

using ListLogic::WorkingItem;

// amountText and saveWritesARowWhoseOnlyChangeIsItsUnit check the rules without touching a page.
// The tests after them call seed, open a page, act on it as a user would, and then read both the
// rows on the screen and the stored units. The database is written when the items page is left
// with OK, so a unit passes through a working copy first.
class TstItemUnits : public QObject
{
    Q_OBJECT

public:
    // Kept as a reference: home must outlive the tests.
    explicit TstItemUnits(TestHome &home)
        : home(home)
    {
    }

private slots:
    void init();
    void cleanup();
    void amountText_data();
    void amountText();
    void saveWritesARowWhoseOnlyChangeIsItsUnit_data();
    void saveWritesARowWhoseOnlyChangeIsItsUnit();
    void unitIsSetShownAndCleared();
    void longUnitIsRefusedAloud();
    void backLeavesTheUnitAsItWas();
    void doShoppingRowsShowTheUnit_data();
    void doShoppingRowsShowTheUnit();
    void deletedItemTakesItsUnit();

private:
    void seed();
    void openItemsOf(int listId);
    QString secondText(const QString &list, int row);
    QString unitOf(int itemId);

    TestHome &home;
    ShopWindow *window = nullptr;
    ShopWindowProbe *probe = nullptr;
};

// The wipe comes before the window, so that each row starts with empty tables, and the probe comes
// last because it needs a window that exists.
void TstItemUnits::init()
{
    home.wipe();
    window = UiDriver::showWindow();
    QVERIFY(window);
    probe = new ShopWindowProbe(*window);
}

// The probe was built on the window and goes before it.
void TstItemUnits::cleanup()
{
    delete probe;
    delete window;
}

// One store with one list of two items. The tests count on these numbers: Milk is id 4, row 0,
// amount 2; Bread is id 5, row 1, amount 1. Neither has a unit yet.
void TstItemUnits::seed()
{
    QSqlQuery q;
    for (const char *sql : { "insert into magazin values (1, 'Corner shop', 0, NULL)",
                             "insert into shoplist values (1, 'Weekend', 1, 1)",
                             "insert into purchase values (4, 'Milk', 1, 2, 0)",
                             "insert into purchase values (5, 'Bread', 1, 1, 0)" })
        QVERIFY2(q.exec(QString::fromLatin1(sql)), sql);
}

// Sets the current list directly, so no list has to be picked on the screen. The id must be in
// place before the clicks that open the items page.
void TstItemUnits::openItemsOf(int listId)
{
    probe->currentShopListId() = listId;
    CLICK(window, "mainShoppingButton");
    CLICK(window, "listGoodsButton");
    QCOMPARE(probe->page(), int(ShopWindow::ItemsPage));
}

// The second text as the row shows and says it.
QString TstItemUnits::secondText(const QString &list, int row)
{
    // Puts the text together with the delegate's own function from the two roles of the row, then
    // holds it against the description a screen reader gets.
    const QListWidgetItem *item = probe->child<QListWidget>(list)->item(row);
    const QString painted = QsListDelegate::secondText(item->data(QsListDelegate::secondTextRole),
                                                       item->data(QsListDelegate::unitRole));
    // QCOMPARE cannot be used in a function that returns a value. A mismatch comes back as a
    // sentence instead, which fails the caller's comparison and shows both texts.
    if (item->data(Qt::AccessibleDescriptionRole).toString() != painted)
        return QStringLiteral("said '%1', painted '%2'")
            .arg(item->data(Qt::AccessibleDescriptionRole).toString(), painted);
    return painted;
}

QString TstItemUnits::unitOf(int itemId)
{
    // The fallback tells an item without a stored unit from one stored with an empty text.
    return ItemUnits::all().value(itemId, QStringLiteral("(none)"));
}

void TstItemUnits::amountText_data()
{
    QTest::addColumn<int>("amount");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no unit") << 2 << ""
                             << "2";
    // Tidied, the blanks leave nothing, so no multiplication sign may appear either.
    QTest::newRow("blanks only") << 2 << "   "
                                 << "2";
    QTest::newRow("litre") << 2 << "1 l"
                           << "2 × 1 l";
    // The ends are trimmed and the line break with its blanks becomes one space. The amount is
    // shown even when it is 1.
    QTest::newRow("blanks and line breaks tidied") << 1 << "  500\n  g "
                                                   << "1 × 500 g";
    QTest::newRow("Cyrillic") << 3 << "пачка"
                              << "3 × пачка";
}

void TstItemUnits::amountText()
{
    QFETCH(int, amount);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    // Tidying comes first, as the typed text is raw; amountText then gets the cleaned unit.
    QCOMPARE(ItemUnits::amountText(amount, ItemUnits::tidy(typed)), shown);
}

void TstItemUnits::saveWritesARowWhoseOnlyChangeIsItsUnit_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("written");
    QTest::newRow("unit set") << ""
                              << "1 l" << true;
    QTest::newRow("unit changed") << "1 l"
                                  << "2 l" << true;
    // Clearing is a change too: the row must be planned, with an empty unit, or the old one would
    // stay stored.
    QTest::newRow("unit cleared") << "1 l"
                                  << "" << true;
    QTest::newRow("unit as it was") << "1 l"
                                    << "1 l" << false;
}

// The two lists differ in Milk's unit at most; names, amounts and Bread are the same. Setting,
// changing or clearing the unit must plan one row, and leaving it at "1 l" none.
void TstItemUnits::saveWritesARowWhoseOnlyChangeIsItsUnit()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, written);
    const QList<WorkingItem> loaded { { 4, "Milk", 2, before }, { 5, "Bread", 1, "" } };
    const QList<WorkingItem> copy { { 4, "Milk", 2, after }, { 5, "Bread", 1, "" } };
    const ListLogic::SavePlan plan = ListLogic::planItemsSaveSince(loaded, copy);
    QVERIFY(plan.deletions.isEmpty());
    QCOMPARE(plan.rows.size(), written ? 1 : 0);
    // first() may not be called on an empty list, so the row is looked at only where one is
    // expected.
    if (written)
        QCOMPARE(plan.rows.first().unit, after);
}

// Takes a unit through its whole life: typed on a new item, added to an old one, stored, shown
// again and cleared. The field pointer is fetched once and used for each opening of the page.
void TstItemUnits::unitIsSetShownAndCleared()
{
    seed();
    openItemsOf(1);
    // A new item with a unit.
    CLICK(window, "itemsAddButton");
    auto *unit = probe->child<QLineEdit>("itemUnitEdit");
    QVERIFY(unit->text().isEmpty());
    QTest::keyClicks(probe->child<QLineEdit>("itemNameEdit"), QStringLiteral("Flour"));
    probe->child<QSpinBox>("itemAmountSpin")->setValue(3);
    QTest::keyClicks(unit, QStringLiteral(" 1  kg "));
    // The counter takes the text as typed: a space, the 1, two spaces, k, g and a space make 7.
    // Saved, it is tidied to the four characters of "1 kg".
    QCOMPARE(probe->labelText("itemUnitEditCounter"), QStringLiteral("7/12"));
    CLICK(window, "itemSaveButton");
    QCOMPARE(probe->page(), int(ShopWindow::ItemsPage));
    QCOMPARE(UiDriver::rowTexts(window, "itemsList"), QStringList({ "Milk", "Bread", "Flour" }));
    QCOMPARE(secondText("itemsList", 2), QStringLiteral("3 × 1 kg"));
    QCOMPARE(secondText("itemsList", 0), QStringLiteral("2"));

    // An item that had none gets one.
    TAP_ROW(window, "itemsList", 0);
    TAP_ROW(window, "itemsList", 0);
    QCOMPARE(probe->page(), int(ShopWindow::ItemEditPage));
    QVERIFY(unit->text().isEmpty());
    QTest::keyClicks(unit, QStringLiteral("1 l"));
    CLICK(window, "itemSaveButton");
    QCOMPARE(secondText("itemsList", 0), QStringLiteral("2 × 1 l"));
    // OK stores the working copy. Flour has no known id before that, so it is looked up by name
    // afterwards.
    CLICK(window, "itemsOkButton");
    const int flour
        = Sql::value(QStringLiteral("select id from purchase where name = 'Flour'")).toInt();
    QCOMPARE(unitOf(flour), QStringLiteral("1 kg"));
    QCOMPARE(unitOf(4), QStringLiteral("1 l"));
    // Bread was never opened and must not have gained a unit from its neighbours.
    QCOMPARE(unitOf(5), QStringLiteral("(none)"));
    // The items' own table is as it was.
    QCOMPARE(Sql::value(QStringLiteral("select amount from purchase where id = 4")).toInt(), 2);

    // Opened again, the page shows the stored unit; cleared, it is gone.
    CLICK(window, "listGoodsButton");
    QCOMPARE(secondText("itemsList", 0), QStringLiteral("2 × 1 l"));
    TAP_ROW(window, "itemsList", 0); // tapped last before: one tap opens it
    QCOMPARE(probe->page(), int(ShopWindow::ItemEditPage));
    QCOMPARE(unit->text(), QStringLiteral("1 l"));
    // Emptying the field and saving removes the unit from the row at once; the stored one goes
    // with the OK that follows.
    unit->clear();
    CLICK(window, "itemSaveButton");
    QCOMPARE(secondText("itemsList", 0), QStringLiteral("2"));
    CLICK(window, "itemsOkButton");
    QCOMPARE(unitOf(4), QStringLiteral("(none)"));
    // Clearing Milk's unit must leave Flour's alone.
    QCOMPARE(unitOf(flour), QStringLiteral("1 kg"));
}

void TstItemUnits::longUnitIsRefusedAloud()
{
    seed();
    openItemsOf(1);
    TAP_ROW(window, "itemsList", 1);
    TAP_ROW(window, "itemsList", 1);
    auto *unit = probe->child<QLineEdit>("itemUnitEdit");
    // Twelve characters as the eye counts them fit, accents and all.
    const QString twelve = QStringLiteral("12 x 0,5 l e\u0301");
    QTest::keyClicks(unit, QStringLiteral("2 bottles of 1 l"));
    QCOMPARE(probe->labelText("itemUnitEditCounter"),
             QStringLiteral("16 characters: at most 12 fit"));
    // The refusal keeps the page open and puts the cursor back in the field.
    CLICK(window, "itemSaveButton");
    QCOMPARE(probe->page(), int(ShopWindow::ItemEditPage));
    QVERIFY(unit->hasFocus());
    // setText replaces the sixteen characters, and it can carry the combining accent, which Qt
    // Test's Latin-1 key clicks cannot.
    unit->setText(twelve);
    QCOMPARE(probe->labelText("itemUnitEditCounter"), QStringLiteral("12/12"));
    CLICK(window, "itemSaveButton");
    QCOMPARE(probe->page(), int(ShopWindow::ItemsPage));
    CLICK(window, "itemsOkButton");
    // Compared unit by unit, so the accent must be stored just as it was given.
    QCOMPARE(unitOf(5), twelve);
}

// There are two ways back: from the item page, which drops what is in the field, and from the
// items page, which drops the working copy after an item was saved into it. Neither may reach the
// stored unit.
void TstItemUnits::backLeavesTheUnitAsItWas()
{
    seed();
    // Stored before the items page opens, so that the page loads it.
    QVERIFY(ItemUnits::set(4, QStringLiteral("pack")));
    openItemsOf(1);
    TAP_ROW(window, "itemsList", 0);
    TAP_ROW(window, "itemsList", 0);
    probe->child<QLineEdit>("itemUnitEdit")->setText(QStringLiteral("box"));
    CLICK(window, "itemBackButton");
    QCOMPARE(secondText("itemsList", 0), QStringLiteral("2 × pack"));
    // The working copy edited, then thrown away: the stored unit stays. (The row is the one
    // tapped last, so one tap opens it.)
    TAP_ROW(window, "itemsList", 0);
    QCOMPARE(probe->page(), int(ShopWindow::ItemEditPage));
    probe->child<QLineEdit>("itemUnitEdit")->setText(QStringLiteral("box"));
    // This Save puts "box" into the working copy; the Back after it leaves without storing.
    CLICK(window, "itemSaveButton");
    CLICK(window, "itemsBackButton");
    QCOMPARE(unitOf(4), QStringLiteral("pack"));
}

void TstItemUnits::doShoppingRowsShowTheUnit_data()
{
    QTest::addColumn<bool>("byStore");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("one list") << false << QStringList { "Bread 1 × 500 g", "Milk 2" };
    // Every list of the store, and only those: another store's unit is not read for it.
    QTest::newRow("the store's lists")
        << true << QStringList { "Bread 1 × 500 g", "Milk 2", "Salt 1 × 1 kg" };
}

// Store 1 has lists 1 and 2, store 2 has list 3. Each list holds an item with a unit, and Milk has
// none, so a unit read for the wrong list or store would show up in the hashes or the rows.
void TstItemUnits::doShoppingRowsShowTheUnit()
{
    QFETCH(bool, byStore);
    QFETCH(QStringList, shown);
    seed();
    QSqlQuery q;
    for (const char *sql : { "insert into shoplist values (2, 'Pantry', 1, 1)",
                             "insert into purchase values (7, 'Salt', 2, 1, 0)",
                             "insert into magazin values (2, 'Tea house', 0, NULL)",
                             "insert into shoplist values (3, 'Tea', 2, 1)",
                             "insert into purchase values (6, 'Tea', 3, 1, 0)" })
        QVERIFY2(q.exec(QString::fromLatin1(sql)), sql);
    QVERIFY(ItemUnits::set(5, QStringLiteral("500 g")));
    QVERIFY(ItemUnits::set(7, QStringLiteral("1 kg")));
    QVERIFY(ItemUnits::set(6, QStringLiteral("20 bags")));
    // Milk is absent from the result, not present with an empty text. The outer parentheses keep
    // the commas inside the braces from splitting the macro's arguments.
    QCOMPARE(
        ItemUnits::ofStore(1),
        (QHash<int, QString> { { 5, QStringLiteral("500 g") }, { 7, QStringLiteral("1 kg") } }));
    QCOMPARE(ItemUnits::ofList(1), (QHash<int, QString> { { 5, QStringLiteral("500 g") } }));
    // As the reminder starts shopping at a store: one of its lists, and the store.
    probe->currentShopListId() = 1;
    // The list id stays 1 in both rows; the flag and the store id are what widen the page to Salt
    // from list 2.
    if (byStore) {
        probe->currentStoreId() = 1;
        probe->shoppingByStore() = true;
    }
    QVERIFY(QMetaObject::invokeMethod(window, "startShopping"));
    QCOMPARE(probe->page(), int(ShopWindow::DoShoppingPage));
    auto *list = probe->child<QListWidget>("doShoppingList");
    QStringList rows;
    for (int row = 0; row < list->count(); ++row)
        rows << list->item(row)->text() + QLatin1Char(' ') + secondText("doShoppingList", row);
    // The order on the screen is not what is tested, so the rows are sorted before they are
    // compared.
    rows.sort();
    QCOMPARE(rows, shown);
}

// Deleting asks first, and the removal is stored by the OK on the items page. The unit sits in a
// table of its own, so it has to go along with the item.
void TstItemUnits::deletedItemTakesItsUnit()
{
    seed();
    QVERIFY(ItemUnits::set(4, QStringLiteral("1 l")));
    openItemsOf(1);
    TAP_ROW(window, "itemsList", 0);
    TAP_ROW(window, "itemsList", 0);
    CLICK(window, "itemDeleteButton");
    CLICK(window, "confirmYesButton");
    CLICK(window, "itemsOkButton");
    QCOMPARE(Sql::value(QStringLiteral("select count(*) from purchaseunit")).toInt(), 0);
    // A new item on the freed id starts without one.
    QSqlQuery q;
    // Were a row left behind for id 4, Tea would come up with Milk's "1 l".
    QVERIFY(q.exec(QStringLiteral("insert into purchase values (4, 'Tea', 1, 1, 0)")));
    QCOMPARE(unitOf(4), QStringLiteral("(none)"));
}

KESTROVA_TEST_MAIN(TstItemUnits)
#include "tst_itemunits.moc"
