/*
 * Stores and reads item units through SQL on the purchaseunit table, one row per item that has a
 * unit. Reads give an empty hash both when there are no units and when the query fails, as it does
 * before the table exists. Here only set() with a non-empty unit calls ensureTable(), so reading
 * or clearing does not create the table.
 */
#include "itemunits.h"

#include <QSqlQuery>
#include <QVariant>

namespace ItemUnits {

QString tidy(const QString &typed)
{
    return typed.simplified();
}

QString amountText(int amount, const QString &unit)
{
    if (unit.isEmpty())
        return QString::number(amount);
    // The number goes in first, so a unit that itself holds a place marker such as %1 is left as
    // typed.
    return QStringLiteral("%1 \u00d7 %2").arg(amount).arg(unit);
}

bool ensureTable(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    // Both statements do nothing when run again. The trigger removes an item's unit with the item,
    // also when a whole list's purchases go in one statement.
    return q.exec(QStringLiteral("create table if not exists purchaseunit (purchaseid int primary "
                                 "key, unit text not null)"))
        && q.exec(QStringLiteral("create trigger if not exists purchaseunit_gone after delete on "
                                 "purchase begin delete from purchaseunit where purchaseid = "
                                 "old.id; end"));
}

namespace {

// The statement must select the item id first and the unit second, and hold one place for owner.
QHash<int, QString> unitsOf(const QString &statement, int owner, const QSqlDatabase &db)
{
    QHash<int, QString> out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(statement);
    q.addBindValue(owner);
    if (!q.exec())
        return out;
    while (q.next())
        out.insert(q.value(0).toInt(), q.value(1).toString());
    return out;
}

} // namespace

QHash<int, QString> ofList(int listId, const QSqlDatabase &db)
{
    return unitsOf(QStringLiteral("select u.purchaseid, u.unit from purchaseunit u join purchase "
                                  "p on p.id = u.purchaseid where p.shoplistid = ?"),
                   listId, db);
}

QHash<int, QString> ofStore(int storeId, const QSqlDatabase &db)
{
    return unitsOf(QStringLiteral("select u.purchaseid, u.unit from purchaseunit u join purchase "
                                  "p on p.id = u.purchaseid join shoplist s on s.id = "
                                  "p.shoplistid where s.magazinid = ?"),
                   storeId, db);
}

QHash<int, QString> all(const QSqlDatabase &db)
{
    QHash<int, QString> out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select purchaseid, unit from purchaseunit")))
        return out;
    while (q.next())
        out.insert(q.value(0).toInt(), q.value(1).toString());
    return out;
}

bool set(int itemId, const QString &unit, const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (unit.isEmpty()) {
        if (q.exec(QStringLiteral("select 1 from sqlite_master where type = 'table' and name = "
                                  "'purchaseunit'"))
            && !q.next())
            return true; // no unit was ever set
        // The check may have left its one row open; finish() releases the statement before q is
        // used for the delete.
        q.finish();
        q.prepare(QStringLiteral("delete from purchaseunit where purchaseid = ?"));
        q.addBindValue(itemId);
        return q.exec();
    }
    if (!ensureTable(db))
        return false;
    // Only a real change is written, so the sync's triggers see no edit that was none.
    q.prepare(QStringLiteral("insert into purchaseunit values (?, ?) on conflict (purchaseid) do "
                             "update set unit = excluded.unit where unit is not excluded.unit"));
    q.addBindValue(itemId);
    q.addBindValue(unit);
    return q.exec();
}

} // namespace ItemUnits
