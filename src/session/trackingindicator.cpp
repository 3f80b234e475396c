/*
 * Keeps a visible sign of tracking on the desktop: a tray icon where a tray exists, else a
 * notification where the notification service is available. show() chooses the form and records it
 * in shown, and update() follows that choice when it refreshes the text. Either sign is built the
 * first time it is needed and kept for later calls, and the Open and Stop choices of both leave
 * through the same signals.
 */
#include "trackingindicator.h"

#include "trackingnotification.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

TrackingIndicator::TrackingIndicator(QObject *parent)
    : QObject(parent)
{
}

TrackingIndicator::~TrackingIndicator()
{
    hide();
    // Its destructor takes the notification down before the bus connection goes.
    delete notification;
    // The tray icon goes before its menu because setContextMenu() does not take ownership of the
    // menu. Both need an explicit delete here: the menu has no parent.
    delete tray;
    delete menu;
}

TrackingIndicator::Kind TrackingIndicator::show(const QString &status)
{
    // While a sign is up, a further call changes only its text, so the form stays the same even if
    // a tray has appeared since.
    if (shown != Kind::None) {
        update(status);
        return shown;
    }
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        showTray(status);
        return shown = Kind::Tray;
    }
    if (!notification) {
        notification = new TrackingNotification(this);
        connect(notification, &TrackingNotification::openRequested, this,
                &TrackingIndicator::openRequested);
        connect(notification, &TrackingNotification::stopRequested, this,
                &TrackingIndicator::stopRequested);
        connect(notification, &TrackingNotification::dismissed, this, [this] {
            // Cleared before the signal goes out, so a receiver that calls show() at once gets a
            // new sign instead of a mere text update.
            shown = Kind::None;
            emit dismissed();
        });
    }
    if (notification->serviceAvailable()) {
        showNotification(status);
        return shown = Kind::Notification;
    }
    return Kind::None;
}

void TrackingIndicator::showTray(const QString &status)
{
    if (!tray) {
        // A QMenu takes only a widget as parent and this class is a plain QObject, so the
        // destructor has to delete the menu.
        menu = new QMenu;
        menu->setObjectName(QStringLiteral("trayMenu"));
        QAction *open = menu->addAction(tr("Open"));
        open->setObjectName(QStringLiteral("trayOpenAction"));
        QAction *stop = menu->addAction(tr("Stop tracking"));
        stop->setObjectName(QStringLiteral("trayStopAction"));
        menu->addSeparator();
        QAction *quit = menu->addAction(tr("Quit"));
        quit->setObjectName(QStringLiteral("trayQuitAction"));
        connect(open, &QAction::triggered, this, [this] { emit openRequested(QString()); });
        connect(stop, &QAction::triggered, this, &TrackingIndicator::stopRequested);
        connect(quit, &QAction::triggered, this, &TrackingIndicator::quitRequested);

        tray = new QSystemTrayIcon(QIcon::fromTheme(QStringLiteral("org.orvell.Kestrova"),
                                                    QIcon(QStringLiteral(":/img/gps.svg"))),
                                   this);
        tray->setObjectName(QStringLiteral("trackingTrayIcon"));
        tray->setContextMenu(menu);
        connect(tray, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger
                        || reason == QSystemTrayIcon::DoubleClick)
                        emit openRequested(QString());
                });
    }
    tray->setToolTip(status);
    tray->show();
}

void TrackingIndicator::showNotification(const QString &status)
{
    notification->show(QStringLiteral("Kestrova"), status, tr("Open"), tr("Stop tracking"));
}

void TrackingIndicator::update(const QString &status)
{
    switch (shown) {
    case Kind::Tray:
        tray->setToolTip(status);
        break;
    case Kind::Notification:
        showNotification(status);
        break;
    case Kind::None:
        break;
    }
}

void TrackingIndicator::hide()
{
    if (tray)
        tray->hide();
    if (notification)
        notification->close();
    // With None recorded, the next show() looks for a tray again.
    shown = Kind::None;
}
