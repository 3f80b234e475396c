/*
 * Selects the stores to track, measures how far away they are and tells whether the nearest
 * deserves a reminder. A caller runs one of the SQL texts, hands the query to firstRecord or
 * recordsPerStore and keeps the list it gets back. For a new position updateDistances must run
 * first, since shouldRemind relies on its sorting. decide then sums up the outcome in one value
 * for display. Nothing is kept here between calls.
 */
#include "tracking.h"

#include "geodistance.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace Tracking {

// The statement texts are kept exactly as they have always been, blanks included.
QString byStoreQuery(int storeId)
{
    // The inner joins drop a store without coordinates or without a list in state 1 or 2; the left
    // join keeps one that has no category. A store with three such lists comes back as three rows.
    return QStringLiteral("select m.name as name, c.name as cname, g.*, s.id as sid, s.name as "
                          "sname from magazin m  inner join gpscoord g on m.id = g.id  inner "
                          "join shoplist s on s.magazinid = m.id  left join category c on "
                          "m.categoryid = c.id  where m.id = %1 and s.state in (1,2) ")
        .arg(QString::number(storeId));
}

// Ordering by m.id keeps the rows of one store together, which recordsPerStore needs to drop
// repeats. m.id also stands before g.*, so a lookup of "id" meets the store's id first.
QString byCategoryQuery(int categoryId)
{
    return QStringLiteral("select m.name as name, m.id as id, c.name as cname,  g.*, s.id as "
                          "sid, s.name as sname from magazin m  inner join gpscoord g on m.id = "
                          "g.id  inner join shoplist s on s.magazinid = m.id  left join category "
                          "c on m.categoryid = c.id  where m.categoryid = %1 and s.state in "
                          "(1,2) order by m.id")
        .arg(QString::number(categoryId));
}

QString allStoresQuery()
{
    return QStringLiteral("select m.name as name, m.id as id, c.name as cname, g.*, s.id as sid, "
                          "s.name as sname from magazin m  inner join gpscoord g on m.id = g.id  "
                          "inner join shoplist s on s.magazinid = m.id  left join category c on "
                          "m.categoryid = c.id  where s.state in (1,2) order by m.id");
}

QString noStoreQuery()
{
    return QStringLiteral("select * from magazin where id = 0");
}

namespace {

// Where the record's values stand in the query's rows, looked up once and not for every row.
struct Columns
{
    explicit Columns(const QSqlQuery &query)
    {
        const QSqlRecord record = query.record();
        id = record.indexOf(QStringLiteral("id"));
        name = record.indexOf(QStringLiteral("name"));
        listName = record.indexOf(QStringLiteral("sname"));
        listId = record.indexOf(QStringLiteral("sid"));
        latitude = record.indexOf(QStringLiteral("latitude"));
        longitude = record.indexOf(QStringLiteral("longitude"));
    }
    int id, name, listName, listId, latitude, longitude;
};

TrackedStore recordFrom(const QSqlQuery &query, const Columns &columns, int storeId)
{
    TrackedStore store;
    store.name = query.value(columns.name).toString();
    store.listName = query.value(columns.listName).toString();
    store.storeId = storeId;
    store.listId = query.value(columns.listId).toInt();
    store.latitude = query.value(columns.latitude).toDouble();
    store.longitude = query.value(columns.longitude).toDouble();
    return store;
}

// A stored point off the globe (another program's file, an old map mark past 180 degrees)
// would measure 0 m from anywhere and ring at once; such a store counts as one without
// coordinates.
bool onGlobe(const TrackedStore &store)
{
    return std::isfinite(store.latitude) && std::isfinite(store.longitude)
        && std::abs(store.latitude) <= 90.0 && std::abs(store.longitude) <= 180.0;
}

} // namespace

QList<TrackedStore> firstRecord(QSqlQuery &query, int storeId)
{
    QList<TrackedStore> stores;
    if (query.next()) {
        const TrackedStore store = recordFrom(query, Columns(query), storeId);
        // A first row off the globe leaves the list empty; later rows are not tried.
        if (onGlobe(store))
            stores << store;
    }
    return stores;
}

QList<TrackedStore> recordsPerStore(QSqlQuery &query)
{
    QList<TrackedStore> stores;
    // Store ids 4, 4, 7 give two records, for 4 and 7. The 0 stands for "no previous row", so a
    // leading row with id 0 would be skipped.
    int lastId = 0;
    const Columns columns(query);
    while (query.next()) {
        const int id = query.value(columns.id).toInt();
        if (id == lastId)
            continue;
        // Noted before the globe check, so further rows of a rejected store are skipped as well.
        lastId = id;
        const TrackedStore store = recordFrom(query, columns, id);
        if (onGlobe(store))
            stores << store;
    }
    return stores;
}

void updateDistances(QList<TrackedStore> &stores, qreal latitude, qreal longitude,
                     const DistanceFunction &distance)
{
    for (TrackedStore &store : stores)
        store.distance = distance(latitude, longitude, store.latitude, store.longitude);
    // shouldRemind looks at the first element alone, so the nearest has to stand there.
    std::sort(stores.begin(), stores.end());
}

void updateDistances(QList<TrackedStore> &stores, qreal latitude, qreal longitude)
{
    for (TrackedStore &store : stores)
        store.distance = GeoDistance::metres(latitude, longitude, store.latitude, store.longitude);
    std::sort(stores.begin(), stores.end());
}

bool shouldRemind(const QList<TrackedStore> &stores)
{
    // 249.9 m reminds, 250 m does not.
    return !stores.isEmpty() && stores.first().distance < reminderDistance;
}

bool accurateEnoughToRemind(qreal horizontalAccuracy)
{
    // NaN fails every comparison and so counts as unknown.
    return !(horizontalAccuracy > maxDecisionAccuracy);
}

Decision decide(const QList<TrackedStore> &stores, qreal horizontalAccuracy, bool reminded)
{
    // The order of the tests ranks the answers: a reminder outranks the rest, and an empty list is
    // told before a poor accuracy. One store at 900 m with accuracy 40 and no reminder gives
    // TooFar.
    if (reminded)
        return Decision::Reminded;
    if (stores.isEmpty())
        return Decision::NothingTracked;
    // NaN compares false: an unknown accuracy does not stand in the way.
    if (horizontalAccuracy > maxDecisionAccuracy)
        return Decision::TooInaccurate;
    return Decision::TooFar;
}

} // namespace Tracking
