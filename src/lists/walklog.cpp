#include "walklog.h"

#include <QSqlQuery>
#include <QStringTokenizer>
#include <QVariant>

#include <cmath>

namespace {

// One row per visit, its keys in tick order on lines of their own (a key has no line break):
// the page reads a store's whole history in a few rows. Every write gives the row a new stamp
// drawn at random, so the page reads again only the rows whose stamp it has not seen; being
// random, a stamp of a restored backup or of a store whose id was given again never passes for
// one read before. In a table made with it the stamp sits before the text, on the row's first
// page.
bool ensureTable()
{
    QSqlQuery query;
    if (!query.exec(QStringLiteral("create table if not exists walkvisit (magazinid int, "
                                   "visit int, stamp int, namekeys text, "
                                   "primary key (magazinid, visit))")))
        return false;
    if (query.exec(QStringLiteral("select stamp from walkvisit limit 0")))
        return true;
    // A table from before the stamps (or restored from a backup of then) gets them once, all
    // or none.
    if (!query.exec(QStringLiteral("savepoint walkstamp")))
        return false;
    if (query.exec(QStringLiteral("alter table walkvisit add column stamp int"))
        && query.exec(QStringLiteral("update walkvisit set stamp = random()")))
        return query.exec(QStringLiteral("release walkstamp"));
    query.exec(QStringLiteral("rollback to walkstamp"));
    query.exec(QStringLiteral("release walkstamp"));
    return false;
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
    query.prepare(QStringLiteral("insert or replace into walkvisit (magazinid, visit, namekeys, "
                                 "stamp) values (?, ?, ?, random())"));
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
    if (!exists || !ensureTable())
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

int WalkLog::PlaceCache::intern(Store &store, const QString &key)
{
    auto id = store.ids.find(key);
    if (id == store.ids.end()) {
        // key may lie in a text read from a row: what is kept is a copy.
        const QString own(key.constData(), key.size());
        id = store.ids.insert(own, int(store.keys.size()));
        store.keys << own;
        // A name looked up before may have this key.
        store.names.clear();
    }
    return *id;
}

WalkLog::PlaceCache::Store &WalkLog::PlaceCache::refreshed(int storeId, int skipVisit)
{
    Store &store = stores[storeId];
    // The kept visits as they are now, by number and stamp only: their texts are read below
    // for the visits not seen in this form before.
    QList<int> numbers;
    bool stamped = true;
    QSqlQuery query;
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select visit, stamp from walkvisit where magazinid = ? and "
                                 "visit <> ? order by visit desc limit ?"));
    query.addBindValue(storeId);
    query.addBindValue(skipVisit);
    query.addBindValue(WalkOrder::keptVisits);
    // No table, or one restored from before the stamps (the next tick gives them): the texts
    // are all there is to go by.
    const auto fromTexts = [&]() -> Store & {
        store = Store();
        QList<QList<int>> indexed;
        for (const QStringList &visit : WalkLog::visits(storeId, skipVisit)) {
            QList<int> &into = indexed.emplace_back();
            for (const QString &key : visit)
                into << intern(store, key);
        }
        store.at = WalkOrder::placesOf(store.keys.size(), indexed);
        return store;
    };
    if (!query.exec())
        return fromTexts();
    // The visits not seen in this form before; an unstamped row is read every time, as its
    // stamp cannot tell a later write.
    QList<int> unread;
    while (query.next()) {
        const int number = query.value(0).toInt();
        const qint64 stamp = query.value(1).toLongLong();
        numbers << number;
        const auto known = store.visits.constFind(number);
        if (query.isNull(1) || known == store.visits.cend() || known->stamp != stamp) {
            unread << number;
            stamped = stamped && !query.isNull(1);
        }
    }
    if (store.read && unread.isEmpty() && numbers == store.numbers)
        return store;
    // Names no kept visit holds pile up over the years of renamed items: now and then the
    // store starts over.
    if (store.keys.size() > 50000) {
        store = Store();
        unread = numbers;
    }
    QHash<int, Visit> kept;
    if (!unread.isEmpty()) {
        QStringList in;
        for (int number : std::as_const(unread))
            in << QString::number(number);
        QSqlQuery texts;
        texts.setForwardOnly(true);
        texts.prepare(QStringLiteral("select visit, stamp, namekeys from walkvisit where "
                                     "magazinid = ? and visit in (%1)")
                          .arg(in.join(QLatin1Char(','))));
        texts.addBindValue(storeId);
        if (!texts.exec())
            return fromTexts();
        while (texts.next()) {
            Visit visit;
            visit.stamp = texts.value(1).toLongLong();
            // Each key is looked up where it lies in the text; only a key never seen before
            // is copied out of it.
            const QString text = texts.value(2).toString();
            for (const QStringView key : QStringView(text).tokenize(u'\n', Qt::SkipEmptyParts))
                visit.ids << intern(store, QString::fromRawData(key.data(), key.size()));
            kept.insert(texts.value(0).toInt(), visit);
        }
    }
    QList<QList<int>> indexed;
    indexed.reserve(numbers.size());
    for (int number : std::as_const(numbers)) {
        auto visit = kept.find(number);
        if (visit == kept.end())
            visit = kept.insert(number, store.visits.value(number));
        indexed << visit->ids;
    }
    store.visits = kept;
    store.at = WalkOrder::placesOf(store.keys.size(), indexed);
    store.placesMade = false;
    store.numbers = numbers;
    store.read = stamped;
    return store;
}

const WalkOrder::Places &WalkLog::PlaceCache::places(int storeId, int skipVisit)
{
    Store &store = refreshed(storeId, skipVisit);
    if (!store.placesMade) {
        store.places.clear();
        for (qsizetype id = 0; id < store.keys.size(); ++id) {
            if (!std::isnan(store.at.at(id)))
                store.places.insert(store.keys.at(id), store.at.at(id));
        }
        store.placesMade = true;
    }
    return store.places;
}

QList<double> WalkLog::PlaceCache::placesOf(int storeId, int skipVisit, const QStringList &names)
{
    Store &store = refreshed(storeId, skipVisit);
    // Names never ticked are remembered too; a store that has seen very many starts over.
    if (store.names.size() > 50000)
        store.names.clear();
    QList<double> at(names.size(), WalkOrder::unplaced);
    for (qsizetype i = 0; i < names.size(); ++i) {
        auto id = store.names.find(names.at(i));
        if (id == store.names.end())
            id = store.names.insert(names.at(i), store.ids.value(WalkOrder::key(names.at(i)), -1));
        if (*id >= 0)
            at[i] = store.at.at(*id);
    }
    return at;
}
