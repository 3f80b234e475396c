#include "shopwindow.h"

// Pages whose subsystems are not in the program yet: each keeps its place in the stack, so
// every index already means what it will mean.

void ShopWindow::buildTrackingPage()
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

