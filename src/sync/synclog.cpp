#include "synclog.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>

namespace SyncLog {

namespace {

std::function<QDateTime()> &clock()
{
    static std::function<QDateTime()> c = [] { return QDateTime::currentDateTimeUtc(); };
    return c;
}

QString stamp()
{
    return now().toString(Qt::ISODateWithMs);
}

int listOfItem(int itemId, const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("select listid from syncitem where itemid = %1").arg(itemId));
    return q.next() ? q.value(0).toInt() : 0;
}

} // namespace

bool ensureTables(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    // One row per shared list: its collection and the server's sync token.
    // One row per task the server has or should have; itemid is null once the item is
    // deleted here (the delete has not reached the server yet).
    return q.exec(QStringLiteral("create table if not exists synclist (listid int primary key, "
                                 "href text, token text, place text, name text)"))
        && q.exec(
            QStringLiteral("create table if not exists syncitem (uid text primary key, listid int, "
                           "itemid int, href text, etag text, ical blob, basename text, "
                           "baseamount int, basecheck int, modified text)"));
}

void listTouched(int listId, const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "update syncitem set modified = ? where listid = ? and itemid in (select p.id from "
        "purchase p where p.id = syncitem.itemid and (p.name is not syncitem.basename or "
        "p.amount is not syncitem.baseamount or p.checkstate is not syncitem.basecheck))"));
    q.addBindValue(stamp());
    q.addBindValue(listId);
    q.exec();
    if (isShared(listId, db))
        emit notifier()->listChanged(listId);
}

void itemTouched(int itemId, const QSqlDatabase &db)
{
    const int listId = listOfItem(itemId, db);
    if (listId == 0)
        return;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update syncitem set modified = ? where itemid = ?"));
    q.addBindValue(stamp());
    q.addBindValue(itemId);
    q.exec();
    emit notifier()->listChanged(listId);
}

void itemsDeleted(const QList<int> &itemIds, const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update syncitem set itemid = null, modified = ? where itemid = ?"));
    int listId = 0;
    for (int id : itemIds) {
        if (!listId)
            listId = listOfItem(id, db);
        q.addBindValue(stamp());
        q.addBindValue(id);
        q.exec();
    }
    if (listId)
        emit notifier()->listChanged(listId);
}

void listDeleted(int listId, const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("delete from syncitem where listid = %1").arg(listId));
    q.exec(QStringLiteral("delete from synclist where listid = %1").arg(listId));
}

void setClock(std::function<QDateTime()> c)
{
    clock() = c ? std::move(c) : [] { return QDateTime::currentDateTimeUtc(); };
}

QDateTime now()
{
    return clock()();
}

bool isShared(int listId, const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("select 1 from synclist where listid = %1").arg(listId));
    return q.next();
}

int pendingChanges(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    // Changed or deleted tasks, and items of shared lists that have no task yet.
    q.exec(QStringLiteral(
        "select (select count(*) from syncitem s where s.itemid is null or exists (select 1 "
        "from purchase p where p.id = s.itemid and (p.name is not s.basename or p.amount is "
        "not s.baseamount or p.checkstate is not s.basecheck))) + (select count(*) from "
        "purchase p join synclist l on l.listid = p.shoplistid where not exists (select 1 "
        "from syncitem s where s.itemid = p.id))"));
    return q.next() ? q.value(0).toInt() : 0;
}

Notifier *notifier()
{
    static Notifier instance;
    return &instance;
}

} // namespace SyncLog
