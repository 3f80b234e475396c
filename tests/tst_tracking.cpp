// The tracked-store set from the three queries on a real file, its order by distance, and the
// reminder decision.
#include "database.h"
#include "qsshopgps.h"
#include "testhome.h"
#include "tracking.h"

#include <QGeoCoordinate>
#include <QSqlQuery>

// The tests share one database, filled once in initTestCase, and expect exactly its stores. A test
// that adds rows has to remove them again, or the counts in later tests go wrong.
class TstTracking : public QObject
{
    Q_OBJECT

public:
    explicit TstTracking(TestHome &home)
        : home(home)
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void allStoresListsEachStoreOnce();
    void byCategoryUsesTheCategoryId_data();
    void byCategoryUsesTheCategoryId();
    void byStoreTakesTheFirstRow();
    void noCriterionFindsNothing();
    void storesOffTheGlobeAreNotTracked();
    void orderIsNearestFirst();
    void distancesAsTheReceiverMeasures_data();
    void distancesAsTheReceiverMeasures();
    void reminderDecision_data();
    void reminderDecision();
    void accuracyRule_data();
    void accuracyRule();

private:
    // Runs a statement and flattens the records to "name/storeId/listId", for example
    // "Hardware/2/12", so that one string comparison covers the three fields.
    QStringList names(const QString &statement);
    // Static, so that its address can be handed to updateDistances as a plain function. It serves
    // as a measure independent of the program's own.
    static qreal geoDistance(qreal lat1, qreal lon1, qreal lat2, qreal lon2)
    {
        return QGeoCoordinate(lat1, lon1).distanceTo(QGeoCoordinate(lat2, lon2));
    }

    TestHome &home;
};

void TstTracking::initTestCase()
{
    // Without a connection name this becomes the default connection, which the bare QSqlQuery
    // objects throughout these tests use.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE");
    db.setDatabaseName(home.path() + "/tracking.db");
    QVERIFY(db.open());
    // The tables have to exist before the rows below go in; the same function creates them for the
    // program's database code, so the queries meet the real columns.
    KestrovaDb::createTables(db);
    // The last value of a shoplist row is its state: 1 and 2 count as unfinished, 0 is empty and 3
    // finished. The stores are built so that three qualify (1, 2 and 5), while 3 fails for its
    // lists and 4 for its missing coordinates.
    const QStringList rows = {
        "insert into category values (1, 'Food')",
        // 1: two unfinished lists, category Food
        "insert into magazin values (1, 'Baker', 1, NULL)",
        "insert into gpscoord values (1, 59.90, 10.70, 0)",
        "insert into shoplist values (10, 'Bread', 1, 1)",
        "insert into shoplist values (11, 'Cakes', 1, 2)",
        // 2: one unfinished list, no category
        "insert into magazin values (2, 'Hardware', NULL, NULL)",
        "insert into gpscoord values (2, 59.91, 10.70, 0)",
        "insert into shoplist values (12, 'Nails', 2, 1)",
        // 3: only a finished and an empty list
        "insert into magazin values (3, 'Florist', 1, NULL)",
        "insert into gpscoord values (3, 59.92, 10.70, 0)",
        "insert into shoplist values (13, 'Roses', 3, 3)",
        "insert into shoplist values (14, 'Tulips', 3, 0)",
        // 4: an unfinished list but no coordinates
        "insert into magazin values (4, 'Butcher', 1, NULL)",
        "insert into shoplist values (15, 'Meat', 4, 1)",
        // 5: category 0 written as a number
        "insert into magazin values (5, 'Kiosk', 0, NULL)",
        "insert into gpscoord values (5, 59.80, 10.70, 0)",
        "insert into shoplist values (16, 'Papers', 5, 2)",
    };
    for (const QString &row : rows)
        QVERIFY2(QSqlQuery().exec(row), qPrintable(row));
}

void TstTracking::cleanupTestCase()
{
    // Closed through a temporary that is gone before the next line. Qt warns when a connection is
    // removed while a QSqlDatabase object still refers to it.
    QSqlDatabase::database().close();
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
}

QStringList TstTracking::names(const QString &statement)
{
    QSqlQuery query;
    query.exec(statement);
    QStringList result;
    // recordsPerStore turns the rows into one record per store, so a store with two unfinished
    // lists appears once here.
    for (const TrackedStore &store : Tracking::recordsPerStore(query))
        result << QStringLiteral("%1/%2/%3").arg(store.name).arg(store.storeId).arg(store.listId);
    return result;
}

void TstTracking::allStoresListsEachStoreOnce()
{
    const QStringList stores = names(Tracking::allStoresQuery());
    // Baker has two matching rows but counts once; Florist and Butcher are absent.
    QCOMPARE(stores.size(), 3);
    QVERIFY(stores.at(0).startsWith("Baker/1/"));
    // Which of the baker's two lists comes first is the database's choice.
    QVERIFY(stores.at(0) == "Baker/1/10" || stores.at(0) == "Baker/1/11");
    QCOMPARE(stores.at(1), QStringLiteral("Hardware/2/12"));
    QCOMPARE(stores.at(2), QStringLiteral("Kiosk/5/16"));

    QSqlQuery query(Tracking::allStoresQuery());
    const QList<TrackedStore> records = Tracking::recordsPerStore(query);
    QCOMPARE(records.at(1).latitude, 59.91);
    QCOMPARE(records.at(1).longitude, 10.70);
    QCOMPARE(records.at(1).listName, QStringLiteral("Nails"));
    // The query knows no position, so the distance stays 0 until updateDistances has run. A fresh
    // set must not go to shouldRemind, which takes 0 m as being at the door.
    QCOMPARE(records.at(1).distance, 0.0);
}

void TstTracking::byCategoryUsesTheCategoryId_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QStringList>("stores");
    // Florist and Butcher are in Food too, but one has no unfinished list and the other no
    // coordinates, which leaves Baker.
    QTest::newRow("Food") << 1 << QStringList({ "Baker" });
    // Category 0 matches Kiosk, where 0 is stored, and not Hardware, whose category is NULL: in
    // SQL a comparison with NULL is not true.
    QTest::newRow("none chosen is 0") << 0 << QStringList({ "Kiosk" });
    QTest::newRow("unknown") << 9 << QStringList();
}

void TstTracking::byCategoryUsesTheCategoryId()
{
    QFETCH(int, category);
    QFETCH(QStringList, stores);
    QStringList found;
    // The text before the first slash is the store's name, which is enough to tell which stores
    // matched.
    for (const QString &entry : names(Tracking::byCategoryQuery(category)))
        found << entry.section('/', 0, 0);
    QCOMPARE(found, stores);
}

void TstTracking::byStoreTakesTheFirstRow()
{
    // Constructing a QSqlQuery from a statement runs it at once, so firstRecord receives a query
    // with its results ready.
    QSqlQuery baker(Tracking::byStoreQuery(1));
    const QList<TrackedStore> one = Tracking::firstRecord(baker, 1);
    // Two unfinished lists give two rows, and a single record comes out. Which list it names is
    // left unchecked, as the query does not promise an order.
    QCOMPARE(one.size(), 1);
    QCOMPARE(one.first().storeId, 1);
    QCOMPARE(one.first().name, QStringLiteral("Baker"));
    QSqlQuery florist(Tracking::byStoreQuery(3));
    // The store exists, but its lists are finished or empty. Together with the missing coordinates
    // of store 4 and the unknown id 0, this gives three ways to an empty result.
    QVERIFY(Tracking::firstRecord(florist, 3).isEmpty());
    QSqlQuery butcher(Tracking::byStoreQuery(4));
    QVERIFY(Tracking::firstRecord(butcher, 4).isEmpty());
    QSqlQuery none(Tracking::byStoreQuery(0));
    QVERIFY(Tracking::firstRecord(none, 0).isEmpty());
}

void TstTracking::noCriterionFindsNothing()
{
    // The query for no criterion is still a statement that runs; it just matches no row, so
    // callers need no special case.
    QVERIFY(names(Tracking::noStoreQuery()).isEmpty());
}

// A point another program (or an old map mark) left off the globe would measure 0 m from
// anywhere; such a store is left out like one without coordinates.
void TstTracking::storesOffTheGlobeAreNotTracked()
{
    // One store for each way off the globe: longitude past 180, an absurdly large latitude, and
    // latitude below -90. They have category 1 and an unfinished list, so nothing but the
    // coordinates can keep them out of the queries.
    const QStringList rows = {
        "insert into magazin values (6, 'Past180', 1, NULL)",
        "insert into gpscoord values (6, 59.90, 190.70, 0)",
        "insert into shoplist values (17, 'A', 6, 1)",
        "insert into magazin values (7, 'Huge', 1, NULL)",
        "insert into gpscoord values (7, 1e10, 10.70, 0)",
        "insert into shoplist values (18, 'B', 7, 1)",
        "insert into magazin values (8, 'Polar', 1, NULL)",
        "insert into gpscoord values (8, -91, 10.70, 0)",
        "insert into shoplist values (19, 'C', 8, 1)",
    };
    for (const QString &row : rows)
        QVERIFY2(QSqlQuery().exec(row), qPrintable(row));
    // Results are collected first and compared at the end. A failing QCOMPARE returns from the
    // function at once, and the extra rows would then stay behind for the tests that follow.
    const QStringList all = names(Tracking::allStoresQuery());
    const QStringList food = names(Tracking::byCategoryQuery(1));
    QSqlQuery one;
    one.exec(Tracking::byStoreQuery(6));
    const int byStore = int(Tracking::firstRecord(one, 6).size());
    for (const char *cleanup : { "delete from magazin where id in (6, 7, 8)",
                                 "delete from gpscoord where id in (6, 7, 8)",
                                 "delete from shoplist where id in (17, 18, 19)" })
        QVERIFY(QSqlQuery().exec(cleanup));
    // Cuts the records down to store names, since the list id of Baker may be either 10 or 11.
    const auto storeNames = [](const QStringList &records) {
        QStringList result;
        for (const QString &record : records)
            result << record.section('/', 0, 0);
        return result;
    };
    QCOMPARE(storeNames(all), QStringList({ "Baker", "Hardware", "Kiosk" }));
    QCOMPARE(storeNames(food), QStringList({ "Baker" }));
    QCOMPARE(byStore, 0);
}

void TstTracking::orderIsNearestFirst()
{
    QSqlQuery query(Tracking::allStoresQuery());
    QList<TrackedStore> stores = Tracking::recordsPerStore(query);
    // Standing just south of the hardware store: hardware, baker, kiosk.
    Tracking::updateDistances(stores, 59.909, 10.70, &TstTracking::geoDistance);
    QStringList order;
    for (const TrackedStore &store : stores)
        order << store.name;
    // From 59.909 the differences in latitude are 0.001, 0.009 and 0.109 degrees, or about 111 m,
    // 1 km and 12 km. The query returned Baker first, so this order can come only from the
    // sorting.
    QCOMPARE(order, QStringList({ "Hardware", "Baker", "Kiosk" }));
    // The sort has to move a distance along with its store; a value left at its old index would
    // show here.
    QCOMPARE(stores.first().distance, geoDistance(59.909, 10.70, 59.91, 10.70));
    QVERIFY(stores.at(1).distance < stores.at(2).distance);
    // Moving on re-sorts.
    Tracking::updateDistances(stores, 59.79, 10.70, &TstTracking::geoDistance);
    // 59.79 lies 0.01 degrees south of Kiosk and farther from the others, so the last store
    // becomes the first. Old distances are overwritten, not added to.
    QCOMPARE(stores.first().name, QStringLiteral("Kiosk"));
}

void TstTracking::distancesAsTheReceiverMeasures_data()
{
    QTest::addColumn<qreal>("latitude");
    QTest::addColumn<qreal>("longitude");
    QTest::newRow("among the stores") << 59.909 << 10.70;
    QTest::newRow("far to the south") << 40.0 << -3.7;
    QTest::newRow("across the date line") << -33.9 << 179.9;
    // Off the globe: the receiver measures 0 from there, and so must the step.
    QTest::newRow("latitude off the globe") << 95.0 << 10.70;
    QTest::newRow("not a number") << qQNaN() << 10.70;
}

// The step measures as the receiver does, to exactly its distances and order.
void TstTracking::distancesAsTheReceiverMeasures()
{
    QFETCH(qreal, latitude);
    QFETCH(qreal, longitude);
    QsShopGps gps;
    QSqlQuery query(Tracking::allStoresQuery());
    QList<TrackedStore> expected = Tracking::recordsPerStore(query);
    // Guards the loop below, which would pass without checking anything if the set were empty, and
    // shows that no extra stores were left behind.
    QCOMPARE(expected.size(), 3);
    // Copied before either measurement, so both lists start in the same order. That matters when
    // the distances tie, as they do from off the globe.
    QList<TrackedStore> measured = expected;
    Tracking::updateDistances(expected, latitude, longitude,
                              [&gps](qreal lat1, qreal lon1, qreal lat2, qreal lon2) {
                                  return gps.distance(lat1, lon1, lat2, lon2);
                              });
    // The form without a function argument uses the program's own measure.
    Tracking::updateDistances(measured, latitude, longitude);
    for (int i = 0; i < expected.size(); ++i) {
        // Comparing ids position by position checks the order itself, even where the distances are
        // equal.
        QCOMPARE(measured.at(i).storeId, expected.at(i).storeId);
        QCOMPARE(measured.at(i).distance, expected.at(i).distance);
        // The program measures without Qt Positioning, and must come to what it would say:
        // within a millionth (the radius of the sphere differs in the seventh digit), and 0
        // from off the globe.
        const TrackedStore &store = measured.at(i);
        QGeoCoordinate from;
        from.setLongitude(longitude);
        from.setLatitude(latitude);
        QGeoCoordinate to;
        to.setLongitude(store.longitude);
        to.setLatitude(store.latitude);
        const qreal positioning = from.distanceTo(to);
        // A relative tolerance shrinks to nothing at zero, so this case asks for 0 outright. It is
        // reached when the position is off the globe, where QGeoCoordinate is invalid and
        // distanceTo returns 0.
        if (positioning == 0)
            QCOMPARE(store.distance, 0.0);
        else
            QVERIFY2(qAbs(store.distance - positioning) <= positioning * 1e-6,
                     qPrintable(QStringLiteral("%1 against %2")
                                    .arg(store.distance, 0, 'f', 4)
                                    .arg(positioning, 0, 'f', 4)));
    }
}

void TstTracking::reminderDecision_data()
{
    QTest::addColumn<QList<qreal>>("distances");
    QTest::addColumn<bool>("remind");
    QTest::newRow("empty set") << QList<qreal>() << false;
    // Distances are listed in rising order, as updateDistances leaves them.
    QTest::newRow("just inside") << QList<qreal>({ 249.99, 600 }) << true;
    // The radius itself is outside: a reminder needs less than 250 m.
    QTest::newRow("exactly 250") << QList<qreal>({ 250.0 }) << false;
    QTest::newRow("far") << QList<qreal>({ 1000.0 }) << false;
    // Zero is a real distance here and not a sign of a missing one, so whoever calls shouldRemind
    // has to measure first.
    QTest::newRow("at the door") << QList<qreal>({ 0.0 }) << true;
}

void TstTracking::reminderDecision()
{
    QFETCH(QList<qreal>, distances);
    QFETCH(bool, remind);
    QList<TrackedStore> stores;
    // A record with nothing but its distance set is enough for the decision.
    for (qreal d : distances) {
        TrackedStore store;
        store.distance = d;
        stores << store;
    }
    QCOMPARE(Tracking::shouldRemind(stores), remind);
}

void TstTracking::accuracyRule_data()
{
    QTest::addColumn<qreal>("accuracy");
    QTest::addColumn<bool>("usable");
    // A fix without a stated accuracy still counts; refusing it would silence reminders for
    // receivers that do not report one.
    QTest::newRow("unknown") << qreal(qQNaN()) << true;
    QTest::newRow("good receiver") << qreal(4.5) << true;
    // Here the limit is included, unlike the distance, which must stay under 250. A plain "greater
    // than 250" gives this table as it stands: it is false for 250, for -1 and for not-a-number,
    // and true for 250.01 and infinity.
    QTest::newRow("as wide as the radius") << qreal(250.0) << true;
    QTest::newRow("just wider") << qreal(250.01) << false;
    QTest::newRow("city level") << qreal(800.0) << false;
    QTest::newRow("infinite") << qreal(qInf()) << false;
    // Sources write -1 for "not known".
    QTest::newRow("negative means unknown") << qreal(-1.0) << true;
}

void TstTracking::accuracyRule()
{
    QFETCH(qreal, accuracy);
    QFETCH(bool, usable);
    QCOMPARE(Tracking::accurateEnoughToRemind(accuracy), usable);
}

KESTROVA_TEST_MAIN(TstTracking)
#include "tst_tracking.moc"
