#include "walklog.h"

#include <QPair>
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

// The kept visits of a store but skipVisit, newest first: their numbers and their keys as
// stored.
QPair<QList<int>, QStringList> keptVisits(int storeId, int skipVisit)
{
    QPair<QList<int>, QStringList> kept;
    QSqlQuery query;
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select visit, namekeys from walkvisit where magazinid = ? and "
                                 "visit <> ? order by visit desc limit ?"));
    query.addBindValue(storeId);
    query.addBindValue(skipVisit);
    query.addBindValue(WalkOrder::keptVisits);
    // No table yet: nothing was ever ticked with the order on.
    if (!query.exec())
        return kept;
    while (query.next()) {
        kept.first << query.value(0).toInt();
        kept.second << query.value(1).toString();
    }
    return kept;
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
    for (const QString &text : keptVisits(storeId, skipVisit).second)
        result << splitKeys(text);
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

const WalkOrder::Places &WalkLog::PlaceCache::places(int storeId, int skipVisit)
{
    Store &store = stores[storeId];
    // The kept visits as they are now. A row written again under its number (the visit under
    // way, a restore, a store deleted and its id given again) reads differently: its text is
    // compared, the costly part, splitting and looking its names up, is done only for it.
    const auto [numbers, texts] = keptVisits(storeId, skipVisit);
    if (store.read && numbers == store.numbers && texts == store.texts)
        return store.places;
    // Names no kept visit holds pile up over the years of renamed items: now and then the
    // store starts over.
    if (store.keys.size() > 50000)
        store = Store();
    QHash<int, Visit> kept;
    QList<QList<int>> visits;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        Visit visit;
        visit.text = texts.at(i);
        const auto known = store.visits.constFind(numbers.at(i));
        if (known != store.visits.cend() && known->text == visit.text) {
            visit.ids = known->ids;
        } else {
            for (const QString &key : splitKeys(visit.text)) {
                auto id = store.ids.find(key);
                if (id == store.ids.end()) {
                    id = store.ids.insert(key, int(store.keys.size()));
                    store.keys << key;
                }
                visit.ids << *id;
            }
        }
        visits << visit.ids;
        kept.insert(numbers.at(i), visit);
    }
    store.visits = kept;
    store.places = WalkOrder::places(store.keys, visits);
    store.numbers = numbers;
    store.texts = texts;
    store.read = true;
    return store.places;
}
