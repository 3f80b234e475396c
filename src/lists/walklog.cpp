#include "walklog.h"

#include "walkorder.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

bool ensureTable()
{
    QSqlQuery query;
    return query.exec(QStringLiteral("create table if not exists walkorder (magazinid int, "
                                     "visit int, seq int, namekey text)"))
        && query.exec(QStringLiteral("create index if not exists walkorder_visit on walkorder "
                                     "(magazinid, visit, seq)"));
}

} // namespace

int WalkLog::storeOfList(int listId)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("select magazinid from shoplist where id = ?"));
    query.addBindValue(listId);
    if (!query.exec() || !query.next())
        return 0;
    return query.value(0).toInt();
}

QList<QStringList> WalkLog::visits(int storeId, int skipVisit)
{
    QList<QStringList> result;
    QSqlQuery query;
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select visit, namekey from walkorder where magazinid = ? and "
                                 "visit <> ? order by visit desc, seq"));
    query.addBindValue(storeId);
    query.addBindValue(skipVisit);
    // No table yet: nothing was ever ticked with the order on.
    if (!query.exec())
        return result;
    int current = 0;
    while (query.next()) {
        const int visit = query.value(0).toInt();
        if (result.isEmpty() || visit != current) {
            if (result.size() == WalkOrder::keptVisits)
                break;
            result.append(QStringList());
            current = visit;
        }
        result.last() << query.value(1).toString();
    }
    return result;
}

int WalkLog::nextVisit(int storeId)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("select max(visit) from walkorder where magazinid = ?"));
    query.addBindValue(storeId);
    if (!query.exec() || !query.next())
        return 1;
    return query.value(0).toInt() + 1;
}

bool WalkLog::recordTick(int storeId, int visit, const QString &name)
{
    if (storeId <= 0 || visit <= 0 || !ensureTable())
        return false;
    QSqlQuery last;
    last.prepare(
        QStringLiteral("select max(seq) from walkorder where magazinid = ? and visit = ?"));
    last.addBindValue(storeId);
    last.addBindValue(visit);
    if (!last.exec() || !last.next())
        return false;
    const bool first = last.value(0).isNull();
    if (first) {
        QSqlQuery prune;
        prune.prepare(QStringLiteral("delete from walkorder where magazinid = ? and visit <= ?"));
        prune.addBindValue(storeId);
        prune.addBindValue(visit - WalkOrder::keptVisits);
        prune.exec();
    }
    QSqlQuery insert;
    insert.prepare(QStringLiteral("insert into walkorder values (?, ?, ?, ?)"));
    insert.addBindValue(storeId);
    insert.addBindValue(visit);
    insert.addBindValue(first ? 0 : last.value(0).toInt() + 1);
    insert.addBindValue(WalkOrder::key(name));
    return insert.exec();
}

bool WalkLog::forgetTick(int storeId, int visit, const QString &name)
{
    if (storeId <= 0 || visit <= 0)
        return false;
    QSqlQuery query;
    query.prepare(
        QStringLiteral("delete from walkorder where magazinid = ? and visit = ? and namekey = ?"));
    query.addBindValue(storeId);
    query.addBindValue(visit);
    query.addBindValue(WalkOrder::key(name));
    return query.exec();
}
