#include "shopwindow.h"

#include "qsshopgps.h"

#include <QLabel>

void ShopWindow::applyGpsSettings()
{
    if (gpsEnabled)
        gps->init();
    gpsAvailable = gps->isAvailable();
    if (gpsAutoStart)
        gps->startUpdates();
    else if (hasGpsPosition)
        gps->stopUpdates();
}

void ShopWindow::gpsAcquired(qreal longitude, qreal latitude, qreal altitude)
{
    currentLongitude = longitude;
    currentLatitude = latitude;
    currentAltitude = altitude;
    hasGpsPosition = true;
    if (trackingActive)
        return;
    // The waiting continuation runs inside this emit.
    if (gpsRequestPending)
        emit requestedGpsUpdate();
    if (distanceRequestPending) {
        shopDistanceLabel->setText(distanceText(
                gps->distance(currentLatitude, currentLongitude, editLatitude, editLongitude)));
        distanceRequestPending = false;
    }
}

void ShopWindow::coordUpdateTimeout()
{
    // A pending request is asked again after every time-out until it is served or cancelled.
    if (gpsRequestPending)
        gps->requestUpdate();
}

void ShopWindow::startGpsFailed()
{
    showMessage(tr("GPS"), QStringLiteral("Failed to start GPS system"),
                QStringLiteral(":/img/error.svg"), MainPage);
}

void ShopWindow::waitingCanceled()
{
    gpsRequestPending = false;
    disconnect(this, &ShopWindow::requestedGpsUpdate, nullptr, nullptr);
    showPage(waitReturnPage);
}
