#include "shopwindow.h"

#include "geodistance.h"

#include <QLabel>

#include <algorithm>

QString ShopWindow::trackingStatusText() const
{
    if (!trackingActive)
        return QString();
    const int count = int(trackedStores.size());
    // English needs both forms spelled out; the translation picks its own plural by count.
    QString text = count == 1 ? tr("Tracking %n store", nullptr, count)
                              : tr("Tracking %n stores", nullptr, count);
    if (!positionKnown || trackedStores.isEmpty())
        return text;
    // Worked out here from the last position, so it is right whichever page is showing. The
    // tracking step has usually just measured the set from this very position, nearest first.
    qreal nearest = -1;
    if (trackedMeasuredLatitude == currentLatitude
        && trackedMeasuredLongitude == currentLongitude) {
        nearest = trackedStores.first().distance;
    } else {
        for (const TrackedStore &store : trackedStores) {
            const qreal d = GeoDistance::metres(currentLatitude, currentLongitude, store.latitude,
                                                store.longitude);
            if (nearest < 0 || d < nearest)
                nearest = d;
        }
    }
    if (nearest < 0)
        return text;
    const QString distance = nearest < 1000 ? tr("%1 m").arg(qRound(nearest))
                                            : tr("%1 km").arg(nearest / 1000, 0, 'f', 1);
    return tr("%1, nearest %2").arg(text, distance);
}

void ShopWindow::showTrackingStatus()
{
    const QString status = trackingStatusText();
    if (mainTrackingLabel) {
        mainTrackingLabel->setText(status);
        mainTrackingLabel->setVisible(!status.isEmpty());
    }
    const QString name = QStringLiteral("Kestrova");
    setWindowTitle(status.isEmpty() ? name : QStringLiteral("%1 \u2014 %2").arg(name, status));
    updateTrackingIndicator();
}
