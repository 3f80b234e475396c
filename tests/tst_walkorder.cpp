// The store's walking order: the rule that orders today's items from earlier visits, and the
// do-shopping page that learns it from the ticks and follows it, on a real file.
#include "shopwindowprobe.h"
#include "testhome.h"
#include "uidriver.h"
#include "walklog.h"
#include "walkorder.h"

#include <QCheckBox>
#include <QSettings>
#include <QSqlQuery>

// Checks the ordering rule on plain string lists, then drives the do-shopping page by clicks and
// reads back its rows or the stored visits. Ticks go from the page into the walkvisit table under
// the store's id and a visit number; WalkLog reads them back newest first, and WalkOrder turns
// them into places and then into row indexes. The later cases call WalkLog directly, with no page
// between. The tests share one window and one database in the test home, both made anew by init
// before a test or data row, so they may run in any order.
class TstWalkOrder : public QObject
{
    Q_OBJECT

public:
    // Only the reference is kept, so the TestHome has to outlive this object.
    explicit TstWalkOrder(TestHome &home)
        : home(home)
    {
    }

private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row
    // added there. init and cleanup go around each row, so even these plain string cases get a
    // window.
    void key_data();
    void key();
    void order_data();
    void order();

    void init();
    void cleanup();
    void ticksOfOneVisitOrderTheNext();
    void untickedItemLeavesNoHint();
    void optionOffShowsTheQueryOrderAndLearnsNothing();
    void optionIsOnByDefaultAndStored();
    void byStoreLearnsForTheStore();
    void listWithoutStoreLearnsNothing();
    void onlyTheNewestVisitsAreKept();
    void deletedStoreTakesItsWalkAlong();
    void placesFollowVisitsWrittenAgain();
    void visitsKeptBeforeStampsAreReadAndKept();

private:
    // The helpers are plain private methods because Qt Test would run a private slot without
    // arguments as a test. Their QVERIFY and QCOMPARE return only from the helper itself: the test
    // is marked failed, but the caller goes on with its next line.
    void exec(const QString &statement);
    void openDoShopping(int listId);
    // Two taps on the row named name: the first makes it current, the second ticks it.
    void tick(const QString &name);
    // Goes through the options page and its OK button, and leaves the main page showing, where
    // openDoShopping can start.
    void setOption(bool on);
    // Texts of the rows not yet ticked, top to bottom, spelled just as the page shows them.
    QStringList unchecked() const;

    TestHome &home;
    // Owned here, made in init and deleted in cleanup. The probe works on the window, so it is
    // made after it and deleted before it.
    ShopWindow *window = nullptr;
    ShopWindowProbe *probe = nullptr;
};

// Spaces stand for the separator of a case's lists, so a case reads like the shelves.
static QStringList words(const QString &text)
{
    // Skipping empty parts makes an empty string an empty list, not a list with one empty name. A
    // name in these cases can't hold a blank itself.
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Rows with true are spellings that must count as one item; rows with false guard against folding
// too much, which would merge two different goods into one place.
void TstWalkOrder::key_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("case") << "Milk"
                          << "mILK" << true;
    // Blanks at the ends are dropped and a run of them inside counts as one.
    QTest::newRow("blanks") << "  oat   milk "
                            << "Oat milk" << true;
    QTest::newRow("accents") << QStringLiteral("Crème fraîche") << "creme fraiche" << true;
    QTest::newRow("cyrillic case") << QStringLiteral("МОЛОКО") << QStringLiteral("молоко") << true;
    QTest::newRow("yo as ye") << QStringLiteral("Ёлка") << QStringLiteral("елка") << true;
    // In decomposed Unicode both Ё and й are a base letter plus a mark. A key that dropped every
    // mark would pass the row above but turn й into и here, so the two marks need different
    // treatment.
    QTest::newRow("short i is a letter") << QStringLiteral("Мой") << QStringLiteral("Мои") << false;
    QTest::newRow("other word") << "Milk"
                                << "Oat milk" << false;
}

void TstWalkOrder::key()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    // Only equality is compared, so the key's own text is free to change as far as this test goes.
    // The visits compared further down do spell keys out, in lower case.
    QCOMPARE(WalkOrder::key(a) == WalkOrder::key(b), same);
}

void TstWalkOrder::order_data()
{
    // visits: newest first, one visit per string; names: today's list; expected: its order.
    QTest::addColumn<QStringList>("visits");
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no visit keeps today's order") << QStringList() << "b a c"
                                                  << "b a c";
    QTest::newRow("one visit is followed as ticked") << QStringList({ "c a d b" }) << "a b c d"
                                                     << "c a d b";
    // b and d have no place in the visit, so they follow c and a in the order they have today.
    QTest::newRow("one visit, some never ticked go last") << QStringList({ "c a" }) << "a b c d"
                                                          << "c a b d";
    QTest::newRow("new items after the known, in today's order")
        << QStringList({ "b a" }) << "n a m b"
        << "b a n m";
    QTest::newRow("visit of items not on today's list changes nothing")
        << QStringList({ "x y z" }) << "b a"
        << "b a";
    // The newest visit says b a, the two older ones a b, and a comes first. With the row on two
    // visits that disagree, this bounds the weights: the newest beats the next one alone but loses
    // to the next two together.
    QTest::newRow("one odd visit does not undo two that agree")
        << QStringList({ "b a", "a b", "a b" }) << "b a"
        << "a b";
    QTest::newRow("two recent visits outweigh an older one")
        << QStringList({ "b a", "b a", "a b" }) << "a b"
        << "b a";
    QTest::newRow("of two that disagree the newer wins") << QStringList({ "b a", "a b" }) << "a b"
                                                         << "b a";
    // a and b were never ticked in the same visit, so nothing compares them directly. What decides
    // is that a was first of its four and b last of its four.
    QTest::newRow("partial visits place by where in the visit")
        << QStringList({ "a x y z", "x y z b" }) << "b a"
        << "a b";
    // a and b were each the only item of a visit, which gives them the same place. That a's visit
    // is the newer one gives it no lead, so b a stays.
    QTest::newRow("equal places keep today's order") << QStringList({ "a", "b" }) << "b a"
                                                     << "b a";
    // The second a is ignored. Were the last tick to count, a would end up behind b and c.
    QTest::newRow("a name ticked twice counts where first ticked")
        << QStringList({ "a b c a" }) << "c b a"
        << "a b c";
    // oatmilk is unknown and goes last, while apples and bread keep their order although milk
    // between them is gone.
    QTest::newRow("renamed: the new name is new, the old one is ignored")
        << QStringList({ "apples milk bread" }) << "bread oatmilk apples"
        << "apples bread oatmilk";
    // The names are matched by key but shown in today's spelling, hence MILK and Bread in the
    // result.
    QTest::newRow("renamed in case or blanks only keeps its place")
        << QStringList({ "apples milk bread" }) << "Bread MILK apples"
        << "apples MILK Bread";
    // The three rows share one key and so one place; a1, a, a2 is simply how they stand today. b
    // was ticked after a and moves from first to last.
    QTest::newRow("same name twice today stays together, in today's order")
        << QStringList({ "a b" }) << "b a1 a a2"
        << "a1 a a2 b";
}

void TstWalkOrder::order()
{
    QFETCH(QStringList, visits);
    QFETCH(QString, names);
    QFETCH(QString, expected);
    QList<QStringList> keyed;
    // WalkOrder::order takes visits as keys, as WalkLog returns them, but today's list as plain
    // names. So only the visits are passed through key here.
    for (const QString &visit : visits) {
        QStringList keys;
        for (const QString &name : words(visit))
            keys << WalkOrder::key(name);
        keyed << keys;
    }
    // "a1" and "a2" stand for two rows named "a" (two lists of one store).
    QStringList today;
    for (const QString &name : words(names))
        today << (name.size() == 2 && name.at(1).isDigit() ? name.left(1) : name);
    // The result is indexes into today, not names, which is what keeps rows of the same name
    // apart. For "b a1 a a2" today is b a a a, the indexes are 1 2 3 0, and looking them up in the
    // unchanged words gives a1 a a2 b.
    const QList<int> indexes = WalkOrder::order(keyed, today);
    QStringList shown;
    for (int i : indexes)
        shown << words(names).at(i);
    // Comparing the whole joined line also catches a row that was dropped or listed twice.
    QCOMPARE(shown.join(' '), expected);
}

void TstWalkOrder::exec(const QString &statement)
{
    // Without a named connection the query runs on the default one, which the window opens. So
    // exec works only while the window is there, and it writes to the same file the page reads.
    QSqlQuery query;
    QVERIFY2(query.exec(statement), qPrintable(statement));
}

void TstWalkOrder::init()
{
    // Wiped before the window is made, because the window opens the database, or creates it, in
    // its constructor.
    home.wipe();
    window = UiDriver::showWindow();
    QVERIFY(window);
    probe = new ShopWindowProbe(*window);
}

void TstWalkOrder::cleanup()
{
    delete probe;
    delete window;
}

void TstWalkOrder::openDoShopping(int listId)
{
    // OK on the do-shopping page leads back to the shopping page, so a second call in one test
    // starts there and has to return to the main page first.
    if (probe->page() == ShopWindow::ShoppingPage)
        CLICK(window, "shoppingBackButton");
    // Set before the clicks, in place of picking the list by hand; the do-shopping page then opens
    // on this list.
    probe->currentShopListId() = listId;
    CLICK(window, "mainShoppingButton");
    CLICK(window, "shoppingStartButton");
    QCOMPARE(probe->page(), int(ShopWindow::DoShoppingPage));
}

// Flips the row's state either way, so a second call with the same name takes the tick back. The
// name must match the row's text exactly, trailing blank included, and with equal names the first
// row is used.
void TstWalkOrder::tick(const QString &name)
{
    const QStringList rows = UiDriver::rowTexts(window, "doShoppingList");
    const int row = int(rows.indexOf(name));
    QVERIFY2(row >= 0, qPrintable(name));
    auto *list = probe->child<QListWidget>("doShoppingList");
    const int before = list->item(row)->data(Qt::CheckStateRole).toInt();
    TAP_ROW(window, "doShoppingList", row);
    // A row that is current already is ticked by the first tap, and a second one would undo that.
    // So the second tap comes only if the state is still the old one.
    if (list->item(row)->data(Qt::CheckStateRole).toInt() == before)
        TAP_ROW(window, "doShoppingList", row);
    // The row is looked up again by name, so the check doesn't rely on it still having its old
    // number.
    const QStringList after = UiDriver::rowTexts(window, "doShoppingList");
    QVERIFY(list->item(int(after.indexOf(name)))->data(Qt::CheckStateRole).toInt() != before);
}

void TstWalkOrder::setOption(bool on)
{
    if (probe->page() == ShopWindow::ShoppingPage)
        CLICK(window, "shoppingBackButton");
    CLICK(window, "mainOptionsButton");
    auto *check = probe->child<QCheckBox>("walkOrderCheck");
    QVERIFY(check);
    // A click toggles, so it is made only when the box differs from what is wanted.
    if (check->isChecked() != on)
        CLICK(window, "walkOrderCheck");
    QCOMPARE(check->isChecked(), on);
    CLICK(window, "optionsOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::MainPage));
}

QStringList TstWalkOrder::unchecked() const
{
    QStringList rows;
    auto *list = probe->child<QListWidget>("doShoppingList");
    for (int i = 0; i < list->count(); ++i) {
        // Zero is Qt::Unchecked.
        if (list->item(i)->data(Qt::CheckStateRole).toInt() == 0)
            rows << list->item(i)->text();
    }
    return rows;
}

void TstWalkOrder::ticksOfOneVisitOrderTheNext()
{
    // In the inserts of these tests the third value of a shoplist row is its store and that of a
    // purchase row its list; the last value of a purchase row is checkstate, 1 for bought.
    exec("insert into magazin values (1, 'Corner shop', 0, NULL)");
    exec("insert into shoplist values (1, 'Monday', 1, 1)");
    exec("insert into purchase values (1, 'Apples', 1, 1, 0)");
    exec("insert into purchase values (2, 'Bread', 1, 1, 0)");
    exec("insert into purchase values (3, 'Cheese', 1, 1, 0)");
    exec("insert into purchase values (4, 'Dates', 1, 1, 0)");
    openDoShopping(1);
    // Nothing learned yet: today's order.
    QCOMPARE(unchecked(), QStringList({ "Apples", "Bread", "Cheese", "Dates" }));
    // Bread is left out on purpose, so that it has no place next time although it was on the list.
    tick("Cheese");
    tick("Apples");
    tick("Dates");
    CLICK(window, "doShoppingOkButton");

    // Next week's list at the same store: the same goods, one written anew, one new.
    exec("insert into shoplist values (2, 'Thursday', 1, 1)");
    // Eggs is new, bread was seen but never ticked, dates and APPLES differ from last week in case
    // or blanks only, and Cheese is bought already.
    exec("insert into purchase values (5, 'Eggs', 2, 1, 0)");
    exec("insert into purchase values (6, 'bread', 2, 1, 0)");
    exec("insert into purchase values (7, 'dates ', 2, 1, 0)");
    exec("insert into purchase values (8, 'APPLES', 2, 1, 0)");
    exec("insert into purchase values (9, 'Cheese', 2, 1, 1)");
    openDoShopping(2);
    // The first visit ran cheese, apples, dates. Cheese is in the bought block, so APPLES and
    // dates lead; Eggs and bread have no place and follow in today's order.
    QCOMPARE(unchecked(), QStringList({ "APPLES", "dates ", "Eggs", "bread" }));
    // The bought block is untouched.
    QCOMPARE(UiDriver::rowTexts(window, "doShoppingList").last(), QStringLiteral("Cheese"));
    QCOMPARE(probe->checkedCount(), 1);

    // A second visit that disagrees: the newer weighs more, so dates now come before apples;
    // cheese keeps its place from the first.
    tick("dates ");
    tick("APPLES");
    CLICK(window, "doShoppingOkButton");
    // Unticked in the table and not by a tap, so that the visits learned stay as they are.
    exec("update purchase set checkstate = 0 where shoplistid = 2");
    openDoShopping(2);
    QCOMPARE(unchecked(), QStringList({ "Cheese", "dates ", "APPLES", "Eggs", "bread" }));
}

void TstWalkOrder::untickedItemLeavesNoHint()
{
    exec("insert into magazin values (1, 'Corner shop', 0, NULL)");
    exec("insert into shoplist values (1, 'Monday', 1, 1)");
    exec("insert into purchase values (1, 'A', 1, 1, 0)");
    exec("insert into purchase values (2, 'B', 1, 1, 0)");
    exec("insert into purchase values (3, 'C', 1, 1, 0)");
    openDoShopping(1);
    // C by a slip of the finger, taken back; then B, A as the shelves go.
    tick("C");
    tick("C");
    tick("B");
    tick("A");
    CLICK(window, "doShoppingOkButton");
    // One visit with exactly two keys: the tick taken back is gone from it, where otherwise c
    // would stand in front.
    QCOMPARE(WalkLog::visits(1), QList<QStringList>({ { "b", "a" } }));
    exec("update purchase set checkstate = 0");
    openDoShopping(1);
    // C has no place and goes last, behind B and A, which follow the visit against today's order.
    QCOMPARE(unchecked(), QStringList({ "B", "A", "C" }));
}

void TstWalkOrder::optionOffShowsTheQueryOrderAndLearnsNothing()
{
    exec("insert into magazin values (1, 'Corner shop', 0, NULL)");
    exec("insert into shoplist values (1, 'Monday', 1, 1)");
    exec("insert into purchase values (1, 'A', 1, 1, 0)");
    exec("insert into purchase values (2, 'B', 1, 1, 0)");
    exec("insert into purchase values (3, 'C', 1, 1, 1)");
    exec("insert into purchase values (4, 'D', 1, 1, 0)");
    openDoShopping(1);
    tick("D");
    tick("B");
    CLICK(window, "doShoppingOkButton");
    QCOMPARE(WalkLog::visits(1), QList<QStringList>({ { "d", "b" } }));
    // B and D are open again for the next opening, while C stays bought as it was from the start.
    exec("update purchase set checkstate = 0 where id in (2, 4)");

    setOption(false);
    openDoShopping(1);
    // Exactly the rows the page's own queries give, in their order.
    QCOMPARE(UiDriver::rowTexts(window, "doShoppingList"),
             Sql::column("select name from purchase where checkstate = 0 and shoplistid = 1")
                 + Sql::column("select name from purchase where checkstate = 1 and "
                               "shoplistid = 1"));
    // The literal list pins the result as well, so that the comparison above can't pass on two
    // equally wrong sides. The learned order would have put D first.
    QCOMPARE(UiDriver::rowTexts(window, "doShoppingList"), QStringList({ "A", "B", "D", "C" }));
    tick("A");
    CLICK(window, "doShoppingOkButton");
    // The tick of A with the option off added no visit and changed none.
    QCOMPARE(WalkLog::visits(1), QList<QStringList>({ { "d", "b" } }));
    exec("update purchase set checkstate = 0 where id = 1");

    // What was learned before is followed again once the option is back on.
    setOption(true);
    openDoShopping(1);
    // D and B come from the visit learned before. A has no place, because its tick was not
    // recorded, and goes last.
    QCOMPARE(unchecked(), QStringList({ "D", "B", "A" }));
}

void TstWalkOrder::optionIsOnByDefaultAndStored()
{
    CLICK(window, "mainOptionsButton");
    auto *check = probe->child<QCheckBox>("walkOrderCheck");
    QVERIFY(check);
    // The home was wiped in init, so this is the state with nothing stored.
    QVERIFY(check->isChecked());
    QCOMPARE(check->accessibleName(), QStringLiteral("Order items as I walk the store"));
    // Its wrapping text ticks it too, as a check box's own text would.
    auto *text = probe->child<QLabel>("walkOrderCheckText");
    QVERIFY(text);
    QTest::mouseClick(text, Qt::LeftButton);
    QVERIFY(!check->isChecked());
    CLICK(window, "optionsOkButton");
    QSettings settings(QStringLiteral("Orvell"), QStringLiteral("Kestrova"));
    QCOMPARE(settings.value("WalkOrder").toBool(), false);
    CLICK(window, "mainOptionsButton");
    // The page is opened a second time, so the box shows the stored choice and not just what was
    // last clicked.
    QVERIFY(!check->isChecked());
    // Cancel leaves the stored value.
    CLICK(window, "walkOrderCheck");
    CLICK(window, "optionsCancelButton");
    QCOMPARE(settings.value("WalkOrder").toBool(), false);
}

void TstWalkOrder::byStoreLearnsForTheStore()
{
    exec("insert into magazin values (1, 'Corner shop', 0, NULL)");
    exec("insert into magazin values (2, 'Market', 0, NULL)");
    // Two lists for store 1 and one for store 2, with the same three goods on both sides.
    exec("insert into shoplist values (1, 'Mine', 1, 1)");
    exec("insert into shoplist values (2, 'Hers', 1, 1)");
    exec("insert into shoplist values (3, 'Market run', 2, 1)");
    exec("insert into purchase values (1, 'Milk', 1, 1, 0)");
    exec("insert into purchase values (2, 'Tea', 1, 1, 0)");
    exec("insert into purchase values (3, 'Soap', 2, 1, 0)");
    exec("insert into purchase values (4, 'Milk', 3, 1, 0)");
    exec("insert into purchase values (5, 'Tea', 3, 1, 0)");
    exec("insert into purchase values (6, 'Soap', 3, 1, 0)");
    // As a reminder opens it: every list of the store.
    probe->currentShopListId() = 1;
    probe->currentStoreId() = 1;
    CLICK(window, "mainShoppingButton");
    // Has to be set before the start click, which opens the page for the store or for the list
    // alone.
    probe->shoppingByStore() = true;
    CLICK(window, "shoppingStartButton");
    QCOMPARE(unchecked(), QStringList({ "Milk", "Tea", "Soap" }));
    tick("Soap");
    tick("Tea");
    tick("Milk");
    CLICK(window, "doShoppingOkButton");
    // Soap is on another list than Tea and Milk, yet the ticks are filed under their common store.
    QCOMPARE(Sql::column("select distinct magazinid from walkvisit"), QStringList({ "1" }));

    exec("update purchase set checkstate = 0 where shoplistid = 1");
    openDoShopping(1);
    // The walk was Soap, Tea, Milk. List 1 opened alone has no Soap, and the other two keep their
    // order from that walk.
    QCOMPARE(unchecked(), QStringList({ "Tea", "Milk" }));
    CLICK(window, "doShoppingOkButton");
    // Another store's shelves are its own.
    openDoShopping(3);
    // The same names as in store 1, but in the order they were inserted.
    QCOMPARE(unchecked(), QStringList({ "Milk", "Tea", "Soap" }));
}

void TstWalkOrder::listWithoutStoreLearnsNothing()
{
    // Store id 0 stands for a list without a store, so there is nothing to file a visit under.
    exec("insert into shoplist values (1, 'Anywhere', 0, 1)");
    exec("insert into purchase values (1, 'A', 1, 1, 0)");
    exec("insert into purchase values (2, 'B', 1, 1, 0)");
    openDoShopping(1);
    tick("B");
    tick("A");
    CLICK(window, "doShoppingOkButton");
    QCOMPARE(Sql::value("select count(*) from walkvisit").toInt(), 0);
    exec("update purchase set checkstate = 0");
    openDoShopping(1);
    QCOMPARE(unchecked(), QStringList({ "A", "B" }));
}

void TstWalkOrder::onlyTheNewestVisitsAreKept()
{
    const int visits = WalkOrder::keptVisits + 5;
    for (int i = 0; i < visits; ++i) {
        const int visit = WalkLog::nextVisit(7);
        // The numbers keep rising after old visits are dropped. By then the count of rows stands
        // still, so a number taken from the count would repeat.
        QCOMPARE(visit, i + 1);
        QVERIFY(WalkLog::recordTick(7, visit, QStringLiteral("item %1").arg(visit)));
        QVERIFY(WalkLog::recordTick(7, visit, QStringLiteral("Last")));
    }
    QCOMPARE(Sql::value("select count(*) from walkvisit where magazinid = 7").toInt(),
             WalkOrder::keptVisits);
    const QList<QStringList> kept = WalkLog::visits(7);
    QCOMPARE(kept.size(), WalkOrder::keptVisits);
    QCOMPARE(kept.first(), QStringList({ QStringLiteral("item %1").arg(visits), "last" }));
    // The loop writes five visits more than are kept, so numbers 1 to 5 are gone and the oldest
    // one left is 6: keptVisits + 5 - keptVisits + 1.
    QCOMPARE(kept.last().first(),
             QStringLiteral("item %1").arg(visits - WalkOrder::keptVisits + 1));
    // The visit under way is left out.
    QCOMPARE(WalkLog::visits(7, visits).first().first(), QStringLiteral("item %1").arg(visits - 1));
    QVERIFY(WalkLog::visits(8).isEmpty());
}

void TstWalkOrder::deletedStoreTakesItsWalkAlong()
{
    exec("insert into magazin values (1, 'Corner shop', 0, NULL)");
    exec("insert into magazin values (2, 'Market', 0, NULL)");
    exec("insert into shoplist values (1, 'Monday', 2, 1)");
    exec("insert into purchase values (1, 'A', 1, 1, 0)");
    exec("insert into purchase values (2, 'B', 1, 1, 0)");
    // Gives the other store a visit of its own, to show that the deletion takes only the visits of
    // the store deleted.
    QVERIFY(WalkLog::recordTick(1, 1, "Z"));
    openDoShopping(1);
    tick("B");
    tick("A");
    CLICK(window, "doShoppingOkButton");
    CLICK(window, "shoppingBackButton");
    // Chosen before the stores page opens, so that the edit and delete buttons act on store 2.
    probe->currentStoreId() = 2;
    CLICK(window, "mainShopsButton");
    CLICK(window, "editShopButton");
    CLICK(window, "deleteShopButton");
    CLICK(window, "confirmYesButton");
    QCOMPARE(probe->page(), int(ShopWindow::StoresPage));
    QCOMPARE(Sql::value("select count(*) from magazin where id = 2").toInt(), 0);
    // The next store to get its id starts with nothing learned; the other keeps its own.
    QVERIFY(WalkLog::visits(2).isEmpty());
    QCOMPARE(WalkLog::visits(1), QList<QStringList>({ { "z" } }));
}

// The page keeps the visits it has read; one written again under the same number (a restore,
// a store deleted and its id given again) is read anew, and a new visit is taken in.
void TstWalkOrder::placesFollowVisitsWrittenAgain()
{
    WalkLog::PlaceCache cache;
    QVERIFY(WalkLog::recordTick(1, 1, "a"));
    QVERIFY(WalkLog::recordTick(1, 1, "b"));
    // The 0 leaves nothing out, since visit numbers start at 1. A smaller place means earlier in
    // the walk.
    const auto before = cache.places(1, 0);
    QVERIFY(before.value("a") < before.value("b"));
    QCOMPARE(cache.places(1, 0), WalkOrder::places(WalkLog::visits(1)));

    // The same store and visit number come back with the order reversed. A cache that went by the
    // numbers alone would still answer a before b.
    QVERIFY(WalkLog::forgetStore(1));
    QVERIFY(WalkLog::recordTick(1, 1, "b"));
    QVERIFY(WalkLog::recordTick(1, 1, "a"));
    const auto after = cache.places(1, 0);
    QVERIFY(after.value("b") < after.value("a"));
    QCOMPARE(after, WalkOrder::places(WalkLog::visits(1)));

    for (const char *name : { "c", "a", "b" })
        QVERIFY(WalkLog::recordTick(1, 2, name));
    // Visit 2 is new to the cache while visit 1 is already held; the places must equal those
    // worked out from the table afresh.
    QCOMPARE(cache.places(1, 0), WalkOrder::places(WalkLog::visits(1)));
    // The visit under way is left out.
    QCOMPARE(cache.places(1, 2), WalkOrder::places(WalkLog::visits(1, 2)));
}

// A walk learned before the rows had stamps (or restored from a backup of then): the page goes
// by the texts, and the next tick and untick keep every visit and stamp them.
void TstWalkOrder::visitsKeptBeforeStampsAreReadAndKept()
{
    // The table as it was without the stamp column. A fresh database has no walkvisit table, so it
    // can be created here in the old shape.
    exec("create table walkvisit (magazinid int, visit int, namekeys text, "
         "primary key (magazinid, visit))");
    // A visit is one text with one key per line in the order ticked. The \n is turned into a real
    // line break by C++ before SQLite sees it.
    exec("insert into walkvisit values (1, 1, 'c\nb\na')");
    exec("insert into walkvisit values (1, 2, 'b\na')");
    WalkLog::PlaceCache cache;
    // Newest first, so visit 2 stands before visit 1.
    const QList<QStringList> old = { { "b", "a" }, { "c", "b", "a" } };
    QCOMPARE(WalkLog::visits(1), old);
    const WalkOrder::Places before = cache.places(1, 0);
    QCOMPARE(before, WalkOrder::places(old));
    QVERIFY(before.value("b") < before.value("a"));
    // C was first in the only visit that has it, B first once and second once, A last both times,
    // and D is unknown. That makes C, B, A, D, which are rows 1, 2, 0, 3 of the names passed in.
    QCOMPARE(WalkOrder::order(cache.placesOf(1, 0, { "A", "C", "B", "D" })),
             QList<int>({ 1, 2, 0, 3 }));

    QVERIFY(WalkLog::recordTick(1, 3, "A"));
    QVERIFY(WalkLog::recordTick(1, 3, "D"));
    QVERIFY(WalkLog::forgetTick(1, 3, "D"));
    // D was taken back and A is stored as its key; the two old visits are still there, unchanged.
    QCOMPARE(WalkLog::visits(1), QList<QStringList>({ { "a" } }) + old);
    // Visits 1 and 2 were not ticked in again, but they must have got a stamp too.
    QCOMPARE(Sql::value("select count(*) from walkvisit where stamp is null").toInt(), 0);
    QCOMPARE(cache.places(1, 0), WalkOrder::places(WalkLog::visits(1)));
    // The visit under way is left out again.
    QCOMPARE(cache.places(1, 3), before);
}

KESTROVA_TEST_MAIN(TstWalkOrder)
#include "tst_walkorder.moc"
