#include "conflicts.h"

namespace SyncConflicts {

Side laterWins(bool localChanged, const QDateTime &localTime, bool remoteChanged,
               const QDateTime &remoteTime)
{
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
    const QDateTime &boughtAt = local ? localTime : remoteTime;
    const QDateTime &untickedAt = local ? remoteTime : localTime;
    if (untickedAt.isValid() && (!boughtAt.isValid() || untickedAt > boughtAt))
        return false;
    return true;
}

Fields merge(const Fields &base, const Fields &local, const QDateTime &localTime,
             const Fields &remote, const QDateTime &remoteTime)
{
    Fields out;
    out.name = laterWins(local.name != base.name, localTime, remote.name != base.name, remoteTime)
            == Side::Local
        ? local.name
        : remote.name;
    out.amount = laterWins(local.amount != base.amount, localTime, remote.amount != base.amount,
                           remoteTime)
            == Side::Local
        ? local.amount
        : remote.amount;
    out.bought = mergeBought(local.bought, local.bought != base.bought, localTime, remote.bought,
                             remote.bought != base.bought, remoteTime);
    return out;
}

DeleteOutcome resolveDelete(bool otherChanged)
{
    return otherChanged ? DeleteOutcome::KeepEdit : DeleteOutcome::Delete;
}

} // namespace SyncConflicts
