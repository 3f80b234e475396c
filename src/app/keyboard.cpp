#include "shopwindow.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

namespace {

// What the keyboard does on each page: Escape clicks the way out, Return the default button,
// the field takes the focus when the page opens. Names are object names on that page; empty
// where the page has no such thing.
struct PageKeys
{
    int page;
    const char *escape;
    const char *defaultButton;
    const char *firstField;
};

constexpr PageKeys pageKeys[] = {
    { ShopWindow::ShoppingPage, "shoppingBackButton", "", "" },
    { ShopWindow::TrackingPage, "trackingBackButton", "", "" },
    { ShopWindow::StoresPage, "storesBackButton", "", "" },
    { ShopWindow::ItemsPage, "itemsBackButton", "itemsOkButton", "" },
    { ShopWindow::ListEditPage, "listEditBackButton", "listSaveButton", "listCaptionEdit" },
    { ShopWindow::ShoppingListsPage, "listsBackButton", "listsSelectButton", "" },
    { ShopWindow::ItemEditPage, "itemBackButton", "itemSaveButton", "itemNameEdit" },
    { ShopWindow::StoreListPage, "storeListBackButton", "storeListSelectButton", "" },
    { ShopWindow::StoreEditPage, "storeEditBackButton", "saveShopButton", "shopNameEdit" },
    { ShopWindow::CategoryListPage, "categoryListBackButton", "categoryListSelectButton", "" },
    { ShopWindow::CategoryEditPage, "categoryEditBackButton", "saveCategoryButton",
      "categoryNameEdit" },
    { ShopWindow::MessagePage, "messageOkButton", "messageOkButton", "" },
    { ShopWindow::DoShoppingPage, "doShoppingBackButton", "doShoppingOkButton", "" },
    { ShopWindow::OptionsPage, "optionsBackButton", "optionsOkButton", "" },
    { ShopWindow::WaitPage, "waitCancelButton", "", "" },
    // A delete is never confirmed by a stray Return; Escape says no.
    { ShopWindow::ConfirmPage, "confirmNoButton", "", "" },
    { ShopWindow::TrackedStoresPage, "trackedBackButton", "trackedOkButton", "" },
    { ShopWindow::CoordinatesPage, "coordsBackButton", "coordsSetButton", "" },
};

const PageKeys *keysOf(int page)
{
    for (const PageKeys &keys : pageKeys) {
        if (keys.page == page)
            return &keys;
    }
    return nullptr;
}

template<class T> T *named(QWidget *page, const char *name)
{
    return *name ? page->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

void collectLayout(QLayout *layout, QList<QWidget *> &order);

// Widgets in the order their layouts draw them; the page boxes only ever run left to right and
// top to bottom, so layout order is reading order in both orientations.
void collectWidget(QWidget *widget, QList<QWidget *> &order)
{
    if (auto *tabs = qobject_cast<QTabWidget *>(widget)) {
        // The bar stands in the chain for its tab widget. The widget itself would stay where
        // it was made, after the page's last button, and hand Tab back to its bar from there:
        // the page's first controls could never be reached again.
        tabs->setFocusPolicy(Qt::NoFocus);
        order << tabs->tabBar();
        for (int i = 0; i < tabs->count(); ++i)
            collectWidget(tabs->widget(i), order);
        return;
    }
    if (widget->focusPolicy() & Qt::TabFocus)
        order << widget;
    if (auto *area = qobject_cast<QScrollArea *>(widget)) {
        if (area->widget())
            collectWidget(area->widget(), order);
        return;
    }
    if (widget->layout())
        collectLayout(widget->layout(), order);
}

void collectLayout(QLayout *layout, QList<QWidget *> &order)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget())
            collectWidget(widget, order);
        else if (QLayout *inner = item->layout())
            collectLayout(inner, order);
    }
}

} // namespace

void ShopWindow::wireKeyboard(int index)
{
    QWidget *page = pageStack->widget(index);
    if (!page->layout())
        return;
    QList<QWidget *> order;
    collectLayout(page->layout(), order);
    for (qsizetype k = 1; k < order.size(); ++k)
        QWidget::setTabOrder(order.at(k - 1), order.at(k));
    // Space and Return on a row do what a second tap does.
    for (QListWidget *list : { shopListsList.data(), itemsList.data(), shopList.data(),
                               categoryList.data(), doShoppingList.data() }) {
        if (list && page->isAncestorOf(list))
            list->installEventFilter(this);
    }
}

void ShopWindow::focusPageField(int index)
{
    const PageKeys *keys = keysOf(index);
    if (!keys)
        return;
    if (auto *field = named<QLineEdit>(pageStack->widget(index), keys->firstField))
        field->setFocus(Qt::OtherFocusReason);
}

bool ShopWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter)
        return QMainWindow::eventFilter(watched, event);
    auto *list = qobject_cast<QListWidget *>(watched);
    if (!list)
        return QMainWindow::eventFilter(watched, event);
    QListWidgetItem *row = list->currentItem();
    if (!row)
        return false;
    if (list == doShoppingList)
        doShoppingItemActivated(row);
    else if (list == itemsList)
        shoppingItemActivated(row);
    else if (list == shopListsList)
        shopListItemActivated(row);
    else if (list == shopList)
        shopItemActivated(row);
    else if (list == categoryList)
        categoryItemActivated(row);
    else
        return false;
    return true;
}

void ShopWindow::keyPressEvent(QKeyEvent *event)
{
    const PageKeys *keys = keysOf(currentPage());
    QWidget *page = pageStack->currentWidget();
    QPushButton *target = nullptr;
    switch (event->key()) {
    case Qt::Key_Escape:
        target = keys ? named<QPushButton>(page, keys->escape) : nullptr;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A button that has the focus is the one meant; otherwise the page's default.
        target = qobject_cast<QPushButton *>(QApplication::focusWidget());
        if (!target || !page->isAncestorOf(target))
            target = keys ? named<QPushButton>(page, keys->defaultButton) : nullptr;
        break;
    default:
        break;
    }
    if (target && target->isVisible() && target->isEnabled()) {
        target->click();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}
