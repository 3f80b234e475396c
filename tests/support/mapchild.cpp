// A map engine in a process linked as the program is, without the stacks, so a test can see
// when the tiles stack is loaded and what a map does where it cannot be. In the home it is
// started in, it fills two default views one after the other, and writes for each
//
//   engine <n> loaded-before <0|1> held <tiles> centre <#rrggbb> loaded <0|1>
//
// loaded-before: the stack was in the process once the engine stood, before it wanted a tile;
// centre: the colour under the middle of the view once nothing is in flight any more.
#include "mapscore.h"
#include "stacklibrary.h"

#include <QColor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    Q_INIT_RESOURCE(kestrova);
    for (int n = 1; n <= 2; ++n) {
        MapsCore core;
        const bool loadedBefore = StackLibrary::isLoaded("tiles");
        core.invalidate();
        QEventLoop loop;
        QElapsedTimer waited;
        waited.start();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (core.isIdle() || waited.elapsed() > 30000)
                loop.quit();
        });
        poll.start(20);
        loop.exec();
        QImage view(core.width, core.height, QImage::Format_RGB32);
        view.fill(Qt::black);
        QPainter p(&view);
        core.render(&p, view.rect());
        p.end();
        std::printf("engine %d loaded-before %d held %d centre %s loaded %d\n", n, loadedBefore,
                    int(core.heldTiles().size()),
                    qPrintable(view.pixelColor(core.width / 2, core.height / 2).name()),
                    StackLibrary::isLoaded("tiles"));
        std::fflush(stdout);
    }
    return 0;
}
