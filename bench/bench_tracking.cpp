// The tracking step's work (a distance for every tracked store, then the sort, as the window's
// step calls it) at 100, 1,000
// and 10,000 stores, beside a bare loop of QGeoCoordinate::distanceTo and std::sort on plain
// structs that carry what a reminder needs (the store's and the list's names and ids), as the
// program's records do; and building the set from the all-stores query on 10,000 stores and
// 20,000 lists. Both sides start each run from the same shuffled order, restored before the
// clock starts; runs alternate between the two sides and the ratio is taken per pair.
// Run: build with -DKESTROVA_BUILD_BENCH=ON, then build/bench/bench_tracking [pairs]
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
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Filled by position in both push_back calls, so the member order matters: swapping storeId and
// listId would still compile and silently exchange the ids.
struct Plain
{
    QString name;
    QString listName;
    int storeId = 0;
    int listId = 0;
    double latitude = 0;
    double longitude = 0;
    double distance = 0;
};

// Formats a spread as median (min-max): 1.5, 1.25 and 2 at precision 2 give "1.50 (1.25-2.00)".
QString spreadText(const SpreadMs &s, int precision)
{
    return QStringLiteral("%1 (%2-%3)")
        .arg(s.median, 0, 'f', precision)
        .arg(s.min, 0, 'f', precision)
        .arg(s.max, 0, 'f', precision);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // 0 means no argument was given and leaves the choice to each store count; a given number is
    // raised to at least 3, and text that atoi reads as 0 also becomes 3.
    const int pairsAsked = argc > 1 ? std::max(3, atoi(argv[1])) : 0;
    QsShopGps gps;
    // The fixed seed gives the same coordinates on every run. Both parts draw from this one
    // generator, so changing the draws in the first part also moves the stores in the second.
    QRandomGenerator random(42);
    const double here[2] = { 59.91, 10.75 };

    std::printf("ms, median (min-max) of interleaved pairs\n");
    std::printf("%-14s %-30s %-30s %s\n", "tracking step", "step", "bare", "ratio");
    for (int count : { 100, 1000, 10000 }) {
        QList<TrackedStore> stores;
        std::vector<Plain> plain;
        for (int i = 0; i < count; ++i) {
            TrackedStore store;
            store.name = QStringLiteral("Store %1").arg(i);
            store.listName = QStringLiteral("List %1").arg(i);
            // Ids are unique within a set, which lets the check after the runs compare the two
            // orders by storeId alone.
            store.storeId = i + 1;
            store.listId = i + 1;
            // Latitudes fall in 59.8 to 60.0 and longitudes in 10.6 to 10.9, so the position in
            // here lies inside the area the stores cover.
            store.latitude = 59.8 + random.bounded(0.2);
            store.longitude = 10.6 + random.bounded(0.3);
            stores << store;
            plain.push_back({ store.name, store.listName, store.storeId, store.listId,
                              store.latitude, store.longitude, 0 });
        }
        // The default counts are odd, so spreadOf picks a true middle value: index 10 of 21, or
        // index 50 of 101.
        const int pairs = pairsAsked ? pairsAsked : (count >= 10000 ? 21 : 101);
        const QList<TrackedStore> shuffled = stores;
        const std::vector<Plain> plainShuffled = plain;
        // The decision reads the fix's accuracy too, as the window's step does.
        volatile bool remind = false;
        // Setup runs before each work and not after it, so stores still holds the last run's
        // sorted result when the pairs are done. The order check depends on that.
        const TimedSide step { [&] { stores = shuffled; },
                               [&] {
                                   Tracking::updateDistances(stores, here[0], here[1]);
                                   // The accuracy is read only when shouldRemind returns true.
                                   // Writing to the volatile remind keeps the compiler from
                                   // dropping the decision as unused.
                                   remind = Tracking::shouldRemind(stores)
                                       && Tracking::accurateEnoughToRemind(
                                                gps.lastHorizontalAccuracy());
                               } };
        const TimedSide bare {
            [&] { plain = plainShuffled; },
            [&] {
                const QGeoCoordinate from(here[0], here[1]);
                for (Plain &p : plain)
                    p.distance = from.distanceTo(QGeoCoordinate(p.latitude, p.longitude));
                // std::sort doesn't keep the order of equal elements, so the storeId check relies
                // on the random coordinates giving distinct distances.
                std::sort(plain.begin(), plain.end(),
                          [](const Plain &a, const Plain &b) { return a.distance < b.distance; });
                // After the sort the nearest store is in front, so one comparison decides. front()
                // needs a non-empty vector, and the smallest count is 100.
                remind = plain.front().distance < Tracking::reminderDistance;
            }
        };
        const PairedMs m = pairedMs(pairs, step, bare);
        // Both sides must have come to the same order.
        for (int i = 0; i < count; ++i)
            if (stores.at(i).storeId != plain.at(i).storeId)
                return std::fprintf(stderr, "the two sides sorted differently\n"), 1;
        std::printf("%-14s %-30s %-30s %s\n", qPrintable(QString("%1 stores").arg(count)),
                    qPrintable(spreadText(m.program, 3)), qPrintable(spreadText(m.baseline, 3)),
                    qPrintable(spreadText(m.ratio, 2)));
        // Shows each row as soon as it is measured, even when the output goes to a pipe, while the
        // larger sizes still run.
        std::fflush(stdout);
    }

    QTemporaryDir dir;
    // No connection name is given, so this becomes the default connection, which the queries below
    // use without naming a database.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE");
    db.setDatabaseName(dir.path() + "/bench.db");
    db.open();
    KestrovaDb::createTables(db);
    // The bare side reads the same statement by column number into plain records, one a store.
    std::printf("\n%-26s %-30s %-30s %-18s %s\n", "all-stores query", "build", "bare", "ratio",
                "stores");
    // How many stores the database already holds. The second round adds only 1001 to 10000 to the
    // first round's 1000, so no id is inserted twice.
    int stores = 0;
    for (int target : { 1000, 10000 }) {
        QSqlQuery query;
        // One transaction around all the inserts; otherwise SQLite would commit each of the four
        // statements per store separately.
        query.exec("begin");
        for (int id = stores + 1; id <= target; ++id) {
            query.exec(QString("insert into magazin values (%1, 'Store %1', %2, NULL)")
                           .arg(id)
                           .arg(id % 20));
            query.exec(QString("insert into gpscoord values (%1, %2, %3, 0)")
                           .arg(id)
                           .arg(59.8 + random.bounded(0.2), 0, 'g', 8)
                           .arg(10.6 + random.bounded(0.3), 0, 'g', 8));
            // Each store gets two lists with ids 2 * id - 1 and 2 * id: store 3 gets lists 5 and
            // 6. The ids never collide, and 10,000 stores make 20,000 lists.
            query.exec(QString("insert into shoplist values (%1, 'List %1', %2, %3)")
                           .arg(2 * id - 1)
                           .arg(id)
                           .arg(1 + id % 3));
            query.exec(
                QString("insert into shoplist values (%1, 'List %1', %2, 1)").arg(2 * id).arg(id));
        }
        query.exec("commit");
        stores = target;
        int found = 0, bareFound = 0;
        // The empty setup is allowed because timedMs tests it before calling. The query is run
        // inside the timed work, so its cost counts on both sides.
        const TimedSide build { {}, [&] {
                                   QSqlQuery all(Tracking::allStoresQuery());
                                   found = int(Tracking::recordsPerStore(all).size());
                               } };
        const TimedSide bare { {}, [&] {
                                  QSqlQuery all;
                                  // Has to be set before exec; it spares the query from caching
                                  // rows that are read only once, in order.
                                  all.setForwardOnly(true);
                                  all.exec(Tracking::allStoresQuery());
                                  // Column names are looked up once here, so the loop reads each
                                  // value by number.
                                  const QSqlRecord columns = all.record();
                                  const int name = columns.indexOf("name"),
                                            id = columns.indexOf("id"),
                                            sid = columns.indexOf("sid"),
                                            sname = columns.indexOf("sname"),
                                            latitude = columns.indexOf("latitude"),
                                            longitude = columns.indexOf("longitude");
                                  std::vector<Plain> records;
                                  // Store ids start at 1, so 0 matches no store and the first row
                                  // is always kept.
                                  int lastId = 0;
                                  while (all.next()) {
                                      const int storeId = all.value(id).toInt();
                                      // Keeps the first row of each run of equal ids, so a store
                                      // with two lists gives one record. This holds only while the
                                      // query returns a store's rows next to each other.
                                      if (storeId == lastId)
                                          continue;
                                      lastId = storeId;
                                      records.push_back({ all.value(name).toString(),
                                                          all.value(sname).toString(), storeId,
                                                          all.value(sid).toInt(),
                                                          all.value(latitude).toDouble(),
                                                          all.value(longitude).toDouble(), 0 });
                                  }
                                  bareFound = int(records.size());
                              } };
        // Always 9 pairs; the command line argument affects only the tracking step.
        const PairedMs m = pairedMs(9, build, bare);
        // The last column prints the records built by each side, found/bareFound, so a difference
        // between them shows in the output.
        std::printf("%-26s %-30s %-30s %-18s %d/%d\n",
                    qPrintable(QString("%1 stores, %2 lists").arg(target).arg(2 * target)),
                    qPrintable(spreadText(m.program, 3)), qPrintable(spreadText(m.baseline, 3)),
                    qPrintable(spreadText(m.ratio, 2)), found, bareFound);
        std::fflush(stdout);
    }
    return 0;
}
