#include "shopwindow.h"

#include "alarmsound.h"
#include "hapticfeedback.h"
#include "mapswidget.h"
#include "pagekit.h"
#include "positionservice.h"
#include "qssettings.h"
#include "remindernotifier.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

void ShopWindow::buildReminderPage()
{
    QWidget *page = addPage();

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

    // The picture beside the first line, not above it: a phone on its side has no row to spare.
    auto *top = new QHBoxLayout;
    top->addWidget(PageKit::picture(page, QStringLiteral("reminderPicture"),
                                    QStringLiteral(":/img/reminder.svg"), QSize(60, 60),
                                    Qt::AlignLeft | Qt::AlignVCenter));
    top->addWidget(intro, 1);
    auto *layout = new QVBoxLayout(page);
    // Tight: the three commands stacked and the two lines of text just fit a phone on its side.
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    layout->addLayout(top);
    layout->addWidget(PageKit::separator(page));
    layout->addWidget(reminderStoreLabel, 1);
    layout->addWidget(PageKit::separator(page));
    // One line tall, or two where a phone's width leaves one too short for the words.
    for (QPushButton *button : { next, stop, shop }) {
        QSizePolicy policy = button->sizePolicy();
        policy.setVerticalPolicy(QSizePolicy::Minimum);
        button->setSizePolicy(policy);
        layout->addWidget(button);
    }
}

void ShopWindow::remindStore()
{
    const TrackedStore &store = trackedStores.first();
    alarmSound->play();
    // On a phone the sound alone is easily missed in a pocket; its feedback service vibrates.
    if (!hapticFeedback)
        hapticFeedback = new HapticFeedback(this);
    hapticFeedback->remind();
    if (gps)
        gps->stopUpdates();
    ensurePage(ReminderPage);
    reminderStoreLabel->setText(
        // One arg() call: a "%1" in the store's name stays text.
        QStringLiteral("%1 (at %2 meters)")
            .arg(store.name, QString::number(double(store.distance), 'f', 2)));
    showPage(ReminderPage);
    window()->raise();
    window()->activateWindow();
    // Most desktops keep a window from raising itself; the notification reaches the user anyway.
    notifyReminder();
    // Hidden, and no notification to carry it: the reminder must still be seen.
    if (inBackground && !QsSettings::instance().notifications())
        leaveBackground(QString());
}

void ShopWindow::notifyReminder()
{
    if (!QsSettings::instance().notifications())
        return;
    if (!reminderNotifier) {
        reminderNotifier = new ReminderNotifier(this);
        connect(reminderNotifier, &ReminderNotifier::answered, this,
                [this](ReminderNotifier::Answer answer, const QString &activationToken) {
                    if (currentPage() != ReminderPage)
                        return;
                    const bool hidden = inBackground;
                    switch (answer) {
                    case ReminderNotifier::Answer::NextStore:
                        skipStore();
                        break;
                    case ReminderNotifier::Answer::StopTracking:
                        stopTracking();
                        break;
                    case ReminderNotifier::Answer::StartShopping:
                        startShoppingGps();
                        break;
                    }
                    // With the window closed, Next Store tracks on unseen and Stop tracking
                    // ends the program; the end of tracking shows the window when it was not
                    // the user's doing.
                    if (hidden && answer != ReminderNotifier::Answer::StartShopping)
                        return;
                    // Answered from outside: bring the window up with the page it led to.
                    leaveBackground(activationToken);
                });
    }
    reminderNotifier->show({ tr("You have a Shopping List for this Store:"),
                             reminderStoreLabel->text(),
                             { tr("Next Store"), tr("Stop tracking"), tr("Start Shopping") } });
}

void ShopWindow::closeReminderNotification()
{
    if (reminderNotifier)
        reminderNotifier->close();
    // Answered: the phone stops vibrating with it.
    if (hapticFeedback)
        hapticFeedback->end();
}

void ShopWindow::skipStore()
{
    ensurePage(TrackingPage);
    ensurePage(TrackedStoresPage);
    closeReminderNotification();
    alarmSound->stop();
    if (!trackedStores.isEmpty())
        trackedStores.removeFirst();
    if (trackedStores.isEmpty()) {
        stopTracking();
        // Tracking ended without the user's Stop: the page says why.
        trackingNoticeLabel->setText(tr("No other store to track: tracking stopped."));
        return;
    }
    showTrackingStatus();
    if (PositionService *service = ensureGps())
        service->startUpdates();
    refreshTrackingPageStatus();
    showPage(TrackingPage);
    showTrackedStoreMarks();
    if (trackedViewStack->currentIndex() == 1)
        trackedMap->setCenter(trackedStores.first().latitude, trackedStores.first().longitude);
}

void ShopWindow::startShoppingGps()
{
    closeReminderNotification();
    alarmSound->stop();
    if (trackedStores.isEmpty())
        return;
    const TrackedStore store = trackedStores.first();
    shoppingByStore = true;
    currentShopListId = store.listId;
    currentStoreId = store.storeId;
    ensurePage(ShoppingPage);
    listNameLabel->setText(store.listName);
    // The reminded list is the active one as fully as one chosen on the lists page: its store,
    // its state, Edit and Goods.
    refreshShoppingPage();
    stopTracking();
    startShopping();
}

void ShopWindow::stopTracking()
{
    ensurePage(TrackingPage);
    closeReminderNotification();
    alarmSound->stop();
    trackingActive = false;
    clearNoPositionWord();
    trackingNoticeLabel->clear();
    refreshTrackingPageStatus();
    trackStopButton->setEnabled(false);
    trackStartButton->setEnabled(true);
    trackCriteriaBox->setEnabled(true);
    showTrackingStatus();
    // Positions that go on without tracking (GPS kept active) come at the usual pace again.
    if (gps)
        gps->setWantedInterval(PositionService::usualUpdateIntervalMs);
    if (!gpsAutoStart) {
        if (gps)
            gps->stopUpdates();
        hasGpsPosition = false;
    }
    showPage(TrackingPage);
    if (inBackground) {
        // The sign says that tracking goes on; it no longer does. What comes next is decided
        // once the answer that stopped it has shown the window, or not.
        hideTrackingIndicator();
        QTimer::singleShot(0, this, &ShopWindow::trackingEndedInBackground);
    }
}
