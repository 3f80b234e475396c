/*
 * Drives the window's two maps: the one of tracked stores and the one for editing coordinates.
 * Methods that move a map call ensurePage before touching that page's widgets. Centring by GPS may
 * have to wait: mapCenterByGps then leaves requestedGpsUpdate connected to updateMapCenter, which
 * finishes the job. Showing the tracked map also opens a network session where the platform
 * requires one, and sessionOpened saves its configuration for later use.
 */
#include "shopwindow.h"

#include "mapswidget.h"
#include "networksession.h"
#include "qssettings.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

void ShopWindow::trackingMapShow()
{
    ensurePage(TrackedStoresPage);
    trackedViewStack->setCurrentIndex(1);
    trackedListButton->setChecked(false);
    trackedMapButton->setChecked(true);
    gpsRequestPending = false;
    showTrackedStoreMarks();
    // The user's own position wins over the first store; with neither, the centre stays as it was.
    if (positionKnown) {
        trackedMap->setCenter(currentLatitude, currentLongitude);
        trackedMap->showGpsMark(currentLatitude, currentLongitude);
    } else if (!trackedStores.isEmpty()) {
        // Better a store the user cares about than some default place.
        trackedMap->setCenter(trackedStores.first().latitude, trackedStores.first().longitude);
    }
    if (!networkSession)
        openNetworkSession();
}

void ShopWindow::showTrackedStoreMarks()
{
    if (!trackedMap)
        return;
    if (trackedStores.isEmpty()) {
        trackedMap->hideStoreMark();
        trackedMap->showOtherStoreMarks({});
        return;
    }
    QList<QPointF> others;
    // Starts at 1 because the first store gets the main mark: of three stores, two go here.
    for (qsizetype i = 1; i < trackedStores.size(); ++i)
        others << QPointF(trackedStores.at(i).latitude, trackedStores.at(i).longitude);
    trackedMap->showOtherStoreMarks(others);
    trackedMap->showStoreMark(trackedStores.first().latitude, trackedStores.first().longitude);
}

// sessionZoom is held by reference and written at every zoom change, so it must outlive the
// connection. Zero means no zoom has been remembered yet, and the map keeps its own.
void ShopWindow::keepMapZoom(MapsWidget *map, int &sessionZoom)
{
    if (sessionZoom > 0)
        map->setZoom(sessionZoom);
    connect(map, &MapsWidget::zoomChanged, this,
            [&sessionZoom](int level) { sessionZoom = level; });
}

void ShopWindow::mapTrackCenterByGps()
{
    ensurePage(TrackedStoresPage);
    trackedMap->setCenter(currentLatitude, currentLongitude);
    trackedMap->showGpsMark(currentLatitude, currentLongitude);
}

void ShopWindow::mapTrackCenterByStore()
{
    ensurePage(TrackedStoresPage);
    if (trackedStores.isEmpty())
        return;
    trackedMap->setCenter(trackedStores.first().latitude, trackedStores.first().longitude);
}

void ShopWindow::mapMarkUpdated(qreal latitude, qreal longitude)
{
    editLatitude = latitude;
    editLongitude = longitude;
    coordsSet = true;
    showCoordsUpdated();
}

void ShopWindow::mapCenterByGps()
{
    ensurePage(CoordinatesPage);
    fixCurrentGps();
    if (!gpsRequestPending) {
        disconnect(this, &ShopWindow::requestedGpsUpdate, nullptr, nullptr);
        fixCurrentGps();
        hasGpsPosition = false;
        gpsRequestPending = false;
        coordsMap->setCenter(editLatitude, editLongitude);
    } else {
        // The request is still pending, so centring waits for the signal.
        connect(this, &ShopWindow::requestedGpsUpdate, this, &ShopWindow::updateMapCenter);
    }
}

void ShopWindow::updateMapCenter()
{
    ensurePage(CoordinatesPage);
    // Makes the centring happen once: left connected, later updates would pull the map back. This
    // drops every receiver of the signal, not just this slot.
    disconnect(this, &ShopWindow::requestedGpsUpdate, nullptr, nullptr);
    fixCurrentGps();
    hasGpsPosition = false;
    gpsRequestPending = false;
    coordsMap->setCenter(editLatitude, editLongitude);
}

void ShopWindow::mapCenterByEdited()
{
    ensurePage(CoordinatesPage);
    coordsMap->setCenter(latitudeEdit->text().toDouble(), longitudeEdit->text().toDouble());
}

void ShopWindow::openNetworkSession()
{
    const NetworkConfigurationManager manager;
    // Desktop Linux is always connected; only platforms that open a bearer first need this.
    if (!(manager.capabilities() & NetworkConfigurationManager::NetworkSessionRequired))
        return;
    NetworkConfiguration configuration
        = manager.configurationFromIdentifier(QsSettings::instance().defaultNetworkConfiguration());
    // A remembered configuration may no longer be in reach; the system's default then stands in.
    if (!configuration.isDiscovered())
        configuration = manager.defaultConfiguration();
    networkSession = new NetworkSession(configuration, this);
    // Connected before open(), so the signal cannot be missed.
    connect(networkSession, &NetworkSession::opened, this, &ShopWindow::sessionOpened);
    networkSession->open();
}

void ShopWindow::sessionOpened()
{
    const NetworkConfiguration configuration = networkSession->configuration();
    // A user-choice configuration only stands for a choice; the session property names the one
    // actually picked.
    const QString identifier = configuration.type == NetworkConfiguration::UserChoice
        ? networkSession->sessionProperty(QStringLiteral("UserChoiceConfiguration")).toString()
        : configuration.identifier;
    QsSettings::instance().setDefaultNetworkConfiguration(identifier);
}
