#pragma once

#include <QBasicTimer>
#include <QPoint>
#include <QWidget>

class MapsCore;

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
    bool isTrackMode() const { return trackMode; }
    void setCenter(qreal lat, qreal lon);
    void showStoreMark(qreal lat, qreal lon);
    void showGpsMark(qreal lat, qreal lon);
    // No repaint by itself: the caller is about to centre the map anyway.
    void hideStoreMark();

    MapsCore *core() const { return mapCore; }

signals:
    void markUpdated(qreal lat, qreal lon);
    void centerByGps();
    void centerByStore();
    // For the coordinates page; the view itself never emits it.
    void centerByEdited();

protected:
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void updateMap(const QRect &r);
    void setNewMark();

private:
    void showContextMenu();

    MapsCore *mapCore;
    bool pressed = false;
    bool snapped = false;
    QPoint pressPos;
    QBasicTimer tapTimer;
    bool trackMode = false;
};
