// The whole program by keyboard through the real window: Escape leaves a page, Return presses
// its default button, Space and Return work the list rows, Tab walks the controls as drawn.
#include "shopwindowprobe.h"
#include "testhome.h"
#include "uidriver.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabWidget>
#include <memory>

// Drives the shop window with simulated key presses and checks the page shown, the focused widget
// and the rows in the database. A test builds its window with makeWindow, mostly fills the
// database with seed, reaches a page by button clicks in walk or directly through the probe, and
// then sends keys with key. The window and probe pointers are shared by the helpers, so makeWindow
// has to run before any of them. The Tab tests collect the controls that should take the focus,
// press Tab around the page and compare what was visited. init and cleanup run around each data
// row, so no row sees the window or data of another.
class TstKeyboard : public QObject
{
    Q_OBJECT

public:
    // Keeps a reference, so the TestHome has to outlive this object.
    explicit TstKeyboard(TestHome &home)
        : home(home)
    {
    }

private slots:
    void init();
    void cleanup();
    void escapeLeavesThePage_data();
    void escapeLeavesThePage();
    void returnInTheNameFieldSaves_data();
    void returnInTheNameFieldSaves();
    void returnPressesTheFocusedButtonFirst();
    void spaceAndReturnTickOnTheDoShoppingPage();
    void spaceAndReturnOpenARow_data();
    void spaceAndReturnOpenARow();
    void tabFollowsTheDrawnOrderOnTheMainPage_data();
    void tabFollowsTheDrawnOrderOnTheMainPage();
    void tabReachesEveryControlOfThePageAndNothingElse();
    void tabLeavesEveryGroup_data();
    void tabLeavesEveryGroup();

private:
    // The default is the landscape size; the main page test also passes a portrait one.
    void makeWindow(QSize size = QSize(800, 480));
    void seed();
    void walk(const QStringList &clicks);
    // The key goes where a user's key goes: to the widget with the focus.
    void key(Qt::Key k);
    // Object name of the widget with the focus, or "(none)", which keeps "no focus" apart from a
    // focused widget without a name.
    QString focused() const;
    // The controls of the shown page a Tab should stop at.
    static QList<QWidget *> tabStops(QWidget *page);
    // Maps a radio button to the chosen one of its group, so that visited widgets can be compared
    // with the list from tabStops.
    static QWidget *groupOf(QWidget *w);

    TestHome &home;
    // Owned here and deleted in cleanup; null between tests.
    ShopWindow *window = nullptr;
    // Built on the window and owned here, so it has to go before the window does.
    ShopWindowProbe *probe = nullptr;
};

void TstKeyboard::init()
{
    // The tests count rows exactly, for example two lists after Escape, so leftovers of an earlier
    // row would make them fail.
    home.wipe();
}

void TstKeyboard::cleanup()
{
    // The probe was made from a reference to the window, so it is deleted first. Both pointers are
    // reset because makeWindow can stop before it sets them again, and deleting null does nothing.
    delete probe;
    probe = nullptr;
    delete window;
    window = nullptr;
}

void TstKeyboard::makeWindow(QSize size)
{
    window = UiDriver::showWindow();
    QVERIFY(window);
    window->resize(size);
    // QApplication::focusWidget() looks in the active window. Without activation, and the wait for
    // it, key and focused would find no focus.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    probe = new ShopWindowProbe(*window);
}

void TstKeyboard::seed()
{
    // The tests rely on these ids and names. List 1, 'Weekend', has the three purchases, and the
    // items test expects Bread in second place, as inserted, not first as by name. QSqlQuery()
    // uses the default connection, which has to be open by now. A statement that fails is printed
    // as the message.
    for (const char *row : {
             "insert into category values (1, 'Food')",
             "insert into magazin values (1, 'Corner shop', 1, NULL)",
             "insert into magazin values (2, 'Market', 1, NULL)",
             "insert into shoplist values (1, 'Weekend', 1, 1)",
             "insert into shoplist values (2, 'Party', 2, 1)",
             "insert into purchase values (4, 'Milk', 1, 2, 0)",
             "insert into purchase values (5, 'Bread', 1, 1, 0)",
             "insert into purchase values (6, 'Eggs', 1, 10, 0)",
         })
        QVERIFY2(QSqlQuery().exec(QString::fromLatin1(row)), row);
}

void TstKeyboard::walk(const QStringList &clicks)
{
    // The order counts: each click opens the page, or the tab, that holds the next button.
    for (const QString &name : clicks)
        CLICK(window, name);
}

void TstKeyboard::key(Qt::Key k)
{
    // The focus is looked up anew at each press, because the previous key may have moved it. With
    // no focus the key goes to the window itself.
    QWidget *target = QApplication::focusWidget();
    QTest::keyClick(target ? target : window, k);
}

QString TstKeyboard::focused() const
{
    const QWidget *w = QApplication::focusWidget();
    return w ? w->objectName() : QStringLiteral("(none)");
}

// Each row gives the buttons that open a page, the page number expected there, and the one
// expected after a single Escape. The numbers are plain values of the window's page enum, so
// renumbering the pages means changing these rows.
void TstKeyboard::escapeLeavesThePage_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");

    const QString stores = "mainShopsButton";
    QTest::newRow("shopping") << QStringList { "mainShoppingButton" } << 1 << 0;
    QTest::newRow("tracking") << QStringList { "mainReminderButton" } << 2 << 0;
    QTest::newRow("stores") << QStringList { stores } << 3 << 0;
    QTest::newRow("options") << QStringList { "mainOptionsButton" } << 14 << 0;
    QTest::newRow("items") << QStringList { "mainShoppingButton", "listGoodsButton" } << 4 << 1;
    QTest::newRow("item") << QStringList { "mainShoppingButton", "listGoodsButton",
                                           "itemsAddButton" }
                          << 7 << 4;
    QTest::newRow("lists") << QStringList { "mainShoppingButton", "shoppingListsButton" } << 6 << 1;
    QTest::newRow("list edit") << QStringList { "mainShoppingButton", "listEditButton" } << 5 << 1;
    QTest::newRow("store list") << QStringList { stores, "storesListButton" } << 8 << 3;
    QTest::newRow("store edit") << QStringList { stores, "storesNewButton" } << 9 << 3;
    // Escape goes back one level and not to the main page: from the categories (10) to the store
    // being edited (9), and in the next row from a category (11) to the categories (10).
    QTest::newRow("categories") << QStringList { stores, "storesNewButton", "shopCategoryButton" }
                                << 10 << 9;
    QTest::newRow("category") << QStringList { stores, "storesNewButton", "shopCategoryButton",
                                               "categoryListAddButton" }
                              << 11 << 10;
    QTest::newRow("coordinates") << QStringList { stores, "storesNewButton", "shopCoordsButton" }
                                 << 19 << 9;
    // The map is a tab of the same page 19. Escape on it leaves the whole page for 9 and does not
    // step back to the tab shown before.
    QTest::newRow("coordinates on the map")
        << QStringList { stores, "storesNewButton", "shopCoordsButton", "mapTabButton" } << 19 << 9;
    QTest::newRow("do-shopping") << QStringList { "mainShoppingButton", "shoppingStartButton" }
                                 << 13 << 1;
    QTest::newRow("help text") << QStringList { "mainHelpButton" } << 12 << 0;
    // The question is a page of its own (16). Escape has to count as "no": back to the list edit
    // page (5), with both seeded lists still stored.
    QTest::newRow("delete question: no")
        << QStringList { "mainShoppingButton", "listEditButton", "listDeleteButton" } << 16 << 5;
}

void TstKeyboard::escapeLeavesThePage()
{
    QFETCH(QStringList, clicks);
    QFETCH(int, before);
    QFETCH(int, after);
    makeWindow();
    seed();
    // currentShopListId() gives a reference into the window, so this selects 'Weekend' before the
    // clicks open pages that depend on the current list.
    probe->currentShopListId() = 1;
    walk(clicks);
    // Proves that the clicks arrived; otherwise a walk that got stuck could be taken for a working
    // Escape.
    QCOMPARE(probe->page(), before);
    key(Qt::Key_Escape);
    QCOMPARE(probe->page(), after);
    // Nothing was deleted on the way out.
    QCOMPARE(Sql::value("select count(*) from shoplist").toInt(), 2);
}

// "field" is the edit that must have the focus when the page opens. An "after" of -1 leaves the
// resulting page unchecked. An empty "check" means the new name is looked for in the rows of
// itemsList; otherwise it is a query that must count exactly one row.
void TstKeyboard::returnInTheNameFieldSaves_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("check");

    QTest::newRow("new item") << QStringList { "mainShoppingButton", "listGoodsButton",
                                               "itemsAddButton" }
                              << "itemNameEdit" << 4 << "";
    QTest::newRow("new list") << QStringList { "mainShoppingButton", "shoppingListsButton",
                                               "listsCreateButton" }
                              << "listCaptionEdit" << -1
                              << "select count(*) from shoplist where name = 'Typed'";
    QTest::newRow("new store") << QStringList { "mainShopsButton", "storesNewButton" }
                               << "shopNameEdit" << 3
                               << "select count(*) from magazin where name = 'Typed'";
    QTest::newRow("new category") << QStringList { "mainShopsButton", "storesNewButton",
                                                   "shopCategoryButton", "categoryListAddButton" }
                                  << "categoryNameEdit" << 10
                                  << "select count(*) from category where name = 'Typed'";
}

void TstKeyboard::returnInTheNameFieldSaves()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, field);
    QFETCH(int, after);
    QFETCH(QString, check);
    makeWindow();
    seed();
    probe->currentShopListId() = 1;
    walk(clicks);
    // The page opens ready to type its name.
    QCOMPARE(focused(), field);
    QTest::keyClicks(QApplication::focusWidget(), "Typed");
    // The comparison is exact, so the field has to open empty or with its text selected; a default
    // name left in front of the typed one would fail here.
    QCOMPARE(probe->child<QLineEdit>(field)->text(), QStringLiteral("Typed"));
    key(Qt::Key_Return);
    if (after >= 0)
        QCOMPARE(probe->page(), after);
    if (check.isEmpty())
        QVERIFY(UiDriver::rowTexts(window, "itemsList").contains("Typed"));
    else
        QCOMPARE(Sql::value(check).toInt(), 1);
}

void TstKeyboard::returnPressesTheFocusedButtonFirst()
{
    makeWindow();
    seed();
    probe->currentShopListId() = 1;
    walk({ "mainShoppingButton", "listGoodsButton", "itemsAddButton" });
    QTest::keyClicks(QApplication::focusWidget(), "Typed");
    // Tab on to the cancel arrow: Return there cancels instead of saving.
    auto *back = probe->child<QPushButton>("itemBackButton");
    // Focus is set directly, with the reason a real Tab would give, so the test does not depend on
    // how many controls lie between.
    back->setFocus(Qt::TabFocusReason);
    QCOMPARE(focused(), QStringLiteral("itemBackButton"));
    key(Qt::Key_Return);
    QCOMPARE(probe->page(), int(ShopWindow::ItemsPage));
    // Saving returns to the items list as well, so the page alone would not tell cancel from save.
    // The missing row does.
    QVERIFY(!UiDriver::rowTexts(window, "itemsList").contains("Typed"));
}

void TstKeyboard::spaceAndReturnTickOnTheDoShoppingPage()
{
    makeWindow();
    seed();
    probe->currentShopListId() = 1;
    walk({ "mainShoppingButton", "shoppingStartButton" });
    auto *list = probe->child<QListWidget>("doShoppingList");
    QCOMPARE(list->count(), 3);
    list->setFocus(Qt::TabFocusReason);
    // Taking the focus makes the first row current; Down moves on.
    QCOMPARE(list->currentRow(), 0);
    key(Qt::Key_Down);
    QCOMPARE(list->currentRow(), 1);
    // Reads the database and not the list widget, so a tick counts only once it is stored.
    const auto checkstate = [](int id) {
        return Sql::value(QString("select checkstate from purchase where id = %1").arg(id)).toInt();
    };
    // The purchase id is taken before the key, because ticking moves the row and the same position
    // then holds another item.
    const int second = list->currentItem()->data(Qt::UserRole).toInt();
    key(Qt::Key_Space);
    QCOMPARE(checkstate(second), 1);
    // A ticked row moves to the bought ones at the bottom.
    QCOMPARE(list->item(2)->data(Qt::UserRole).toInt(), second);
    // 2 is Qt::Checked, the view's value; the database stores the same tick as 1.
    QCOMPARE(list->item(2)->data(Qt::CheckStateRole).toInt(), 2);
    // Return ticks the row that is current now; on a ticked row it unticks.
    const int next = list->currentItem()->data(Qt::UserRole).toInt();
    // The current row must not travel down with the ticked item, or the next Return would untick
    // it again.
    QVERIFY(next != second);
    key(Qt::Key_Return);
    QCOMPARE(checkstate(next), 1);
    // Two of the three rows are ticked and sit at the bottom, so the last row is a ticked one
    // whatever their order. Unticking it leaves one tick, which the count below confirms.
    list->setCurrentRow(2);
    const int last = list->currentItem()->data(Qt::UserRole).toInt();
    key(Qt::Key_Return);
    QCOMPARE(checkstate(last), 0);
    QCOMPARE(probe->page(), int(ShopWindow::DoShoppingPage));
    QCOMPARE(Sql::value("select count(*) from purchase where checkstate = 1").toInt(), 1);
    // Escape leaves through the page's own back: the list's state follows the ticks.
    key(Qt::Key_Escape);
    QCOMPARE(probe->page(), int(ShopWindow::ShoppingPage));
    // With one of three items ticked, leaving the page has to store state 2 for the list.
    QCOMPARE(Sql::value("select state from shoplist where id = 1").toInt(), 2);
}

// Each row opens a list, presses "key" on the row whose text is "shows", and expects page "after"
// to show that same text in the widget named by "label", which may be a line edit or a plain
// label.
void TstKeyboard::spaceAndReturnOpenARow_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("shows");
    QTest::addColumn<QString>("label");

    // The second row each time (lists are in name order): Down once from the first row.
    QTest::newRow("items: Return edits") << QStringList { "mainShoppingButton", "listGoodsButton" }
                                         << "itemsList" << int(Qt::Key_Return) << 7 << "Bread"
                                         << "itemNameEdit";
    QTest::newRow("lists: Space chooses")
        << QStringList { "mainShoppingButton", "shoppingListsButton" } << "shopListsList"
        << int(Qt::Key_Space) << 1 << "Weekend"
        << "listNameLabel";
    QTest::newRow("stores: Return chooses") << QStringList { "mainShopsButton", "storesListButton" }
                                            << "shopList" << int(Qt::Key_Return) << 3 << "Market"
                                            << "shopNameLabel";
    // Only one category is seeded, so here the first row is used and Down is not pressed.
    QTest::newRow("categories: Space opens")
        << QStringList { "mainShopsButton", "storesNewButton", "shopCategoryButton" }
        << "categoryList" << int(Qt::Key_Space) << 11 << "Food"
        << "categoryNameEdit";
}

void TstKeyboard::spaceAndReturnOpenARow()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, list);
    // This local hides the member function key(), hence the this-> in the calls below.
    QFETCH(int, key);
    QFETCH(int, after);
    QFETCH(QString, shows);
    QFETCH(QString, label);
    makeWindow();
    seed();
    probe->currentShopListId() = 1;
    walk(clicks);
    auto *rows = probe->child<QListWidget>(list);
    rows->setFocus(Qt::TabFocusReason);
    QCOMPARE(focused(), list);
    QCOMPARE(rows->currentRow(), 0);
    if (rows->count() > 1)
        this->key(Qt::Key_Down);
    // The row's text is checked before the key is pressed, so a wrong sort order fails here and is
    // not mistaken for a row that opens wrongly.
    const QString expected = rows->currentItem()->text();
    QCOMPARE(expected, shows);
    this->key(Qt::Key(key));
    QCOMPARE(probe->page(), after);
    // The lookup gives null when no line edit has this name; the text is then read from a label.
    if (auto *edit = probe->child<QLineEdit>(label))
        QCOMPARE(edit->text(), shows);
    else
        QCOMPARE(probe->labelText(label), shows);
}

void TstKeyboard::tabFollowsTheDrawnOrderOnTheMainPage_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("landscape") << QSize(800, 480);
    QTest::newRow("portrait") << QSize(480, 800);
}

void TstKeyboard::tabFollowsTheDrawnOrderOnTheMainPage()
{
    QFETCH(QSize, size);
    makeWindow(size);
    probe->child<QPushButton>("mainOptionsButton")->setFocus(Qt::TabFocusReason);
    QStringList order { focused() };
    // The page has seven buttons, so the seventh Tab has to arrive at the first one again; the
    // expected list ends with it for that reason.
    for (int i = 0; i < 7; ++i) {
        key(Qt::Key_Tab);
        order << focused();
    }
    QCOMPARE(order,
             QStringList({ "mainOptionsButton", "mainHelpButton", "mainAboutButton",
                           "mainExitButton", "mainShoppingButton", "mainReminderButton",
                           "mainShopsButton", "mainOptionsButton" }));
    // And the order is the one on the screen: each next control is below or right of the last.
    for (int i = 1; i < 7; ++i) {
        const auto *a = probe->child<QWidget>(order.at(i - 1));
        const auto *b = probe->child<QWidget>(order.at(i));
        // Positions are mapped to the window because the buttons may have different parents, whose
        // own coordinates could not be compared.
        const QPoint pa = a->mapTo(window, QPoint());
        const QPoint pb = b->mapTo(window, QPoint());
        // Either direction is enough: the first button of a new row lies further left but lower.
        // The step back from the last button to the first is left out, as it goes up.
        QVERIFY2(pb.y() > pa.y() || pb.x() > pa.x(), qPrintable(order.at(i)));
    }
}

// Hidden widgets are left out, so the page has to be shown, with the wanted tab and form selected,
// before this is called.
QList<QWidget *> TstKeyboard::tabStops(QWidget *page)
{
    QList<QWidget *> stops;
    for (QWidget *w : page->findChildren<QWidget *>()) {
        // Of a group of radio buttons only the chosen one is a Tab stop; arrows move within.
        const auto *radio = qobject_cast<QRadioButton *>(w);
        if (radio && radio->autoExclusive() && !radio->isChecked())
            continue;
        // TabFocus is one bit of the policy, so StrongFocus and WheelFocus pass too. A widget with
        // a focus proxy hands the focus on, like the line edit inside a spin box, and would never
        // be seen as focused itself.
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
            && !w->focusProxy())
            stops << w;
    }
    return stops;
}

// A radio button stands for its group: Shift+Tab enters a group at its last button, Tab at
// the chosen one, and the arrows move within.
QWidget *TstKeyboard::groupOf(QWidget *w)
{
    const auto *radio = qobject_cast<QRadioButton *>(w);
    // Other widgets, and radio buttons that do not exclude each other, stand for themselves.
    if (!radio || !radio->autoExclusive() || !w->parentWidget())
        return w;
    // Auto-exclusive buttons form a group when they share a parent, so only direct children are
    // searched. With A chosen and B last, Shift+Tab lands on B; this returns A, the one tabStops
    // lists, and the group counts as visited.
    for (auto *other :
         w->parentWidget()->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly)) {
        if (other->autoExclusive() && other->isChecked())
            return other;
    }
    return w;
}

void TstKeyboard::tabLeavesEveryGroup_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("page");
    // For the coordinates page: which of its tabs, and which form of the typed one.
    QTest::addColumn<int>("tab");
    // -1 in "tab" and "form" marks a page without these tabs; the test then leaves them alone.
    QTest::addColumn<int>("form");

    for (const Qt::Key key : { Qt::Key_Tab, Qt::Key_Backtab }) {
        const QString way
            = key == Qt::Key_Tab ? QStringLiteral("Tab") : QStringLiteral("Shift+Tab");
        // Starts a row with its key already filled in. The values streamed after the call have to
        // follow the column order: page, tab, form.
        const auto row = [&](const char *what) -> QTestData & {
            return QTest::newRow(qPrintable(way + QStringLiteral(", ") + what)) << int(key);
        };
        // The column holds int and test data must match its column's type exactly, so the page
        // enum is converted here and cast in the rows below.
        const int coords = ShopWindow::CoordinatesPage;
        row("coordinates, decimal form") << coords << 1 << 0;
        row("coordinates, degrees form") << coords << 1 << 1;
        row("coordinates, GPS") << coords << 0 << 0;
        row("coordinates, map") << coords << 2 << 0;
        row("store edit") << int(ShopWindow::StoreEditPage) << -1 << -1;
        row("options") << int(ShopWindow::OptionsPage) << -1 << -1;
        row("tracking") << int(ShopWindow::TrackingPage) << -1 << -1;
        row("tracked stores") << int(ShopWindow::TrackedStoresPage) << -1 << -1;
        row("item edit") << int(ShopWindow::ItemEditPage) << -1 << -1;
    }
}

// Wherever the focus is, Tab (or Shift+Tab) comes round to every control of the page: no
// group (a tab widget, a form in a stack) keeps it.
void TstKeyboard::tabLeavesEveryGroup()
{
    QFETCH(int, key);
    QFETCH(int, page);
    QFETCH(int, tab);
    QFETCH(int, form);
    makeWindow();
    seed();
    probe->currentShopListId() = 1;
    // The options page is opened through the window's own slot, by name, and the others directly
    // by number. The check below covers both ways, including a slot that could not be called.
    if (page == ShopWindow::OptionsPage)
        QMetaObject::invokeMethod(window, "optionsClicked");
    else
        probe->showPage(page);
    QCOMPARE(probe->page(), page);
    if (tab >= 0) {
        // Has to happen before the stops are collected, since tabStops takes only what is visible
        // on the current tab and form.
        probe->child<QStackedWidget>("coordsTabStack")->setCurrentIndex(tab);
        probe->child<QTabWidget>("manualFormTabs")->setCurrentIndex(form);
    }
    QWidget *shown = probe->stack()->currentWidget();
    const QList<QWidget *> stops = tabStops(shown);
    // Without enough stops the loop below would pass while testing little or nothing.
    QVERIFY(stops.size() >= 3);
    const auto id = [](const QWidget *w) {
        return w ? w->objectName() + QLatin1Char('@') + w->metaObject()->className()
                 : QStringLiteral("nothing");
    };
    // Each stop is tried as the starting point, because a group may let the focus out from one of
    // its controls and keep it at another.
    for (QWidget *start : stops) {
        start->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), start);
        QStringList walked;
        QSet<QWidget *> seen;
        // Two rounds and two steps more: 5 stops give 12 presses. The spare ones allow for radio
        // buttons that take the focus on Shift+Tab without being in the list of stops.
        for (qsizetype i = 0; i < stops.size() * 2 + 2; ++i) {
            QWidget *w = QApplication::focusWidget();
            QVERIFY2(w && shown->isAncestorOf(w), qPrintable(id(w)));
            // The widget is recorded before the key is sent, so the starting control itself counts
            // as visited.
            seen << groupOf(w);
            walked << id(w);
            this->key(Qt::Key(key));
        }
        QStringList missed;
        for (QWidget *w : stops) {
            if (!seen.contains(w))
                missed << id(w);
        }
        // The message gives the start, the missed controls and the whole path, which shows where
        // the focus went round in circles.
        QVERIFY2(
            missed.isEmpty(),
            qPrintable(QStringLiteral("from %1 missed %2; walked %3")
                           .arg(id(start), missed.join(' '), walked.join(QLatin1String(" > ")))));
    }
}

// Goes through the pages by number with Tab alone. Tab enters a radio group at its chosen button,
// so unlike tabLeavesEveryGroup this needs no groupOf.
void TstKeyboard::tabReachesEveryControlOfThePageAndNothingElse()
{
    makeWindow();
    seed();
    probe->currentShopListId() = 1;
    for (int index = 0; index < ShopWindow::PageCount; ++index) {
        // The page has to be the shown one before its controls are collected, as isVisible() is
        // false for widgets on the other pages of the stack.
        probe->showPage(index);
        QWidget *page = probe->stack()->widget(index);
        QSet<QString> controls;
        QWidget *first = nullptr;
        for (QWidget *w : page->findChildren<QWidget *>()) {
            // Of a group of radio buttons only the chosen one is a Tab stop; arrows move within.
            const auto *radio = qobject_cast<QRadioButton *>(w);
            if (radio && radio->autoExclusive() && !radio->isChecked())
                continue;
            // The same conditions as in tabStops; a change to what counts as a Tab stop belongs in
            // both places.
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
                && !w->focusProxy()) {
                controls << w->objectName() + '@' + w->metaObject()->className();
                first = first ? first : w;
            }
        }
        // A page without any stop has nothing to walk, and "first" would be null below.
        if (controls.isEmpty())
            continue;
        QWidget *start = QApplication::focusWidget();
        // A focus the page chose for itself on opening is kept as the starting point; only without
        // one is the first control used.
        if (!start || !page->isAncestorOf(start)) {
            first->setFocus(Qt::TabFocusReason);
            start = QApplication::focusWidget();
        }
        QVERIFY2(start && page->isAncestorOf(start), qPrintable(page->objectName()));
        QSet<QString> seen;
        for (int i = 0; i < controls.size() * 2 + 2; ++i) {
            QWidget *w = QApplication::focusWidget();
            // This is the "nothing else" half of the test: at each step the focus must be on a
            // widget inside this page.
            QVERIFY2(w && page->isAncestorOf(w),
                     qPrintable(QStringLiteral("%1: focus left the page for %2")
                                    .arg(page->objectName(), w ? w->objectName() : "nothing")));
            seen << w->objectName() + '@' + w->metaObject()->className();
            key(Qt::Key_Tab);
        }
        // Set difference: the controls that were expected but never had the focus.
        const QSet<QString> missed = controls - seen;
        QVERIFY2(missed.isEmpty(),
                 qPrintable(page->objectName() + ": " + QStringList(missed.values()).join(' ')));
    }
}

// The moc file has to be included after the class, because a Q_OBJECT class defined in a .cpp has
// no header for its generated code to include.
KESTROVA_TEST_MAIN(TstKeyboard)
#include "tst_keyboard.moc"
