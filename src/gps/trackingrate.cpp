#include "shopwindow.h"

#include "positionrate.h"
#include "positionservice.h"

#include <QEvent>

#include <functional>

namespace {

// The window shown, hidden or minimised: the tracked stores come into the user's view or leave
// it without a change of page.
class ViewWatcher : public QObject
{
public:
    ViewWatcher(QObject *parent, std::function<void()> changed)
        : QObject(parent)
        , changed(std::move(changed))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            // A window being destroyed is only a QWidget by now and hides as one; it has
            // nothing left to plan.
            if (qobject_cast<ShopWindow *>(watched))
                changed();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> changed;
};

} // namespace

void ShopWindow::watchTrackedStoresView()
{
    if (positionRateWatcher)
        return;
    positionRateWatcher = new ViewWatcher(this, [this] { planPositionRate(); });
    installEventFilter(positionRateWatcher);
}

bool ShopWindow::trackedStoresOnScreen() const
{
    return currentPage() == TrackedStoresPage && isVisible() && !isMinimized();
}

void ShopWindow::followTrackingSpeed(const PositionFix &fix)
{
    trackingSpeed = fix.isValid()
        ? PositionRate::observedSpeed(previousTrackingFix.value_or(PositionFix()), fix)
        : qQNaN();
    previousTrackingFix = fix;
}

void ShopWindow::planPositionRate()
{
    if (!trackingActive || !gps)
        return;
    PositionRate::Situation situation;
    // Before this run's first position the distances are not this run's.
    if (lastPositionAt && !trackedStores.isEmpty()) {
        situation.nearestDistance = trackedStores.first().distance;
        if (previousTrackingFix)
            situation.accuracy = previousTrackingFix->horizontalAccuracy;
    }
    situation.speed = trackingSpeed;
    situation.storesOnScreen = trackedStoresOnScreen();
    gps->setWantedInterval(PositionRate::interval(situation));
}

QString ShopWindow::nextPositionText(qint64 now) const
{
    // Only while positions are on their way: not before the first, nor after a reminder
    // stopped them.
    if (!gps || !gps->updatesActive() || !lastPositionAt)
        return QString();
    const qint64 left = *lastPositionAt + gps->updateInterval() - now;
    if (left <= 0)
        return QString();
    // Whole seconds, rounded up: "in 0 s" would be a position that is already late.
    return tr("Next position in %1 s.").arg((left + 999) / 1000);
}
