#include "shopwindow.h"

// Pages whose subsystems are not in the program yet: each keeps its place in the stack, so
// every index already means what it will mean.

void ShopWindow::buildShoppingPage()
{
    addPage();
}

void ShopWindow::buildTrackingPage()
{
    addPage();
}

void ShopWindow::buildStoresPage()
{
    addPage();
}

void ShopWindow::buildItemsPage()
{
    addPage();
}

void ShopWindow::buildListEditPage()
{
    addPage();
}

void ShopWindow::buildShoppingListsPage()
{
    addPage();
}

void ShopWindow::buildItemEditPage()
{
    addPage();
}

void ShopWindow::buildStoreListPage()
{
    addPage();
}

void ShopWindow::buildStoreEditPage()
{
    addPage();
}

void ShopWindow::buildCategoryListPage()
{
    addPage();
}

void ShopWindow::buildCategoryEditPage()
{
    addPage();
}

void ShopWindow::buildDoShoppingPage()
{
    addPage();
}

void ShopWindow::buildOptionsPage()
{
    addPage();
}

void ShopWindow::buildTrackedStoresPage()
{
    addPage();
}

void ShopWindow::buildReminderPage()
{
    addPage();
}

void ShopWindow::buildCoordinatesPage()
{
    addPage();
}
