/*
 * Stores one tick and brings the state of its list in line, inside one transaction. The list's
 * state is derived from the check states of its purchases, not adjusted from the old one. After a
 * failure a further query tells a vanished purchase from other errors.
 */
#include "tickstore.h"

#include "database.h"
#include "listlogic.h"

#include <QSqlQuery>
#include <QVariant>

namespace TickStore {

Result storeTick(int purchaseId, bool bought)
{
    Result result;
    const bool ok = KestrovaDb::inTransaction([&] {
        QSqlQuery tick;
        // Updating a missing id is no SQL error, so the row count has to reveal it.
        if (!tick.exec(QStringLiteral("update purchase set checkstate = %1 where id = %2")
                           .arg(bought ? 1 : 0)
                           .arg(purchaseId))
            || tick.numRowsAffected() != 1)
            return false;
        QSqlQuery owner;
        if (!owner.exec(
                QStringLiteral("select shoplistid from purchase where id = %1").arg(purchaseId))
            || !owner.next())
            return false;
        result.listId = owner.value(0).toInt();
        QSqlQuery flags;
        // Read after the update, so the new tick is included.
        if (!flags.exec(QStringLiteral("select checkstate from purchase where shoplistid = %1")
                            .arg(result.listId)))
            return false;
        QList<int> checkStates;
        while (flags.next())
            // Read as a boolean: another program may have written "true" or 2 for bought.
            checkStates << (flags.value(0).toBool() ? 1 : 0);
        result.state = ListLogic::deriveState(checkStates);
        QSqlQuery state;
        return state.exec(QStringLiteral("update shoplist set state = %1 where id = %2")
                              .arg(result.state)
                              .arg(result.listId));
    });
    // A late failure can leave listId and state filled in; they count only when stored is true.
    result.stored = ok;
    if (!ok) {
        QSqlQuery exists;
        exists.exec(QStringLiteral("select 1 from purchase where id = %1").arg(purchaseId));
        // If this query fails too, gone stays false.
        result.gone = exists.isActive() && !exists.next();
    }
    return result;
}

} // namespace TickStore
