// The first visit of each page in a fresh program: the page shown and painted, with the page
// built on the way (as the program does) beside the same window with every page built at start
// (as it did before), both in this binary. Each visit runs in a process of its own, so the
// pictures and fonts a page needs are not yet decoded when it is first shown, as in a program
// just started; the window is made and shown untimed on both sides. Runs alternate between
// the two, and the extra time is taken per pair.
// Run: build Release with -DKESTROVA_BUILD_BENCH=ON -DKESTROVA_BUILD_TESTS=OFF, then
//   QT_QPA_PLATFORM=offscreen build/bench/bench_firstvisit [runs]
#include "benchclock.h"
#include "shopwindowprobe.h"
#include "testhome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGeoPositionInfoSource>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <cstring>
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

// One visit (page, or -1 for the start) in a child process; its time in ms.
double inChild(int page, bool everyPage)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("--visit"), QString::number(page),
                  everyPage ? QStringLiteral("every") : QStringLiteral("main") });
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        qFatal("a visit of page %d failed: %s", page, child.readAllStandardError().constData());
    bool ok = false;
    const double ms = child.readAllStandardOutput().trimmed().toDouble(&ok);
    if (!ok)
        qFatal("a visit of page %d printed no time", page);
    return ms;
}

void report(const char *what, int page)
{
    QList<double> lazy, eager, extra;
    for (int i = 0; i < runs; ++i) {
        double t[2];
        for (int k = 0; k < 2; ++k) {
            const int which = (i + k) % 2;
            t[which] = inChild(page, which == 1);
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

int visit(int argc, char *argv[])
{
    TestHome home;
    QApplication app(argc, argv);
    QGeoPositionInfoSource::availableSources();
    const int page = atoi(argv[2]);
    const bool everyPage = std::strcmp(argv[3], "every") == 0;
    std::printf("%.3f\n", page < 0 ? start(everyPage) : firstVisit(everyPage, page));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && std::strcmp(argv[1], "--visit") == 0)
        return visit(argc, argv);
    QCoreApplication app(argc, argv);
    if (argc > 1)
        runs = qMax(3, atoi(argv[1]));

    const char *names[ShopWindow::PageCount] = {
        "main",          "shopping", "tracking",       "stores",      "items",
        "list edit",     "lists",    "item edit",      "store list",  "store edit",
        "category list", "category", "message",        "do shopping", "options",
        "wait",          "confirm",  "tracked stores", "reminder",    "coordinates",
    };
    std::printf("%d paired runs, each visit in a fresh process; ms, median (min-max); "
                "extra = built on first use - built at start, per pair\n",
                runs);
    std::printf("%-20s %-26s %-26s %s\n", "first visit of", "built on first use", "built at start",
                "extra");
    report("start to main page", -1);
    for (int page = 1; page < ShopWindow::PageCount; ++page)
        report(names[page], page);
    return 0;
}
