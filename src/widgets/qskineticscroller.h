#pragma once

#include <QObject>

#include <memory>

class QAbstractScrollArea;
struct QsKineticScrollerPrivate;

// Finger scrolling with momentum for a scroll area's vertical scroll bar. It only watches the
// mouse events of the area and its viewport and never consumes one, so the list underneath
// still sees every press, move and release.
class QsKineticScroller : public QObject
{
    Q_OBJECT

public:
    explicit QsKineticScroller(QObject *parent = nullptr);
    ~QsKineticScroller() override;

    // Moves the scroller to area; the area it watched before is left alone from now on.
    void attach(QAbstractScrollArea *area);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private slots:
    void onKineticTimerElapsed();

private:
    void stopMotion();

    std::unique_ptr<QsKineticScrollerPrivate> d;
};
