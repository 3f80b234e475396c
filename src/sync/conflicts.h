#pragma once

#include <QDateTime>
#include <QString>

// How a shared item is merged when both this device and the server changed it since the last
// sync. Each rule is a pure function so it can be checked case by case.
namespace SyncConflicts {

// The unit is part of the amount ("2 × 1 l"): the two change, travel and merge together.
struct Fields
{
    Fields(const QString &n = {}, int a = 1, bool b = false, const QString &u = {})
        : name(n)
        , amount(a)
        , bought(b)
        , unit(u)
    {
    }
    QString name;
    int amount = 1;
    bool bought = false;
    QString unit; // empty: none
    bool sameAmount(const Fields &o) const { return amount == o.amount && unit == o.unit; }
    bool operator==(const Fields &o) const
    {
        return name == o.name && sameAmount(o) && bought == o.bought;
    }
    bool operator!=(const Fields &o) const { return !(*this == o); }
};

// When each field was last written; an invalid time is older than any known one.
struct Times
{
    QDateTime name;
    QDateTime amount;
    QDateTime bought;
    static Times all(const QDateTime &t) { return { t, t, t }; }
    // The latest of the three: the task's modification time.
    QDateTime latest() const;
};

enum class Side { Local, Remote };

// Name and amount: a side that left the value as it was loses to one that changed it; when
// both changed it, the later modification wins. A tie goes to the server's copy, which the
// other devices already see.
Side laterWins(bool localChanged, const QDateTime &localTime, bool remoteChanged,
               const QDateTime &remoteTime);

// The bought flag: when only one side changed it, that side's value; when both did and they
// disagree, "bought" wins over a "not bought" made before it (or at the same time).
bool mergeBought(bool local, bool localChanged, const QDateTime &localTime, bool remote,
                 bool remoteChanged, const QDateTime &remoteTime);

// All three fields, each by its rule and its own times, from the state both sides last agreed
// on.
Fields merge(const Fields &base, const Fields &local, const Times &localTimes, const Fields &remote,
             const Times &remoteTimes);
// The same with one time per side.
Fields merge(const Fields &base, const Fields &local, const QDateTime &localTime,
             const Fields &remote, const QDateTime &remoteTime);
// The times that go with a merge's result: each field's from the side whose value it took
// (the later one where both sides hold the same value).
Times mergedTimes(const Fields &merged, const Fields &local, const Times &localTimes,
                  const Fields &remote, const Times &remoteTimes);

enum class DeleteOutcome {
    Delete, // the other side did not touch the item: the delete goes through
    KeepEdit // the other side edited it: the edit wins and the item comes back
};

// One side deleted the item; otherChanged says whether the other side edited it since the
// last sync.
DeleteOutcome resolveDelete(bool otherChanged);

} // namespace SyncConflicts
