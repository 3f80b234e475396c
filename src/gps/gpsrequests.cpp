#include "shopwindow.h"

#include "alarmsound.h"
#include "qssettings.h"
#include "qsshopgps.h"

#include <QPushButton>
#include <QRadioButton>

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
    if (trackAutoStart && databaseOk) {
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
        gps->requestUpdate();
        return;
    }
    editAltitude = currentAltitude;
    editLongitude = currentLongitude;
    editLatitude = currentLatitude;
    coordsSet = true;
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
