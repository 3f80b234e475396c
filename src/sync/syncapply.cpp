#include "syncengine.h"

#include "database.h"
#include "geodistance.h"
#include "itemunits.h"
#include "listlogic.h"
#include "synclog.h"
#include "syncpass.h"

#include <QSqlError>
#include <QSqlQuery>

// Writing what the server answered. Every write here runs in a transaction of its own that
// first reads the rows as they are now: whatever the user changed while the server was being
// asked stays as the user left it and goes up at the next sync.

using SyncConflicts::Fields;

namespace {

const double storeMatchMetres = 50;

struct Row
{
    bool exists = false;
    int listId = 0;
    Fields f;
};

Row readRow(const QSqlDatabase &d, int id)
{
    QSqlQuery q(d);
    q.prepare(QStringLiteral("select p.name, p.amount, p.checkstate, p.shoplistid, u.unit from "
                             "purchase p left join purchaseunit u on u.purchaseid = p.id where "
                             "p.id = ?"));
    q.addBindValue(id);
    Row row;
    if (q.exec() && q.next()) {
        row.exists = true;
        row.f = { q.value(0).toString(), q.value(1).toInt(), q.value(2).toBool(),
                  q.value(4).toString() };
        row.listId = q.value(3).toInt();
    }
    return row;
}

// Field by field: what the user changed since the plan read the row stays; the rest takes the
// planned value.
Fields combine(const Fields &before, const Fields &now, const Fields &planned)
{
    const Fields &amountFrom = now.sameAmount(before) ? planned : now;
    return { now.name == before.name ? planned.name : now.name, amountFrom.amount,
             now.bought == before.bought ? planned.bought : now.bought, amountFrom.unit };
}

class Transaction
{
public:
    explicit Transaction(QSqlDatabase d)
        : db(d)
        , open(db.transaction())
    {
    }
    ~Transaction()
    {
        if (open)
            db.rollback();
    }
    bool commit()
    {
        if (!open)
            return false;
        open = false;
        if (db.commit())
            return true;
        db.rollback();
        return false;
    }
    bool isOpen() const { return open; }

private:
    QSqlDatabase db;
    bool open;
};

} // namespace

namespace SyncPass {

Vtodo::Place listPlace(int listId, const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("select m.name, g.latitude, g.longitude from shoplist s join magazin m "
                          "on m.id = s.magazinid join gpscoord g on g.id = m.id where s.id = %1")
               .arg(listId));
    if (q.next())
        return { q.value(0).toString(), q.value(1).toDouble(), q.value(2).toDouble(), true };
    return {};
}

} // namespace SyncPass

bool SyncEngine::stillShared(const Pass &pass)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("select 1 from synclist l join shoplist s on s.id = l.listid where "
                             "l.listid = ? and l.href = ? and l.active = 1"));
    q.addBindValue(pass.listId);
    q.addBindValue(pass.collection);
    return q.exec() && q.next();
}

bool SyncEngine::applyListing(Pass &pass, qsizetype from, qsizetype to)
{
    QSqlDatabase d = db();
    Transaction t(d);
    if (!t.isOpen())
        return false;
    // Unshared or deleted while the server was asked: nothing more of this pass is written.
    if (!stillShared(pass)) {
        pass.abandoned = true;
        return true;
    }
    SyncLog::Quiet quiet(d);
    bool ok = true;
    bool touchedRows = false;
    const bool last = to >= pass.plan.apply.size();
    KestrovaDb::IdAllocator ids(KestrovaDb::IdTable::Purchase, d);
    SyncLog::StatusWriter records(d);
    QSqlQuery insert(d);
    insert.prepare(QStringLiteral("insert into purchase values (?, ?, ?, ?, ?)"));
    using Op = SyncPlan::LocalOp;
    using StatusWrite = SyncPlan::Apply::StatusWrite;
    for (qsizetype i = from; i < qMin(to, pass.plan.apply.size()); ++i) {
        const SyncPlan::Apply &a = pass.plan.apply[i];
        SyncLog::Status status = a.status;
        StatusWrite statusWrite = a.statusWrite;
        status.itemId = records.itemOf(pass.listId, status.href).value_or(status.itemId);
        switch (a.op) {
        case Op::None:
            break;
        case Op::Insert: {
            const int id = ids.next();
            insert.addBindValue(id);
            insert.addBindValue(a.after.name);
            insert.addBindValue(pass.listId);
            insert.addBindValue(a.after.amount);
            insert.addBindValue(a.after.bought ? 1 : 0);
            ok = ok && insert.exec() && ItemUnits::set(id, a.after.unit, d);
            status.itemId = id;
            touchedRows = true;
            break;
        }
        case Op::Update: {
            const Row now = readRow(d, a.itemId);
            if (!now.exists || now.listId != pass.listId)
                break; // deleted meanwhile: the delete goes up next time
            const Fields result = combine(a.before, now.f, a.after);
            if (result == now.f)
                break;
            QSqlQuery q(d);
            q.prepare(QStringLiteral(
                "update purchase set name = ?, amount = ?, checkstate = ? where id = ?"));
            q.addBindValue(result.name);
            q.addBindValue(result.amount);
            q.addBindValue(result.bought ? 1 : 0);
            q.addBindValue(a.itemId);
            ok = ok && q.exec() && ItemUnits::set(a.itemId, result.unit, d);
            touchedRows = true;
            break;
        }
        case Op::Delete: {
            const Row now = readRow(d, a.itemId);
            if (!now.exists || now.listId != pass.listId)
                break;
            if (now.f != a.before) {
                // Edited here while the server said it was deleted: the edit wins, the task is
                // made again.
                status.etag.clear();
                status.base.reset();
                statusWrite = StatusWrite::Write;
                break;
            }
            QSqlQuery q(d);
            q.exec(QStringLiteral("delete from purchase where id = %1").arg(a.itemId));
            q.exec(QStringLiteral("delete from syncedit where itemid = %1").arg(a.itemId));
            ok = ok && !q.lastError().isValid();
            touchedRows = true;
            break;
        }
        }
        if (statusWrite == StatusWrite::Write)
            ok = ok && records.write(pass.listId, status);
        else if (statusWrite == StatusWrite::Forget)
            ok = ok && records.forget(pass.listId, status.href);
    }

    pass.touchedRows = pass.touchedRows || touchedRows;
    if (!last) {
        // A part of a long listing: its rows and their records together, the rest in later
        // parts. The token moves only with the last, so a sync cut off between parts asks
        // again and finds the parts written as known.
        if (!ok)
            return false;
        quiet.end();
        return t.commit();
    }
    touchedRows = pass.touchedRows;

    // A new task's UID and path are kept before it is first sent.
    for (const SyncLog::Status &s : std::as_const(pass.plan.reserve)) {
        const Row now = readRow(d, s.itemId);
        if (!now.exists || now.listId != pass.listId) {
            pass.skipped.insert(s.href);
            continue;
        }
        ok = ok && records.write(pass.listId, s);
    }

    QByteArray place = pass.record.place;
    if (pass.plan.adoptPlace) {
        const int before = adoptPlace(*pass.plan.adoptPlace, pass.listId);
        ok = ok && before >= 0;
        // What we hold now is what we agreed on: our store within 50 m of theirs is theirs.
        place = SyncPlan::placeKey(SyncPass::listPlace(pass.listId, d));
        touchedRows = touchedRows || before > 0;
    }

    if (touchedRows) {
        QList<int> checks;
        QSqlQuery items(d);
        items.exec(QStringLiteral("select checkstate from purchase where shoplistid = %1")
                       .arg(pass.listId));
        while (items.next())
            checks << (items.value(0).toBool() ? 1 : 0);
        QSqlQuery state(d);
        state.exec(QStringLiteral("update shoplist set state = %1 where id = %2")
                       .arg(ListLogic::deriveState(checks))
                       .arg(pass.listId));
    }

    bool renamedHere = false;
    if (!pass.remoteName.isEmpty()) {
        // Only over the name the list had when this sync began: a rename typed meanwhile goes
        // up at the next sync instead.
        QSqlQuery rename(d);
        rename.prepare(QStringLiteral("update shoplist set name = ? where id = ? and name = ?"));
        rename.addBindValue(pass.remoteName);
        rename.addBindValue(pass.listId);
        rename.addBindValue(pass.localNameAtStart);
        ok = ok && rename.exec();
        renamedHere = rename.numRowsAffected() > 0 && pass.remoteName != pass.localNameAtStart;
        QSqlQuery synced(d);
        synced.prepare(QStringLiteral("update synclist set name = ? where listid = ?"));
        synced.addBindValue(pass.remoteName);
        synced.addBindValue(pass.listId);
        ok = ok && synced.exec();
    }

    QSqlQuery list(d);
    list.prepare(QStringLiteral("update synclist set token = ?, place = ? where listid = ?"));
    list.addBindValue(pass.newToken.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                              : QVariant(QString::fromUtf8(pass.newToken)));
    list.addBindValue(place.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                      : QVariant(QString::fromUtf8(place)));
    list.addBindValue(pass.listId);
    ok = ok && list.exec();

    if (!ok)
        return false;
    quiet.end();
    if (!t.commit())
        return false;
    if (touchedRows || renamedHere)
        changedData = true;
    return true;
}

bool SyncEngine::recordUpload(Pass &pass, const SyncPlan::Upload &up, const DavClient::Reply &r)
{
    QSqlDatabase d = db();
    Transaction t(d);
    if (!t.isOpen())
        return false;
    if (!stillShared(pass))
        return true;
    bool ok = true;
    if (up.remove) {
        // 412: changed there meanwhile; the next sync brings the edit back.
        if (r.status != 412)
            ok = SyncLog::forgetStatus(pass.listId, up.href, d);
    } else if (r.status == 200 && !r.body.isEmpty()) {
        // The server's copy of a task we made: what it holds is what we agree on.
        const auto item = Vtodo::read(r.body);
        if (!item)
            return false;
        QSqlQuery q(d);
        q.prepare(QStringLiteral("update syncitem set etag = ?, ical = ?, basename = ?, "
                                 "baseamount = ?, basecheck = ?, baseunit = ? where listid = ? "
                                 "and href = ?"));
        q.addBindValue(QString::fromUtf8(r.etag));
        q.addBindValue(r.body);
        q.addBindValue(item->name);
        q.addBindValue(item->amount);
        q.addBindValue(item->bought ? 1 : 0);
        q.addBindValue(item->unit);
        q.addBindValue(pass.listId);
        q.addBindValue(up.href);
        ok = q.exec();
    } else if (r.status / 100 == 2) {
        // Without an ETag in the answer the next listing tells us the new one.
        QSqlQuery q(d);
        q.prepare(QStringLiteral("update syncitem set etag = ?, ical = ?, basename = ?, "
                                 "baseamount = ?, basecheck = ?, baseunit = ? where listid = ? "
                                 "and href = ?"));
        q.addBindValue(QString::fromUtf8(r.etag));
        q.addBindValue(up.body);
        q.addBindValue(up.f.name);
        q.addBindValue(up.f.amount);
        q.addBindValue(up.f.bought ? 1 : 0);
        q.addBindValue(up.f.unit);
        q.addBindValue(pass.listId);
        q.addBindValue(up.href);
        ok = q.exec();
    }
    return ok && t.commit();
}

int SyncEngine::adoptPlace(const Vtodo::Place &there, int listId)
{
    QSqlDatabase d = db();
    int current = 0;
    QSqlQuery list(d);
    list.exec(QStringLiteral("select magazinid from shoplist where id = %1").arg(listId));
    if (list.next())
        current = list.value(0).toInt();

    // Our own store of that name within 50 m is the same store.
    int storeId = 0;
    QSqlQuery stores(d);
    stores.prepare(QStringLiteral("select m.id, g.latitude, g.longitude from magazin m join "
                                  "gpscoord g on g.id = m.id where m.name = ? order by m.id"));
    stores.addBindValue(there.name);
    stores.exec();
    while (stores.next() && !storeId) {
        if (GeoDistance::metres(stores.value(1).toDouble(), stores.value(2).toDouble(),
                                there.latitude, there.longitude)
            <= storeMatchMetres)
            storeId = stores.value(0).toInt();
    }
    if (!storeId && current) {
        // The list's own store renamed (same place) or moved (same name) elsewhere: it follows.
        QSqlQuery q(d);
        q.exec(QStringLiteral("select m.name, g.latitude, g.longitude from magazin m join "
                              "gpscoord g on g.id = m.id where m.id = %1")
                   .arg(current));
        if (q.next()) {
            const bool sameName = q.value(0).toString() == there.name;
            if (sameName
                || GeoDistance::metres(q.value(1).toDouble(), q.value(2).toDouble(), there.latitude,
                                       there.longitude)
                    <= storeMatchMetres) {
                QSqlQuery m(d);
                m.prepare(QStringLiteral("update magazin set name = ? where id = ?"));
                m.addBindValue(there.name);
                m.addBindValue(current);
                QSqlQuery g(d);
                g.prepare(
                    QStringLiteral("update gpscoord set latitude = ?, longitude = ? where id = ?"));
                g.addBindValue(there.latitude);
                g.addBindValue(there.longitude);
                g.addBindValue(current);
                if (!m.exec() || !g.exec())
                    return -1;
                return 1;
            }
        }
    }
    if (!storeId) {
        storeId = KestrovaDb::nextId(KestrovaDb::IdTable::Magazin, d);
        QSqlQuery m(d);
        m.prepare(QStringLiteral("insert into magazin values (?, ?, NULL, NULL)"));
        m.addBindValue(storeId);
        m.addBindValue(there.name);
        QSqlQuery g(d);
        g.prepare(QStringLiteral("insert into gpscoord values (?, ?, ?, 0)"));
        g.addBindValue(storeId);
        g.addBindValue(there.latitude);
        g.addBindValue(there.longitude);
        if (!m.exec() || !g.exec())
            return -1;
    }
    if (storeId == current)
        return 0;
    QSqlQuery bind(d);
    bind.exec(QStringLiteral("update shoplist set magazinid = %1 where id = %2")
                  .arg(storeId)
                  .arg(listId));
    return bind.lastError().isValid() ? -1 : 1;
}
