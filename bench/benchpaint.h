#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

// Runs the event loop as the program's own would until what the work changed in the window is
// on screen: until a widget of that window has been painted, then once more for whatever that
// paint left queued. A forced repaint after the events would paint a page twice (once when the
// shown page's update request is handled, once more by force) while a bare list, whose update
// comes later from its delayed layout, paints once; settling both sides this way paints each
// as often as the program does.
inline void settleAsTheLoopDoes(QWidget *widget)
{
    struct PaintWatch : QObject
    {
        QWidget *window = nullptr;
        bool painted = false;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && watched->isWidgetType()
                && static_cast<QWidget *>(watched)->window() == window)
                painted = true;
            return false;
        }
    } watch;
    watch.window = widget->window();
    QCoreApplication::instance()->installEventFilter(&watch);
    QElapsedTimer clock;
    clock.start();
    while (!watch.painted && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::instance()->removeEventFilter(&watch);
    if (!watch.painted) {
        std::fprintf(stderr, "the window was not painted after the work\n");
        std::exit(1);
    }
    QCoreApplication::processEvents();
}
