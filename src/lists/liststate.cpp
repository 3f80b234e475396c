/*
 * Turns the check flags stored for the current list into a state number, saves that number on the
 * list's row and gives states their translated names. The rule itself is ListLogic::deriveState;
 * here the database is read before it and written after it.
 */
#include "shopwindow.h"

#include "database.h"
#include "listlogic.h"

#include <QSqlQuery>
#include <QVariant>

QString ShopWindow::listStateName(int state) const
{
    switch (state) {
    case ListLogic::Empty:
        return tr("Empty");
    case ListLogic::ActiveUnchecked:
        return tr("Active (unchecked)");
    case ListLogic::ActivePartial:
        return tr("Active (partial checked)");
    case ListLogic::Finished:
        return tr("Finished (checked)");
    default:
        return tr("unknown");
    }
}

int ShopWindow::recalcListState(bool *stored)
{
    QList<int> checkStates;
    QSqlQuery query;
    query.exec(QStringLiteral("select checkstate from purchase where shoplistid = %1")
                   .arg(currentShopListId));
    while (query.next())
        // Read as a boolean: another program may have written "true" or 2 for bought.
        checkStates << (query.value(0).toBool() ? 1 : 0);
    const int state = ListLogic::deriveState(checkStates);
    const bool written
        = KestrovaDb::exec(QStringLiteral("update shoplist set state = %1 where id = %2")
                               .arg(state)
                               .arg(currentShopListId));
    // The state is returned even when the update failed, so a caller that must know whether it was
    // saved has to pass stored.
    if (stored)
        *stored = written;
    return state;
}
