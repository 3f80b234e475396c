#include "mapswidget.h"

#include "coordforms.h"

#include "mapscore.h"
#include "tilemath.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QTimerEvent>

namespace {

// How long a finger must rest before the menu opens.
constexpr int tapHoldMs = 701;
// A press that strays this far in x or y is a drag, not a tap.
constexpr int snapDistance = 10;
constexpr int keyStep = 20;

} // namespace

MapsWidget::MapsWidget(QWidget *parent)
    : QWidget(parent)
    , mapCore(new MapsCore(this))
{
    // Arrow keys pan the map, so a click should give it the focus too.
    setFocusPolicy(Qt::StrongFocus);
    // The tiles cover every pixel; no background needs to be drawn first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(mapCore, &MapsCore::updated, this, &MapsWidget::updateMap);
}

void MapsWidget::setTrackMode(bool on)
{
    trackMode = on;
    mapCore->zoom = on ? 14 : 16;
}

void MapsWidget::setCenter(qreal lat, qreal lon)
{
    mapCore->latitude = lat;
    mapCore->longitude = lon;
    mapCore->invalidate();
}

void MapsWidget::showStoreMark(qreal lat, qreal lon)
{
    mapCore->storeMarkLatitude = lat;
    mapCore->storeMarkLongitude = lon;
    mapCore->storeMarkVisible = true;
    mapCore->invalidate();
}

void MapsWidget::showGpsMark(qreal lat, qreal lon)
{
    mapCore->gpsMarkLatitude = lat;
    mapCore->gpsMarkLongitude = lon;
    mapCore->gpsMarkVisible = true;
    mapCore->invalidate();
}

void MapsWidget::hideStoreMark()
{
    mapCore->storeMarkVisible = false;
}

void MapsWidget::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != tapTimer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    QPointer<MapsWidget> alive(this);
    showContextMenu();
    // The menu runs its own event loop; the page holding this view may be gone by now.
    if (alive)
        update();
}

void MapsWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->buttons() != Qt::LeftButton)
        return;
    pressed = true;
    snapped = true;
    pressPos = event->position().toPoint();
    // Precise, so the hold is never cut short by timer coalescing.
    tapTimer.start(tapHoldMs, Qt::PreciseTimer, this);
}

void MapsWidget::mouseReleaseEvent(QMouseEvent *)
{
    // The tap timer keeps running: a quick tap opens the menu as a held one does.
    update();
}

void MapsWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() == Qt::NoButton)
        return;
    const QPoint pos = event->position().toPoint();
    const QPoint delta = pos - pressPos;
    if (!pressed || !snapped) {
        pressPos = pos;
        mapCore->pan(delta);
        return;
    }
    // Still a tap until the finger leaves the square; the move that leaves it does not pan,
    // the next one catches up with the whole distance.
    snapped = -snapDistance < delta.x() && delta.x() < snapDistance && -snapDistance < delta.y()
        && delta.y() < snapDistance;
    if (!snapped)
        tapTimer.stop();
}

void MapsWidget::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        mapCore->pan(QPoint(keyStep, 0));
        break;
    case Qt::Key_Right:
        mapCore->pan(QPoint(-keyStep, 0));
        break;
    case Qt::Key_Up:
        mapCore->pan(QPoint(0, keyStep));
        break;
    case Qt::Key_Down:
        mapCore->pan(QPoint(0, -keyStep));
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void MapsWidget::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    mapCore->render(&p, event->rect());
    p.setPen(Qt::black);
    p.drawText(rect(), Qt::AlignBottom | Qt::TextWordWrap,
               TileMath::tileAttribution(mapCore->tileServer()));
}

void MapsWidget::resizeEvent(QResizeEvent *)
{
    mapCore->width = width();
    mapCore->height = height();
    mapCore->invalidate();
}

void MapsWidget::updateMap(const QRect &r)
{
    update(r);
}

void MapsWidget::setNewMark()
{
    mapCore->setMarkAt(pressPos.x(), pressPos.y());
    // The view may be panned past the antimeridian; the point handed out lies on the globe.
    emit markUpdated(mapCore->storeMarkLatitude,
                     CoordForms::wrapLongitude(mapCore->storeMarkLongitude));
}

void MapsWidget::showContextMenu()
{
    tapTimer.stop();
    // Parented to the view, so it goes if the view goes while the menu is open.
    QPointer<QMenu> menu = new QMenu(this);
    QAction *first = nullptr;
    QAction *second = nullptr;
    if (trackMode) {
        first = menu->addAction(tr("Goto Store"));
        menu->addSeparator();
        second = menu->addAction(tr("Goto Current GPS"));
        connect(first, &QAction::triggered, this, &MapsWidget::centerByStore);
    } else {
        first = menu->addAction(tr("Set Coords"));
        menu->addSeparator();
        second = menu->addAction(tr("Center by GPS"));
        connect(first, &QAction::triggered, this, &MapsWidget::setNewMark);
    }
    connect(second, &QAction::triggered, this, &MapsWidget::centerByGps);
    menu->exec(mapToGlobal(pressPos));
    delete menu;
}
