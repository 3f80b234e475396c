// Opening the pages that list rows, the way the window does it (the slot, then the event
// processing that lays the page out, then its paint), each beside a bare QListWidget with the
// same row delegate filled from one query with the same rows and painted the same way. Runs
// alternate between the page and its baseline; the ratio is taken per pair.
// Run: build with -DKESTROVA_BUILD_BENCH=ON, then
//   QT_QPA_PLATFORM=offscreen build/bench/bench_pages [runs]
#include "benchclock.h"
#include "benchdata.h"
#include "nmeafeed.h"
#include "qslistdelegate.h"
#include "qssettings.h"
#include "qsshopgps.h"
#include "shopwindowprobe.h"
#include "testhome.h"
#include "tracking.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QSqlQuery>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

int runs = 21;

double timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// Lays out and paints what the work changed, as the event loop would before the user sees it.
void settle(QWidget *window)
{
    QCoreApplication::processEvents();
    window->repaint();
}

void report(const char *what, const std::function<void()> &page,
            const std::function<void()> &baseline)
{
    page();
    baseline();
    QList<double> a, b, ratio;
    for (int i = 0; i < runs; ++i) {
        double t[2];
        for (int k = 0; k < 2; ++k) {
            const int which = (i + k) % 2;
            t[which] = timed(which == 0 ? page : baseline);
        }
        a << t[0];
        b << t[1];
        ratio << t[0] / t[1];
    }
    const SpreadMs sa = spreadOf(a), sb = spreadOf(b), sr = spreadOf(ratio);
    std::printf("%-40s %8.2f (%6.2f-%6.2f)  %8.2f (%6.2f-%6.2f)  %5.2f (%4.2f-%5.2f)\n", what,
                sa.median, sa.min, sa.max, sb.median, sb.min, sb.max, sr.median, sr.min, sr.max);
}

// The baseline: one bare list in a window of the page's size.
struct Bare
{
    Bare()
    {
        window.resize(800, 480);
        auto *layout = new QVBoxLayout(&window);
        list = new QListWidget(&window);
        list->setItemDelegate(new QsListDelegate(list));
        layout->addWidget(list);
        window.show();
    }
    void fill(const QString &statement, int textColumn, int secondColumn)
    {
        list->clear();
        QSqlQuery query;
        query.setForwardOnly(true);
        query.exec(statement);
        while (query.next()) {
            auto *row = new QListWidgetItem(query.value(textColumn).toString());
            row->setData(Qt::UserRole, query.value(0).toInt());
            if (secondColumn >= 0 && !query.isNull(secondColumn))
                row->setData(Qt::UserRole + 1, query.value(secondColumn).toString());
            list->addItem(row);
        }
        settle(&window);
    }
    QWidget window;
    QListWidget *list = nullptr;
};

void fillFile(const QString &path, int stores, int lists, int items)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "fill");
        db.setDatabaseName(path);
        db.open();
        BenchData::fill(db, stores, lists, items);
        db.close();
    }
    QSqlDatabase::removeDatabase("fill");
}

std::unique_ptr<ShopWindow> makeWindow()
{
    auto window = std::make_unique<ShopWindow>();
    window->resize(800, 480);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        std::fprintf(stderr, "the window was never exposed\n");
    return window;
}

const qreal hereLatitude = 58.5;
const qreal hereLongitude = 10.5;

qreal distance(QsShopGps *gps, qreal lat1, qreal lon1, qreal lat2, qreal lon2)
{
    return gps->distance(lat1, lon1, lat2, lon2);
}

} // namespace

int main(int argc, char *argv[])
{
    TestHome home;
    QApplication app(argc, argv);
    if (argc > 1)
        runs = qMax(3, atoi(argv[1]));
    QGeoPositionInfoSource::availableSources();
    // A receiver that never sends: positions arrive through the window's public slot.
    NmeaFeed feed;
    Nmea::setPositionSource(feed.setting());
    Bare bare;

    std::printf("%d paired runs; ms, median (min-max)\n", runs);
    std::printf("%-40s %-26s %-26s %s\n", "", "page", "baseline", "ratio");
    for (int count : { 100, 1000, 10000 }) {
        home.wipe();
        QDir().mkpath(home.path() + "/.kestrova");
        fillFile(home.databasePath(), count, count, 0);
        QsSettings::instance().setGpsEnabled(true);
        auto window = makeWindow();
        ShopWindowProbe probe(*window);
        const QByteArray n = QByteArray::number(count);

        report(("store list, " + n + " stores").constData(),
               [&] {
                   QMetaObject::invokeMethod(window.get(), "viewShopsClicked");
                   settle(window.get());
               },
               [&] {
                   bare.fill(QStringLiteral("select m.id, m.name, c.name from magazin m left "
                                            "join category c on c.id = m.categoryid order by "
                                            "m.name"),
                             1, 2);
               });
        if (probe.child<QListWidget>("shopList")->count() != count)
            return std::fprintf(stderr, "store list is short\n"), 1;

        report(("lists page, " + n + " lists").constData(),
               [&] {
                   QMetaObject::invokeMethod(window.get(), "showShoppingLists");
                   settle(window.get());
               },
               [&] {
                   bare.fill(QStringLiteral("select s.id, s.name, m.name from shoplist s left "
                                            "join magazin m on m.id = s.magazinid order by "
                                            "s.name"),
                             1, 2);
               });
        if (probe.child<QListWidget>("shopListsList")->count() != count)
            return std::fprintf(stderr, "lists page is short\n"), 1;

        // The tracked stores list opened without tracking: the set is read, measured and
        // sorted, then shown.
        window->gpsAcquired(hereLongitude, hereLatitude, 0);
        QsShopGps *gps = probe.gps();
        QList<TrackedStore> tracked;
        report(("tracked stores view, " + n + " stores").constData(),
               [&] {
                   probe.hasGpsPositionRef() = true;
                   QMetaObject::invokeMethod(window.get(), "viewFilteredTracking");
                   settle(window.get());
               },
               [&] {
                   QSqlQuery query;
                   query.setForwardOnly(true);
                   query.exec(Tracking::allStoresQuery());
                   tracked = Tracking::recordsPerStore(query);
                   Tracking::updateDistances(tracked, hereLatitude, hereLongitude,
                                             [gps](qreal a, qreal b, qreal c, qreal d) {
                                                 return distance(gps, a, b, c, d);
                                             });
                   bare.list->clear();
                   for (const TrackedStore &store : std::as_const(tracked)) {
                       auto *row = new QListWidgetItem(store.name);
                       row->setData(Qt::UserRole + 1, QString::number(store.distance, 'f', 6));
                       bare.list->addItem(row);
                   }
                   settle(&bare.window);
               });
        auto *trackedList = probe.child<QListWidget>("trackedList");
        if (trackedList->count() != tracked.size() || tracked.isEmpty())
            return std::fprintf(stderr, "tracked stores list is short\n"), 1;

        // One position while tracking, with the tracked stores list shown: every distance, the
        // order, and the rows that show them. The positions alternate, so the order changes.
        QMetaObject::invokeMethod(window.get(), "startTracking");
        if (!probe.trackingActive())
            return std::fprintf(stderr, "tracking did not start (GPS available %d, enabled %d)\n",
                                probe.gpsAvailable(), probe.gpsEnabled()),
                   1;
        QMetaObject::invokeMethod(window.get(), "viewFilteredTracking");
        settle(window.get());
        int step = 0;
        report(
            ("position while tracked list shown, " + n).constData(),
            [&] {
                ++step;
                window->gpsAcquired(hereLongitude + (step % 2) * 1.5, hereLatitude, 0);
                settle(window.get());
            },
            [&] {
                ++step;
                Tracking::updateDistances(tracked, hereLatitude, hereLongitude + (step % 2) * 1.5,
                                          [gps](qreal a, qreal b, qreal c, qreal d) {
                                              return distance(gps, a, b, c, d);
                                          });
                for (int i = 0; i < tracked.size(); ++i) {
                    QListWidgetItem *row = bare.list->item(i);
                    row->setText(tracked.at(i).name);
                    row->setData(Qt::UserRole + 1, QString::number(tracked.at(i).distance, 'f', 6));
                }
                settle(&bare.window);
            });
        if (probe.page() != ShopWindow::TrackedStoresPage)
            return std::fprintf(stderr, "a reminder interrupted the tracked list\n"), 1;
        QMetaObject::invokeMethod(window.get(), "stopTracking");
    }

    // The items pages show one list of 50 items; the whole table grows around it.
    for (int total : { 1000, 20000, 200000 }) {
        home.wipe();
        QDir().mkpath(home.path() + "/.kestrova");
        fillFile(home.databasePath(), 100, total / 50, total);
        auto window = makeWindow();
        ShopWindowProbe probe(*window);
        const QByteArray n = QByteArray::number(total);
        probe.currentShopListId() = 1;
        report(("items page, 50 of " + n + " items").constData(),
               [&] {
                   QMetaObject::invokeMethod(window.get(), "listEditClicked");
                   settle(window.get());
               },
               [&] {
                   bare.fill(QStringLiteral("select id, name, amount from purchase where "
                                            "shoplistid = 1"),
                             1, 2);
               });
        if (probe.child<QListWidget>("itemsList")->count() != 50)
            return std::fprintf(stderr, "items page does not show 50 items\n"), 1;
        report(("do-shopping page, 50 of " + n + " items").constData(),
               [&] {
                   probe.currentShopListId() = 1;
                   QMetaObject::invokeMethod(window.get(), "startShopping");
                   settle(window.get());
               },
               [&] {
                   bare.list->clear();
                   for (int checkState : { 0, 1 }) {
                       QSqlQuery query;
                       query.setForwardOnly(true);
                       query.exec(QStringLiteral("select id, name, amount from purchase where "
                                                 "checkstate = %1 and shoplistid = 1")
                                      .arg(checkState));
                       while (query.next()) {
                           auto *row = new QListWidgetItem(query.value(1).toString());
                           row->setData(Qt::UserRole, query.value(0).toInt());
                           row->setData(Qt::UserRole + 1, query.value(2).toInt());
                           row->setData(Qt::UserRole + 2, 1);
                           row->setData(Qt::CheckStateRole, checkState == 0 ? 0 : 2);
                           bare.list->addItem(row);
                       }
                   }
                   settle(&bare.window);
               });
        if (probe.child<QListWidget>("doShoppingList")->count() != 50)
            return std::fprintf(stderr, "do-shopping page does not show 50 items\n"), 1;
    }
    return 0;
}
