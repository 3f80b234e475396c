#include "shopwindow.h"

#include "alarmsound.h"
#include "mapswidget.h"
#include "pagekit.h"
#include "qsshopgps.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

void ShopWindow::buildReminderPage()
{
    QWidget *page = addPage();
    page->setObjectName(QStringLiteral("reminderPage"));

    auto *intro = new QLabel(tr("You have a Shopping List for this Store:"), page);
    intro->setWordWrap(true);
    intro->setAlignment(Qt::AlignCenter);
    reminderStoreLabel = new QLabel(page);
    reminderStoreLabel->setObjectName(QStringLiteral("reminderStoreLabel"));
    reminderStoreLabel->setWordWrap(true);
    reminderStoreLabel->setAlignment(Qt::AlignCenter);
    reminderStoreLabel->setTextFormat(Qt::PlainText);
    reminderStoreLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *next = PageKit::button(page, QStringLiteral("reminderNextButton"), tr("Next Store"),
                                 QStringLiteral(":/img/next.svg"));
    auto *stop = PageKit::button(page, QStringLiteral("reminderStopButton"), tr("Stop tracking"),
                                 QStringLiteral(":/img/stop.svg"));
    auto *shop = PageKit::button(page, QStringLiteral("reminderShopButton"), tr("Start Shopping"),
                                 QStringLiteral(":/img/shopping-cart.svg"));
    connect(next, &QPushButton::clicked, this, &ShopWindow::skipStore);
    connect(stop, &QPushButton::clicked, this, &ShopWindow::stopTracking);
    connect(shop, &QPushButton::clicked, this, &ShopWindow::startShoppingGps);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(PageKit::picture(page, QStringLiteral("reminderPicture"),
                                       QStringLiteral(":/img/reminder.svg"), QSize(60, 60),
                                       Qt::AlignLeft | Qt::AlignVCenter));
    layout->addWidget(PageKit::separator(page));
    layout->addWidget(intro);
    layout->addWidget(reminderStoreLabel, 1);
    layout->addWidget(PageKit::separator(page));
    layout->addWidget(next, 1);
    layout->addWidget(stop, 1);
    layout->addWidget(shop, 1);
}

void ShopWindow::remindStore()
{
    const TrackedStore &store = trackedStores.first();
    alarmSound->play();
    gps->stopUpdates();
    reminderStoreLabel->setText(
        // One arg() call: a "%1" in the store's name stays text.
        QStringLiteral("%1 (at %2 meters)")
            .arg(store.name, QString::number(double(store.distance), 'f', 2)));
    showPage(ReminderPage);
    window()->raise();
    window()->activateWindow();
}

void ShopWindow::skipStore()
{
    alarmSound->stop();
    if (!trackedStores.isEmpty())
        trackedStores.removeFirst();
    if (trackedStores.isEmpty()) {
        stopTracking();
        return;
    }
    showTrackingStatus();
    gps->startUpdates();
    showPage(TrackingPage);
    showTrackedStoreMarks();
    if (trackedViewStack->currentIndex() == 1)
        trackedMap->setCenter(trackedStores.first().latitude, trackedStores.first().longitude);
}

void ShopWindow::startShoppingGps()
{
    alarmSound->stop();
    if (trackedStores.isEmpty())
        return;
    const TrackedStore store = trackedStores.first();
    shoppingByStore = true;
    currentShopListId = store.listId;
    currentStoreId = store.storeId;
    listNameLabel->setText(store.listName);
    stopTracking();
    startShopping();
}

void ShopWindow::stopTracking()
{
    alarmSound->stop();
    trackingActive = false;
    clearNoPositionWord();
    trackStopButton->setEnabled(false);
    trackStartButton->setEnabled(true);
    trackCriteriaBox->setEnabled(true);
    showTrackingStatus();
    if (!gpsAutoStart) {
        gps->stopUpdates();
        hasGpsPosition = false;
    }
    showPage(TrackingPage);
}
