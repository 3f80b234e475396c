#pragma once

#include <QBasicTimer>
#include <QPoint>
#include <QWidget>

class MapsCore;
class QPushButton;

// The map as the user sees it: shows the tiles of its own engine, pans when dragged or with
// the arrow keys, and opens a small menu when a finger rests on one spot. It knows nothing of
// the window: what the user asks for leaves as signals, positions come in through setters.
class MapsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MapsWidget(QWidget *parent = nullptr);

    // Tracking mode (zoom 14) shows the nearest tracked store and the position; otherwise
    // (zoom 16) the user places a store's pin. Takes effect with the next centring.
    void setTrackMode(bool on);
    int zoomLevel() const;
    // Clamped to the offered levels; repaints and reports a change.
    void setZoom(int level);
    bool isTrackMode() const { return trackMode; }
    void setCenter(qreal lat, qreal lon);
    void showStoreMark(qreal lat, qreal lon);
    void showGpsMark(qreal lat, qreal lon);
    // No repaint by itself: the caller is about to centre the map anyway.
    void hideStoreMark();
    // The other stores worth a look, drawn beside the main pin; (latitude, longitude) each.
    void showOtherStoreMarks(const QList<QPointF> &marks);

    MapsCore *core() const { return mapCore; }

signals:
    void markUpdated(qreal lat, qreal lon);
    void centerByGps();
    void centerByStore();
    // For the coordinates page; the view itself never emits it.
    void centerByEdited();
    // The user changed the zoom level (wheel, pinch, the buttons or the keys).
    void zoomChanged(int level);

public slots:
    void zoomIn();
    void zoomOut();

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void updateMap(const QRect &r);
    void setNewMark();

private:
    void showContextMenu();
    void retranslate();
    void updateZoomButtons();

    MapsCore *mapCore;
    bool pressed = false;
    bool snapped = false;
    QPoint pressPos;
    QBasicTimer tapTimer;
    bool trackMode = false;
    QPushButton *zoomInButton;
    QPushButton *zoomOutButton;
    // Wheel steps come in eighths of a degree, some mice in smaller pieces than a notch.
    int wheelRest = 0;
    int pinchStartZoom = 0;
    qreal nativePinchScale = 1;
};
