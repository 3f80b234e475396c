#include "mapswidget.h"

#include "coordforms.h"

#include "mapscore.h"
#include "tilemath.h"

#include <QBoxLayout>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimerEvent>
#include <QWheelEvent>

namespace {

// How long a finger must rest before the menu opens.
constexpr int tapHoldMs = 701;
// A press that strays this far in x or y is a drag, not a tap.
constexpr int snapDistance = 10;
constexpr int keyStep = 20;
// One notch of a common wheel.
constexpr int wheelNotch = 120;
// Big enough for a finger.
constexpr int zoomButtonSide = 56;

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
    // A map on a page not shown yet fetches nothing: no tile, and no network, before it is seen.
    mapCore->setFetching(false);
    grabGesture(Qt::PinchGesture);

    zoomInButton = new QPushButton(QStringLiteral("+"), this);
    zoomInButton->setObjectName(QStringLiteral("mapZoomInButton"));
    zoomOutButton = new QPushButton(QStringLiteral("\u2212"), this);
    zoomOutButton->setObjectName(QStringLiteral("mapZoomOutButton"));
    for (QPushButton *b : { zoomInButton, zoomOutButton }) {
        b->setFixedSize(zoomButtonSide, zoomButtonSide);
        // A tap on the button must not take the keys away from the map.
        b->setFocusPolicy(Qt::TabFocus);
    }
    connect(zoomInButton, &QPushButton::clicked, this, &MapsWidget::zoomIn);
    connect(zoomOutButton, &QPushButton::clicked, this, &MapsWidget::zoomOut);
    auto *buttons = new QVBoxLayout(this);
    buttons->addWidget(zoomInButton, 0, Qt::AlignRight);
    buttons->addWidget(zoomOutButton, 0, Qt::AlignRight);
    buttons->addStretch();
    retranslate();
    updateZoomButtons();
}

void MapsWidget::setTrackMode(bool on)
{
    trackMode = on;
    mapCore->zoom = on ? 14 : 16;
    updateZoomButtons();
}

int MapsWidget::zoomLevel() const
{
    return mapCore->zoom;
}

void MapsWidget::setZoom(int level)
{
    level = TileMath::clampZoom(level);
    if (level == mapCore->zoom)
        return;
    // The centre stays where it is; the tiles are those of the new level.
    mapCore->zoom = level;
    mapCore->invalidate();
    updateZoomButtons();
    emit zoomChanged(level);
}

void MapsWidget::zoomIn()
{
    setZoom(mapCore->zoom + 1);
}

void MapsWidget::zoomOut()
{
    setZoom(mapCore->zoom - 1);
}

void MapsWidget::showOtherStoreMarks(const QList<QPointF> &marks)
{
    mapCore->otherStoreMarks = marks;
    mapCore->invalidate();
}

void MapsWidget::updateZoomButtons()
{
    zoomInButton->setEnabled(mapCore->zoom < TileMath::maxZoom);
    zoomOutButton->setEnabled(mapCore->zoom > TileMath::minZoom);
}

void MapsWidget::retranslate()
{
    setAccessibleName(tr("Map"));
    zoomInButton->setAccessibleName(tr("Zoom in"));
    zoomInButton->setToolTip(tr("Zoom in"));
    zoomOutButton->setAccessibleName(tr("Zoom out"));
    zoomOutButton->setToolTip(tr("Zoom out"));
}

void MapsWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

bool MapsWidget::event(QEvent *event)
{
    if (event->type() == QEvent::Gesture) {
        auto *gestures = static_cast<QGestureEvent *>(event);
        if (auto *pinch = static_cast<QPinchGesture *>(gestures->gesture(Qt::PinchGesture))) {
            if (pinch->state() == Qt::GestureStarted) {
                pinchStartZoom = mapCore->zoom;
                // Two fingers are no finger resting on a spot.
                tapTimer.stop();
            }
            if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged)
                setZoom(TileMath::zoomForScale(pinchStartZoom, pinch->totalScaleFactor()));
            gestures->accept(pinch);
            return true;
        }
    }
    if (event->type() == QEvent::NativeGesture) {
        // Touchpads report a pinch as small steps of scale.
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            pinchStartZoom = mapCore->zoom;
            nativePinchScale = 1;
            return true;
        case Qt::ZoomNativeGesture:
            nativePinchScale *= 1 + gesture->value();
            setZoom(TileMath::zoomForScale(pinchStartZoom, nativePinchScale));
            return true;
        case Qt::EndNativeGesture:
            return true;
        default:
            break;
        }
    }
    return QWidget::event(event);
}

void MapsWidget::wheelEvent(QWheelEvent *event)
{
    wheelRest += event->angleDelta().y();
    int steps = wheelRest / wheelNotch;
    wheelRest -= steps * wheelNotch;
    // One call, so a fast spin past a limit reports one change.
    if (steps != 0)
        setZoom(mapCore->zoom + steps);
    event->accept();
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
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomIn();
        break;
    case Qt::Key_Minus:
        zoomOut();
        break;
    case Qt::Key_Space:
    case Qt::Key_Menu: {
        // The keyboard's way to the menu: it acts on the middle of the map, where the arrows
        // have brought the spot the user wants.
        pressPos = QPoint(width() / 2, height() / 2);
        QPointer<MapsWidget> alive(this);
        showContextMenu();
        if (alive)
            update();
        break;
    }
    default:
        QWidget::keyPressEvent(event);
    }
}

void MapsWidget::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    mapCore->render(&p, event->rect());
    // A pale backing keeps the credit readable on dark tiles.
    const QString attribution = TileMath::tileAttribution(mapCore->tileServer());
    const int flags = Qt::AlignBottom | Qt::TextWordWrap;
    const QRect text = p.boundingRect(rect(), flags, attribution);
    if (!attribution.isEmpty())
        p.fillRect(text.adjusted(-4, -2, 4, 0).intersected(rect()), QColor(255, 255, 255, 180));
    p.setPen(Qt::black);
    p.drawText(rect(), flags, attribution);
}

void MapsWidget::resizeEvent(QResizeEvent *)
{
    mapCore->width = width();
    mapCore->height = height();
    mapCore->invalidate();
}

void MapsWidget::showEvent(QShowEvent *)
{
    mapCore->setFetching(true);
}

void MapsWidget::hideEvent(QHideEvent *)
{
    mapCore->setFetching(false);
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
