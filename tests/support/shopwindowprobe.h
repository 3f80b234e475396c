#pragma once

#include "qsshopgps.h"
#include "shopwindow.h"
#include "syncengine.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTest>

// Reads and drives what a test cannot reach through buttons and slots alone: the prompt
// operations and the window's shared state.
class ShopWindowProbe
{
public:
    explicit ShopWindowProbe(ShopWindow &window)
        : w(window)
    {
    }

    QStackedWidget *stack() const { return w.pageStack; }
    int page() const { return w.pageStack->currentIndex(); }
    void showPage(int index) { w.showPage(index); }
    // Pages are built as they are first wanted; a test that looks into pages it has not shown
    // asks for all of them first.
    void buildEveryPage()
    {
        for (int index = 0; index < ShopWindow::PageCount; ++index)
            w.ensurePage(index);
    }

    void showMessage(const QString &title, const QString &text, const QString &picture,
                     int returnPage)
    {
        w.showMessage(title, text, picture, returnPage);
    }
    void askConfirmation(const QString &title, const QString &question, const QString &name,
                         void (ShopWindow::*slot)(), int returnPage)
    {
        w.askConfirmation(title, question, name, slot, returnPage);
    }
    void showWaitPage() { w.showWaitPage(); }
    void showNotSelectedWarning() { w.showNotSelectedWarning(); }
    void showNameEmptyWarning() { w.showNameEmptyWarning(); }

    // Slot pointers for confirmation tests; private slots are reachable only from here.
    static auto backSlot() { return &ShopWindow::backClicked; }
    static auto waitCanceledSlot() { return &ShopWindow::waitingCanceled; }

    int &currentShopListId() { return w.currentShopListId; }
    // The window knows the engine by its interface; the tests link the stack it comes from.
    SyncEngine *syncEngine() const { return static_cast<SyncEngine *>(w.syncEngine); }
    int &currentStoreId() { return w.currentStoreId; }
    int &editedListId() { return w.editedListId; }
    bool &shoppingByStore() { return w.shoppingByStore; }
    int checkedCount() const { return w.checkedCount; }
    int itemsEditReturnPage() const { return w.itemsEditReturnPage; }
    QString listStateName(int state) const { return w.listStateName(state); }

    int &editedStoreId() { return w.editedStoreId; }
    int &currentCategoryId() { return w.currentCategoryId; }
    int storeListReturnPage() const { return w.storeListReturnPage; }
    int storeEditReturnPage() const { return w.storeEditReturnPage; }
    bool &gpsAvailableRef() { return w.gpsAvailable; }
    bool &gpsEnabledRef() { return w.gpsEnabled; }
    bool &hasGpsPositionRef() { return w.hasGpsPosition; }
    bool &coordsSet() { return w.coordsSet; }
    bool distanceRequestPending() const { return w.distanceRequestPending; }
    qreal &editLatitude() { return w.editLatitude; }
    qreal &editLongitude() { return w.editLongitude; }
    qreal &editAltitude() { return w.editAltitude; }
    // The window's position service: null until positions are first wanted. The tests link the
    // positions library, so the service the window loaded is of its class.
    QsShopGps *gps() const { return static_cast<QsShopGps *>(w.gps); }
    // The service, made now if the window has not needed it yet (GPS on or off), for a test
    // that hands it positions itself.
    QsShopGps *loadGps() { return static_cast<QsShopGps *>(w.loadGps()); }

    bool trackingActive() const { return w.trackingActive; }
    // Moves the tracking status's marks into the past, as if ms had gone by without a position.
    void ageTrackingStatus(qint64 ms)
    {
        w.trackingStartedAt -= ms;
        if (w.lastPositionAt)
            *w.lastPositionAt -= ms;
        w.refreshTrackingPageStatus();
    }
    AlarmSound *alarmSound() const { return w.alarmSound; }
    NetworkSession *networkSession() const { return w.networkSession; }

    int maxControlWidth() const { return w.maxControlWidth; }
    int messageReturnPage() const { return w.messageReturnPage; }
    int waitReturnPage() const { return w.waitReturnPage; }
    bool &shoppingAfterSelect() { return w.shoppingAfterSelect; }
    bool &gpsRequestPending() { return w.gpsRequestPending; }
    bool hasGpsPosition() const { return w.hasGpsPosition; }
    bool gpsEnabled() const { return w.gpsEnabled; }
    bool gpsAutoStart() const { return w.gpsAutoStart; }
    bool trackAutoStart() const { return w.trackAutoStart; }
    bool gpsAvailable() const { return w.gpsAvailable; }
    int languageId() const { return w.languageId; }
    QString soundFileName() const { return w.soundFileName; }
    qreal currentLatitude() const { return w.currentLatitude; }
    qreal currentLongitude() const { return w.currentLongitude; }
    qreal currentAltitude() const { return w.currentAltitude; }

    template<class T> T *child(const QString &name) const { return w.findChild<T *>(name); }
    QString labelText(const QString &name) const
    {
        const auto *label = child<QLabel>(name);
        return label ? label->text() : QStringLiteral("<no label %1>").arg(name);
    }

private:
    ShopWindow &w;
};
