// The help texts of every page and the about text. They are the program's manual and are built
// anew on each call, so a language change shows them translated at once.
#include "shopwindow.h"

#include "qssettings.h"

#include <QStringList>

namespace {

// A bare resource path for showMessage(), not an image tag such as picture() makes. The page helps
// share it, while mainPageAbout() passes info.png in its place.
const QString helpPicture = QStringLiteral(":/img/question.png");

// Collects a help body line by line; the lines end up joined by the page's break text.
class HelpText
{
public:
    // The parameters bear the same names as the members. In the initialiser list the name outside
    // the brackets is the member and the one inside is the parameter, so both get their value.
    HelpText(const QString &boldOpen, const QString &boldClose)
        : boldOpen(boldOpen)
        , boldClose(boldClose)
    {
    }

    // Static, because it needs no bold marks and no lines. That lets doShoppingHelp() place
    // pictures in the middle of a sentence. The file name is taken relative to :/img/, so
    // "back.svg" becomes ":/img/back.svg", and it has to be plain Latin-1.
    static QString picture(const char *file)
    {
        return QStringLiteral("<img src=\":/img/%1\" width=24 height=24>").arg(QLatin1String(file));
    }
    // Returns the marked text and adds no line, so bold words can stand inside a longer line, as
    // the version number does in mainPageAbout(). Use bold() for a line that is bold as a whole.
    QString inBold(const QString &text) const { return boldOpen + text + boldClose; }

    // The line is stored as it comes, without escaping. Text from outside the program has to be
    // escaped by the caller, as mainPageAbout() does with the address.
    void text(const QString &line) { lines << line; }
    // An empty entry has breaks on both sides once joined: "a", "", "b" becomes a, two breaks, b,
    // which shows as one blank line.
    void empty() { lines << QString(); }
    void bold(const QString &line) { lines << inBold(line); }
    // A picture of the button the line talks about, then what that button does.
    void item(const char *file, const QString &line)
    {
        // The dash is added here, so the texts passed in must not begin with one.
        lines << picture(file) + QStringLiteral(" - ") + line;
    }

    // Puts the break between lines only, with none before the first or after the last. With no
    // lines the result is empty. The collected lines stay as they are, so joining twice gives the
    // same text.
    QString join(const QString &lineBreak) const { return lines.join(lineBreak); }

private:
    // Held as copies, so the collector does not depend on how long the strings passed to it live.
    QString boldOpen;
    QString boldClose;
    // Order of the calls is order on the page; nothing sorts or regroups the lines later.
    QStringList lines;
};

} // namespace

// Shows the pattern the other helps follow: collect lines in a local HelpText, join them with the
// window's break text and hand title, body, picture and page to showMessage(). The collector is
// local, so nothing carries over from one call to the next.
void ShopWindow::mainPageHelp()
{
    HelpText h(htmlBoldOpen, htmlBoldClose);
    // The English text is also the key of its translation. Changing one letter or space makes the
    // lookup miss and the line appear in English until the translation files are updated too.
    h.text(tr("You are on a Main Page of the App."));
    h.empty();
    h.bold(tr("Main buttons here:"));
    h.item("shopping-cart.svg", tr("Shopping page, shopping Lists management;"));
    h.item("reminder.svg", tr("Reminders over GPS tracking of closest to You Stores;"));
    h.item("market.png", tr("Stores management page."));
    h.empty();
    h.bold(tr("Toolbar buttons:"));
    h.item("tools.svg", tr("Options page;"));
    h.item("question.png", tr("this page;"));
    h.item("info.png", tr("About page."));
    // The title is looked up apart from the body, so it needs a translation of its own. The last
    // argument must be the constant of the page that this help describes.
    showMessage(tr("Main Page"), h.join(htmlBreak), helpPicture, MainPage);
}

// Differs from the page helps in mixing translated text with values: the version, the Qt version
// and the report address. These are joined on outside tr(), so a new value does not change a
// translation key.
void ShopWindow::mainPageAbout()
{
    // The address comes from the settings file, so it must not be able to add markup.
    // A setting, so a packager can point it elsewhere without a rebuild.
    const QString address = QsSettings::instance().reportAddress().toHtmlEscaped();
    HelpText h(htmlBoldOpen, htmlBoldClose);
    // Left out of tr(), so the program's name reads the same in every language.
    h.bold(QStringLiteral("Kestrova"));
    h.empty();
    h.text(tr("This program is intended to help a User not forget about all the planned shoppings "
              "and make shopping process itself more handy."));
    h.empty();
    // The space after the colon is part of the translated text; a translation that drops it runs
    // the words into the version number.
    h.text(tr("Program version: ") + h.inBold(QStringLiteral(KESTROVA_VERSION))
           + QStringLiteral(" for Linux"));
    // The Qt this binary was built against, not whatever happens to be loaded at run time.
    h.text(tr("Developed with: ")
           + h.inBold(QStringLiteral("Qt ") + QLatin1String(QT_VERSION_STR)));
    // One arg() call fills both %1 marks, the link's target and its visible text, so the two
    // cannot differ. The address was escaped before this point, which also covers double quotes,
    // so a quote in it does not close the href value early.
    h.text(tr("Send reports to: ")
           + h.inBold(QStringLiteral("<a href=\"mailto:%1\">%1</a>").arg(address)));
    // Passes MainPage, as mainPageHelp() does, but with its own picture.
    showMessage(tr("About Kestrova"), h.join(htmlBreak), QStringLiteral(":/img/info.png"),
                MainPage);
}

// Belongs to ShoppingPage, the summary of the selected list. The overview of the lists has its own
// help in shopListsHelp().
void ShopWindow::shopListPageHelp()
{
    HelpText h(htmlBoldOpen, htmlBoldClose);
    h.text(tr("You are on a Shopping Page."));
    h.empty();
    // Neighbouring literals are joined by the compiler into one string and one translation key.
    // Wrapping them elsewhere changes nothing, but losing the space at a seam changes both the
    // text and the key.
    h.text(tr("Here You can see information about selected Shopping List. First text Line - name "
              "of the List. Second Line - store to which this list is bounded. And third line - "
              "is a state of the List (it depends of the state  of an Items in a list - "
              "checked/unchecked, etc...)"));
    h.empty();
    h.bold(tr("Main buttons here:"));
    h.item("check-list.svg",
           tr("Begin shopping with selected list (check/uncheck goods in a list);"));
    h.item("listList.png",
           tr("View all created lists, make one of them active, add new or delete existing;"));
    h.item("edit.svg", tr("Edit properties of selected shopping list;"));
    h.item("shopping-cart.svg", tr("Add or delete goods in the current shopping list."));
    h.empty();
    h.bold(tr("Toolbar buttons:"));
    // "This Help page;" and "this Help page;" are two separate keys, both in use among these
    // helps. Turning one into the other here makes this line depend on the other translation.
    h.item("question.png", tr("This Help page;"));
    // Says Home page where most other helps say previous page; shopsHelp() uses the same text, so
    // both share one translation.
    h.item("back.svg", tr("Back to Home page."));
    showMessage(tr("Shoppings"), h.join(htmlBreak), helpPicture, ShoppingPage);
}

// Shows the same text whether tracking is running or not; the method reads no state, so the
// conditions for a reminder have to be spelled out in words.
void ShopWindow::trackingPageHelp()
{
    HelpText h(htmlBoldOpen, htmlBoldClose);
    h.text(tr("You are on a Reminders page."));
    h.empty();
    // The 250 meters are plain words here, not taken from a constant. If the program's limit
    // changes, this text and its translations have to be changed by hand.
    h.text(tr("Reminders works by means of GPS tracking. Here You can select what kind of Stores "
              "must be tracked. And program will remind You when distance to one of that stores "
              "become 250 meters or less. Sound for the reminders You can set on the Options "
              "page. If Your device have no GPS functions - reminders will not work."));
    // No empty() comes before this line, so it follows the previous one after a single break.
    h.text(tr("And there is one important thing about reminder functioning: only those Stores "
              "will be tracked, which have bouded Shopping Lists (and that lists must not be "
              "fully checked). And of course program can not track Stores, which does not have "
              "GPS coordinates."));
    h.empty();
    h.bold(tr("Reminders criteria:"));
    // The three lines refer to the choices by their place on the page, so moving a choice there
    // means reordering these lines and rewording their first words.
    h.text(tr("First line (All...) - means that all stores with active shopping lists will be "
              "tracked;"));
    h.text(tr("Second line (filter by Category) - pressing button under this option let You "
              "select only one category of Stores to track on;"));
    h.text(tr("Third line (one specific Store) - You select only one Store to track."));
    h.empty();
    h.bold(tr("Main buttons:"));
    h.item("eye.svg",
           tr("will show You all the Stores matching selected critaria sortde by distance to "
              "them;"));
    // The closing semicolon is part of the text, as are the full stops that end a list. Moving an
    // item to another place in its list can therefore mean a new text and a new translation key.
    h.item("start.png",
           tr("start GPS tracking with selected criteria (also GPS tracking function can be "
              "started automatically for all Stores by defualt - You can do it on the Options "
              "page);"));
    h.empty();
    h.bold(tr("Buttons:"));
    h.item("stop.svg", tr("will stop GPS tracking in any way."));
    h.empty();
    h.bold(tr("Toolbar buttons:"));
    h.item("question.png", tr("this Help page;"));
    h.item("back.svg", tr("back to previous page."));
    showMessage(tr("Reminders (GPS tracking)"), h.join(htmlBreak), helpPicture, TrackingPage);
}

// The help for StoresPage, which shows one selected store; the list to choose from is covered by
// magazinListHelp().
void ShopWindow::shopsHelp()
{
    HelpText h(htmlBoldOpen, htmlBoldClose);
    h.text(tr("You are on a Stores Page."));
    h.empty();
    h.text(tr("Here You can see information about selected Store. First text Line - name of the "
              "Store. Second Line - category of the Store. And third line - is a distance to "
              "selected shop (this function will work only if device is GPS capable and it is "
              "Enabled in the Options)."));
    h.empty();
    h.bold(tr("Main buttons here:"));
    h.item("storeList.svg",
           tr("View all entered Stores, make one of them active, add new or delete existing;"));
    h.item("plus.svg", tr("Enter information about new Store;"));
    h.item("edit.svg", tr("Edit properties of selected Store;"));
    h.empty();
    h.bold(tr("Toolbar buttons:"));
    h.item("question.png", tr("This Help page;"));
    h.item("back.svg", tr("Back to Home page."));
    showMessage(tr("Stores"), h.join(htmlBreak), helpPicture, StoresPage);
}

// Covers ItemsPage, the items of one list. Editing a single item is left to addItemHelp().
void ShopWindow::editItemsListHelp()
{
    HelpText h(htmlBoldOpen, htmlBoldClose);
    h.text(tr("You are on an Items List Page."));
    h.empty();
    h.text(tr("Here You can create and manage items of an Active Shopping List. At the header of "
              "this window You can see a List Caption. From this window You can Add a new Item "
              "to the List and call the Editor for selected Item "));
    h.empty();
    h.bold(tr("List usage:"));
    h.text(tr("Double clicking of selected item will bring an Edit page for the Item."));
    // item() can follow text() under one heading, since both just add a line; only a line about a
    // button needs a picture.
    h.item("plus.svg", tr("will bring an Edit page for the New Item."));
    h.item("commit.png", tr("will save all changes to the List and go back to the previuos page."));
    h.empty();
    h.bold(tr("Toolbar buttons:"));
    h.item("question.png", tr("This Help page;"));
    h.item("back.svg", tr("Back to previous page."));
    showMessage(tr("Items List"), h.join(htmlBreak), helpPicture, ItemsPage);
}

// Covers ListEditPage, where the list's properties are changed and not its items.
void ShopWindow::shopListEditHelp()
{
    HelpText h(htmlBoldOpen, htmlBoldClose);
    h.text(tr("You are on a Shopping List Edit Page."));
    h.empty();
    h.text(tr("Here You can edit parameters of an Active Shopping List. You can change a List "
              "caption and bound List to a Store. Also it is possible from this page to clear "
              "all check-marks from all the Items in a current Shopping List."));
    h.empty();
    h.bold(tr("Controls from top to bottom:"));
    // Place and description are two tr() texts joined into one line, so each can be translated or
    // reworded without touching the other. The space after the dash stands in the first of them.
    h.text(tr("First control (Edit field) - ")
           + tr("Shopping List caption (it can not be empty);"));
    h.text(tr("Second control (a Button) - ")
           + tr("shows the Store to which this List is bounded. Pressing it will let You choose "
                "another Store."));
    h.text(tr("Third control (a Button) - ")
           + tr("pressing it will uncheck all previously marked items in the current list."));
    h.empty();
    h.bold(tr("Buttons at the bottom bottom:"));
    h.item("commit.png", tr("confirm changes and back to the previous page;"));
    h.item("trash.svg", tr("completly delete Active Shopping list."));
    h.empty();
    h.bold(tr("Toolbar buttons:"));
    h.item("question.png", tr("This Help page;"));
    h.item("back.svg", tr("Back to previous page."));
    showMessage(tr("Shopping List Edit"), h.join(htmlBreak), helpPicture, ListEditPage);
}

// Belongs to ShoppingListsPage, where one of the lists is made active. Column order is described
// in words, so it has to follow the columns of the list itself.
void ShopWindow::shopListsHelp()
{
    HelpText h(htmlBoldOpen, htmlBoldClose);
    h.text(tr("You are on a Shopping Lists Page."));
    h.empty();
    h.text(tr("Here You can view Your Shopping lists, select one of them (make it Active), or "
              "create a New One. In the first column - displayed Lists Caption; second column - "
              "Store name, to which this list is bounded"));
    h.empty();
    h.bold(tr("Main buttons here:"));
    h.item("plus.svg", tr("Create new Shopping List;"));
    // Both sentences are passed as one line, so the remark on double clicking stays beside its
    // button without a break of its own.
    h.item("commit.png",
           tr("Make selected list Active and return to previous page. Double clicking on a "
              "selected item does the same thing."));
    h.empty();
    h.bold(tr("Toolbar buttons:"));
    h.item("question.png", tr("This Help page;"));
    h.item("back.svg", tr("Back to previous page."));
    showMessage(tr("Shopping Lists"), h.join(htmlBreak), helpPicture, ShoppingListsPage);
}

// Covers ItemEditPage for new and existing items alike; the text does not depend on which of the
// two is open.
void ShopWindow::addItemHelp()
{
    HelpText h(htmlBoldOpen, htmlBoldClose);
    h.text(tr("Here You can edit item's parameters. Or You can delete current Item from the "
              "List. "));
    h.empty();
    h.bold(tr("Main controls (top to bottom):"));
    h.text(tr("Edit field - Name of an Item;"));
    h.text(tr("Number Edit field - desired amount of Items that You want to buy."));
    h.empty();
    h.bold(tr("Main buttons:"));
    // addShopHelp() and addCategoryHelp() use the very same text, so one translation serves all
    // three pages.
    h.item("commit.png", tr("save all changes;"));
    h.item("trash.svg", tr("delete current Item from the List."));
    h.empty();
    h.bold(tr("Toolbar buttons:"));
    h.item("question.png", tr("This Help page;"));
    h.item("back.svg", tr("Back to previous page."));
    showMessage(tr("Item Add/Edit"), h.join(htmlBreak), helpPicture, ItemEditPage);
}

// Goes by a different word than the rest, but it is the help for StoreListPage, the list of
// stores.
void ShopWindow::magazinListHelp()
{
    HelpText h(htmlBoldOpen, htmlBoldClose);
    h.text(tr("Here You can select Store, or add a New One."));
    h.empty();
    h.bold(tr("List usage:"));
    h.item("plus.svg", tr("will bring an Edit page for the New Store."));
    h.item("commit.png", tr("save all changes and return back to the previuos page."));
    // "The same thing" points back to the commit.png line just above, so the two have to stay
    // together and in this order.
    h.text(tr("(double clicking of selected item will do the same thing)"));
    h.empty();
    h.bold(tr("Toolbar buttons:"));
    h.item("question.png", tr("This Help page;"));
    h.item("back.svg", tr("Back to previous page."));
    showMessage(tr("Stores List"), h.join(htmlBreak), helpPicture, StoreListPage);
}

// Covers StoreEditPage and names its controls from top to bottom, so the order of the lines has to
// match the layout.
void ShopWindow::addShopHelp()
{
    HelpText h(htmlBoldOpen, htmlBoldClose);
    h.text(tr("Here You can edit selected Store properties."));
    h.empty();
    h.bold(tr("Main controls (top to bottom):"));
    h.text(tr("Edit field - Name of the Store;"));
    h.text(tr("Button - displays Category for the Store and let You select another."));
    h.text(tr("Button - let You set GPS coordinates for the Store:"));
    // These three cases are listed together, whatever state GPS is in at the moment. They carry
    // their own leading dash, as they go through text() and have no picture.
    h.text(tr(" - if GPS is available and enabled - when You press this button program will "
              "automaticaly get current coords and save them to edited Store;"));
    h.text(tr(" - if GPS is avaliable and disabled - when You press this button program will let "
              "You to enter GPS coords manually;"));
    h.text(tr(" - if GPS is not available - this button is disabled."));
    h.empty();
    h.bold(tr("Main buttons:"));
    h.item("commit.png", tr("save all changes;"));
    h.item("trash.svg", tr("remove all information about current Store."));
    h.empty();
    h.bold(tr("Toolbar buttons:"));
    h.item("question.png", tr("This Help page;"));
    h.item("back.svg", tr("Back to previous page."));
    showMessage(tr("Store Add/Edit"), h.join(htmlBreak), helpPicture, StoreEditPage);
}

// On CategoryListPage a double click opens the edit page, while magazinListHelp() describes it as
// doing the same as the commit button.
void ShopWindow::categoryListHelp()
{
    HelpText h(htmlBoldOpen, htmlBoldClose);
    h.text(tr("Here You can manage Categories (select one or Add a New one)."));
    h.empty();
    h.bold(tr("List usage:"));
    h.text(tr("Double clicking of selected Category will bring an Edit page for it."));
    h.item("plus.svg", tr("will bring an Edit page for the New Category."));
    h.item("commit.png", tr("will save all changes and go back to the previuos page."));
    h.empty();
    h.bold(tr("Toolbar buttons:"));
    h.item("question.png", tr("This Help page;"));
    h.item("back.svg", tr("Back to previous page."));
    showMessage(tr("Category List"), h.join(htmlBreak), helpPicture, CategoryListPage);
}

// The help for CategoryEditPage. It has one field to describe, so a plain sentence takes the place
// of a list of controls.
void ShopWindow::addCategoryHelp()
{
    HelpText h(htmlBoldOpen, htmlBoldClose);
    h.text(tr("Here You can edit Category properties. Or You can Delete current category."));
    h.empty();
    h.text(tr("There is only one Edit field here - Name of the Category."));
    h.empty();
    h.bold(tr("Main buttons:"));
    h.item("commit.png", tr("save all changes;"));
    h.item("trash.svg", tr("delete current Category."));
    h.empty();
    h.bold(tr("Toolbar buttons:"));
    h.item("question.png", tr("this Help page;"));
    h.item("back.svg", tr("back to previous page."));
    showMessage(tr("Add/Edit Category"), h.join(htmlBreak), helpPicture, CategoryEditPage);
}

// Belongs to DoShoppingPage, where items are ticked off. It also explains why one unticked item
// matters: the list then still counts for reminders, which ties in with the condition given in
// trackingPageHelp().
void ShopWindow::doShoppingHelp()
{
    HelpText h(htmlBoldOpen, htmlBoldClose);
    h.text(tr("Here You can check/uncheck bought goods. When You check one of the items it will "
              "be moved below last unchecked item. Also remember that even one unchecked item "
              "makes the list to be still active - i.e. this list still can be used in a "
              "reminders."));
    h.text(tr("At the header of this window there is a name of Shopping List."));
    h.empty();
    // The sentence is put together from a translated start and two pictures with fixed
    // punctuation. The pictures therefore come last in every language, and a translation has to be
    // worded to lead up to them.
    h.text(tr("You can check/uncheck items by double clicking on them or with the buttons ")
           + HelpText::picture("check_sign_fill.svg") + QStringLiteral(", ")
           + HelpText::picture("check_sign_empt.svg") + QStringLiteral("."));
    h.item("commit.png", tr("will save all changes and return back to Shopping Page."));
    h.empty();
    h.bold(tr("Toolbar buttons:"));
    h.item("question.png", tr("this Help page;"));
    h.item("back.svg", tr("back to previous page."));
    showMessage(tr("Do Shopping"), h.join(htmlBreak), helpPicture, DoShoppingPage);
}

// Follows the groups of the options page: GPS, alarm, then language, each under a bold heading.
void ShopWindow::optionsPageHelp()
{
    HelpText h(htmlBoldOpen, htmlBoldClose);
    h.text(tr("Here You can Enable/Disable GPS, change AutoStart settings, select Sound and "
              "Language"));
    h.empty();
    h.bold(tr("GPS settings:"));
    h.text(tr("This settings will be fully disabled if device have no GPS."));
    h.text(tr("Here You can: "));
    h.text(tr(" - disable GPS. In this case You can edit GPS coordinates of the Stores manually, "
              "and can not start tracking."));
    h.text(tr(" - set GPS to be always active (while program is running) - this will help "
              "program to get current coords faster, but consumes more power."));
    // Autostart is described together with its need for active GPS; if that rule changes in the
    // program, this sentence has to change with it.
    h.text(tr(" - set Stores tracking to autostart - then GPS tracking will automatically be "
              "launched on programs start. This option can not be turned on without GPS being "
              "active."));
    h.empty();
    h.bold(tr("Alarm settings:"));
    h.text(tr("Here You can press a button and select a music file which will be played when "
              "program shows You a reminder (when tracking is successfully finished)."));
    h.empty();
    h.bold(tr("Interface languge:"));
    h.text(tr("Here You can:"));
    h.text(tr(" - let program to AutoDetect language based on a systems locale;"));
    h.text(tr(" - manually select which one translation to use."));
    // Tells the user when a new language takes effect. Help bodies are built on each call, so one
    // opened after the switch comes out in the new language.
    h.text(tr("Selected translation will be loaded right after You exit the Options."));
    h.empty();
    h.bold(tr("Toolbar buttons:"));
    h.item("question.png", tr("This Help page;"));
    h.item("back.svg", tr("Back to previous page."));
    showMessage(tr("Options"), h.join(htmlBreak), helpPicture, OptionsPage);
}

// Covers both views of TrackedStoresPage, list and map, in one text, so it need not know which of
// them is showing.
void ShopWindow::trackingListHelp()
{
    HelpText h(htmlBoldOpen, htmlBoldClose);
    // Three separately translated parts make up one line, with the last in bold. The first two end
    // in a space that keeps the sentences apart.
    h.text(tr("Here You can vew tracked Stores, sorted by distance from current location. ")
           + tr("Also Your current position and position of the closest store can be viewed on a "
                "Map. ")
           + h.inBold(tr("(Be Aware - map data is downloaded from the Internet)")));
    h.empty();
    h.bold(tr("Switching Views:"));
    h.item("eye.svg", tr("switch to List View;"));
    h.item("map_icon.svg",
           tr("switch to Map View (this view is available only when GPS is active)."));
    h.empty();
    h.bold(tr("List usage:"));
    h.text(tr("You can observe this list to test selected criteria (when tracking is inactive)."));
    // The 3 seconds are written into the text, like the distance in trackingPageHelp(), and do not
    // follow any timer setting.
    h.text(tr("And when tracking is activated - You can monitor through this list changes in "
              "distances to the tracked Stores. List updates every 3 seconds."));
    h.empty();
    h.bold(tr("Map usage:"));
    // The first part is word for word the one in gpsEnterHelp(), so both maps share its
    // translation. Only the second part, on the context menu, differs between the two pages.
    h.text(tr("You can move map by draggin it. On tap & hold - a context menu appears. ")
           + tr("From this context menu there are 2 options: position map on Your current "
                "location or position on a closest store."));
    h.empty();
    h.bold(tr("Toolbar buttons:"));
    h.item("question.png", tr("This Help page;"));
    h.item("back.svg", tr("Back to previous page."));
    showMessage(tr("Tracking"), h.join(htmlBreak), helpPicture, TrackedStoresPage);
}

// Belongs to CoordinatesPage. The three ways to set a position are first listed with their
// pictures and then explained in the same order, so a new way needs a line in both places.
void ShopWindow::gpsEnterHelp()
{
    HelpText h(htmlBoldOpen, htmlBoldClose);
    h.text(tr("Here You can set GPS coordinates for store. There are 3 ways:"));
    h.empty();
    h.item("gps.svg", tr("get coordinates from GPS;"));
    h.item("gps_ed.svg", tr("manually enter longitude and latitude;"));
    h.item("map_icon.svg", tr("choose location on a Map."));
    h.empty();
    h.bold(tr("Getting coords from GPS:"));
    h.text(tr("Here displayed current store coordinates and the only one button to request new "
              "coordinates from GPS system."));
    h.empty();
    h.bold(tr("Manual editing:"));
    // The two forms hold the same position: 50.5 degrees in the single number is 50 degrees, 30
    // minutes and 0 seconds in the other.
    h.text(tr("On a first page coordinates is enetered in a form of single floating number "
              "representing degrees, one for Longitude and one for Latitude."));
    h.text(tr("On a second page coordinates is enetered in more common way with degrees, minutes "
              "and seconds."));
    h.text(tr("Numbers on both pages are synchronized - You can enter coords in one form and then "
              "view how it looks in another form."));
    h.empty();
    // The warning about downloads is part of this heading's text, while trackingListHelp() has it
    // as a bold end of its opening line, so the two are translated separately.
    h.bold(tr("Map view (Be Aware - map data is downloaded from the Internet):"));
    h.text(tr("You can move map by draggin it. On tap & hold - a context menu appears. ")
           + tr("From this context menu there are 2 options: set clicked point as store location "
                "and center map by GPS coordinates."));
    h.empty();
    h.bold(tr("Toolbar buttons:"));
    h.item("question.png", tr("This Help page;"));
    h.item("back.svg", tr("Back to previous page."));
    // A short title for a page with three tabs; the body, not the title, tells them apart.
    showMessage(tr("Coords input"), h.join(htmlBreak), helpPicture, CoordinatesPage);
}
