#include "qskineticscroller.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

namespace {

constexpr int timerIntervalMs = 30;
// Moves a finger makes while it only means to tap; the next one starts a drag.
constexpr int jitterLimit = 3;
constexpr int maximumSpeed = 30; // pixels per tick
constexpr int friction = 1; // pixels per tick, per tick
// The press and release that follow a tap belong to the list, not to us.
constexpr int skipCount = 2;

} // namespace

struct QsKineticScrollerPrivate
{
    // Pages are rebuilt on a language change, so the area can die while we are still around.
    QPointer<QAbstractScrollArea> scrollArea;
    bool pressed = false;
    bool moving = false;
    QPoint pressPoint;
    int lastSampleY = 0;
    int pressScrollValue = 0;
    int velocity = 0;
    int jitterMoves = 0;
    int skipPressReleases = 0;
    QTimer kineticTimer;
};

QsKineticScroller::QsKineticScroller(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<QsKineticScrollerPrivate>())
{
    connect(&d->kineticTimer, &QTimer::timeout, this, &QsKineticScroller::onKineticTimerElapsed);
}

QsKineticScroller::~QsKineticScroller() = default;

void QsKineticScroller::attach(QAbstractScrollArea *area)
{
    Q_ASSERT_X(area, "kinetic scroller", "missing scroll area");
    if (!area)
        return;

    if (d->scrollArea) {
        d->scrollArea->viewport()->removeEventFilter(this);
        d->scrollArea->removeEventFilter(this);
        d->scrollArea = nullptr;
    }

    area->installEventFilter(this);
    area->viewport()->installEventFilter(this);
    d->scrollArea = area;
}

bool QsKineticScroller::eventFilter(QObject *object, QEvent *event)
{
    Q_UNUSED(object)
    // The type is checked first: while the area is being destroyed it still sends us events,
    // and it is no longer a scroll area then.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease
        && type != QEvent::MouseMove)
        return false;
    if (!d->scrollArea)
        return false;

    const QPoint position = static_cast<QMouseEvent *>(event)->position().toPoint();
    QScrollBar *bar = d->scrollArea->verticalScrollBar();

    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
        if (d->skipPressReleases > 0) {
            --d->skipPressReleases;
            return false;
        }
    }

    if (type == QEvent::MouseButtonRelease) {
        d->pressed = false;
        // A release while moving leaves the glide to the timer.
        if (!d->moving)
            d->skipPressReleases = skipCount;
    } else if (type == QEvent::MouseButtonPress) {
        d->pressed = true;
        d->pressPoint = position;
        d->pressScrollValue = bar->value();
        if (d->moving)
            stopMotion();
    } else if (d->moving) {
        // Follow the finger from where the content was when it went down.
        bar->setValue(d->pressScrollValue - (position.y() - d->pressPoint.y()));
    } else if (d->jitterMoves <= jitterLimit) {
        ++d->jitterMoves;
    } else {
        d->jitterMoves = 0;
        d->moving = true;
        d->lastSampleY = position.y();
        if (!d->kineticTimer.isActive())
            d->kineticTimer.start(timerIntervalMs);
    }
    return false;
}

void QsKineticScroller::onKineticTimerElapsed()
{
    if (!d->scrollArea) {
        stopMotion();
        return;
    }

    if (d->pressed && d->moving) {
        const int y = d->scrollArea->mapFromGlobal(QCursor::pos()).y();
        d->velocity = y - d->lastSampleY;
        d->lastSampleY = y;
    } else if (!d->pressed && d->moving) {
        d->velocity = qBound(-maximumSpeed, d->velocity, maximumSpeed);
        // The step is taken before friction, so a full-speed glide runs 30 + 29 + ... + 1.
        QScrollBar *bar = d->scrollArea->verticalScrollBar();
        bar->setValue(bar->value() - d->velocity);
        if (d->velocity > 0)
            d->velocity -= friction;
        else if (d->velocity < 0)
            d->velocity += friction;
        if (qAbs(d->velocity) < friction)
            stopMotion();
    } else {
        stopMotion();
    }
}

void QsKineticScroller::stopMotion()
{
    d->moving = false;
    d->velocity = 0;
    d->kineticTimer.stop();
}
