#include "shopwindow.h"

#include "alarmsound.h"
#include "positionservice.h"
#include "positionsourcechoice.h"
#include "qssettings.h"

#include <QDebug>
#include <QPushButton>
#include <QRadioButton>

#include <QLabel>

PositionService *ShopWindow::ensureGps()
{
    // With GPS off no source is ever made, so a service would have nothing to do.
    return gpsEnabled ? loadGps() : gps;
}

PositionService *ShopWindow::loadGps()
{
    if (gps || gpsUnloadable)
        return gps;
    QString why;
    gps = PositionService::create(nullptr, &why);
    if (!gps) {
        gpsUnloadable = true;
        qWarning().noquote() << "Kestrova: positions cannot be used:" << why;
        return nullptr;
    }
    connect(gps, &PositionService::coordinateUpdated, this, &ShopWindow::gpsAcquired);
    connect(gps, &PositionService::coordinateRequestTimeout, this, &ShopWindow::coordUpdateTimeout);
    connect(gps, &PositionService::startGpsFailed, this, &ShopWindow::startGpsFailed);
    connect(gps, &PositionService::sourceFailed, this, &ShopWindow::positionSourceFailed);
    connect(gps, &PositionService::noPositionForAWhile, this, &ShopWindow::noPositionForAWhile);
    return gps;
}

void ShopWindow::applyGpsSettings()
{
    // GPS off and never used: nothing of the positions library is loaded.
    PositionService *service = ensureGps();
    if (gpsEnabled && service)
        service->init();
    // A service not made yet has not looked for a source; one that cannot be made has none.
    gpsAvailable = service ? service->isAvailable() : !gpsUnloadable;
    // As when no source can be made: the library is what makes them.
    if (gpsEnabled && !service)
        startGpsFailed();
    if (service && gpsAutoStart)
        service->startUpdates();
    else if (service && hasGpsPosition)
        service->stopUpdates();
    if (trackAutoStart && databaseOk) {
        ensurePage(TrackingPage);
        trackAllRadio->setChecked(true);
        startTracking();
    }
    // A new sound every time, so a newly chosen file plays at the next reminder.
    delete alarmSound;
    alarmSound = new AlarmSound(soundFileName, this);
    alarmSound->setLoops(3);
}

void ShopWindow::fixCurrentGps()
{
    if (!hasGpsPosition) {
        gpsRequestPending = true;
        if (PositionService *service = ensureGps())
            service->requestUpdate();
        return;
    }
    editAltitude = currentAltitude;
    editLongitude = currentLongitude;
    editLatitude = currentLatitude;
    coordsSet = true;
    ensurePage(StoreEditPage);
    shopCoordsButton->setText(tr("coords is set (update...)"));
    gpsRequestPending = false;
    QsSettings::instance().setLastLatitude(editLatitude);
    QsSettings::instance().setLastLongitude(editLongitude);
}

void ShopWindow::gpsAcquired(qreal longitude, qreal latitude, qreal altitude)
{
    currentLongitude = longitude;
    currentLatitude = latitude;
    currentAltitude = altitude;
    hasGpsPosition = true;
    positionKnown = true;
    gpsErrorShown = false;
    clearNoPositionWord();
    if (currentPage() == OptionsPage)
        showLastPositionAge();
    if (trackingActive) {
        if (gpsRequestPending) {
            // A request made while tracking (the tracked stores before their first position)
            // is answered by the tracking positions too; its continuation clears the flag.
            emit requestedGpsUpdate();
            hasGpsPosition = true;
        }
        trackingStep();
        showTrackingStatus();
        return;
    }
    // The waiting continuation runs inside this emit.
    if (gpsRequestPending)
        emit requestedGpsUpdate();
    if (distanceRequestPending) {
        ensurePage(StoresPage);
        shopDistanceLabel->setText(distanceText(
            GeoDistance::metres(currentLatitude, currentLongitude, editLatitude, editLongitude)));
        distanceRequestPending = false;
    }
}

void ShopWindow::coordUpdateTimeout()
{
    // A pending request is asked again after every time-out until it is served or cancelled.
    if (gpsRequestPending && gps)
        gps->requestUpdate();
}

void ShopWindow::startGpsFailed()
{
    showMessage(tr("GPS"), QStringLiteral("Failed to start GPS system"),
                QStringLiteral(":/img/error.svg"), MainPage);
}

void ShopWindow::positionSourceFailed(const QString &reason)
{
    // Once until positions come again: a source that keeps failing must not keep the user
    // from the program.
    if (gpsErrorShown)
        return;
    gpsErrorShown = true;
    int returnPage = currentPage();
    if (returnPage == MessagePage || returnPage == ConfirmPage)
        returnPage = messageReturnPage;
    showMessage(tr("GPS"), reason, QStringLiteral(":/img/error.svg"), returnPage);
}

void ShopWindow::noPositionForAWhile()
{
    if (!trackingActive && !gpsRequestPending)
        return;
    // Tracking has its own counting account of the silence on the tracking page.
    if (trackingActive) {
        refreshTrackingPageStatus();
        if (!gpsRequestPending)
            return;
    }
    const int seconds = qRound(
        (gps ? gps->noPositionWarningInterval() : PositionService::defaultNoPositionWarningMs)
        / 1000.0);
    ensurePage(WaitPage);
    waitNoticeLabel->setText(noPositionText(seconds));
}

QString ShopWindow::noPositionText(qint64 seconds) const
{
    // The count keeps its unit on its line.
    return tr("No position from %1 for %2\u00a0s.")
        .arg(describePositionSource(QsSettings::instance().positionSource()))
        .arg(seconds);
}

void ShopWindow::clearNoPositionWord()
{
    // A wait page not built yet has nothing to clear.
    if (waitNoticeLabel)
        waitNoticeLabel->clear();
}

void ShopWindow::waitingCanceled()
{
    gpsRequestPending = false;
    disconnect(this, &ShopWindow::requestedGpsUpdate, nullptr, nullptr);
    clearNoPositionWord();
    showPage(waitReturnPage);
}
