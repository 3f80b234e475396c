// The tracking step's work (a distance for every tracked store, then the sort) at 100, 1,000
// and 10,000 stores, beside a bare loop of QGeoCoordinate::distanceTo and std::sort on plain
// structs; and building the set from the all-stores query on 10,000 stores and 20,000 lists.
// Run: build with -DKESTROVA_BUILD_BENCH=ON, then build/bench/bench_tracking
#include "benchclock.h"
#include "database.h"
#include "qsshopgps.h"
#include "tracking.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGeoCoordinate>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

struct Plain
{
    double latitude;
    double longitude;
    double distance;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QsShopGps gps;
    QRandomGenerator random(42);
    const double here[2] = { 59.91, 10.75 };

    std::printf("%-34s %12s %12s %8s\n", "tracking step", "step ms", "bare ms", "ratio");
    for (int count : { 100, 1000, 10000 }) {
        QList<TrackedStore> stores;
        std::vector<Plain> plain;
        for (int i = 0; i < count; ++i) {
            TrackedStore store;
            store.latitude = 59.8 + random.bounded(0.2);
            store.longitude = 10.6 + random.bounded(0.3);
            stores << store;
            plain.push_back({ store.latitude, store.longitude, 0 });
        }
        const int repetitions = count >= 10000 ? 21 : 101;
        // Each run starts from the same shuffled order, so neither side sorts sorted data.
        const QList<TrackedStore> shuffled = stores;
        const std::vector<Plain> plainShuffled = plain;
        // The decision reads the fix's accuracy too, as the window's step does.
        volatile bool remind = false;
        const double step = medianMs(repetitions, [&] {
            stores = shuffled;
            Tracking::updateDistances(stores, here[0], here[1],
                                      [&gps](qreal lat1, qreal lon1, qreal lat2, qreal lon2) {
                                          return gps.distance(lat1, lon1, lat2, lon2);
                                      });
            remind = Tracking::shouldRemind(stores)
                && Tracking::accurateEnoughToRemind(gps.lastHorizontalAccuracy());
        });
        const double bare = medianMs(repetitions, [&] {
            plain = plainShuffled;
            const QGeoCoordinate from(here[0], here[1]);
            for (Plain &p : plain)
                p.distance = from.distanceTo(QGeoCoordinate(p.latitude, p.longitude));
            std::sort(plain.begin(), plain.end(),
                      [](const Plain &a, const Plain &b) { return a.distance < b.distance; });
        });
        std::printf("%-34s %12.3f %12.3f %8.2f\n", qPrintable(QString("%1 stores").arg(count)),
                    step, bare, step / bare);
    }

    QTemporaryDir dir;
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE");
    db.setDatabaseName(dir.path() + "/bench.db");
    db.open();
    KestrovaDb::createTables(db);
    std::printf("\n%-34s %12s %12s\n", "all-stores query", "build ms", "stores");
    int stores = 0;
    for (int target : { 1000, 10000 }) {
        QSqlQuery query;
        query.exec("begin");
        for (int id = stores + 1; id <= target; ++id) {
            query.exec(QString("insert into magazin values (%1, 'Store %1', %2, NULL)")
                           .arg(id)
                           .arg(id % 20));
            query.exec(QString("insert into gpscoord values (%1, %2, %3, 0)")
                           .arg(id)
                           .arg(59.8 + random.bounded(0.2), 0, 'g', 8)
                           .arg(10.6 + random.bounded(0.3), 0, 'g', 8));
            query.exec(QString("insert into shoplist values (%1, 'List %1', %2, %3)")
                           .arg(2 * id - 1)
                           .arg(id)
                           .arg(1 + id % 3));
            query.exec(
                QString("insert into shoplist values (%1, 'List %1', %2, 1)").arg(2 * id).arg(id));
        }
        query.exec("commit");
        stores = target;
        int found = 0;
        const double build = medianMs(9, [&] {
            QSqlQuery all(Tracking::allStoresQuery());
            found = int(Tracking::recordsPerStore(all).size());
        });
        std::printf("%-34s %12.3f %12d\n",
                    qPrintable(QString("%1 stores, %2 lists").arg(target).arg(2 * target)), build,
                    found);
    }
    return 0;
}
