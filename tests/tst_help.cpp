// The help and about texts: each help button shows its own page's text on the message page,
// and OK goes back to the page that owns the button.
#include "pagekit.h"
#include "qssettings.h"
#include "shopwindowprobe.h"
#include "testhome.h"
#include "uidriver.h"

#include <QSettings>

// Drives a real shop window the way a user would and checks the text, title and picture that come
// up on the message page. Each test row gets a fresh window and probe from init, and cleanup
// destroys both and drops the stored report address, so rows do not influence each other. A test
// opens a page, clicks a button, reads the message labels through the probe, and in the navigation
// tests clicks OK and checks which page follows. One table of pages, buttons and slots feeds both
// navigation tests. The settings are shared with the window through the application's own
// organization and application names.
class TstHelp : public QObject
{
    Q_OBJECT

public:
    // Only a reference to the home is kept, so it must outlive this object.
    explicit TstHelp(TestHome &home)
        : home(home)
    {
    }

private slots:
    // Runs once before the first test and not between rows, which is why cleanup has to remove the
    // one setting these tests write.
    void initTestCase() { home.wipe(); }
    void init();
    void cleanup();
    void helpButtonShowsItsOwnText_data();
    void helpButtonShowsItsOwnText();
    // Reuses the whole table, so a new row is tested both by clicking its button and by calling
    // its slot by name. Each test fetches only the columns it needs.
    void returnPageIsTheOwnerWhereverAsked_data() { helpButtonShowsItsOwnText_data(); }
    void returnPageIsTheOwnerWhereverAsked();
    void mainHelpBodyIsExact();
    void mixedLinesArePutTogetherPieceByPiece_data();
    void mixedLinesArePutTogetherPieceByPiece();
    void aboutNamesThisBuild();
    void aboutOffersTheReportAddress_data();
    void aboutOffersTheReportAddress();

private:
    // Returns the label's raw markup, not the rendered text, so line breaks appear as "<br>" and
    // escaped characters as entities.
    QString body() const { return probe->labelText(QStringLiteral("messageTextLabel")); }
    // Each call makes a short-lived object that ends with the full statement, and its destructor
    // writes out pending changes. QSettings cannot be copied, so this return by value relies on
    // the object being built directly in the caller.
    static QSettings settings()
    {
        return QSettings(QString::fromLatin1(QsSettings::organizationName()),
                         QString::fromLatin1(QsSettings::applicationName()));
    }

    TestHome &home;
    ShopWindow *window = nullptr;
    ShopWindowProbe *probe = nullptr;
};

// Called before every data row, so the seventeen rows of the help table each start from a newly
// built window with no page history.
void TstHelp::init()
{
    window = new ShopWindow;
    window->resize(800, 480);
    window->show();
    probe = new ShopWindowProbe(*window);
}

void TstHelp::cleanup()
{
    // The probe was built on the window, so it goes first, while the window still exists.
    delete probe;
    delete window;
    // Cleanup also runs after a failed row, so a custom address cannot leak into the next one.
    // Removing a key that was not set does nothing.
    settings().remove(QStringLiteral("ReportAddress"));
}

void TstHelp::helpButtonShowsItsOwnText_data()
{
    // Values in a row are streamed in the order of these columns and must match their types, hence
    // the int casts on the page constants. String literals are accepted for the QString columns.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("firstLine");
    // Counts "<br>" separators, not lines: a text with 10 breaks has 11 lines, blank ones
    // included.
    QTest::addColumn<int>("breaks");

    const QString help = QStringLiteral(":/img/question.png");
    QTest::newRow("main") << int(ShopWindow::MainPage) << "mainHelpButton"
                          << "mainPageHelp"
                          << "Main Page" << help << "You are on a Main Page of the App." << 10;
    // Shares its owner with the row above, so OK must lead back to the main page here too. It is
    // the one row with a different picture.
    QTest::newRow("about") << int(ShopWindow::MainPage) << "mainAboutButton"
                           << "mainPageAbout"
                           << "About Kestrova"
                           << ":/img/info.png"
                           << "<b>Kestrova</b>" << 6;
    QTest::newRow("shopping") << int(ShopWindow::ShoppingPage) << "shoppingHelpButton"
                              << "shopListPageHelp"
                              << "Shoppings" << help << "You are on a Shopping Page." << 12;
    QTest::newRow("tracking") << int(ShopWindow::TrackingPage) << "trackingHelpButton"
                              << "trackingPageHelp"
                              << "Reminders (GPS tracking)" << help
                              << "You are on a Reminders page." << 19;
    QTest::newRow("stores") << int(ShopWindow::StoresPage) << "storesHelpButton"
                            << "shopsHelp"
                            << "Stores" << help << "You are on a Stores Page." << 11;
    QTest::newRow("items") << int(ShopWindow::ItemsPage) << "itemsHelpButton"
                           << "editItemsListHelp"
                           << "Items List" << help << "You are on an Items List Page." << 11;
    QTest::newRow("list edit") << int(ShopWindow::ListEditPage) << "listEditHelpButton"
                               << "shopListEditHelp"
                               << "Shopping List Edit" << help
                               << "You are on a Shopping List Edit Page." << 15;
    QTest::newRow("lists") << int(ShopWindow::ShoppingListsPage) << "listsHelpButton"
                           << "shopListsHelp"
                           << "Shopping Lists" << help << "You are on a Shopping Lists Page." << 10;
    QTest::newRow("item edit")
        << int(ShopWindow::ItemEditPage) << "itemHelpButton"
        << "addItemHelp"
        << "Item Add/Edit" << help
        << "Here You can edit item's parameters. Or You can delete current Item from the List. "
        << 12;
    QTest::newRow("store list") << int(ShopWindow::StoreListPage) << "storeListHelpButton"
                                << "magazinListHelp"
                                << "Stores List" << help
                                << "Here You can select Store, or add a New One." << 9;
    QTest::newRow("store edit") << int(ShopWindow::StoreEditPage) << "storeEditHelpButton"
                                << "addShopHelp"
                                << "Store Add/Edit" << help
                                << "Here You can edit selected Store properties." << 16;
    QTest::newRow("category list")
        << int(ShopWindow::CategoryListPage) << "categoryListHelpButton"
        << "categoryListHelp"
        << "Category List" << help
        << "Here You can manage Categories (select one or Add a New one)." << 9;
    QTest::newRow("category edit")
        << int(ShopWindow::CategoryEditPage) << "categoryEditHelpButton"
        << "addCategoryHelp"
        << "Add/Edit Category" << help
        << "Here You can edit Category properties. Or You can Delete current category." << 10;
    QTest::newRow("do shopping")
        << int(ShopWindow::DoShoppingPage) << "doShoppingHelpButton"
        << "doShoppingHelp"
        << "Do Shopping" << help
        << "Here You can check/uncheck bought goods. When You check one of the items it will "
           "be moved below last unchecked item. Also remember that even one unchecked item "
           "makes the list to be still active - i.e. this list still can be used in a "
           "reminders."
        << 8;
    QTest::newRow("options") << int(ShopWindow::OptionsPage) << "optionsHelpButton"
                             << "optionsPageHelp"
                             << "Options" << help
                             << "Here You can Enable/Disable GPS, change AutoStart settings, "
                                "select Sound and Language"
                             << 20;
    // The first line runs up to the first "<br>", however long it is, and takes in the bold markup
    // inside it.
    QTest::newRow("tracked stores")
        << int(ShopWindow::TrackedStoresPage) << "trackedHelpButton"
        << "trackingListHelp"
        << "Tracking" << help
        << "Here You can vew tracked Stores, sorted by distance from current location. Also "
           "Your current position and position of the closest store can be viewed on a Map. "
           "<b>(Be Aware - map data is downloaded from the Internet)</b>"
        << 15;
    QTest::newRow("coordinates") << int(ShopWindow::CoordinatesPage) << "coordsHelpButton"
                                 << "gpsEnterHelp"
                                 << "Coords input" << help
                                 << "Here You can set GPS coordinates for store. There are 3 ways:"
                                 << 19;
}

void TstHelp::helpButtonShowsItsOwnText()
{
    QFETCH(int, page);
    QFETCH(QString, button);
    QFETCH(QString, title);
    QFETCH(QString, picture);
    QFETCH(QString, firstLine);
    QFETCH(int, breaks);

    // The owning page is opened first so that the button is clicked where it belongs, and the page
    // to return to is known.
    probe->showPage(page);
    CLICK(window, button);
    QCOMPARE(probe->page(), int(ShopWindow::MessagePage));
    QCOMPARE(probe->labelText("messageTitleLabel"), title);
    const QPixmap shown = probe->child<QLabel>("messageIconLabel")->pixmap();
    // Two null images compare equal, so without this check a missing picture could pass the
    // comparison below.
    QVERIFY(!shown.isNull());
    // QPixmap has no equality operator, so both sides are turned into images. The expected one is
    // scaled by the same helper to 60 by 60, since a different size alone would make them unequal.
    QCOMPARE(shown.toImage(), PageKit::scaledPicture(picture, QSize(60, 60)).toImage());
    const QString text = body();
    // Takes the piece before the first break: "A<br><br>B" gives "A". The comparison is exact,
    // including trailing blanks such as the one in the item edit row.
    QCOMPARE(text.section(QStringLiteral("<br>"), 0, 0), firstLine);
    QCOMPARE(text.count(QStringLiteral("<br>")), breaks);
    // Together with the count this fixes the layout: a text that lost an inner break but gained
    // one at the end would still have the right count.
    QVERIFY2(!text.endsWith(QStringLiteral("<br>")), "no break after the last line");

    CLICK(window, "messageOkButton");
    QCOMPARE(probe->page(), page);
}

void TstHelp::returnPageIsTheOwnerWhereverAsked()
{
    QFETCH(int, page);
    QFETCH(QString, slot);
    QFETCH(QString, title);

    // Asked while some other page is shown, OK still goes to the page owning the button.
    const int elsewhere
        = page == ShopWindow::MainPage ? int(ShopWindow::StoresPage) : int(ShopWindow::MainPage);
    // The main and about rows start from the stores page, all others from the main page, so the
    // starting page is never the expected one. A slot that merely returned to the previously shown
    // page would fail.
    probe->showPage(elsewhere);
    // The slot is found by its name at run time, and the call returns false if no such slot
    // exists, so a renamed slot fails here. The window lives in this thread, so the slot has
    // finished before the next line.
    QVERIFY(QMetaObject::invokeMethod(window, slot.toLatin1().constData()));
    QCOMPARE(probe->labelText("messageTitleLabel"), title);
    CLICK(window, "messageOkButton");
    QCOMPARE(probe->page(), page);
}

void TstHelp::mainHelpBodyIsExact()
{
    CLICK(window, "mainHelpButton");
    // Compares the entire text, which also covers the order of lines, picture paths and sizes that
    // the table leaves out. Its 10 breaks agree with the main row there.
    const QString expected = QStringLiteral(
        "You are on a Main Page of the App.<br>"
        "<br>"
        "<b>Main buttons here:</b><br>"
        "<img src=\":/img/shopping-cart.svg\" width=24 height=24> - "
        "Shopping page, shopping Lists management;<br>"
        "<img src=\":/img/reminder.svg\" width=24 height=24> - "
        "Reminders over GPS tracking of closest to You Stores;<br>"
        "<img src=\":/img/market.png\" width=24 height=24> - Stores management page.<br>"
        "<br>"
        "<b>Toolbar buttons:</b><br>"
        "<img src=\":/img/tools.svg\" width=24 height=24> - Options page;<br>"
        "<img src=\":/img/question.png\" width=24 height=24> - this page;<br>"
        "<img src=\":/img/info.png\" width=24 height=24> - About page.");
    QCOMPARE(body(), expected);
}

void TstHelp::mixedLinesArePutTogetherPieceByPiece_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("button");
    // Index of the line counted from zero, with blank lines included. In the main help text, 0 is
    // the opening sentence, 1 the blank line and 2 the bold heading.
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("expected");

    // Two pictures without the " - " part, with untranslated punctuation between.
    QTest::newRow("do shopping, marks")
        << int(ShopWindow::DoShoppingPage) << "doShoppingHelpButton" << 3
        << "You can check/uncheck items by double clicking on them or with the buttons "
           "<img src=\":/img/check_sign_fill.svg\" width=24 height=24>, "
           "<img src=\":/img/check_sign_empt.svg\" width=24 height=24>.";
    // Two texts run together with nothing between them.
    QTest::newRow("list edit, first control")
        << int(ShopWindow::ListEditPage) << "listEditHelpButton" << 5
        << "First control (Edit field) - Shopping List caption (it can not be empty);";
    // Keeps the double blank of the original text.
    QTest::newRow("shopping, third line")
        << int(ShopWindow::ShoppingPage) << "shoppingHelpButton" << 2
        << "Here You can see information about selected Shopping List. First text Line - name "
           "of the List. Second Line - store to which this list is bounded. And third line - "
           "is a state of the List (it depends of the state  of an Items in a list - "
           "checked/unchecked, etc...)";
    QTest::newRow("coordinates, map usage")
        << int(ShopWindow::CoordinatesPage) << "coordsHelpButton" << 15
        << "You can move map by draggin it. On tap & hold - a context menu appears. From this "
           "context menu there are 2 options: set clicked point as store location and center "
           "map by GPS coordinates.";
}

void TstHelp::mixedLinesArePutTogetherPieceByPiece()
{
    QFETCH(int, page);
    QFETCH(QString, button);
    QFETCH(int, line);
    QFETCH(QString, expected);

    probe->showPage(page);
    CLICK(window, button);
    // Splitting keeps empty pieces, so blank lines hold their index. An index past the end yields
    // an empty string, which fails the comparison instead of stopping the program.
    QCOMPARE(body().split(QStringLiteral("<br>")).value(line), expected);
}

void TstHelp::aboutNamesThisBuild()
{
    // Each check below passes the whole text as its failure message, so a mismatch shows what was
    // really displayed.
    CLICK(window, "mainAboutButton");
    const QString text = body();
    // The Qt it was built with, not the one the old handset program was made with.
    QVERIFY2(text.contains(QStringLiteral("Developed with: <b>Qt " QT_VERSION_STR "</b><br>")),
             qPrintable(text));
    // Finding the right line does not rule out an old one left beside it, so the outdated text is
    // checked for separately.
    QVERIFY2(!text.contains(QStringLiteral("4.6.3")), qPrintable(text));
    // The release's own number, written out: a build that forgot it would show 0.1.0.
    QVERIFY2(text.contains(QStringLiteral("Program version: <b>1.2.0</b> for Linux<br>")),
             qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("Maemo")), qPrintable(text));
}

void TstHelp::aboutOffersTheReportAddress_data()
{
    // A QVariant, so that "not set" can be told from any stored text: an invalid value means the
    // key is left out of the settings.
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<QString>("shown");

    // With nothing stored, the about text must fall back to the built-in address.
    QTest::newRow("default") << QVariant() << "kestrova@orvell.org";
    QTest::newRow("own address") << QVariant("bugs@example.org") << "bugs@example.org";
    // The expected value is the escaped form, because the label's markup is compared. Unescaped,
    // the tags would be taken as formatting and the address would not appear as typed.
    QTest::newRow("markup") << QVariant("<b>x</b>@y") << "&lt;b&gt;x&lt;/b&gt;@y";
    // The address also stands inside the quoted href value, where a bare quote would end the
    // attribute early. It must therefore become an entity as well.
    QTest::newRow("quote") << QVariant("a\"onclick=x@y") << "a&quot;onclick=x@y";
}

void TstHelp::aboutOffersTheReportAddress()
{
    QFETCH(QVariant, setting);
    QFETCH(QString, shown);

    // Written after the window exists: the address is read when the about text is built.
    if (setting.isValid())
        settings().setValue(QStringLiteral("ReportAddress"), setting);
    CLICK(window, "mainAboutButton");
    // Index -1 selects the piece after the last break, so this also requires the address line to
    // be the final one.
    const QString lastLine = body().section(QStringLiteral("<br>"), -1);
    // Both %1 marks are replaced by the same argument, so the link target and the visible text
    // must carry the same escaped address.
    QCOMPARE(lastLine,
             QStringLiteral("Send reports to: <b><a href=\"mailto:%1\">%1</a></b>").arg(shown));
}

// The class with Q_OBJECT is defined in this source file, so its generated moc code is included
// below, after the full definition it needs.
KESTROVA_TEST_MAIN(TstHelp)
#include "tst_help.moc"
