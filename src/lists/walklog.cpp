#include "walklog.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// One row per visit, its keys in tick order on lines of their own (a key has no line break):
// the page reads a store's whole history in a few rows.
bool ensureTable()
{
    QSqlQuery query;
    return query.exec(QStringLiteral("create table if not exists walkvisit (magazinid int, "
                                     "visit int, namekeys text, primary key (magazinid, visit))"));
}

QStringList splitKeys(const QString &text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The keys of one visit, and whether the visit has a row yet.
QStringList visitKeys(int storeId, int visit, bool *exists)
{
    QSqlQuery query;
    query.prepare(
        QStringLiteral("select namekeys from walkvisit where magazinid = ? and visit = ?"));
    query.addBindValue(storeId);
    query.addBindValue(visit);
    *exists = query.exec() && query.next();
    return *exists ? splitKeys(query.value(0).toString()) : QStringList();
}

bool writeVisit(int storeId, int visit, const QStringList &keys)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("insert or replace into walkvisit values (?, ?, ?)"));
    query.addBindValue(storeId);
    query.addBindValue(visit);
    query.addBindValue(keys.join(QLatin1Char('\n')));
    return query.exec();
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
    query.prepare(QStringLiteral("select namekeys from walkvisit where magazinid = ? and "
                                 "visit <> ? order by visit desc limit ?"));
    query.addBindValue(storeId);
    query.addBindValue(skipVisit);
    query.addBindValue(WalkOrder::keptVisits);
    // No table yet: nothing was ever ticked with the order on.
    if (!query.exec())
        return result;
    while (query.next())
        result << splitKeys(query.value(0).toString());
    return result;
}

int WalkLog::nextVisit(int storeId)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("select max(visit) from walkvisit where magazinid = ?"));
    query.addBindValue(storeId);
    if (!query.exec() || !query.next())
        return 1;
    return query.value(0).toInt() + 1;
}

bool WalkLog::recordTick(int storeId, int visit, const QString &name)
{
    if (storeId <= 0 || visit <= 0 || !ensureTable())
        return false;
    bool exists = false;
    QStringList keys = visitKeys(storeId, visit, &exists);
    if (!exists) {
        QSqlQuery prune;
        prune.prepare(QStringLiteral("delete from walkvisit where magazinid = ? and visit <= ?"));
        prune.addBindValue(storeId);
        prune.addBindValue(visit - WalkOrder::keptVisits);
        prune.exec();
    }
    keys << WalkOrder::key(name);
    return writeVisit(storeId, visit, keys);
}

bool WalkLog::forgetTick(int storeId, int visit, const QString &name)
{
    if (storeId <= 0 || visit <= 0)
        return false;
    bool exists = false;
    QStringList keys = visitKeys(storeId, visit, &exists);
    if (!exists)
        return false;
    keys.removeAll(WalkOrder::key(name));
    return writeVisit(storeId, visit, keys);
}

bool WalkLog::forgetStore(int storeId)
{
    QSqlQuery table;
    if (!table.exec(QStringLiteral(
            "select 1 from sqlite_master where type = 'table' and name = 'walkvisit'")))
        return false;
    if (!table.next())
        return true;
    QSqlQuery query;
    query.prepare(QStringLiteral("delete from walkvisit where magazinid = ?"));
    query.addBindValue(storeId);
    return query.exec();
}

int WalkLog::newestVisit(int storeId, int skipVisit)
{
    QSqlQuery query;
    query.prepare(
        QStringLiteral("select max(visit) from walkvisit where magazinid = ? and visit <> ?"));
    query.addBindValue(storeId);
    query.addBindValue(skipVisit);
    if (!query.exec() || !query.next())
        return 0;
    return query.value(0).toInt();
}

const WalkOrder::Places &WalkLog::PlaceCache::places(int storeId, int skipVisit)
{
    const int newest = newestVisit(storeId, skipVisit);
    if (storeId != store || newest != upTo) {
        cached = newest > 0 ? WalkOrder::places(visits(storeId, skipVisit)) : WalkOrder::Places();
        store = storeId;
        upTo = newest;
    }
    return cached;
}
