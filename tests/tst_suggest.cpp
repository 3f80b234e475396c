// Names from the household's history through the window: suggestions while typing an item's
// name, the word on a name the list has already with its raise, and the items page's
// "Add again…", on a real file.
#include "namehistory.h"
#include "shopwindowprobe.h"
#include "testhome.h"
#include "uidriver.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QSpinBox>

// Typed key by key as a keyboard layout sends them: QTest::keyClicks takes only Latin-1.
static void type(QWidget *field, const QString &text)
{
    // Each QChar goes out as its own click with no key code, only text, so the field handles it as
    // typed input and the suggestions follow along. Characters outside the 16-bit range would
    // arrive as two halves, so keep test words to plain letters.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Every test slot runs between init() and cleanup(), on a wiped home with a fresh window. The
// usual order is seed(), then seedHistory() where ranked names are needed, then openItemsOf() and
// openAddPage(), because a page has to be opened after the rows it shows are in the database. The
// checks read widgets by object name and, where storage matters, the database itself. The class
// sits in a .cpp, so its moc output has to be included at the end.
class TstSuggest : public QObject
{
    Q_OBJECT

public:
    // Keeps only a reference: the home must outlive the test object, which wipes it before each
    // test.
    explicit TstSuggest(TestHome &home)
        : home(home)
    {
    }

private slots:
    void init();
    void cleanup();

    void suggestionsAreRankedForThisListsStore();
    void typingFindsNamesWhateverTheCaseAndAccents_data();
    void typingFindsNamesWhateverTheCaseAndAccents();
    void aSuggestionIsChosenByKeyboard();
    void savesAndTicksMakeTheHistory();
    void aNameOnTheListIsPointedOutAndRaised_data();
    void aNameOnTheListIsPointedOutAndRaised();
    void aNameOnTheListCanStillBeAddedAsItsOwnRow();
    void noRaiseAtTheMaximum();
    void anEditedRowIsNotItsOwnDuplicate();
    void addAgainTicksAndAddsInOneGo();
    void addAgainByKeyboard();
    void addAgainWithNothingToOffer();

private:
    void exec(const QString &statement);
    void seed();
    void seedHistory();
    void openItemsOf(int listId);
    void openAddPage();
    QAbstractItemView *popup() const;
    QStringList suggestions() const;

    TestHome &home;
    ShopWindow *window = nullptr;
    ShopWindowProbe *probe = nullptr;
};

// A failed check returns from this helper only. The test is then marked as failed, but its caller
// carries on with the next line.
void TstSuggest::exec(const QString &statement)
{
    QSqlQuery query;
    QVERIFY2(query.exec(statement), qPrintable(statement));
}

void TstSuggest::init()
{
    // The wipe comes before the window is built, so that the window starts with nothing left over
    // from the previous test. Seeding comes later, in the test itself.
    home.wipe();
    window = UiDriver::showWindow();
    QVERIFY(window);
    probe = new ShopWindowProbe(*window);
}

void TstSuggest::cleanup()
{
    // The probe was built on a reference to the window, so it goes first.
    delete probe;
    delete window;
}

// "Weekend" at the corner shop holds Milk × 2 and Bread; "Last week" there is finished.
void TstSuggest::seed()
{
    exec("insert into magazin values (1, 'Corner shop', 0, NULL)");
    exec("insert into magazin values (2, 'Market', 0, NULL)");
    // The last two columns are the store and the state: 3 is finished, while 1 and 2 are not.
    // "Last week" and "Market run" are therefore the finished lists, one for each store.
    exec("insert into shoplist values (1, 'Weekend', 1, 1)");
    exec("insert into shoplist values (2, 'Last week', 1, 3)");
    exec("insert into shoplist values (3, 'Market run', 2, 3)");
    exec("insert into shoplist values (4, 'Saturday', 1, 2)");
    // After the name come the list, the amount and the tick: Milk is on list 1 with amount 2, not
    // ticked.
    exec("insert into purchase values (1, 'Milk', 1, 2, 0)");
    exec("insert into purchase values (2, 'Bread', 1, 1, 0)");
    // The small letter is deliberate: this name must count as the Milk of list 1 when "Add again…"
    // leaves out what is there already, and it shows up in this spelling among the suggestions.
    exec("insert into purchase values (3, 'milk', 2, 1, 1)");
    exec("insert into purchase values (4, 'Jam', 2, 3, 1)");
    exec("insert into purchase values (5, 'Butter', 2, 2, 1)");
    exec("insert into purchase values (6, 'Cheese', 3, 1, 1)");
    // Same store as "Weekend", but on a list that isn't finished, so "Add again…" must not offer
    // it.
    exec("insert into purchase values (7, 'Ham', 4, 1, 0)");
}

// Names bought before, at the corner shop (1) and at the market (2).
void TstSuggest::seedHistory()
{
    // The inserts below need the history tables, so they are ensured first.
    QVERIFY(NameHistory::ensureTables());
    const QString recent = QDateTime::currentDateTimeUtc().addDays(-2).toString(Qt::ISODate);
    const QString old = QDateTime::currentDateTimeUtc().addDays(-200).toString(Qt::ISODate);
    // Each row is id, name, store, number of uses and time of last use. Mild cheddar and Mince
    // have the same uses and date and differ only in store, so the store alone decides which of
    // them leads.
    const QList<std::tuple<int, QString, int, int, QString>> rows = {
        { 101, "Mild cheddar", 1, 3, recent },  { 102, "Mince", 2, 3, recent },
        { 103, "Mint tea", 2, 1, old },         { 104, "Camomile", 1, 9, recent },
        { 105, "Молоко", 2, 1, recent },        { 106, "Ежевика", 2, 1, recent },
        { 107, "Crème fraîche", 1, 1, recent },
    };
    for (const auto &[id, name, store, uses, when] : rows) {
        // The name is bound, not pasted into the statement, so no spelling needs escaping.
        QSqlQuery q;
        q.prepare("insert into purref values (?, ?, NULL)");
        q.addBindValue(id);
        q.addBindValue(name);
        QVERIFY(q.exec());
        exec(QStringLiteral("insert into purrefuse values (%1, %2, %3, '%4', NULL)")
                 .arg(id)
                 .arg(store)
                 .arg(uses)
                 .arg(when));
    }
}

void TstSuggest::openItemsOf(int listId)
{
    // Sets the current list directly instead of picking it on screen. The clicks after it start
    // from the main page, so a test that is deeper in must go back there before calling this
    // again.
    probe->currentShopListId() = listId;
    CLICK(window, "mainShoppingButton");
    CLICK(window, "listGoodsButton");
    QCOMPARE(probe->page(), int(ShopWindow::ItemsPage));
}

void TstSuggest::openAddPage()
{
    CLICK(window, "itemsAddButton");
    QCOMPARE(probe->page(), int(ShopWindow::ItemEditPage));
}

QAbstractItemView *TstSuggest::popup() const
{
    // A popup is a window of its own, with no parent.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // Found by object name among all top-level widgets. Gives null when there is no such
        // popup, so a caller that uses the result directly must have typed something that brings
        // it up first.
        if (top->objectName() == QLatin1String("itemNameSuggestions"))
            return qobject_cast<QAbstractItemView *>(top);
    }
    return nullptr;
}

QStringList TstSuggest::suggestions() const
{
    QAbstractItemView *view = popup();
    QStringList names;
    // No popup and a hidden popup both read as an empty list, so rows left in a hidden view's
    // model are never taken for an offer.
    if (!view || !view->isVisible())
        return names;
    for (int i = 0; i < view->model()->rowCount(); ++i)
        names << view->model()->index(i, 0).data().toString();
    return names;
}

void TstSuggest::suggestionsAreRankedForThisListsStore()
{
    seed();
    seedHistory();
    openItemsOf(1);
    openAddPage();
    auto *field = probe->child<QLineEdit>("itemNameEdit");
    type(field, "mi");
    // Bought at this list's store counts twice. "milk" was bought here once before the history
    // began (a use of unknown date, so an old one), spelled so; the camomile's "mi" is inside a
    // word.
    QCOMPARE(suggestions(), QStringList({ "Mild cheddar", "Mince", "milk", "Mint tea" }));
    QVERIFY(!popup()->accessibleName().isEmpty());
    // The field now holds "min", which drops Mild cheddar and milk.
    type(field, "n");
    QCOMPARE(suggestions(), QStringList({ "Mince", "Mint tea" }));
    // Nothing matches: the popup goes.
    type(field, "x");
    QCOMPARE(suggestions(), QStringList());
    QVERIFY(!popup()->isVisible());
    // The same names for a list of the market rank the market's first.
    CLICK(window, "itemBackButton");
    // Back through each page to the main one, where openItemsOf() has to start.
    CLICK(window, "itemsBackButton");
    CLICK(window, "shoppingBackButton");
    openItemsOf(3);
    openAddPage();
    type(probe->child<QLineEdit>("itemNameEdit"), "mi");
    // With the market's uses doubled, Mince has 2 × 3 = 6 against 3 for Mild cheddar; at the
    // corner shop it was the other way round. The two old single uses swap for the same reason:
    // Mint tea was bought here, milk was not.
    QCOMPARE(suggestions(), QStringList({ "Mince", "Mild cheddar", "Mint tea", "milk" }));
}

void TstSuggest::typingFindsNamesWhateverTheCaseAndAccents_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("offered");
    // The match is at the start of the second word, and in the other case.
    QTest::newRow("capitals, a later word") << "CHEDD" << QStringList({ "Mild cheddar" });
    QTest::newRow("no accents typed") << "creme" << QStringList({ "Crème fraîche" });
    QTest::newRow("cyrillic") << "мол" << QStringList({ "Молоко" });
    QTest::newRow("cyrillic capitals") << "МОЛ" << QStringList({ "Молоко" });
    // Two foldings at once: ё is taken as е, and the small letter finds the capital.
    QTest::newRow("yo for ye") << "ёж" << QStringList({ "Ежевика" });
}

void TstSuggest::typingFindsNamesWhateverTheCaseAndAccents()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, offered);
    seed();
    seedHistory();
    openItemsOf(1);
    openAddPage();
    type(probe->child<QLineEdit>("itemNameEdit"), typed);
    QCOMPARE(suggestions(), offered);
}

void TstSuggest::aSuggestionIsChosenByKeyboard()
{
    seed();
    seedHistory();
    openItemsOf(1);
    openAddPage();
    auto *field = probe->child<QLineEdit>("itemNameEdit");
    type(field, "mi");
    QVERIFY(popup()->isVisible());
    // The popup is a window of its own, so the keys go to it and not to the field. The first Down
    // lands on Mild cheddar, the second on Mince.
    QTest::keyClick(popup(), Qt::Key_Down);
    QTest::keyClick(popup(), Qt::Key_Down);
    QTest::keyClick(popup(), Qt::Key_Return);
    QCOMPARE(field->text(), QStringLiteral("Mince"));
    QVERIFY(!popup()->isVisible());
    CLICK(window, "itemSaveButton");
    QCOMPARE(UiDriver::rowTexts(window, "itemsList"), QStringList({ "Milk", "Bread", "Mince" }));
}

void TstSuggest::savesAndTicksMakeTheHistory()
{
    seed();
    openItemsOf(1);
    openAddPage();
    // setText() is enough here, as this step needs the name but no suggestions.
    probe->child<QLineEdit>("itemNameEdit")->setText("Sourdough");
    CLICK(window, "itemSaveButton");
    CLICK(window, "itemsOkButton");
    // Saving the list is enough to put the name in the history, once, though nothing has been
    // bought yet.
    QCOMPARE(Sql::value("select count(*) from purref where name = 'Sourdough'").toInt(), 1);
    // Bought at the shop: two taps tick the row.
    CLICK(window, "shoppingStartButton");
    const int row = UiDriver::rowTexts(window, "doShoppingList").indexOf("Sourdough");
    // indexOf() gives -1 for a missing name, which must not reach the taps.
    QVERIFY(row >= 0);
    TAP_ROW(window, "doShoppingList", row);
    TAP_ROW(window, "doShoppingList", row);
    // Read before the shopping page's OK is clicked: the tick and the use it counts are stored at
    // once.
    QCOMPARE(Sql::value("select checkstate from purchase where name = 'Sourdough'").toInt(), 1);
    // Reads as store = uses: one use at store 1. Counting the tick twice would give "1=2".
    QCOMPARE(Sql::value("select u.magazinid || '=' || u.uses from purrefuse u join purref r on "
                        "r.id = u.refid where r.name = 'Sourdough'")
                 .toString(),
             QStringLiteral("1=1"));
    CLICK(window, "doShoppingOkButton");
    // Now it leads the suggestions for "so", before a name only ever listed.
    exec("insert into purref values (900, 'Soap', NULL)");
    CLICK(window, "listGoodsButton");
    openAddPage();
    type(probe->child<QLineEdit>("itemNameEdit"), "so");
    // Soap would come first by alphabet, so it is the purchase that puts Sourdough ahead.
    QCOMPARE(suggestions(), QStringList({ "Sourdough", "Soap" }));
}

void TstSuggest::aNameOnTheListIsPointedOutAndRaised_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("amount");
    QTest::addColumn<int>("raised");
    // Milk stands at 2 in the seed and the typed amount is added to it: 2 + 1 = 3, 2 + 4 = 6, and
    // 2 + 98 = 100 is held at 99.
    QTest::newRow("same name, one more") << "Milk" << 1 << 3;
    QTest::newRow("other case and blanks, four more") << " MILK " << 4 << 6;
    QTest::newRow("capped at 99") << "milk" << 98 << 99;
}

void TstSuggest::aNameOnTheListIsPointedOutAndRaised()
{
    QFETCH(QString, typed);
    QFETCH(int, amount);
    QFETCH(int, raised);
    seed();
    openItemsOf(1);
    openAddPage();
    auto *note = probe->child<QLabel>("itemDuplicateNote");
    QVERIFY(!note->isVisible());
    type(probe->child<QLineEdit>("itemNameEdit"), typed);
    QVERIFY(note->isVisible());
    // The note shows the existing row's spelling and amount, whatever case or blanks were typed.
    QCOMPARE(note->text(), QStringLiteral("Already on this list: Milk × 2"));
    probe->child<QSpinBox>("itemAmountSpin")->setValue(amount);
    auto *raise = probe->child<QPushButton>("itemRaiseAmountButton");
    // The button names the resulting total, not the amount added, and follows the spin box.
    QCOMPARE(raise->text(), QStringLiteral("Raise to %1 instead").arg(raised));
    QCOMPARE(raise->accessibleName(), raise->text());
    CLICK(window, "itemRaiseAmountButton");
    QCOMPARE(probe->page(), int(ShopWindow::ItemsPage));
    auto *list = probe->child<QListWidget>("itemsList");
    QCOMPARE(UiDriver::rowTexts(window, "itemsList"), QStringList({ "Milk", "Bread" }));
    // The raised row becomes the current one, so the user lands on what changed.
    QCOMPARE(list->currentRow(), 0);
    CLICK(window, "itemsOkButton");
    // The raise goes to the stored row itself, id 1, and the count below shows that no second row
    // was made.
    QCOMPARE(Sql::value("select amount from purchase where id = 1").toInt(), raised);
    QCOMPARE(Sql::value("select count(*) from purchase where shoplistid = 1").toInt(), 2);
}

void TstSuggest::aNameOnTheListCanStillBeAddedAsItsOwnRow()
{
    seed();
    openItemsOf(1);
    openAddPage();
    type(probe->child<QLineEdit>("itemNameEdit"), "bread");
    QCOMPARE(probe->labelText("itemDuplicateNote"),
             QStringLiteral("Already on this list: Bread × 1"));
    // The note doesn't block saving: the name goes in as typed, in a row of its own.
    CLICK(window, "itemSaveButton");
    QCOMPARE(UiDriver::rowTexts(window, "itemsList"), QStringList({ "Milk", "Bread", "bread" }));
    // The next add starts without the word.
    openAddPage();
    QVERIFY(!probe->child<QLabel>("itemDuplicateNote")->isVisible());
    QVERIFY(!probe->child<QPushButton>("itemRaiseAmountButton")->isVisible());
}

void TstSuggest::noRaiseAtTheMaximum()
{
    seed();
    // Has to come before the items page is opened, which is when its rows are read.
    exec("update purchase set amount = 99 where id = 1");
    openItemsOf(1);
    openAddPage();
    type(probe->child<QLineEdit>("itemNameEdit"), "Milk");
    QCOMPARE(probe->labelText("itemDuplicateNote"),
             QStringLiteral("Already on this list: Milk × 99"));
    // At 99 there is no room to raise, so only the note remains.
    QVERIFY(!probe->child<QPushButton>("itemRaiseAmountButton")->isVisible());
}

void TstSuggest::anEditedRowIsNotItsOwnDuplicate()
{
    seed();
    openItemsOf(1);
    // Two taps on a row open it for editing.
    TAP_ROW(window, "itemsList", 0);
    TAP_ROW(window, "itemsList", 0);
    QCOMPARE(probe->page(), int(ShopWindow::ItemEditPage));
    auto *note = probe->child<QLabel>("itemDuplicateNote");
    QVERIFY(!note->isVisible());
    auto *field = probe->child<QLineEdit>("itemNameEdit");
    // Selected so that typing replaces "Milk" instead of adding to it.
    field->selectAll();
    type(field, "BREAD");
    QCOMPARE(note->text(), QStringLiteral("Already on this list: Bread × 1"));
    QVERIFY(note->isVisible());
    // Renaming is no add: there is nothing to raise instead.
    QVERIFY(!probe->child<QPushButton>("itemRaiseAmountButton")->isVisible());
}

void TstSuggest::addAgainTicksAndAddsInOneGo()
{
    seed();
    openItemsOf(1);
    CLICK(window, "itemsAddAgainButton");
    auto *panel = probe->child<QWidget>("addAgainPanel");
    QVERIFY(panel->isVisible());
    // The finished list of this store, less what the list has (milk, in another case); not the
    // market's list, not the unfinished one.
    QCOMPARE(UiDriver::rowTexts(window, "addAgainList"), QStringList({ "Butter", "Jam" }));
    // While the panel is open the page's own OK is off, and the panel's Add stays off until
    // something is ticked.
    QVERIFY(!probe->child<QPushButton>("itemsOkButton")->isEnabled());
    QVERIFY(!probe->child<QPushButton>("addAgainAddButton")->isEnabled());
    TAP_ROW(window, "addAgainList", 1);
    // 2 is Qt::Checked; one tap is enough in this list.
    QCOMPARE(probe->child<QListWidget>("addAgainList")->item(1)->data(Qt::CheckStateRole).toInt(),
             2);
    CLICK(window, "addAgainAddButton");
    QVERIFY(!panel->isVisible());
    QVERIFY(probe->child<QPushButton>("itemsOkButton")->isEnabled());
    auto *list = probe->child<QListWidget>("itemsList");
    QCOMPARE(UiDriver::rowTexts(window, "itemsList"), QStringList({ "Milk", "Bread", "Jam" }));
    // Jam brings along the amount it had on the finished list, 3.
    QCOMPARE(list->item(2)->data(Qt::UserRole + 1).toInt(), 3);
    QCOMPARE(list->item(2)->data(Qt::UserRole).toInt(), 0);
    // Nothing is stored before OK, as with every other change on the page.
    QCOMPARE(Sql::value("select count(*) from purchase where shoplistid = 1").toInt(), 2);
    CLICK(window, "itemsOkButton");
    QCOMPARE(Sql::column("select name || '×' || amount from purchase where shoplistid = 1 order "
                         "by id"),
             QStringList({ "Milk×2", "Bread×1", "Jam×3" }));
    // Offered again, Jam is on the list now.
    CLICK(window, "listGoodsButton");
    CLICK(window, "itemsAddAgainButton");
    QCOMPARE(UiDriver::rowTexts(window, "addAgainList"), QStringList({ "Butter" }));
}

void TstSuggest::addAgainByKeyboard()
{
    seed();
    openItemsOf(1);
    CLICK(window, "itemsAddAgainButton");
    auto *list = probe->child<QListWidget>("addAgainList");
    // Focus may arrive only after some events have run, and the keys below rely on the list having
    // it, so wait for it.
    QTRY_COMPARE(QApplication::focusWidget(), list);
    // The first row is current on opening, so this ticks Butter. Jam is then ticked and unticked
    // again, which leaves Butter alone for Return to add.
    QTest::keyClick(list, Qt::Key_Space);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Space);
    QTest::keyClick(list, Qt::Key_Space);
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(!probe->child<QWidget>("addAgainPanel")->isVisible());
    QCOMPARE(probe->page(), int(ShopWindow::ItemsPage));
    QCOMPARE(UiDriver::rowTexts(window, "itemsList"), QStringList({ "Milk", "Bread", "Butter" }));
    // Escape closes it without adding and without leaving the page.
    CLICK(window, "itemsAddAgainButton");
    QTRY_COMPARE(QApplication::focusWidget(), list);
    // Butter is on the list by now, so the tick falls on Jam, and Escape must drop it.
    QTest::keyClick(list, Qt::Key_Space);
    QTest::keyClick(list, Qt::Key_Escape);
    QVERIFY(!probe->child<QWidget>("addAgainPanel")->isVisible());
    QCOMPARE(probe->page(), int(ShopWindow::ItemsPage));
    QCOMPARE(UiDriver::rowTexts(window, "itemsList"), QStringList({ "Milk", "Bread", "Butter" }));
}

void TstSuggest::addAgainWithNothingToOffer()
{
    seed();
    // Cheese is the only name on a finished list of the market, and it is on this very list, so
    // nothing is left to offer.
    openItemsOf(3);
    CLICK(window, "itemsAddAgainButton");
    QVERIFY(probe->child<QLabel>("addAgainEmptyNote")->isVisible());
    QVERIFY(!probe->child<QListWidget>("addAgainList")->isVisible());
    QVERIFY(!probe->child<QPushButton>("addAgainAddButton")->isEnabled());
    CLICK(window, "addAgainCancelButton");
    QVERIFY(!probe->child<QWidget>("addAgainPanel")->isVisible());
    QCOMPARE(UiDriver::rowTexts(window, "itemsList"), QStringList({ "Cheese" }));
}

// The constructor takes a TestHome, so QTEST_MAIN, which builds the test object without arguments,
// would not do.
KESTROVA_TEST_MAIN(TstSuggest)
#include "tst_suggest.moc"
