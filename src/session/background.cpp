#include "shopwindow.h"

#include "autostart.h"
#include "pagekit.h"
#include "qssettings.h"
#include "singleinstance.h"
#include "trackingindicator.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

void ShopWindow::closeEvent(QCloseEvent *event)
{
    // A logout's close, or the program's own end, closes for good.
    if (!endingProgram && !qApp->isSavingSession()) {
        if (enterBackground()) {
            event->ignore();
            return;
        }
        // The user wanted reminders with the window closed and this desktop cannot have them:
        // said once, on the window, before tracking ends with it.
        if (noSignForBackground && !noIndicatorAsked) {
            noIndicatorAsked = true;
            event->ignore();
            // Not back to another prompt, whose question this one took the place of.
            const int page = currentPage();
            const bool prompt = page == ConfirmPage || page == MessagePage || page == WaitPage;
            askConfirmation(tr("Close Kestrova"),
                            tr("This desktop has neither a tray nor notifications, so nothing "
                               "could show that Kestrova keeps tracking with its window closed. "
                               "Closing the window ends tracking. Close it?"),
                            QString(), &ShopWindow::endProgram, prompt ? MainPage : page);
            return;
        }
    }
    QMainWindow::closeEvent(event);
}

bool ShopWindow::enterBackground()
{
    noSignForBackground = false;
    if (inBackground)
        return true;
    if (!trackingActive || !databaseOk || !QsSettings::instance().backgroundTracking())
        return false;
    if (!trackingIndicator) {
        trackingIndicator = new TrackingIndicator(this);
        connect(trackingIndicator, &TrackingIndicator::openRequested, this,
                &ShopWindow::leaveBackground);
        connect(trackingIndicator, &TrackingIndicator::stopRequested, this,
                &ShopWindow::stopTracking);
        connect(trackingIndicator, &TrackingIndicator::quitRequested, this,
                &ShopWindow::endProgram);
        // Never tracking unseen: with its sign gone, the window comes back.
        connect(trackingIndicator, &TrackingIndicator::dismissed, this,
                [this] { leaveBackground(QString()); });
    }
    if (trackingIndicator->show(trackingStatusText()) == TrackingIndicator::Kind::None) {
        if (!noIndicatorSaid)
            qWarning("Kestrova: the desktop has neither a tray nor a notification service, so "
                     "nothing could show that tracking goes on; closing the window ends it");
        noIndicatorSaid = true;
        noSignForBackground = true;
        return false;
    }
    inBackground = true;
    // The hidden window is still the program's; only endProgram() ends it now.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    hide();
    return true;
}

void ShopWindow::leaveBackground(const QString &activationToken)
{
    hideTrackingIndicator();
    inBackground = false;
    QGuiApplication::setQuitOnLastWindowClosed(true);
    // On Wayland only the launcher's or the shell's token lets the window take the focus; Qt
    // hands the variable to the compositor at the next activation.
    if (!activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void ShopWindow::hideTrackingIndicator()
{
    if (trackingIndicator)
        trackingIndicator->hide();
}

void ShopWindow::updateTrackingIndicator()
{
    if (inBackground && trackingIndicator)
        trackingIndicator->update(trackingStatusText());
}

void ShopWindow::trackingEndedInBackground()
{
    // Shown again meanwhile (a reminder's Start Shopping), or tracking again.
    if (!inBackground || trackingActive)
        return;
    ensurePage(TrackingPage);
    if (!trackingNoticeLabel->text().isEmpty()) {
        leaveBackground(QString());
        return;
    }
    endProgram();
}

void ShopWindow::endProgram()
{
    endingProgram = true;
    hideTrackingIndicator();
    close();
    QCoreApplication::quit();
}

void ShopWindow::startInBackground()
{
    if (databaseOk && !trackingActive) {
        ensurePage(TrackingPage);
        trackAllRadio->setChecked(true);
        startTracking();
    }
    // What kept tracking from starting is on the page that shows.
    if (!enterBackground())
        leaveBackground(QString());
}

void ShopWindow::waitForLauncher()
{
    QTimer::singleShot(launcherWaitMs, this, [this] {
        if (!isVisible() && !inBackground)
            leaveBackground(QString());
    });
}

void ShopWindow::activateFromLauncher(const QString &activationToken)
{
    leaveBackground(activationToken);
}

void ShopWindow::runDesktopAction(const QString &name, const QString &activationToken)
{
    if (name == QLatin1String("start-tracking")) {
        if (databaseOk && !trackingActive) {
            ensurePage(TrackingPage);
            trackAllRadio->setChecked(true);
            startTracking();
        }
        // Started by the bus for this: tracking goes on hidden, as from login.
        if (!isVisible() && !enterBackground())
            leaveBackground(activationToken);
        else if (!trackingActive)
            leaveBackground(activationToken);
        return;
    }
    if (name == QLatin1String("stop-tracking")) {
        if (trackingActive) {
            // Hidden, the program ends with it.
            stopTracking();
            return;
        }
        // Nothing to stop, and nothing shows: the bus started the program for this alone.
        if (!isVisible())
            endProgram();
    }
}

void ShopWindow::buildBackgroundOptions(QWidget *content, QVBoxLayout *column)
{
    backgroundTrackingCheck
        = PageKit::wrappedCheck(content, column, QStringLiteral("backgroundTrackingCheck"),
                                tr("Keep reminding with the window closed"));
    loginTrackingCheck = PageKit::wrappedCheck(
        content, column, QStringLiteral("loginTrackingCheck"), tr("Start tracking at login"));
    loginTrackingNote = new QLabel(content);
    loginTrackingNote->setObjectName(QStringLiteral("loginTrackingNote"));
    loginTrackingNote->setWordWrap(true);
    loginTrackingNote->setTextFormat(Qt::PlainText);
    loginTrackingNote->hide();
    column->addWidget(loginTrackingNote);
}

void ShopWindow::showBackgroundOptions()
{
    backgroundTrackingCheck->setChecked(QsSettings::instance().backgroundTracking());
    // The entry itself is the setting: one removed by the desktop's own settings reads as off.
    loginTrackingCheck->setChecked(Autostart::isEnabled());
    loginTrackingNote->clear();
    loginTrackingNote->hide();
}

bool ShopWindow::saveBackgroundOptions()
{
    QsSettings::instance().setBackgroundTracking(backgroundTrackingCheck->isChecked());
    const bool wanted = loginTrackingCheck->isChecked();
    if (wanted == Autostart::isEnabled())
        return true;
    QString why;
    if (Autostart::setEnabled(wanted, &why))
        return true;
    loginTrackingNote->setText(tr("The login entry could not be changed: %1").arg(why));
    loginTrackingNote->show();
    return false;
}
