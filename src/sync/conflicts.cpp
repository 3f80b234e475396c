/*
 * Merges two copies of an item field by field against the base they last shared, then finds the
 * write time that belongs to each merged value. A field counts as changed when it differs from the
 * base, so times decide only where both sides changed it. mergedTimes infers the winner by
 * comparing values, so it needs the same local and remote that merge was given.
 */
#include "conflicts.h"

namespace SyncConflicts {

Side laterWins(bool localChanged, const QDateTime &localTime, bool remoteChanged,
               const QDateTime &remoteTime)
{
    // With neither side changed this also picks Remote, which in merge equals the base anyway.
    if (!localChanged)
        return Side::Remote;
    if (!remoteChanged)
        return Side::Local;
    // An unknown time is older than any known one.
    if (!localTime.isValid())
        return Side::Remote;
    if (!remoteTime.isValid())
        return Side::Local;
    return localTime > remoteTime ? Side::Local : Side::Remote;
}

bool mergeBought(bool local, bool localChanged, const QDateTime &localTime, bool remote,
                 bool remoteChanged, const QDateTime &remoteTime)
{
    if (local == remote)
        return local;
    if (!remoteChanged)
        return local;
    if (!localChanged)
        return remote;
    // The flags differ from here on, so exactly one side holds true.
    const QDateTime &boughtAt = local ? localTime : remoteTime;
    const QDateTime &untickedAt = local ? remoteTime : localTime;
    if (untickedAt.isValid() && (!boughtAt.isValid() || untickedAt > boughtAt))
        return false;
    return true;
}

QDateTime Times::latest() const
{
    // May be invalid; the first valid time then replaces it, and three invalid times give an
    // invalid result.
    QDateTime t = name;
    for (const QDateTime &other : { amount, bought })
        if (other.isValid() && (!t.isValid() || other > t))
            t = other;
    return t;
}

Fields merge(const Fields &base, const Fields &local, const Times &lt, const Fields &remote,
             const Times &rt)
{
    Fields out;
    out.name = laterWins(local.name != base.name, lt.name, remote.name != base.name, rt.name)
            == Side::Local
        ? local.name
        : remote.name;
    // One side supplies both parts: from base 1 without unit, local 2 at 10:00 and remote 1 kg at
    // 10:05 give 1 kg, not 2 kg.
    const Fields &amountFrom
        = laterWins(!local.sameAmount(base), lt.amount, !remote.sameAmount(base), rt.amount)
            == Side::Local
        ? local
        : remote;
    out.amount = amountFrom.amount;
    out.unit = amountFrom.unit;
    out.bought = mergeBought(local.bought, local.bought != base.bought, lt.bought, remote.bought,
                             remote.bought != base.bought, rt.bought);
    return out;
}

Fields merge(const Fields &base, const Fields &local, const QDateTime &localTime,
             const Fields &remote, const QDateTime &remoteTime)
{
    return merge(base, local, Times::all(localTime), remote, Times::all(remoteTime));
}

namespace {

QDateTime pick(bool fromLocal, bool same, const QDateTime &l, const QDateTime &r)
{
    // Equal values cannot show which side won, so the later valid time is kept; a tie gives r.
    if (same)
        return l.isValid() && (!r.isValid() || l > r) ? l : r;
    return fromLocal ? l : r;
}

} // namespace

Times mergedTimes(const Fields &m, const Fields &local, const Times &lt, const Fields &remote,
                  const Times &rt)
{
    return { pick(m.name == local.name, local.name == remote.name, lt.name, rt.name),
             pick(m.sameAmount(local), local.sameAmount(remote), lt.amount, rt.amount),
             pick(m.bought == local.bought, local.bought == remote.bought, lt.bought, rt.bought) };
}

DeleteOutcome resolveDelete(bool otherChanged)
{
    return otherChanged ? DeleteOutcome::KeepEdit : DeleteOutcome::Delete;
}

} // namespace SyncConflicts
