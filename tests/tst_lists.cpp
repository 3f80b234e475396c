// Shopping lists through the window: the shopping and lists pages, creating, editing,
// deleting and resetting lists, the items editor and the do-shopping page, on a real file.
#include "shopwindowprobe.h"
#include "testhome.h"
#include "uidriver.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QSpinBox>
#include <QSqlQuery>

#include <csignal>
#include <cstdio>
#include <unistd.h>

// Drives the real window by the object names of its widgets and checks twice: what the pages show,
// and what SQL finds in the file. Each test function, and each row of its data table, starts from
// a wiped home and a new window.
class TstLists : public QObject
{
    Q_OBJECT

public:
    explicit TstLists(TestHome &home)
        : home(home)
    {
    }

private slots:
    void init();
    void cleanup();

    void stateNames_data();
    void stateNames();
    void freshStartShowsNoList();
    void listsAreOrderedCaseSensitively();
    void twoTapRuleChoosesTheList();
    void selectWithoutRowWarnsAndStays();
    void createLeadsToTheEmptyItemsPage();
    void newListIsTheShownList_data();
    void newListIsTheShownList();
    void emptyCaptionIsRefused();
    void captionOver25CharactersIsRefused();
    void namesAreStoredAndShownUnchanged_data();
    void namesAreStoredAndShownUnchanged();
    void renameShowsAtOnce();
    void deleteRemovesTheListAndItsItems();
    void resetUnchecksEverything();
    void saveDeletesUpdatesAndInserts();
    void backDiscardsTheWorkingCopy();
    void savingAnEmptiedListMakesItActive();
    void itemNameAndAmountLimits();
    void amountSetElsewhereIsKeptAndSaid_data();
    void amountSetElsewhereIsKeptAndSaid();
    void refusedSaveKeepsTheWorkingCopy_data();
    void refusedSaveKeepsTheWorkingCopy();
    void refusedDeleteKeepsTheList_data();
    void refusedDeleteKeepsTheList();
    void tickingMovesRowsAndWritesAtOnce();
    void finishingGivesStateThree();
    void refusedTickIsUndoneAndReported_data();
    void refusedTickIsUndoneAndReported();
    void storedStateFollowsTicksWithoutOk();
    void killedAfterTicksLeavesStateAndTicksAgreeing();
    void tickOnAFullDiskIsUndone();
    void boughtFlagsOfOtherProgramsCount_data();
    void boughtFlagsOfOtherProgramsCount();
    void startWithoutListLeadsThroughTheListsPage();
    void byStoreListsEveryListOfTheStore();

private:
    // Runs on the default database connection. A failed check inside a helper like this one leaves
    // the helper alone: the failure is recorded, and the calling test goes on.
    void exec(const QString &statement);
    void seed();
    // Sets the current list directly, then walks from the main page to the items page, so a later
    // Back leads to the shopping page.
    void openItemsOf(int listId);
    // On the items page: two taps open the first row, the item page deletes it after Yes.
    void deleteFirstItem();
    // Expects the items page to be open and ends there. The item is then in the working copy and
    // not yet in the file.
    void addItem(const QString &name);
    // Both ways of refusing writes are meant to be switched on after the test has brought the
    // window to the page it needs, since seeding writes too.
    void makeReadOnly();
    void refuseWrites(const QString &how);

    TestHome &home;
    // Made anew by init. The probe refers to this window, so it must be deleted before the window
    // is.
    ShopWindow *window = nullptr;
    ShopWindowProbe *probe = nullptr;
};

void TstLists::exec(const QString &statement)
{
    QSqlQuery query;
    QVERIFY2(query.exec(statement), qPrintable(statement));
}

void TstLists::init()
{
    // The home is wiped before the window exists, so the window starts on a new database and not
    // on one left by the test before.
    home.wipe();
    window = UiDriver::showWindow();
    QVERIFY(window);
    probe = new ShopWindowProbe(*window);
}

void TstLists::cleanup()
{
    // Deleting a null pointer does nothing. The full-disk test counts on that, since it deletes
    // both itself and leaves them null.
    delete probe;
    delete window;
}

// Two stores; "Weekend" (store 1) with three items, one bought; "Party" (store 2) with one
// item that holds the highest purchase id.
void TstLists::seed()
{
    exec("insert into magazin values (1, 'Corner shop', 0, NULL)");
    exec("insert into magazin values (2, 'Market', 0, NULL)");
    // The values are id, name, store id and state. State 2 fits one bought item out of three, and
    // state 1 fits a list with nothing bought, so the seeded rows agree with each other.
    exec("insert into shoplist values (1, 'Weekend', 1, 2)");
    exec("insert into shoplist values (2, 'Party', 2, 1)");
    // The values are id, name, list id, amount and bought flag: Milk belongs to list 1, two of it
    // are wanted, and it is not bought.
    exec("insert into purchase values (4, 'Milk', 1, 2, 0)");
    exec("insert into purchase values (5, 'Bread', 1, 1, 1)");
    exec("insert into purchase values (6, 'Eggs', 1, 10, 0)");
    exec("insert into purchase values (7, 'Cake', 2, 1, 0)");
}

void TstLists::openItemsOf(int listId)
{
    // This has to be set before the shopping page opens, because without a current list the items
    // button there is disabled.
    probe->currentShopListId() = listId;
    CLICK(window, "mainShoppingButton");
    CLICK(window, "listGoodsButton");
    QCOMPARE(probe->page(), int(ShopWindow::ItemsPage));
}

void TstLists::deleteFirstItem()
{
    // The first tap selects the row and the second one on the same row opens it.
    TAP_ROW(window, "itemsList", 0);
    TAP_ROW(window, "itemsList", 0);
    CLICK(window, "itemDeleteButton");
    CLICK(window, "confirmYesButton");
    QCOMPARE(probe->page(), int(ShopWindow::ItemsPage));
}

void TstLists::addItem(const QString &name)
{
    CLICK(window, "itemsAddButton");
    QTest::keyClicks(probe->child<QLineEdit>("itemNameEdit"), name);
    CLICK(window, "itemSaveButton");
    QCOMPARE(probe->page(), int(ShopWindow::ItemsPage));
}

void TstLists::makeReadOnly()
{
    // The tests run as root, for whom file modes mean nothing; SQLite's own switch refuses
    // every write the same way a read-only file does.
    exec("pragma query_only = 1");
}

// "read-only" refuses every write; "half-way" lets the first statements through and fails a
// later one, which only a transaction can undo.
void TstLists::refuseWrites(const QString &how)
{
    if (how == QLatin1String("read-only")) {
        makeReadOnly();
        return;
    }
    // The first trigger stops an items save that adds a row, after its deletions have run. The
    // second one stops the deletion of a list at the list's own row.
    exec("create trigger refuse_insert before insert on purchase begin "
         "select raise(abort, 'disk full'); end");
    exec("create trigger refuse_delete before delete on shoplist begin "
         "select raise(abort, 'disk full'); end");
}

static void refusalCases()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("read-only") << "read-only";
    QTest::newRow("fails half-way") << "half-way";
}

void TstLists::stateNames_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("name");
    QTest::newRow("0") << 0 << "Empty";
    QTest::newRow("1") << 1 << "Active (unchecked)";
    QTest::newRow("2") << 2 << "Active (partial checked)";
    QTest::newRow("3") << 3 << "Finished (checked)";
    // Numbers outside 0 to 3, negative ones included, must get a name and not run past the known
    // ones.
    QTest::newRow("7") << 7 << "unknown";
    QTest::newRow("-1") << -1 << "unknown";
}

void TstLists::stateNames()
{
    QFETCH(int, state);
    QFETCH(QString, name);
    QCOMPARE(probe->listStateName(state), name);
    // A value found in the file is shown as such on the shopping page.
    exec(QStringLiteral("insert into shoplist values (1, 'L', 0, %1)").arg(state));
    // The list has no items, so the label can show this state only if it comes from the stored
    // value and is not worked out anew.
    probe->currentShopListId() = 1;
    CLICK(window, "mainShoppingButton");
    QCOMPARE(probe->labelText("listStateLabel"), name);
}

void TstLists::freshStartShowsNoList()
{
    CLICK(window, "mainShoppingButton");
    QCOMPARE(probe->page(), int(ShopWindow::ShoppingPage));
    for (const char *label : { "listNameLabel", "listStoreLabel", "listStateLabel" })
        QCOMPARE(probe->labelText(label), QStringLiteral("(not selected)"));
    // Editing and items need a list. Starting does not: without one it leads through the lists
    // page, as a later test shows.
    QVERIFY(!probe->child<QPushButton>("listEditButton")->isEnabled());
    QVERIFY(!probe->child<QPushButton>("listGoodsButton")->isEnabled());
    QVERIFY(probe->child<QPushButton>("shoppingStartButton")->isEnabled());
    QVERIFY(probe->child<QPushButton>("shoppingListsButton")->isEnabled());
    CLICK(window, "shoppingBackButton");
    QCOMPARE(probe->page(), int(ShopWindow::MainPage));
}

void TstLists::listsAreOrderedCaseSensitively()
{
    exec("insert into magazin values (1, 'Corner shop', 0, NULL)");
    // Store id 0 means no store, and 9 points to a store that does not exist. Both lists must
    // still appear.
    exec("insert into shoplist values (1, 'apple', 0, 0)");
    exec("insert into shoplist values (2, 'Banana', 1, 0)");
    exec("insert into shoplist values (3, 'cherry', 9, 0)");
    CLICK(window, "mainShoppingButton");
    CLICK(window, "shoppingListsButton");
    // Capital letters have smaller character codes than small ones, so "Banana" comes before
    // "apple". An order that ignored case would put "apple" first.
    QCOMPARE(UiDriver::rowTexts(window, "shopListsList"),
             QStringList({ "Banana", "apple", "cherry" }));
    auto *list = probe->child<QListWidget>("shopListsList");
    QCOMPARE(list->item(0)->data(Qt::UserRole + 1).toString(), QStringLiteral("Corner shop"));
    // No store, or a store that is gone: no second text at all.
    QVERIFY(!list->item(1)->data(Qt::UserRole + 1).isValid());
    QVERIFY(!list->item(2)->data(Qt::UserRole + 1).isValid());
    // Nothing is selected beforehand, so the Select button has no row to act on until the user
    // taps one.
    QCOMPARE(list->currentRow(), -1);
}

void TstLists::twoTapRuleChoosesTheList()
{
    seed();
    CLICK(window, "mainShoppingButton");
    CLICK(window, "shoppingListsButton");
    // Rows: Party, Weekend.
    TAP_ROW(window, "shopListsList", 1);
    QCOMPARE(probe->page(), int(ShopWindow::ShoppingListsPage));
    // A tap on another row starts the count again. Row 1 was tapped before, so this is a first tap
    // for row 0 and the page stays.
    TAP_ROW(window, "shopListsList", 0);
    QCOMPARE(probe->page(), int(ShopWindow::ShoppingListsPage));
    // The second tap in a row on the same entry chooses it.
    TAP_ROW(window, "shopListsList", 0);
    QCOMPARE(probe->page(), int(ShopWindow::ShoppingPage));
    QCOMPARE(probe->currentShopListId(), 2);
    QCOMPARE(probe->labelText("listNameLabel"), QStringLiteral("Party"));
    QCOMPARE(probe->labelText("listStoreLabel"), QStringLiteral("Market"));
    QCOMPARE(probe->labelText("listStateLabel"), QStringLiteral("Active (unchecked)"));
    QVERIFY(probe->child<QPushButton>("listGoodsButton")->isEnabled());
    // Reopening the page forgets the last tap: one tap only selects again.
    CLICK(window, "shoppingListsButton");
    TAP_ROW(window, "shopListsList", 0);
    QCOMPARE(probe->page(), int(ShopWindow::ShoppingListsPage));
}

void TstLists::selectWithoutRowWarnsAndStays()
{
    seed();
    CLICK(window, "mainShoppingButton");
    CLICK(window, "shoppingListsButton");
    // No row was tapped, so there is nothing to choose.
    CLICK(window, "listsSelectButton");
    QCOMPARE(probe->labelText("messageTitleLabel"), QStringLiteral("Not selected"));
    CLICK(window, "messageOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::ShoppingListsPage));
    // Zero is the value for no list chosen.
    QCOMPARE(probe->currentShopListId(), 0);
}

void TstLists::createLeadsToTheEmptyItemsPage()
{
    CLICK(window, "mainShoppingButton");
    CLICK(window, "shoppingListsButton");
    CLICK(window, "listsCreateButton");
    QCOMPARE(probe->page(), int(ShopWindow::ListEditPage));
    QCOMPARE(probe->labelText("listEditStateLabel"), QStringLiteral("Empty"));
    QCOMPARE(probe->child<QPushButton>("listStoreButton")->text(),
             QStringLiteral("(click to select)"));
    // The list is not stored yet, so there is nothing to delete.
    QVERIFY(!probe->child<QPushButton>("listDeleteButton")->isEnabled());
    QTest::keyClicks(probe->child<QLineEdit>("listCaptionEdit"), "Groceries");
    CLICK(window, "listSaveButton");

    QCOMPARE(probe->labelText("messageTitleLabel"), QStringLiteral("List Created"));
    // The row is already in the file and on the lists page while the message is still showing; OK
    // merely moves on to the items.
    QCOMPARE(Sql::value("select count(*) from shoplist").toInt(), 1);
    QCOMPARE(
        Sql::value("select id || ':' || name || ':' || magazinid || ':' || state from shoplist")
            .toString(),
        QStringLiteral("1:Groceries:0:0"));
    auto *lists = probe->child<QListWidget>("shopListsList");
    QCOMPARE(lists->count(), 1);
    // The new list is the selected row, so Select works on it without a tap.
    QCOMPARE(lists->currentRow(), 0);

    CLICK(window, "messageOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::ItemsPage));
    QCOMPARE(probe->labelText("itemsTitleLabel"), QStringLiteral("Groceries"));
    QCOMPARE(probe->child<QListWidget>("itemsList")->count(), 0);
    // Back from here returns to the lists page and the list stays empty.
    CLICK(window, "itemsBackButton");
    QCOMPARE(probe->page(), int(ShopWindow::ShoppingListsPage));
    // Leaving without OK saves nothing, so the state stays 0. Saving an empty working copy would
    // set it to 1, as savingAnEmptiedListMakesItActive shows.
    QCOMPARE(Sql::value("select state from shoplist where id = 1").toInt(), 0);
    // A list without a store shows "(unknown)" on the shopping page.
    CLICK(window, "listsBackButton");
    CLICK(window, "shoppingBackButton");
    CLICK(window, "mainShoppingButton");
    QCOMPARE(probe->labelText("listStoreLabel"), QStringLiteral("(unknown)"));
}

void TstLists::newListIsTheShownList_data()
{
    QTest::addColumn<bool>("listBefore");
    // A value of -1 leaves the store button alone, so the list is saved without a store.
    QTest::addColumn<int>("storeRow");
    QTest::addColumn<QString>("store");
    // Store rows are in name order: Corner shop, Market.
    QTest::newRow("first list, no store") << false << -1 << "(unknown)";
    QTest::newRow("another list was shown") << true << 1 << "Market";
}

// Back from the new list's items, the shopping page names the new list, not the old one or none.
void TstLists::newListIsTheShownList()
{
    QFETCH(bool, listBefore);
    QFETCH(int, storeRow);
    QFETCH(QString, store);
    seed();
    CLICK(window, "mainShoppingButton");
    CLICK(window, "shoppingListsButton");
    if (listBefore) {
        // Rows: Party, Weekend.
        TAP_ROW(window, "shopListsList", 1);
        // The second tap makes Weekend the shown list, so the new one has to replace it later.
        TAP_ROW(window, "shopListsList", 1);
        QCOMPARE(probe->labelText("listNameLabel"), QStringLiteral("Weekend"));
        CLICK(window, "shoppingListsButton");
    }
    CLICK(window, "listsCreateButton");
    QTest::keyClicks(probe->child<QLineEdit>("listCaptionEdit"), "Groceries");
    if (storeRow >= 0) {
        CLICK(window, "listStoreButton");
        // One tap selects the store, and the Select button then confirms it and returns to the
        // list being edited.
        TAP_ROW(window, "shopList", storeRow);
        CLICK(window, "storeListSelectButton");
        QCOMPARE(probe->page(), int(ShopWindow::ListEditPage));
    }
    CLICK(window, "listSaveButton");
    CLICK(window, "messageOkButton");
    addItem("Apples");
    CLICK(window, "itemsOkButton");
    // The items page returns to where it was reached from: here the lists page, since creating
    // started there.
    QCOMPARE(probe->page(), int(ShopWindow::ShoppingListsPage));
    CLICK(window, "listsBackButton");

    QCOMPARE(probe->page(), int(ShopWindow::ShoppingPage));
    QCOMPARE(probe->labelText("listNameLabel"), QStringLiteral("Groceries"));
    QCOMPARE(probe->labelText("listStoreLabel"), store);
    // Saving the first item has moved the stored state from 0 to 1.
    QCOMPARE(probe->labelText("listStateLabel"), QStringLiteral("Active (unchecked)"));
    CLICK(window, "listGoodsButton");
    QCOMPARE(probe->labelText("itemsTitleLabel"), QStringLiteral("Groceries"));
    QCOMPARE(UiDriver::rowTexts(window, "itemsList"), QStringList({ "Apples" }));
    CLICK(window, "itemsBackButton");
    // This time the items page was opened from the shopping page, so Back leads there.
    QCOMPARE(probe->page(), int(ShopWindow::ShoppingPage));
    CLICK(window, "shoppingStartButton");
    QCOMPARE(probe->labelText("doShoppingTitleLabel"), QStringLiteral("Groceries"));
    QCOMPARE(UiDriver::rowTexts(window, "doShoppingList"), QStringList({ "Apples" }));
    CLICK(window, "doShoppingOkButton");
    // The edit page must also show the new list and its store, since it could have kept the values
    // of the one shown before.
    CLICK(window, "listEditButton");
    QCOMPARE(probe->child<QLineEdit>("listCaptionEdit")->text(), QStringLiteral("Groceries"));
    QCOMPARE(probe->child<QPushButton>("listStoreButton")->text(), store);
}

void TstLists::emptyCaptionIsRefused()
{
    CLICK(window, "mainShoppingButton");
    CLICK(window, "shoppingListsButton");
    CLICK(window, "listsCreateButton");
    // The caption was left untouched, so it is empty.
    CLICK(window, "listSaveButton");
    QCOMPARE(probe->labelText("messageTitleLabel"), QStringLiteral("Name field is Empty"));
    CLICK(window, "messageOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::ListEditPage));
    // The refusal comes before anything is written.
    QCOMPARE(Sql::value("select count(*) from shoplist").toInt(), 0);
}

void TstLists::captionOver25CharactersIsRefused()
{
    CLICK(window, "mainShoppingButton");
    CLICK(window, "shoppingListsButton");
    CLICK(window, "listsCreateButton");
    auto *caption = probe->child<QLineEdit>("listCaptionEdit");
    // Thirty characters are five over the limit of 25.
    QTest::keyClicks(caption, QString(30, 'x'));
    // Kept whole and answered beside the field, never cut unseen.
    QCOMPARE(caption->text().size(), 30);
    QCOMPARE(probe->labelText("listCaptionEditCounter"),
             QStringLiteral("30 characters: at most 25 fit"));
    CLICK(window, "listSaveButton");
    QCOMPARE(probe->page(), int(ShopWindow::ListEditPage));
    QCOMPARE(Sql::value("select count(*) from shoplist").toInt(), 0);
}

void TstLists::namesAreStoredAndShownUnchanged_data()
{
    QTest::addColumn<QString>("name");
    // Each name would be changed or do damage if it were pasted into another text: the first two
    // into an SQL statement, the third into a string filled with arg(), the fourth into a label
    // that guesses at rich text.
    QTest::newRow("apostrophe") << "Mum's list";
    QTest::newRow("quotes and semicolon") << "\"x\"; drop table shoplist;";
    QTest::newRow("place marker") << "50%1 off";
    QTest::newRow("markup") << "<b>bold</b>";
    // The emoji lies outside the basic plane and takes two UTF-16 units, so cutting or converting
    // by single units would break it.
    QTest::newRow("cyrillic and emoji") << QString::fromUtf8("Молоко 🥛");
}

void TstLists::namesAreStoredAndShownUnchanged()
{
    QFETCH(QString, name);
    CLICK(window, "mainShoppingButton");
    CLICK(window, "shoppingListsButton");
    CLICK(window, "listsCreateButton");
    probe->child<QLineEdit>("listCaptionEdit")->setText(name);
    CLICK(window, "listSaveButton");
    CLICK(window, "messageOkButton");
    CLICK(window, "itemsAddButton");
    probe->child<QLineEdit>("itemNameEdit")->setText(name);
    CLICK(window, "itemSaveButton");
    // The same name is used for the list and for its item, so both tables and both input fields
    // are covered by one pass.
    CLICK(window, "itemsOkButton");

    // Read back from the file directly, which tells a changed value from one that is merely shown
    // differently.
    QCOMPARE(Sql::value("select name from shoplist").toString(), name);
    QCOMPARE(Sql::value("select name from purchase").toString(), name);
    // The seven, and the history of names beside them.
    QCOMPARE(Sql::column("select name from sqlite_master where type = 'table' order by name"),
             QStringList({ "category", "gpscoord", "magazin", "purchase", "purref", "purrefuse",
                           "reminders", "shoplist" }));
    // The list created above is still the selected row, so no tap is needed before Select.
    CLICK(window, "listsSelectButton");
    QCOMPARE(probe->labelText("listNameLabel"), name);
    // Plain text has to be set explicitly: by default a QLabel decides for itself whether its text
    // is markup, and would show the tags as bold.
    QCOMPARE(probe->child<QLabel>("listNameLabel")->textFormat(), Qt::PlainText);
    CLICK(window, "shoppingStartButton");
    QCOMPARE(UiDriver::rowTexts(window, "doShoppingList"), QStringList({ name }));
}

void TstLists::renameShowsAtOnce()
{
    seed();
    probe->currentShopListId() = 1;
    CLICK(window, "mainShoppingButton");
    CLICK(window, "listEditButton");
    QCOMPARE(probe->page(), int(ShopWindow::ListEditPage));
    auto *caption = probe->child<QLineEdit>("listCaptionEdit");
    QCOMPARE(caption->text(), QStringLiteral("Weekend"));
    QCOMPARE(probe->child<QPushButton>("listStoreButton")->text(), QStringLiteral("Corner shop"));
    QCOMPARE(probe->labelText("listEditStateLabel"), QStringLiteral("Active (partial checked)"));
    // One item is bought, so there is something to reset.
    QVERIFY(probe->child<QPushButton>("listResetButton")->isEnabled());
    caption->setText("Sunday");
    CLICK(window, "listSaveButton");
    // The edit page was opened from the shopping page and returns there, which must show the new
    // name without the list being chosen again.
    QCOMPARE(probe->page(), int(ShopWindow::ShoppingPage));
    QCOMPARE(probe->labelText("listNameLabel"), QStringLiteral("Sunday"));
    // The store was not touched and must be written back as it was, with id 1.
    QCOMPARE(Sql::value("select name || ':' || magazinid from shoplist where id = 1").toString(),
             QStringLiteral("Sunday:1"));
}

void TstLists::deleteRemovesTheListAndItsItems()
{
    seed();
    probe->currentShopListId() = 1;
    CLICK(window, "mainShoppingButton");
    CLICK(window, "listEditButton");
    CLICK(window, "listDeleteButton");
    QCOMPARE(probe->labelText("confirmTextLabel"),
             QStringLiteral("Are You really want to delete list named 'Weekend' ?"));
    // No returns to the edit page with both lists still stored.
    CLICK(window, "confirmNoButton");
    QCOMPARE(probe->page(), int(ShopWindow::ListEditPage));
    QCOMPARE(Sql::value("select count(*) from shoplist").toInt(), 2);
    CLICK(window, "listDeleteButton");
    CLICK(window, "confirmYesButton");
    QCOMPARE(probe->page(), int(ShopWindow::ShoppingPage));
    QCOMPARE(Sql::column("select name from shoplist"), QStringList({ "Party" }));
    // Milk, Bread and Eggs are gone along with their list. Cake belongs to Party and stays.
    QCOMPARE(Sql::column("select name from purchase"), QStringList({ "Cake" }));
    // The current list no longer exists, so the page falls back to the look of a fresh start, with
    // the items button disabled.
    QCOMPARE(probe->labelText("listNameLabel"), QStringLiteral("(not selected)"));
    QVERIFY(!probe->child<QPushButton>("listGoodsButton")->isEnabled());
}

void TstLists::resetUnchecksEverything()
{
    seed();
    // The seed has just one bought item. Marking all three and storing state 3 makes a finished
    // list in which flags and state agree.
    exec("update purchase set checkstate = 1 where shoplistid = 1");
    exec("update shoplist set state = 3 where id = 1");
    probe->currentShopListId() = 1;
    CLICK(window, "mainShoppingButton");
    CLICK(window, "listEditButton");
    CLICK(window, "listResetButton");
    QCOMPARE(probe->labelText("listEditStateLabel"), QStringLiteral("Active (unchecked)"));
    // With everything unchecked there is nothing left to reset.
    QVERIFY(!probe->child<QPushButton>("listResetButton")->isEnabled());
    // Written at once, even though the page is left without saving.
    CLICK(window, "listEditBackButton");
    QCOMPARE(probe->page(), int(ShopWindow::ShoppingPage));
    QCOMPARE(Sql::value("select state from shoplist where id = 1").toInt(), 1);
    // The sum over the three flags is 0 only if none of them stayed at 1.
    QCOMPARE(Sql::value("select sum(checkstate) from purchase where shoplistid = 1").toInt(), 0);
    QCOMPARE(Sql::value("select checkstate from purchase where id = 7").toInt(), 0);
}

void TstLists::saveDeletesUpdatesAndInserts()
{
    seed();
    // The deleted row holds the highest id of the whole table, so the new ids show that the
    // deletion ran before the insertions.
    exec("update purchase set shoplistid = 1 where id = 7");
    // Weekend now holds the ids 4 to 7, with Cake last.
    openItemsOf(1);
    QCOMPARE(UiDriver::rowTexts(window, "itemsList"),
             QStringList({ "Milk", "Bread", "Eggs", "Cake" }));
    // Delete Cake (two taps open it, the item page deletes it).
    TAP_ROW(window, "itemsList", 3);
    TAP_ROW(window, "itemsList", 3);
    QCOMPARE(probe->page(), int(ShopWindow::ItemEditPage));
    QCOMPARE(probe->child<QLineEdit>("itemNameEdit")->text(), QStringLiteral("Cake"));
    CLICK(window, "itemDeleteButton");
    QCOMPARE(probe->labelText("confirmTextLabel"),
             QStringLiteral("Are You really want to delete item 'Cake' ?"));
    CLICK(window, "confirmYesButton");
    QCOMPARE(probe->page(), int(ShopWindow::ItemsPage));
    // Change Milk's amount.
    TAP_ROW(window, "itemsList", 0);
    TAP_ROW(window, "itemsList", 0);
    // Milk keeps its id through this change, so the save has to update its row and not replace it.
    probe->child<QSpinBox>("itemAmountSpin")->setValue(3);
    CLICK(window, "itemSaveButton");
    // Two new items.
    for (const char *name : { "Tea", "Jam" }) {
        CLICK(window, "itemsAddButton");
        QTest::keyClicks(probe->child<QLineEdit>("itemNameEdit"), name);
        CLICK(window, "itemSaveButton");
    }
    QCOMPARE(UiDriver::rowTexts(window, "itemsList"),
             QStringList({ "Milk", "Bread", "Eggs", "Tea", "Jam" }));
    // Still the four rows from the start: deleting, changing and adding on the item page has
    // touched the working copy alone.
    QCOMPARE(Sql::value("select count(*) from purchase").toInt(), 4);

    // This is the step that writes. With Cake (7) deleted first, the highest id left is 6, so Tea
    // gets 7 and Jam 8. Inserting first would have given them 8 and 9.
    CLICK(window, "itemsOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::ShoppingPage));
    QCOMPARE(
        Sql::column("select id || ':' || name || ':' || amount || ':' || checkstate from purchase "
                    "where shoplistid = 1 order by id"),
        QStringList({ "4:Milk:3:0", "5:Bread:1:1", "6:Eggs:10:0", "7:Tea:1:0", "8:Jam:1:0" }));
    // Bread is the one bought item among five, so the list is partial.
    QCOMPARE(Sql::value("select state from shoplist where id = 1").toInt(), 2);
    QCOMPARE(probe->labelText("listStateLabel"), QStringLiteral("Active (partial checked)"));
}

void TstLists::backDiscardsTheWorkingCopy()
{
    seed();
    openItemsOf(1);
    // One deletion and one addition, so both kinds of change have to be dropped by Back.
    deleteFirstItem();
    addItem("Tea");
    CLICK(window, "itemsBackButton");
    QCOMPARE(probe->page(), int(ShopWindow::ShoppingPage));
    QCOMPARE(Sql::column("select name from purchase where shoplistid = 1 order by id"),
             QStringList({ "Milk", "Bread", "Eggs" }));
    // Opening the page again loads the stored items anew; a working copy that was kept would show
    // Tea.
    CLICK(window, "listGoodsButton");
    QCOMPARE(UiDriver::rowTexts(window, "itemsList"), QStringList({ "Milk", "Bread", "Eggs" }));
}

void TstLists::savingAnEmptiedListMakesItActive()
{
    seed();
    // Starts from state 0, so a save that left the state alone would be noticed.
    exec("update shoplist set state = 0 where id = 2");
    openItemsOf(2);
    // Cake is the single item of Party, so the working copy is empty afterwards.
    deleteFirstItem();
    CLICK(window, "itemsOkButton");
    QCOMPARE(Sql::value("select count(*) from purchase where shoplistid = 2").toInt(), 0);
    // A list without items gets the unchecked state on saving. State 0 belongs to a list whose
    // items have not been saved.
    QCOMPARE(Sql::value("select state from shoplist where id = 2").toInt(), 1);
}

void TstLists::itemNameAndAmountLimits()
{
    seed();
    openItemsOf(1);
    CLICK(window, "itemsAddButton");
    auto *amount = probe->child<QSpinBox>("itemAmountSpin");
    QCOMPARE(amount->value(), 1);
    // The spin box pulls values into its range from 1 to 99: 0 becomes 1 and 150 becomes 99.
    amount->setValue(0);
    QCOMPARE(amount->value(), 1);
    amount->setValue(150);
    QCOMPARE(amount->value(), 99);
    auto *name = probe->child<QLineEdit>("itemNameEdit");
    // As with list captions, a long name stays whole in the field while the counter tells how many
    // characters it has and how many fit.
    QTest::keyClicks(name, QString(40, 'y'));
    QCOMPARE(name->text().size(), 40);
    QCOMPARE(probe->labelText("itemNameEditCounter"),
             QStringLiteral("40 characters: at most 25 fit"));
    name->clear();
    CLICK(window, "itemSaveButton");
    QCOMPARE(probe->labelText("messageTitleLabel"), QStringLiteral("Name field is Empty"));
    CLICK(window, "messageOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::ItemEditPage));
    // Back after the refused save adds nothing, so the three seeded items remain.
    CLICK(window, "itemBackButton");
    QCOMPARE(probe->child<QListWidget>("itemsList")->count(), 3);
}

void TstLists::amountSetElsewhereIsKeptAndSaid_data()
{
    QTest::addColumn<int>("stored"); // written by another device or program
    QTest::addColumn<QString>("typed"); // empty: the amount is left alone
    QTest::addColumn<int>("saved");
    QTest::newRow("over 99, untouched") << 150 << QString() << 150;
    // An amount far above 99 must survive as well, so the field cannot simply have a slightly
    // larger upper bound.
    QTest::newRow("the sync's bound, untouched") << 99999 << QString() << 99999;
    // Zero lies below the range, where a plain spin box would turn it into 1.
    QTest::newRow("zero, untouched") << 0 << QString() << 0;
    QTest::newRow("over 99, changed") << 150 << "3" << 3;
}

void TstLists::amountSetElsewhereIsKeptAndSaid()
{
    QFETCH(int, stored);
    QFETCH(QString, typed);
    QFETCH(int, saved);
    seed();
    // Milk, id 4, is the item with the unusual amount; the other two keep theirs and serve as
    // comparison.
    exec(QStringLiteral("update purchase set amount = %1 where id = 4").arg(stored));
    openItemsOf(1);
    // The list shows it as it is.
    auto *list = probe->child<QListWidget>("itemsList");
    QCOMPARE(list->item(0)->text(), QStringLiteral("Milk"));
    // The second text of a row is kept in this role, and for an item it is the amount.
    QCOMPARE(list->item(0)->data(Qt::UserRole + 1).toString(), QString::number(stored));

    // A usual amount says nothing more.
    TAP_ROW(window, "itemsList", 1);
    TAP_ROW(window, "itemsList", 1);
    auto *kept = probe->child<QLabel>("itemAmountKeptNote");
    QVERIFY(kept);
    QVERIFY(!kept->isVisible());
    CLICK(window, "itemBackButton");

    TAP_ROW(window, "itemsList", 0);
    TAP_ROW(window, "itemsList", 0);
    QCOMPARE(probe->page(), int(ShopWindow::ItemEditPage));
    auto *amount = probe->child<QSpinBox>("itemAmountSpin");
    // The field shows the stored number even outside the range that can be entered.
    QCOMPARE(amount->text(), QString::number(stored));
    QVERIFY(kept->isVisible());
    QVERIFY(kept->text().contains(QString::number(stored)));
    QVERIFY(!kept->accessibleName().isEmpty());
    if (!typed.isEmpty()) {
        amount->setFocus();
        // Selecting everything first makes Delete clear the old number, so that the typed one
        // stands alone and is not added to it.
        amount->selectAll();
        QTest::keyClick(amount, Qt::Key_Delete);
        QTest::keyClicks(amount, typed);
        // Once a new amount is typed, the stored one is no longer kept, so the note has to go.
        QVERIFY(!kept->isVisible());
    }
    CLICK(window, "itemSaveButton");
    QCOMPARE(probe->page(), int(ShopWindow::ItemsPage));
    CLICK(window, "itemsOkButton");
    // Left alone, 150 goes back as 150 and is not pulled down to 99; after typing 3 it is 3.
    QCOMPARE(Sql::value("select amount from purchase where id = 4").toInt(), saved);
    // The others are as they were.
    QCOMPARE(
        Sql::column("select amount from purchase where shoplistid = 1 and id <> 4 order by id"),
        QStringList({ "1", "10" }));
}

void TstLists::refusedSaveKeepsTheWorkingCopy_data()
{
    // Both refusal tests share one table, so they run through the same two kinds of failure.
    refusalCases();
}

void TstLists::refusedSaveKeepsTheWorkingCopy()
{
    QFETCH(QString, how);
    seed();
    openItemsOf(1);
    // Removing Milk and adding Tea gives the save something to delete and something to insert. In
    // the half-way case the insertion fails after Milk's deletion has already run, and Milk must
    // come back.
    deleteFirstItem();
    addItem("Tea");
    refuseWrites(how);

    CLICK(window, "itemsOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::MessagePage));
    QCOMPARE(probe->labelText("messageTitleLabel"), QStringLiteral("Not Saved"));
    CLICK(window, "messageOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::ItemsPage));
    // The page still has the user's changes, while the file below still has the old items. Neither
    // may take over the other's contents.
    QCOMPARE(UiDriver::rowTexts(window, "itemsList"), QStringList({ "Bread", "Eggs", "Tea" }));
    QCOMPARE(Sql::column("select name from purchase where shoplistid = 1 order by id"),
             QStringList({ "Milk", "Bread", "Eggs" }));
    QCOMPARE(Sql::value("select state from shoplist where id = 1").toInt(), 2);

    // Once the database takes writes again the same working copy saves.
    exec("pragma query_only = 0");
    exec("drop trigger if exists refuse_insert");
    // The retry comes from the same page without any new input, which shows that the failed
    // attempt left the working copy fit to save.
    CLICK(window, "itemsOkButton");
    QCOMPARE(Sql::column("select name from purchase where shoplistid = 1 order by id"),
             QStringList({ "Bread", "Eggs", "Tea" }));
}

void TstLists::refusedDeleteKeepsTheList_data()
{
    refusalCases();
}

void TstLists::refusedDeleteKeepsTheList()
{
    QFETCH(QString, how);
    seed();
    probe->currentShopListId() = 1;
    CLICK(window, "mainShoppingButton");
    CLICK(window, "listEditButton");
    // Switched on only now, when the edit page is already open.
    refuseWrites(how);
    CLICK(window, "listDeleteButton");
    CLICK(window, "confirmYesButton");
    QCOMPARE(probe->labelText("messageTitleLabel"), QStringLiteral("Not Saved"));
    CLICK(window, "messageOkButton");
    // Back on the edit page and not on the shopping page, since the list still exists.
    QCOMPARE(probe->page(), int(ShopWindow::ListEditPage));
    // The current list must not be cleared before the deletion has gone through.
    QCOMPARE(probe->currentShopListId(), 1);
    // In the half-way case this shows that the items come back together with their list.
    QCOMPARE(Sql::value("select count(*) from purchase where shoplistid = 1").toInt(), 3);
    QCOMPARE(Sql::value("select count(*) from shoplist").toInt(), 2);
}

void TstLists::tickingMovesRowsAndWritesAtOnce()
{
    exec("insert into shoplist values (1, 'ABC', 0, 1)");
    exec("insert into purchase values (1, 'A', 1, 1, 0)");
    exec("insert into purchase values (2, 'B', 1, 1, 0)");
    exec("insert into purchase values (3, 'C', 1, 1, 0)");
    probe->currentShopListId() = 1;
    CLICK(window, "mainShoppingButton");
    CLICK(window, "shoppingStartButton");
    QCOMPARE(probe->page(), int(ShopWindow::DoShoppingPage));
    QCOMPARE(probe->labelText("doShoppingTitleLabel"), QStringLiteral("ABC"));
    auto *list = probe->child<QListWidget>("doShoppingList");
    // Writes the rows as names with a star for bought ones, so order and marks are compared in one
    // step. The rows carry 2, Qt::Checked, for bought.
    const auto marks = [list] {
        QStringList rows;
        for (int i = 0; i < list->count(); ++i)
            rows << list->item(i)->text()
                    + (list->item(i)->data(Qt::CheckStateRole).toInt() == 2 ? "*" : "");
        return rows;
    };

    TAP_ROW(window, "doShoppingList", 0);
    QCOMPARE(marks(), QStringList({ "A", "B", "C" }));
    // The second tap on A ticks it. A moves behind the open rows and B slides up to row 0.
    TAP_ROW(window, "doShoppingList", 0);
    QCOMPARE(marks(), QStringList({ "B", "C", "A*" }));
    // The current row number stays 0, so the next open item becomes current and a whole list can
    // be ticked without changing the row.
    QCOMPARE(list->currentItem()->text(), QStringLiteral("B"));
    // The file holds 1 for bought, while the row on the page carries 2.
    QCOMPARE(Sql::value("select checkstate from purchase where id = 1").toInt(), 1);
    // B became current by the tick, so one tap ticks it.
    TAP_ROW(window, "doShoppingList", 0);
    // B joins the bought block at its start, before A, and not at the end.
    QCOMPARE(marks(), QStringList({ "C", "B*", "A*" }));
    QCOMPARE(list->currentItem()->text(), QStringLiteral("C"));
    QCOMPARE(probe->checkedCount(), 2);

    // The check button on a checked row and the uncheck button on an open row do nothing.
    list->setCurrentRow(1);
    CLICK(window, "doShoppingCheckButton");
    list->setCurrentRow(0);
    CLICK(window, "doShoppingUncheckButton");
    QCOMPARE(marks(), QStringList({ "C", "B*", "A*" }));
    // Unticking B puts it right after C.
    list->setCurrentRow(1);
    CLICK(window, "doShoppingUncheckButton");
    QCOMPARE(marks(), QStringList({ "C", "B", "A*" }));
    QCOMPARE(list->currentItem()->text(), QStringLiteral("B"));
    // Two were bought and one was taken back, so the count has to follow the rows downwards too.
    QCOMPARE(probe->checkedCount(), 1);
    // Unticking is written at once, like ticking, and without pressing OK.
    QCOMPARE(Sql::value("select checkstate from purchase where id = 2").toInt(), 0);
    // The list's state is written with each tick, not only on OK.
    QCOMPARE(Sql::value("select state from shoplist where id = 1").toInt(), 2);
    CLICK(window, "doShoppingOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::ShoppingPage));
    // OK finds the state already stored and must leave it the same.
    QCOMPARE(Sql::value("select state from shoplist where id = 1").toInt(), 2);
    QCOMPARE(probe->labelText("listStateLabel"), QStringLiteral("Active (partial checked)"));
}

void TstLists::finishingGivesStateThree()
{
    seed();
    probe->currentShopListId() = 1;
    CLICK(window, "mainShoppingButton");
    CLICK(window, "shoppingStartButton");
    // Milk and Eggs open, Bread bought below them.
    QCOMPARE(UiDriver::rowTexts(window, "doShoppingList"),
             QStringList({ "Milk", "Eggs", "Bread" }));
    auto *list = probe->child<QListWidget>("doShoppingList");
    list->setCurrentRow(0);
    // After the first click Milk has moved down and Eggs is at row 0 and current, so the second
    // click ticks Eggs without another selection.
    CLICK(window, "doShoppingCheckButton");
    CLICK(window, "doShoppingCheckButton");
    // Bread was bought from the start and counts with the two new ones.
    QCOMPARE(probe->checkedCount(), 3);
    // Back has the same effect as OK.
    CLICK(window, "doShoppingBackButton");
    QCOMPARE(Sql::value("select state from shoplist where id = 1").toInt(), 3);
    QCOMPARE(probe->labelText("listStateLabel"), QStringLiteral("Finished (checked)"));
}

void TstLists::refusedTickIsUndoneAndReported_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::newRow("read-only") << "pragma query_only = 1";
    QTest::newRow("item refused") << "create trigger refuse_tick before update on purchase begin "
                                     "select raise(abort, 'disk full'); end";
    // The item's flag would go through; only the transaction keeps it from standing alone.
    QTest::newRow("state refused") << "create trigger refuse_state before update on shoplist begin "
                                      "select raise(abort, 'disk full'); end";
    // raise(ignore) skips the row without an error, so the statement itself succeeds. The refusal
    // shows only in the number of changed rows, which is 0.
    QTest::newRow("tick ignored") << "create trigger ignore_tick before update on purchase begin "
                                     "select raise(ignore); end";
}

void TstLists::refusedTickIsUndoneAndReported()
{
    QFETCH(QString, refusal);
    seed();
    probe->currentShopListId() = 1;
    CLICK(window, "mainShoppingButton");
    CLICK(window, "shoppingStartButton");
    auto *list = probe->child<QListWidget>("doShoppingList");
    QCOMPARE(UiDriver::rowTexts(window, "doShoppingList"),
             QStringList({ "Milk", "Eggs", "Bread" }));
    // Put in place after the page is open, so it meets the tick and not the steps before.
    exec(refusal);
    list->setCurrentRow(0);
    CLICK(window, "doShoppingCheckButton");
    // The failed tick is reported on a page of its own, and OK leads back to the shopping round.
    QCOMPARE(probe->page(), int(ShopWindow::MessagePage));
    QCOMPARE(probe->labelText("messageTitleLabel"), QStringLiteral("Not Saved"));
    CLICK(window, "messageOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::DoShoppingPage));
    // The page shows what the database holds: Milk still to buy, in its place, current.
    QCOMPARE(UiDriver::rowTexts(window, "doShoppingList"),
             QStringList({ "Milk", "Eggs", "Bread" }));
    QCOMPARE(list->item(0)->data(Qt::CheckStateRole).toInt(), 0);
    QCOMPARE(list->currentRow(), 0);
    // Just Bread is counted. Had the count kept the failed tick, the next one would move its row
    // to the wrong place.
    QCOMPARE(probe->checkedCount(), 1);
    QCOMPARE(Sql::value("select checkstate from purchase where id = 4").toInt(), 0);
    // Flag and state are both unchanged, which in the "state refused" case means that the flag
    // already written was rolled back.
    QCOMPARE(Sql::value("select state from shoplist where id = 1").toInt(), 2);

    // Once writes go through again, the same tap ticks it.
    exec("pragma query_only = 0");
    // A QSqlQuery built from a statement runs it at once. No case creates more than one of these
    // triggers, and "if exists" lets the others pass.
    QSqlQuery("drop trigger if exists refuse_tick");
    QSqlQuery("drop trigger if exists refuse_state");
    QSqlQuery("drop trigger if exists ignore_tick");
    CLICK(window, "doShoppingCheckButton");
    QCOMPARE(probe->page(), int(ShopWindow::DoShoppingPage));
    // Milk goes behind Eggs, the last open row, and before Bread, which was bought earlier.
    QCOMPARE(UiDriver::rowTexts(window, "doShoppingList"),
             QStringList({ "Eggs", "Milk", "Bread" }));
    QCOMPARE(Sql::value("select checkstate from purchase where id = 4").toInt(), 1);
}

// What another process finds in the file after the ticks, before OK: exactly what a kill at
// that moment would leave behind, since every tick commits.
void TstLists::storedStateFollowsTicksWithoutOk()
{
    seed();
    // A second list for store 1, so that two lists are open on one page and their states have to
    // be kept apart. Party belongs to store 2.
    exec("insert into shoplist values (3, 'Extra', 1, 1)");
    exec("insert into purchase values (8, 'Soap', 3, 1, 0)");
    probe->currentShopListId() = 1;
    probe->currentStoreId() = 1;
    CLICK(window, "mainShoppingButton");
    // Set right before Start, since the mode is used up by one opening of the page.
    probe->shoppingByStore() = true;
    CLICK(window, "shoppingStartButton");
    // The open items of both lists come first and the bought ones after them, so the rows are not
    // grouped by list.
    QCOMPARE(UiDriver::rowTexts(window, "doShoppingList"),
             QStringList({ "Milk", "Eggs", "Soap", "Bread" }));
    auto *list = probe->child<QListWidget>("doShoppingList");
    list->setCurrentRow(0);
    // Row 0 is current each time, so the clicks tick Milk, Eggs and Soap in turn. Each goes to the
    // start of the bought block, which leaves Bread at row 3.
    for (int i = 0; i < 3; ++i)
        CLICK(window, "doShoppingCheckButton");
    QCOMPARE(probe->checkedCount(), 4);

    // Opens a second connection under its own name. It sees committed data alone, so a tick still
    // waiting in an open transaction would not show up here.
    const auto storedStates = [this] {
        QSqlDatabase other
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("otherProcess"));
        other.setDatabaseName(home.databasePath());
        QStringList states;
        if (other.open()) {
            // The query lives inside this block, so it is gone before the connection is removed.
            QSqlQuery query(other);
            query.exec(QStringLiteral("select id, state from shoplist order by id"));
            while (query.next())
                states << query.value(0).toString() + ':' + query.value(1).toString();
        }
        // The handle has to let go of the connection first, because removeDatabase expects that
        // nobody uses it any more.
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("otherProcess"));
        return states;
    };
    // Both lists of the store are finished, and so stored, though OK was never pressed;
    // the other store's list keeps its state.
    QCOMPARE(storedStates(), QStringList({ "1:3", "2:1", "3:3" }));
    // Unticking one item makes its own list partial again at once.
    list->setCurrentRow(3);
    QCOMPARE(list->currentItem()->text(), QStringLiteral("Bread"));
    CLICK(window, "doShoppingUncheckButton");
    QCOMPARE(storedStates(), QStringList({ "1:2", "2:1", "3:3" }));
}

// A real kill: this test program runs itself again as a child that ticks the open items of a
// list, tells where its database is, and kills itself with SIGKILL before OK.
void TstLists::killedAfterTicksLeavesStateAndTicksAgreeing()
{
    // This branch runs in the child alone and ends in the kill, so the child does not reach the
    // parent's part below.
    if (qEnvironmentVariableIsSet("KESTROVA_TICK_AND_DIE")) {
        seed();
        probe->currentShopListId() = 1;
        CLICK(window, "mainShoppingButton");
        CLICK(window, "shoppingStartButton");
        auto *list = probe->child<QListWidget>("doShoppingList");
        list->setCurrentRow(0);
        // The first click ticks Milk and the second one Eggs, which is then at row 0. With Bread
        // bought before, the list is finished.
        CLICK(window, "doShoppingCheckButton");
        CLICK(window, "doShoppingCheckButton");
        std::printf("DATABASE %s\n", qPrintable(home.databasePath()));
        // SIGKILL leaves no chance to write out buffers, so without the flush the parent could
        // miss the path.
        std::fflush(stdout);
        ::kill(::getpid(), SIGKILL);
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Tells the child which part it plays; without it the child would start a child of its own.
    environment.insert(QStringLiteral("KESTROVA_TICK_AND_DIE"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    // Naming the test function as an argument makes the child run this one test and not the whole
    // program.
    child.start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("killedAfterTicksLeavesStateAndTicksAgreeing") });
    QVERIFY(child.waitForFinished(120000));
    // Death by a signal is reported as CrashExit. A normal exit would mean that the child ended
    // before its kill.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QString path;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        // The test program prints other lines too, so the path is picked by its prefix, whose 9
        // characters are then cut off.
        if (line.startsWith("DATABASE "))
            path = QString::fromLocal8Bit(line.mid(9));
    }
    QVERIFY2(!path.isEmpty(), "the child never got to its ticks");
    // The child's home was never cleaned up: it was killed.
    QDir childHome = QFileInfo(path).dir();
    childHome.cdUp();
    // A scope guard, because a failed check returns early and would otherwise leave the child's
    // home on the disk.
    const auto removeChildHome = qScopeGuard([&childHome] { childHome.removeRecursively(); });

    QStringList flags;
    int state = -1;
    {
        // Handle and query live in this block, so both are gone when the connection is removed
        // after it.
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("killed"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        // In id order the flags are those of Milk, Bread and Eggs.
        QVERIFY(query.exec(
            QStringLiteral("select checkstate from purchase where shoplistid = 1 order by id")));
        while (query.next())
            flags << query.value(0).toString();
        QVERIFY(query.exec(QStringLiteral("select state from shoplist where id = 1")));
        QVERIFY(query.next());
        state = query.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("killed"));
    // Milk and Eggs ticked, Bread bought before: everything bought, and the list says so.
    QCOMPARE(flags, QStringList({ "1", "1", "1" }));
    QCOMPARE(state, 3);
}

// The database on a small tmpfs that is then filled up: the tick cannot be written, so it is
// undone and reported; with room again it goes through.
void TstLists::tickOnAFullDiskIsUndone()
{
    // The window from init has its database in the folder that is about to be mounted over, so it
    // has to be closed first.
    delete probe;
    probe = nullptr;
    delete window;
    window = nullptr;
    home.wipe();
    // This must be the folder the program keeps its database in, or the small disk would not be
    // the one that fills up.
    const QString folder = home.path() + QStringLiteral("/.kestrova");
    QVERIFY(QDir().mkpath(folder));
    QProcess mount;
    // The size has to hold a new database with the seeded rows, yet be small enough to fill
    // quickly.
    mount.start(QStringLiteral("mount"),
                { "-t", "tmpfs", "-o", "size=512k", "kestrova-test", folder });
    // Covers a mount command that cannot be started, takes too long or reports an error. The test
    // is then skipped, since the machine and not the program is the cause.
    if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit
        || mount.exitCode() != 0)
        QSKIP(qPrintable("a small tmpfs cannot be mounted here (it needs root): "
                         + QString::fromLocal8Bit(mount.readAllStandardError()).trimmed()));
    // Runs on early returns as well. The window goes first so that its database is closed before
    // the unmount, and the pointers become null because cleanup deletes them again.
    const auto unmount = qScopeGuard([this, &folder] {
        delete probe;
        probe = nullptr;
        delete window;
        window = nullptr;
        // With -l the folder is detached at once even if something still holds a file in it.
        QProcess::execute(QStringLiteral("umount"), { QStringLiteral("-l"), folder });
    });
    // Started only after the mount, so that the new database is created on the small disk.
    window = UiDriver::showWindow();
    QVERIFY(window);
    probe = new ShopWindowProbe(*window);
    seed();
    probe->currentShopListId() = 1;
    CLICK(window, "mainShoppingButton");
    CLICK(window, "shoppingStartButton");
    auto *list = probe->child<QListWidget>("doShoppingList");
    // The row is chosen while there is still room, so the tick is the one step that meets the full
    // disk.
    list->setCurrentRow(0);

    QFile filler(folder + QStringLiteral("/filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    // QFile buffers, so a full disk may show up only when the data is flushed; both results are
    // therefore checked. The loop ends at the first block that no longer fits.
    while (filler.write(block) == block.size() && filler.flush()) { }
    filler.close();
    CLICK(window, "doShoppingCheckButton");
    QCOMPARE(probe->labelText("messageTitleLabel"), QStringLiteral("Not Saved"));
    CLICK(window, "messageOkButton");
    QCOMPARE(UiDriver::rowTexts(window, "doShoppingList"),
             QStringList({ "Milk", "Eggs", "Bread" }));
    // The row must carry the old mark again, in its old place, and match the 0 in the file below.
    QCOMPARE(list->item(0)->data(Qt::CheckStateRole).toInt(), 0);
    QCOMPARE(Sql::value("select checkstate from purchase where id = 4").toInt(), 0);

    // Removing the filler gives the space back, and the same button then works without the page
    // being opened again.
    QVERIFY(QFile::remove(filler.fileName()));
    CLICK(window, "doShoppingCheckButton");
    QCOMPARE(probe->page(), int(ShopWindow::DoShoppingPage));
    QCOMPARE(Sql::value("select checkstate from purchase where id = 4").toInt(), 1);
    // Milk and Bread are bought and Eggs is still open, so the state is partial.
    QCOMPARE(Sql::value("select state from shoplist where id = 1").toInt(), 2);
}

void TstLists::boughtFlagsOfOtherProgramsCount_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<int>("state");
    QTest::newRow("2") << "2" << 3;
    // The inner quotes belong to the value, so these cases store text in the column and not a
    // number.
    QTest::newRow("text true") << "'true'" << 3;
    QTest::newRow("text yes") << "'yes'" << 3;
    // Text that stands for no counts as not bought. Taking any non-empty text for yes would give
    // state 3 here.
    QTest::newRow("text 0") << "'0'" << 2;
    QTest::newRow("text false") << "'false'" << 2;
}

// The state reads each flag as a boolean: whatever another program wrote for "bought" counts.
void TstLists::boughtFlagsOfOtherProgramsCount()
{
    QFETCH(QString, flag);
    QFETCH(int, state);
    seed();
    // Milk and Eggs are bought for certain, so the result hangs on Bread's flag alone: 3 if it
    // counts as bought, 2 if not.
    exec("update purchase set checkstate = 1 where id in (4, 6)");
    exec(QStringLiteral("update purchase set checkstate = %1 where id = 5").arg(flag));
    probe->currentShopListId() = 1;
    CLICK(window, "mainShoppingButton");
    CLICK(window, "shoppingStartButton");
    // No item is ticked in between. Leaving the page is enough to work out the state from the
    // flags and store it, here over the seeded 2.
    CLICK(window, "doShoppingOkButton");
    QCOMPARE(Sql::value("select state from shoplist where id = 1").toInt(), state);
}

void TstLists::startWithoutListLeadsThroughTheListsPage()
{
    seed();
    CLICK(window, "mainShoppingButton");
    CLICK(window, "shoppingStartButton");
    QCOMPARE(probe->labelText("messageTitleLabel"), QStringLiteral("No Shop List selected"));
    // OK does not just close the message but leads on to the lists page, where the missing choice
    // can be made.
    CLICK(window, "messageOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::ShoppingListsPage));
    TAP_ROW(window, "shopListsList", 1);
    // In the usual case two taps lead to the shopping page. Because the lists page was reached
    // through Start, they go straight on to the shopping round.
    TAP_ROW(window, "shopListsList", 1);
    QCOMPARE(probe->page(), int(ShopWindow::DoShoppingPage));
    QCOMPARE(probe->labelText("doShoppingTitleLabel"), QStringLiteral("Weekend"));
    QCOMPARE(UiDriver::rowTexts(window, "doShoppingList"),
             QStringList({ "Milk", "Eggs", "Bread" }));
    // The note to go on shopping is used up, so the next choice of a list leads to the shopping
    // page again.
    QCOMPARE(probe->shoppingAfterSelect(), false);
}

void TstLists::byStoreListsEveryListOfTheStore()
{
    seed();
    // Extra belongs to store 1 like Weekend, and its one item is already bought.
    exec("insert into shoplist values (3, 'Extra', 1, 3)");
    exec("insert into purchase values (8, 'Soap', 3, 1, 1)");
    probe->currentShopListId() = 1;
    probe->currentStoreId() = 1;
    CLICK(window, "mainShoppingButton");
    probe->shoppingByStore() = true;
    CLICK(window, "shoppingStartButton");
    // Open items of both lists come before the bought ones. Cake is missing because Party belongs
    // to store 2.
    QCOMPARE(UiDriver::rowTexts(window, "doShoppingList"),
             QStringList({ "Milk", "Eggs", "Bread", "Soap" }));
    // Bread and Soap are counted together although they come from different lists, since the
    // boundary runs through the joint rows.
    QCOMPARE(probe->checkedCount(), 2);
    // The mode holds for one opening only.
    QCOMPARE(probe->shoppingByStore(), false);
}

KESTROVA_TEST_MAIN(TstLists)
#include "tst_lists.moc"
