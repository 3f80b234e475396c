#pragma once

#include <QList>
#include <QString>

#include <functional>

class QSqlQuery;

// One tracked store: the store, the unfinished list that makes it worth a reminder, where it
// is and how far away.
struct TrackedStore
{
    QString name;
    QString listName;
    int storeId = 0;
    int listId = 0;
    qreal latitude = 0;
    qreal longitude = 0;
    qreal distance = 0;

    bool operator<(const TrackedStore &other) const { return distance < other.distance; }
};

// The rules of tracking that need no window: which stores are tracked, their order by
// distance, and when the nearest one is close enough for a reminder.
namespace Tracking {

// Closer than this (strictly) and the store is reminded.
constexpr qreal reminderDistance = 250.0;

QString byStoreQuery(int storeId);
QString byCategoryQuery(int categoryId);
QString allStoresQuery();
// Finds nothing; the set stays empty when no criterion is chosen.
QString noStoreQuery();

// The first row only, as the by-store criterion takes it; storeId comes from the criterion.
QList<TrackedStore> firstRecord(QSqlQuery &query, int storeId);
// One record per store: a row whose store id repeats the previous row's is skipped.
QList<TrackedStore> recordsPerStore(QSqlQuery &query);

using DistanceFunction = std::function<qreal(qreal lat1, qreal lon1, qreal lat2, qreal lon2)>;
// Every distance from the given position, then nearest first.
void updateDistances(QList<TrackedStore> &stores, qreal latitude, qreal longitude,
                     const DistanceFunction &distance);
// The same with the program's great-circle distance (GeoDistance::metres), called directly.
void updateDistances(QList<TrackedStore> &stores, qreal latitude, qreal longitude);

bool shouldRemind(const QList<TrackedStore> &stores);

// A fix whose horizontal accuracy is known and worse than this cannot tell whether the user is
// within reminder distance.
constexpr qreal maxDecisionAccuracy = 250.0;
// Positions come every few seconds while tracking runs; a silence this long is worth telling.
constexpr qint64 positionSilenceMs = 60000;

// What the tracking step made of the last position, for the user to read.
enum class Decision { NoPosition, Reminded, TooFar, TooInaccurate, NothingTracked };

// horizontalAccuracy in metres, NaN when the source did not say.
Decision decide(const QList<TrackedStore> &stores, qreal horizontalAccuracy, bool reminded);

// Whether a fix may decide a reminder: one whose horizontal accuracy is known (not NaN, not
// negative) and wider than the reminder radius could put the user anywhere in it. Its age is
// no reason to refuse it: a replayed log carries its old times.
bool accurateEnoughToRemind(qreal horizontalAccuracy);

} // namespace Tracking
