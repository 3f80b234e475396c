// The window builds its main page at start and every other page the first time it is wanted:
// what exists before and after, that a page is made once, and that the entry points into a
// page not built yet find it built.
#include "datadir.h"
#include "shopwindowprobe.h"
#include "testhome.h"
#include "uidriver.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

// Checks that ShopWindow makes its pages lazily, by looking at the page stack before and after a
// page is wanted. init shows a new window for each case and wraps it in a probe, and cleanup
// deletes both, so no case sees pages that another case built. The cases reach a page by showing
// it through the probe, by invoking a slot by name or by clicking, then ask isPageBuilt and look
// controls up by object name. The two _data methods feed the table-driven cases. The flag behind
// buildEveryPageAtStart outlives a window, so it has to be set before a window is made and cleared
// after the case.
class TstPageBuild : public QObject
{
    Q_OBJECT

public:
    explicit TstPageBuild(TestHome &home)
        : home(home)
    {
    }

private slots:
    void init();
    void cleanup();
    void pagesWaitForTheirFirstUse_data();
    void pagesWaitForTheirFirstUse();
    void everyPageBuiltAtStartOnRequest();
    void entryPointsFindTheirPageBuilt_data();
    void entryPointsFindTheirPageBuilt();
    void promptsBuildOnlyTheirOwnPage();
    void languageChangeReachesPagesBuiltAfterIt();

private:
    // Held by reference, so the TestHome has to outlive this object.
    TestHome &home;
    // Owned here through a raw pointer: init makes it, cleanup deletes it, and two cases replace
    // it halfway.
    ShopWindow *window = nullptr;
    // Made from *window, so each new window needs a new probe.
    ShopWindowProbe *probe = nullptr;
};

void TstPageBuild::init()
{
    // Wiped before the window exists, so that the window starts without what an earlier case
    // stored.
    home.wipe();
    window = UiDriver::showWindow();
    QVERIFY(window);
    probe = new ShopWindowProbe(*window);
}

void TstPageBuild::cleanup()
{
    // The probe goes before the window it was made from. Both pointers are cleared, so a later
    // delete finds null, which does nothing, if init stops before making new ones.
    delete probe;
    probe = nullptr;
    delete window;
    window = nullptr;
    // Reset here and not in the case that sets it: a failed check returns from the case at once,
    // but cleanup still runs, and the next init must get a window with pages unbuilt.
    ShopWindow::buildEveryPageAtStart() = false;
}

// Each row names a page number, the object name its place in the stack carries from the start, and
// one control that exists only once the page is built. The main page has no row, as it is built
// with the window and would break the count of two built pages.
void TstPageBuild::pagesWaitForTheirFirstUse_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("pageName");
    QTest::addColumn<QString>("control");
    QTest::newRow("shopping") << int(ShopWindow::ShoppingPage) << "shoppingPage"
                              << "listNameLabel";
    QTest::newRow("tracking") << int(ShopWindow::TrackingPage) << "trackingPage"
                              << "trackStartButton";
    QTest::newRow("stores") << int(ShopWindow::StoresPage) << "storesPage"
                            << "shopNameLabel";
    QTest::newRow("items") << int(ShopWindow::ItemsPage) << "itemsPage"
                           << "itemsList";
    QTest::newRow("list edit") << int(ShopWindow::ListEditPage) << "listEditPage"
                               << "listCaptionEdit";
    QTest::newRow("lists") << int(ShopWindow::ShoppingListsPage) << "shoppingListsPage"
                           << "shopListsList";
    QTest::newRow("item") << int(ShopWindow::ItemEditPage) << "itemEditPage"
                          << "itemNameEdit";
    QTest::newRow("store list") << int(ShopWindow::StoreListPage) << "storeListPage"
                                << "shopList";
    QTest::newRow("store edit") << int(ShopWindow::StoreEditPage) << "storeEditPage"
                                << "shopNameEdit";
    QTest::newRow("category list") << int(ShopWindow::CategoryListPage) << "categoryListPage"
                                   << "categoryList";
    QTest::newRow("category edit") << int(ShopWindow::CategoryEditPage) << "categoryEditPage"
                                   << "categoryNameEdit";
    QTest::newRow("message") << int(ShopWindow::MessagePage) << "messagePage"
                             << "messageTitleLabel";
    QTest::newRow("do shopping") << int(ShopWindow::DoShoppingPage) << "doShoppingPage"
                                 << "doShoppingList";
    QTest::newRow("options") << int(ShopWindow::OptionsPage) << "optionsPage"
                             << "gpsEnabledCheck";
    QTest::newRow("wait") << int(ShopWindow::WaitPage) << "waitPage"
                          << "waitNoticeLabel";
    QTest::newRow("confirm") << int(ShopWindow::ConfirmPage) << "confirmPage"
                             << "confirmYesButton";
    QTest::newRow("tracked stores") << int(ShopWindow::TrackedStoresPage) << "trackedStoresPage"
                                    << "trackedViewStack";
    QTest::newRow("reminder") << int(ShopWindow::ReminderPage) << "reminderPage"
                              << "reminderStoreLabel";
    QTest::newRow("coordinates") << int(ShopWindow::CoordinatesPage) << "coordinatesPage"
                                 << "coordsTabStack";
}

void TstPageBuild::pagesWaitForTheirFirstUse()
{
    QFETCH(int, page);
    QFETCH(QString, pageName);
    QFETCH(QString, control);
    // The stack holds every page number with its name from the start, the main page built.
    QCOMPARE(probe->stack()->count(), int(ShopWindow::PageCount));
    // Kept for the whole case: the page must later fill this same widget and not replace it.
    QWidget *placeholder = probe->stack()->widget(page);
    QCOMPARE(placeholder->objectName(), pageName);
    QVERIFY(window->isPageBuilt(ShopWindow::MainPage));
    QVERIFY(probe->child<QPushButton>("mainShoppingButton"));
    // Starts at 1 because page 0 is the main page, the one page already built.
    for (int other = 1; other < ShopWindow::PageCount; ++other)
        QVERIFY2(!window->isPageBuilt(other), qPrintable(QString::number(other)));
    // The name is in the stack but the control is not, and the placeholder has no child widgets at
    // all. Together they show that the page is empty, whatever isPageBuilt says.
    QVERIFY(!probe->child<QWidget>(control));
    QVERIFY(placeholder->findChildren<QWidget *>().isEmpty());

    // Shown: built in its own place of the stack, and only that page.
    probe->showPage(page);
    QCOMPARE(probe->page(), page);
    // A QPointer turns null when its widget is destroyed. If a later visit built the page again,
    // the comparison below would fail even if the new control landed at the old address.
    QPointer<QWidget> made = probe->child<QWidget>(control);
    QVERIFY(made);
    // Page numbers are stack indexes, so a page inserted beside its placeholder would shift the
    // pages after it.
    QCOMPARE(probe->stack()->widget(page), placeholder);
    QVERIFY(placeholder->isAncestorOf(made));
    // Visible only if every parent up to the window is shown as well.
    QVERIFY(made->isVisible());
    int built = 0;
    for (int other = 0; other < ShopWindow::PageCount; ++other)
        built += window->isPageBuilt(other) ? 1 : 0;
    // The main page and the one just shown: for the stores row, MainPage and StoresPage give 1 + 1
    // = 2. A page that built a neighbour along with itself would give 3.
    QCOMPARE(built, 2);

    // Shown again, and asked for: the same controls, none twice.
    const int widgets = placeholder->findChildren<QWidget *>().size();
    // Leaves the page first, so that the next call is a real second visit.
    probe->showPage(ShopWindow::MainPage);
    probe->showPage(page);
    // Asking for a page that is already built must change nothing.
    window->ensurePage(page);
    QCOMPARE(probe->child<QWidget>(control), made.data());
    // Searches the whole window, not just the placeholder, and counts: a lookup of a single child
    // would hide a second copy.
    QCOMPARE(window->findChildren<QWidget *>(control).size(), 1);
    QCOMPARE(placeholder->findChildren<QWidget *>().size(), widgets);
}

// What a comparison of first visits runs as the old way: every page with the window.
void TstPageBuild::everyPageBuiltAtStartOnRequest()
{
    // The window from init was made with the flag off and setting the flag does not change it, so
    // it is replaced by one made afterwards.
    delete probe;
    delete window;
    ShopWindow::buildEveryPageAtStart() = true;
    window = UiDriver::showWindow();
    QVERIFY(window);
    probe = new ShopWindowProbe(*window);
    for (int page = 0; page < ShopWindow::PageCount; ++page)
        QVERIFY2(window->isPageBuilt(page), qPrintable(QString::number(page)));
    // Controls are looked up too, so the flag has to have made real contents and not only marked
    // the pages as built.
    QVERIFY(probe->child<QWidget>("coordsMap"));
    QVERIFY(probe->child<QWidget>("reminderStoreLabel"));
    // Building a page must not show it: the window still opens on the main page.
    QCOMPARE(probe->page(), int(ShopWindow::MainPage));
}

void TstPageBuild::entryPointsFindTheirPageBuilt_data()
{
    // The slot is a name because the case invokes it through the meta-object. An empty label means
    // that only the page is checked, not a text on it.
    QTest::addColumn<QString>("slot");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    // Each opens a page that is not built yet and fills it before it shows.
    QTest::newRow("Shopping") << "buyClicked" << int(ShopWindow::ShoppingPage) << "listNameLabel"
                              << "(not selected)";
    QTest::newRow("Shops") << "shopsClicked" << int(ShopWindow::StoresPage) << "shopNameLabel"
                           << "(not selected)";
    QTest::newRow("Reminder") << "trackingClicked" << int(ShopWindow::TrackingPage) << ""
                              << "";
    QTest::newRow("Options") << "optionsClicked" << int(ShopWindow::OptionsPage) << ""
                             << "";
    QTest::newRow("Lists") << "showShoppingLists" << int(ShopWindow::ShoppingListsPage) << ""
                           << "";
    // Beyond opening the page, the slot has to fill it: the state label must already read "Empty"
    // for the new list.
    QTest::newRow("new list") << "listCreateClicked" << int(ShopWindow::ListEditPage)
                              << "listEditStateLabel"
                              << "Empty";
    QTest::newRow("store list") << "viewShopsClicked" << int(ShopWindow::StoreListPage) << ""
                                << "";
    QTest::newRow("new store") << "addShopClicked" << int(ShopWindow::StoreEditPage) << ""
                               << "";
    QTest::newRow("categories") << "showCategoriesClicked" << int(ShopWindow::CategoryListPage)
                                << ""
                                << "";
    QTest::newRow("new category") << "addCategoryClicked" << int(ShopWindow::CategoryEditPage) << ""
                                  << "";
    QTest::newRow("goods") << "listEditClicked" << int(ShopWindow::ItemsPage) << "itemsTitleLabel"
                           << "unknown";
    QTest::newRow("new item") << "addListItemClicked" << int(ShopWindow::ItemEditPage) << ""
                              << "";
    QTest::newRow("coordinates") << "manualEnterGps" << int(ShopWindow::CoordinatesPage)
                                 << "gpsStatusLabel"
                                 << "Coordinates is not Set";
    QTest::newRow("help") << "mainPageHelp" << int(ShopWindow::MessagePage) << "messageTitleLabel"
                          << "Main Page";
    // Opens the same page as the help row, so only the title, "GPS" against "Main Page", tells
    // that the right message was filled in.
    QTest::newRow("GPS failure") << "startGpsFailed" << int(ShopWindow::MessagePage)
                                 << "messageTitleLabel"
                                 << "GPS";
}

void TstPageBuild::entryPointsFindTheirPageBuilt()
{
    QFETCH(QString, slot);
    QFETCH(int, page);
    QFETCH(QString, label);
    QFETCH(QString, text);
    // Without this the row would prove nothing, since the slot could find a page built earlier.
    QVERIFY(!window->isPageBuilt(page));
    // Invoking by name reaches a slot whatever its C++ access, and gives false if no slot has that
    // name. The direct connection runs it before the call returns, so the checks below need no
    // waiting.
    QVERIFY(QMetaObject::invokeMethod(window, slot.toLatin1().constData(), Qt::DirectConnection));
    QCOMPARE(probe->page(), page);
    QVERIFY(window->isPageBuilt(page));
    if (!label.isEmpty())
        QCOMPARE(probe->labelText(label), text);
}

// A message, a question and a wait each build their page alone; the pages they return to stay
// as they were.
void TstPageBuild::promptsBuildOnlyTheirOwnPage()
{
    // The name takes the place of %1 and its & and <b> have to come through as plain characters:
    // "Delete %1?" with "Milk & <b>" reads "Delete Milk & <b>?". The last argument is the page
    // that No returns to.
    probe->askConfirmation("Delete?", "Delete %1?", "Milk & <b>", ShopWindowProbe::backSlot(),
                           ShopWindow::MainPage);
    QCOMPARE(probe->page(), int(ShopWindow::ConfirmPage));
    QCOMPARE(probe->labelText("confirmTextLabel"), QStringLiteral("Delete Milk & <b>?"));
    QVERIFY(!window->isPageBuilt(ShopWindow::MessagePage));
    // No on a question asked before any message was shown.
    CLICK(window, "confirmNoButton");
    QCOMPARE(probe->page(), int(ShopWindow::MainPage));
    QVERIFY(!window->isPageBuilt(ShopWindow::MessagePage));

    probe->showWaitPage();
    QCOMPARE(probe->page(), int(ShopWindow::WaitPage));
    // Cancelling returns to the main page, which was on screen before the wait.
    CLICK(window, "waitCancelButton");
    QCOMPARE(probe->page(), int(ShopWindow::MainPage));

    // A position that stays away while a request waits says so on the wait page, built or not.
    delete probe;
    delete window;
    // The wait page was built above, so only a new window can show that the notice builds it by
    // itself.
    window = UiDriver::showWindow();
    QVERIFY(window);
    probe = new ShopWindowProbe(*window);
    // Sets the window's own state through the reference the probe returns, so the slot runs as if
    // a request were waiting, without a real position source.
    probe->gpsRequestPending() = true;
    QVERIFY(QMetaObject::invokeMethod(window, "noPositionForAWhile", Qt::DirectConnection));
    QVERIFY(window->isPageBuilt(ShopWindow::WaitPage));
    // Only the beginning is compared, which leaves the rest of the notice free to vary.
    QVERIFY(probe->labelText("waitNoticeLabel").startsWith("No position from"));
    probe->gpsRequestPending() = false;
    for (int page : { ShopWindow::ShoppingPage, ShopWindow::MessagePage, ShopWindow::OptionsPage })
        QVERIFY(!window->isPageBuilt(page));
}

// A language change with pages never shown: each comes in the new language, named, when it is
// first built after it.
void TstPageBuild::languageChangeReachesPagesBuiltAfterIt()
{
    if (!QFile::exists(KestrovaData::directory() + "kestrova_ru.qm"))
        QSKIP("this build reads its translation from a data directory that has none");
    CLICK(window, "mainOptionsButton");
    // Checking the radio button only marks the choice; the click on OK applies it.
    probe->child<QRadioButton>("langRussianRadio")->setChecked(true);
    CLICK(window, "optionsOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::MainPage));
    // The rebuild made the main page alone again.
    QTRY_VERIFY(!probe->child<QWidget>("optionsOkButton"));
    // Makes sure that the click below is the first build of the stores page, and so happens after
    // the language change.
    QVERIFY(!window->isPageBuilt(ShopWindow::StoresPage));

    CLICK(window, "mainShopsButton");
    QCOMPARE(probe->page(), int(ShopWindow::StoresPage));
    QCOMPARE(probe->labelText("shopNameLabel"), QStringLiteral("(не выбрано)"));
    auto *back = probe->child<QPushButton>("storesBackButton");
    QVERIFY(back);
    // The accessible name and the tooltip are texts of their own, so a page could translate its
    // labels and still miss them.
    QCOMPARE(back->accessibleName(), QStringLiteral("Назад"));
    QCOMPARE(back->toolTip(), QStringLiteral("Назад"));

    // And back to English: a page built in Russian is built anew, one never built comes in
    // English.
    CLICK(window, "storesBackButton");
    CLICK(window, "mainOptionsButton");
    probe->child<QRadioButton>("langEnglishRadio")->setChecked(true);
    CLICK(window, "optionsOkButton");
    CLICK(window, "mainShopsButton");
    QCOMPARE(probe->labelText("shopNameLabel"), QStringLiteral("(not selected)"));
    // The Russian page's button may live on until the event loop deletes it. Waiting for a single
    // one makes sure that the lookup below finds the new button and not the old.
    QTRY_COMPARE(window->findChildren<QPushButton *>("storesBackButton").size(), 1);
    QCOMPARE(probe->child<QPushButton>("storesBackButton")->accessibleName(),
             QStringLiteral("Back"));
    // This page was not opened in either language before, so it is the "never built" half of the
    // check.
    probe->showPage(ShopWindow::ShoppingListsPage);
    QCOMPARE(probe->child<QListWidget>("shopListsList")->accessibleName(),
             QStringLiteral("Shopping lists"));
}

// The include after it brings in the moc output, which a Q_OBJECT class defined in a .cpp file
// needs.
KESTROVA_TEST_MAIN(TstPageBuild)
#include "tst_pagebuild.moc"
