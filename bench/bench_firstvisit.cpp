// The first visit of each page in a fresh window: the page shown and painted, with the page
// built on the way (as the program does) beside the same window with every page built at start
// (as it did before), both in this binary and run. The window is made and shown untimed on both
// sides; runs alternate between the two, and the extra time is taken per pair.
// Run: build Release with -DKESTROVA_BUILD_BENCH=ON -DKESTROVA_BUILD_TESTS=OFF, then
//   QT_QPA_PLATFORM=offscreen build/bench/bench_firstvisit [runs]
#include "benchclock.h"
#include "shopwindowprobe.h"
#include "testhome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGeoPositionInfoSource>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

int runs = 21;

std::unique_ptr<ShopWindow> makeWindow(bool everyPage)
{
    ShopWindow::buildEveryPageAtStart() = everyPage;
    auto window = std::make_unique<ShopWindow>();
    window->resize(800, 480);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qFatal("the window never showed");
    QCoreApplication::processEvents();
    return window;
}

// The page shown, laid out and painted, as the event loop would before the user sees it.
double firstVisit(bool everyPage, int page)
{
    auto window = makeWindow(everyPage);
    ShopWindowProbe probe(*window);
    QElapsedTimer timer;
    timer.start();
    probe.showPage(page);
    QCoreApplication::processEvents();
    window->repaint();
    const double ms = timer.nsecsElapsed() / 1e6;
    if (probe.page() != page || !window->isPageBuilt(page))
        qFatal("page %d did not show", page);
    return ms;
}

// The window made, shown and its main page painted.
double start(bool everyPage)
{
    QElapsedTimer timer;
    timer.start();
    auto window = makeWindow(everyPage);
    window->repaint();
    return timer.nsecsElapsed() / 1e6;
}

void report(const char *what, const std::function<double(bool everyPage)> &measure)
{
    measure(false);
    measure(true);
    QList<double> lazy, eager, extra;
    for (int i = 0; i < runs; ++i) {
        double t[2];
        for (int k = 0; k < 2; ++k) {
            const int which = (i + k) % 2;
            t[which] = measure(which == 1);
        }
        lazy << t[0];
        eager << t[1];
        extra << t[0] - t[1];
    }
    const SpreadMs sl = spreadOf(lazy), se = spreadOf(eager), sx = spreadOf(extra);
    std::printf("%-20s %7.2f (%6.2f-%7.2f)  %7.2f (%6.2f-%7.2f)  %+7.2f (%+7.2f-%+7.2f)\n", what,
                sl.median, sl.min, sl.max, se.median, se.min, se.max, sx.median, sx.min, sx.max);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    TestHome home;
    QApplication app(argc, argv);
    if (argc > 1)
        runs = qMax(3, atoi(argv[1]));
    QGeoPositionInfoSource::availableSources();

    const char *names[ShopWindow::PageCount] = {
        "main",          "shopping",   "tracking",      "stores",      "items",
        "list edit",     "lists",      "item edit",     "store list",  "store edit",
        "category list", "category",   "message",       "do shopping", "options",
        "wait",          "confirm",    "tracked stores", "reminder",   "coordinates",
    };
    std::printf("%d paired runs; ms, median (min-max); extra = built on first use - built at "
                "start, per pair\n",
                runs);
    std::printf("%-20s %-26s %-26s %s\n", "first visit of", "built on first use",
                "built at start", "extra");
    report("start to main page", [](bool everyPage) { return start(everyPage); });
    for (int page = 1; page < ShopWindow::PageCount; ++page)
        report(names[page], [page](bool everyPage) { return firstVisit(everyPage, page); });
    return 0;
}
