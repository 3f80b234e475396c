/*
 * Gives the window's controls the names that assistive technology reads out. Buttons and the
 * container areas are looked up below the given root by object name, while lists and the degree
 * fields are reached through the window's own member pointers and then checked to lie below that
 * root. A control that is not there is skipped without a message, so the function can run on a
 * root that holds just some of the pages. The root itself must not be null, and names are set in
 * the language in force at the time of the call.
 */
#include "shopwindow.h"

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>

// Buttons that show only a picture, and the lists, get a name a screen reader can say and a
// tooltip for the mouse; fields are named by their buddy labels where the pages build them.
void ShopWindow::nameControls(QWidget *root)
{
    // Looked up once and shared by the many rows below. The result is plain text, so after a
    // language change the function has to run again for the names to follow.
    const QString back = tr("Back");
    const QString help = tr("Help");
    // The first value must match the button's object name letter for letter. A renamed button
    // simply loses its name and tooltip here, with no warning.
    const QList<std::pair<const char *, QString>> names = {
        { "mainOptionsButton", tr("Options") },
        { "mainExitButton", tr("Exit") },
        { "mainHelpButton", help },
        { "mainAboutButton", tr("About") },
        { "shoppingBackButton", back },
        { "shoppingHelpButton", help },
        { "trackingBackButton", back },
        { "trackingHelpButton", help },
        { "storesBackButton", back },
        { "storesHelpButton", help },
        { "itemsBackButton", back },
        { "itemsHelpButton", help },
        { "itemsAddButton", tr("Add item") },
        { "listEditBackButton", back },
        { "listEditHelpButton", help },
        { "listsBackButton", back },
        { "listsHelpButton", help },
        { "listsCreateButton", tr("New list") },
        { "itemBackButton", back },
        { "itemHelpButton", help },
        { "storeListBackButton", back },
        { "storeListHelpButton", help },
        { "storeListAddButton", tr("New store") },
        { "storeEditBackButton", back },
        { "storeEditHelpButton", help },
        { "categoryListBackButton", back },
        { "categoryListHelpButton", help },
        { "categoryListAddButton", tr("New category") },
        { "categoryEditBackButton", back },
        { "categoryEditHelpButton", help },
        { "doShoppingBackButton", back },
        { "doShoppingHelpButton", help },
        { "doShoppingUncheckButton", tr("Untick the current item") },
        { "doShoppingCheckButton", tr("Tick the current item") },
        { "optionsBackButton", back },
        { "optionsHelpButton", help },
        { "trackedListButton", tr("Show as a list") },
        { "trackedMapButton", tr("Show on the map") },
        { "trackedBackButton", back },
        { "trackedHelpButton", help },
        { "gpsTabButton", tr("Coordinates from GPS") },
        { "manualTabButton", tr("Type the coordinates") },
        { "mapTabButton", tr("Place on the map") },
        { "coordsBackButton", back },
        { "coordsHelpButton", help },
    };
    for (const auto &[objectName, name] : names) {
        // The search goes through all levels below root and matches class as well as name, so a
        // control that is not a QPushButton is passed over even if its name fits.
        if (auto *button = root->findChild<QPushButton *>(QString::fromLatin1(objectName))) {
            button->setAccessibleName(name);
            button->setToolTip(name);
        }
    }

    // Pointers are read at the time of the call, so a list created later keeps no name until the
    // next call.
    const QList<std::pair<QListWidget *, QString>> lists = {
        { shopListsList, tr("Shopping lists") },
        { itemsList, tr("Items of the list") },
        { shopList, tr("Stores") },
        { categoryList, tr("Categories") },
        { doShoppingList, tr("Items to buy") },
        { trackedList, tr("Tracked stores") },
    };
    for (const auto &[list, name] : lists) {
        // The pointer test comes first, and a list outside root is left alone. Lists get no
        // tooltip, unlike the buttons.
        if (list && root->isAncestorOf(list))
            list->setAccessibleName(name);
    }

    // The degree form's six fields share two captions; each says which part it holds.
    const QList<std::pair<QLineEdit *, QString>> parts = {
        { latDegreesEdit, tr("Latitude degrees") },  { latMinutesEdit, tr("Latitude minutes") },
        { latSecondsEdit, tr("Latitude seconds") },  { lonDegreesEdit, tr("Longitude degrees") },
        { lonMinutesEdit, tr("Longitude minutes") }, { lonSecondsEdit, tr("Longitude seconds") },
    };
    for (const auto &[field, name] : parts) {
        if (field && root->isAncestorOf(field))
            field->setAccessibleName(name);
    }
    // These are of different classes, so they are looked up as plain QWidget.
    const QList<std::pair<const char *, QString>> areas = {
        { "messageScrollArea", tr("Message") },      { "optionsScrollArea", tr("Options") },
        { "shoppingInfoArea", tr("List") },          { "storesInfoArea", tr("Store") },
        { "listEditFormArea", tr("List") },          { "itemEditFormArea", tr("Item Add/Edit") },
        { "manualFormTabs", tr("Coordinate form") },
    };
    for (const auto &[objectName, name] : areas) {
        if (auto *w = root->findChild<QWidget *>(QString::fromLatin1(objectName)))
            w->setAccessibleName(name);
    }
}
