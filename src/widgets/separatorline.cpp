#include "separatorline.h"

#include <QPainter>
#include <QStyleOptionFrame>

SeparatorLine::SeparatorLine(QWidget *parent)
    : QFrame(parent)
{
}

void SeparatorLine::paintEvent(QPaintEvent *event)
{
    const Shape shape = frameShape();
    if ((shape != HLine && shape != VLine) || frameShadow() != Sunken || lineWidth() != 1
        || midLineWidth() != 0) {
        QFrame::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // On a scaled screen the frame's lines are drawn in device pixels of their own making.
    if (painter.deviceTransform().isScaling()) {
        painter.end();
        QFrame::paintEvent(event);
        return;
    }
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect r = option.rect;
    const QColor dark = option.palette.color(QPalette::Dark);
    const QColor light = option.palette.color(QPalette::Light);
    // The pixels the frame's sunken line has: a dark line, and beside it a light one a pixel
    // shorter over a dark corner pixel (which a vertical line keeps, at its top).
    if (shape == HLine) {
        const int y = r.y() + r.height() / 2 - 1;
        painter.fillRect(QRect(r.x(), y, r.width(), 1), dark);
        painter.fillRect(QRect(r.x(), y + 1, 1, 1), dark);
        painter.fillRect(QRect(r.x(), y + 1, qMax(0, r.width() - 1), 1), light);
    } else {
        const int x = r.x() + r.width() / 2 - 1;
        painter.fillRect(QRect(x, r.y(), 1, r.height()), dark);
        painter.fillRect(QRect(x + 1, r.y(), 1, 1), dark);
        painter.fillRect(QRect(x + 1, r.y() + 1, 1, qMax(0, r.height() - 2)), light);
    }
}
