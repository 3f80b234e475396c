// The do-shopping page with the walking order beside the same page without it, at 500 items:
// the same window, the same list, opened by the same slot and laid out and painted alike; only
// the option differs. The store has the most history it keeps (every visit ticking most of
// the list in an order of its own), and a tenth of today's items were never ticked there.
// Runs alternate between the two; the ratio is taken per pair.
// Run: build with -DKESTROVA_BUILD_BENCH=ON, then
//   QT_QPA_PLATFORM=offscreen build/bench/bench_walkorder [runs]
#include "benchclock.h"
#include "qssettings.h"
#include "shopwindowprobe.h"
#include "testhome.h"
#include "walklog.h"
#include "walkorder.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>

namespace {

int runs = 31;
const int items = 500;

void settle(QWidget *window)
{
    QCoreApplication::processEvents();
    window->repaint();
}

QStringList known;
std::mt19937 random(25);

// One more visit of the store, ticking most of the known items in an order of its own.
bool addVisit(int visit)
{
    QStringList ticked = known;
    std::shuffle(ticked.begin(), ticked.end(), random);
    ticked = ticked.mid(0, ticked.size() * 9 / 10);
    for (const QString &name : std::as_const(ticked)) {
        if (!WalkLog::recordTick(1, visit, name))
            return false;
    }
    return true;
}

bool fill()
{
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery query;
    query.exec(QStringLiteral("insert into magazin values (1, 'Corner shop', 0, NULL)"));
    query.exec(QStringLiteral("insert into shoplist values (1, 'Week', 1, 1)"));
    for (int i = 1; i <= items; ++i) {
        const QString name = QStringLiteral("Item %1").arg(i, 4, 10, QLatin1Char('0'));
        if (!query.exec(
                QStringLiteral("insert into purchase values (%1, '%2', 1, 1, 0)").arg(i).arg(name)))
            return false;
        if (i % 10 != 0)
            known << name;
    }
    for (int visit = 1; visit <= WalkOrder::keptVisits; ++visit) {
        if (!addVisit(visit))
            return false;
    }
    return db.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    TestHome home;
    QApplication app(argc, argv);
    if (argc > 1)
        runs = qMax(3, atoi(argv[1]));

    auto window = std::make_unique<ShopWindow>();
    window->resize(800, 480);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return std::fprintf(stderr, "the window was never exposed\n"), 1;
    if (!fill())
        return std::fprintf(stderr, "could not fill the database\n"), 1;
    ShopWindowProbe probe(*window);
    auto *list = probe.child<QListWidget>("doShoppingList");

    // One opening of the page as "Start" does it, with the option as given (set untimed).
    const auto open = [&](bool walkOrder) {
        QsSettings::instance().setWalkOrder(walkOrder);
        probe.currentShopListId() = 1;
        QElapsedTimer timer;
        timer.start();
        QMetaObject::invokeMethod(window.get(), "startShopping");
        settle(window.get());
        return timer.nsecsElapsed() / 1e6;
    };

    // Both sides once untimed, and a check that they show what they should.
    open(false);
    const QString firstAsQueried = list->item(0)->text();
    open(true);
    if (list->count() != items || list->item(0)->text() == firstAsQueried)
        return std::fprintf(stderr, "the walking order does not show\n"), 1;

    std::printf("%-44s %8s %17s  %8s %17s  %5s\n", "", "walk", "(min-max)", "today", "(min-max)",
                "ratio");
    const auto report = [&](const char *what, const std::function<void()> &before) {
        QList<double> with, without, ratio;
        for (int i = 0; i < runs; ++i) {
            double t[2];
            for (int k = 0; k < 2; ++k) {
                const int which = (i + k) % 2;
                // Both sides open after the same untimed writes, so the caches they leave
                // cold are cold for both; the walking side then has the visits to read.
                before();
                t[which] = open(which == 0);
            }
            with << t[0];
            without << t[1];
            ratio << t[0] / t[1];
        }
        const SpreadMs a = spreadOf(with), b = spreadOf(without), r = spreadOf(ratio);
        std::printf("%-44s %8.2f (%6.2f-%7.2f)  %8.2f (%6.2f-%7.2f)  %5.2f (%4.2f-%5.2f)  %s\n",
                    what, a.median, a.min, a.max, b.median, b.min, b.max, r.median, r.min, r.max,
                    r.median <= 1.2 ? "aim 1.2 held" : "aim 1.2 MISSED");
    };
    // The page opened again and again: the places were worked out at the first opening.
    report("500 items, 20 visits kept, opened again", [] {});
    // The first opening after a visit works the places out from the 20 kept visits.
    report("500 items, 20 visits kept, after a new visit", [] {
        QSqlDatabase::database().transaction();
        addVisit(WalkLog::nextVisit(1));
        QSqlDatabase::database().commit();
    });
    return 0;
}
