/*
 * Keeps the sync's records in SQLite tables and installs the triggers that fill them. A user's
 * write to a shared list fires a trigger, which raises the list's count in syncnote and, for an
 * item or its unit, stamps the time in syncedit. A sync reads that count, works from localItems
 * and statuses, stores what was agreed through StatusWriter, and hands the count back to
 * tookWrites. ensureTables has to run first, since the other functions query its tables. The quiet
 * flag and the fixed clock share the one row of syncctl, where triggers look them up as they fire.
 */
#include "synclog.h"

#include "itemunits.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace SyncLog {

namespace {

// What the triggers stamp: the fixed test time where one is set, else now, in UTC.
const char stampSql[]
    = "coalesce((select clock from syncctl where id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))";

// Triggers record the user's writes only; the engine's own run with quiet set.
const char loud[] = "(select quiet from syncctl where id = 1) = 0";

// Null gives an invalid QDateTime, which stands for no time recorded. Milliseconds are kept;
// localItems drops them itself.
QDateTime parseStamp(const QVariant &v)
{
    if (v.isNull())
        return {};
    QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    // Sets UTC without shifting the hours, so a stamp without a trailing Z is not taken for local
    // time.
    t.setTimeSpec(Qt::UTC);
    return t;
}

// Logs the statement together with the database's error, so a failed step can be found. The false
// it returns is what stops the && chains in migrate and ensureTables.
bool run(QSqlQuery &q, const QString &sql)
{
    if (q.exec(sql))
        return true;
    qWarning("sync tables: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

bool hasColumn(const QSqlDatabase &db, const QString &table, const QString &column)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("pragma table_info(%1)").arg(table));
    while (q.next())
        if (q.value(1).toString() == column)
            return true;
    return false;
}

// The first sync tables kept one row per UID (a UID in two lists clashed) and one change time
// per item, stamped by the pages. Their rows move into today's tables.
bool migrate(const QSqlDatabase &db)
{
    // The columns found decide which steps run, so a second run finds nothing to do. The create
    // statements have run before this, so both tables exist in some shape.
    QSqlQuery q(db);
    if (!hasColumn(db, QStringLiteral("synclist"), QStringLiteral("active"))
        && !run(q, QStringLiteral("alter table synclist add column active int not null default 1")))
        return false;
    // A modified column marks the oldest shape. Without it the table already has today's key and
    // at most lacks baseunit.
    if (!hasColumn(db, QStringLiteral("syncitem"), QStringLiteral("modified"))) {
        // Units came later: a task agreed before them agreed on none.
        return hasColumn(db, QStringLiteral("syncitem"), QStringLiteral("baseunit"))
            || run(q, QStringLiteral("alter table syncitem add column baseunit text"));
    }
    // SQLite cannot change a primary key in place, so the table is renamed, built anew with the
    // key (listid, href) and refilled. Rows that share list and href collapse into one through
    // insert or ignore. The single change time is copied to name, amount and check alike: an item
    // stamped 10:00 starts with 10:00 three times. The old table is dropped last, once both copies
    // have succeeded.
    return run(q, QStringLiteral("alter table syncitem rename to syncitem_old"))
        && run(q,
               QStringLiteral(
                   "create table syncitem (listid int not null, href text not null, uid text not "
                   "null, itemid int, etag text, ical blob, basename text, baseamount int, "
                   "basecheck int, baseunit text, primary key (listid, href))"))
        && run(q,
               QStringLiteral("insert or ignore into syncitem select listid, href, uid, itemid, "
                              "etag, ical, basename, baseamount, basecheck, null from "
                              "syncitem_old"))
        && run(q,
               QStringLiteral("insert or replace into syncedit select itemid, modified, modified, "
                              "modified from syncitem_old where itemid is not null and modified "
                              "is not null"))
        && run(q, QStringLiteral("drop table syncitem_old"));
}

// The shared test looks for a row in synclist whatever its active flag, so edits to a list whose
// sharing is off go on being recorded for when it resumes. A trigger is created only if its name
// is missing: changing a body here does not replace the one an existing database holds.
QStringList triggers()
{
    const QString t = QString::fromLatin1(stampSql);
    const QString l = QString::fromLatin1(loud);
    const QString shared = QStringLiteral("exists (select 1 from synclist where listid = %1)");
    // The list's notice: one row per list with a count of the writes since a sync took them
    // all; the engine listens for it, and a list without one needs no look at its items.
    const QString notice = QStringLiteral("insert or replace into syncnote select %1, ") + t
        + QStringLiteral(", coalesce((select n from syncnote where listid = %1), 0) + 1 where "
                         "exists (select 1 from synclist where listid = %1);");
    // One store may serve several lists, so this writes a row for each shared list bound to it.
    // The gpscoord triggers use it too, which relies on a place row carrying its store's id.
    const QString storeNotice = QStringLiteral(
        "insert or replace into syncnote select s.id, %1, coalesce((select n from syncnote "
        "where listid = s.id), 0) + 1 from shoplist s join synclist l on l.listid = s.id where "
        "s.magazinid = new.id;");
    // The list of the item a unit row belongs to (none once the item is gone).
    const QString unitList
        = QStringLiteral("(select shoplistid from purchase where id = %1.purchaseid)");
    // The insert makes an edit row with null times where there is none. The update then sets
    // amountat alone, so the times of name and check stay as they were.
    const QString unitStamp = QStringLiteral(
        "insert or ignore into syncedit (itemid) values (%1.purchaseid); update syncedit set "
        "amountat = %2 where itemid = %1.purchaseid;");
    // row is new or old, the trigger row whose purchaseid leads to the item; a delete has only
    // old. also appends a further condition to the when clause.
    const auto unitTrigger = [&](const QString &name, const QString &event, const QString &row,
                                 const QString &also = QString()) {
        // This form of arg fills all markers in one pass, so text inside an inserted piece is not
        // searched for markers again.
        return QStringLiteral("create trigger if not exists syncunit_%1 %2 on purchaseunit when "
                              "%3 and %4%5 begin %6 end")
            .arg(name, event, l, shared.arg(unitList.arg(row)), also,
                 unitStamp.arg(row, t) + notice.arg(unitList.arg(row)));
    };
    // An update that names a column fires the trigger even when the value stays the same, so the
    // values are compared. "is not" treats null as an ordinary value: null to 2 is a change, null
    // to null is none, where <> would yield null for both.
    const QString changed = QStringLiteral(
        "(old.name is not new.name or old.amount is not new.amount or old.checkstate is not "
        "new.checkstate or old.shoplistid is not new.shoplistid)");
    // Moving an item from shared list 3 to shared list 5 shows how syncitem_changed works: list
    // 3's task loses its itemid, which marks it deleted there, all three times are stamped, and
    // both lists get a notice. Within one list both notices hit the same row, so its count rises
    // by 2. So n shows that something was written, not the exact number of writes.
    return {
        QStringLiteral("create trigger if not exists syncitem_made after insert on purchase "
                       "when %1 and %2 begin insert or replace into syncedit values (new.id, %3, "
                       "%3, %3); %4 end")
            .arg(l, shared.arg(QStringLiteral("new.shoplistid")), t,
                 notice.arg(QStringLiteral("new.shoplistid"))),
        // Each field keeps its own time, so a tick made after a rename never makes the rename
        // look newer than it was.
        QStringLiteral(
            "create trigger if not exists syncitem_changed after update of name, amount, "
            "checkstate, shoplistid on purchase when %1 and %2 and (%3 or %4) begin "
            "update syncitem set itemid = null where itemid = old.id and listid = "
            "old.shoplistid and old.shoplistid is not new.shoplistid; "
            "insert or ignore into syncedit (itemid) values (new.id); "
            "update syncedit set nameat = case when old.name is not new.name or "
            "old.shoplistid is not new.shoplistid then %5 else nameat end, amountat = case when "
            "old.amount is not new.amount or old.shoplistid is not new.shoplistid then %5 else "
            "amountat end, checkat = case when old.checkstate is not new.checkstate or "
            "old.shoplistid is not new.shoplistid then %5 else checkat end where itemid = "
            "new.id; %6 %7 end")
            .arg(l, changed, shared.arg(QStringLiteral("new.shoplistid")),
                 shared.arg(QStringLiteral("old.shoplistid")), t,
                 notice.arg(QStringLiteral("new.shoplistid")),
                 notice.arg(QStringLiteral("old.shoplistid"))),
        QStringLiteral("create trigger if not exists syncitem_deleted after delete on purchase "
                       "when %1 and %2 begin update syncitem set itemid = null where itemid = "
                       "old.id and listid = old.shoplistid; delete from syncedit where itemid = "
                       "old.id; %3 end")
            .arg(l, shared.arg(QStringLiteral("old.shoplistid")),
                 notice.arg(QStringLiteral("old.shoplistid"))),
        QStringLiteral("create trigger if not exists synclist_changed after update of name, "
                       "magazinid on shoplist when %1 and %2 and (old.name is not new.name or "
                       "old.magazinid is not new.magazinid) begin %3 end")
            .arg(l, shared.arg(QStringLiteral("new.id")), notice.arg(QStringLiteral("new.id"))),
        // A deleted list stops syncing; the server's copy stays for the other devices. Its
        // records go with it, so a new list that reuses the id starts clean.
        QStringLiteral("create trigger if not exists synclist_deleted after delete on shoplist "
                       "begin delete from syncitem where listid = old.id; delete from synclist "
                       "where listid = old.id; delete from syncnote where listid = old.id; end"),
        // A unit is part of the amount: set, changed or cleared, it stamps the amount's time.
        unitTrigger(QStringLiteral("made"), QStringLiteral("after insert"), QStringLiteral("new")),
        unitTrigger(QStringLiteral("changed"), QStringLiteral("after update"),
                    QStringLiteral("new"), QStringLiteral(" and old.unit is not new.unit")),
        unitTrigger(QStringLiteral("deleted"), QStringLiteral("after delete"),
                    QStringLiteral("old")),
        // A store renamed or moved: every shared list bound to it carries the new place.
        QStringLiteral("create trigger if not exists syncstore_renamed after update of name on "
                       "magazin when %1 and old.name is not new.name begin %2 end")
            .arg(l, storeNotice.arg(t)),
        QStringLiteral("create trigger if not exists syncstore_moved after update on gpscoord "
                       "when %1 begin %2 end")
            .arg(l, storeNotice.arg(t)),
        QStringLiteral("create trigger if not exists syncstore_placed after insert on gpscoord "
                       "when %1 begin %2 end")
            .arg(l, storeNotice.arg(t)),
    };
}

} // namespace

// The order matters: tables first, then migrate, which inspects their columns, then the triggers,
// which name them. Once ok is false the remaining statements are skipped. The statements tolerate
// being run again on a database that already has everything.
bool ensureTables(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    const QStringList tables = {
        // One row per shared list (or list shared before: active 0 keeps its records so that
        // sharing again resumes with the same collection).
        QStringLiteral("create table if not exists synclist (listid int primary key, href text, "
                       "token text, place text, name text, active int not null default 1)"),
        // One row per task the server has or should have; itemid is null once the item is
        // deleted here (the delete has not reached the server yet); basename is null for a
        // task made here that the server has not confirmed.
        QStringLiteral("create table if not exists syncitem (listid int not null, href text not "
                       "null, uid text not null, itemid int, etag text, ical blob, basename "
                       "text, baseamount int, basecheck int, baseunit text, primary key "
                       "(listid, href))"),
        QStringLiteral("create table if not exists syncedit (itemid int primary key, nameat "
                       "text, amountat text, checkat text)"),
        QStringLiteral("create table if not exists syncnote (listid int primary key, at text, n "
                       "int not null default 1)"),
        QStringLiteral("create table if not exists syncctl (id int primary key check (id = 1), "
                       "clock text, quiet int not null default 0)"),
        QStringLiteral("insert or ignore into syncctl (id, clock, quiet) values (1, null, 0)"),
    };
    // SQLite does not nest transactions, so transaction() fails when the caller has one open; open
    // is then false and commit or rollback is left to that caller. The copy is there because
    // transaction() is not const, and copies share one connection.
    const bool open
        = db.driver()->hasFeature(QSqlDriver::Transactions) && QSqlDatabase(db).transaction();
    // Comes before the triggers because SQLite refuses a trigger on a table that does not exist,
    // and three of them sit on purchaseunit.
    bool ok = ItemUnits::ensureTable(db);
    for (const QString &sql : tables)
        ok = ok && run(q, sql);
    ok = ok && migrate(db);
    for (const QString &sql : triggers())
        ok = ok && run(q, sql);
    // Every list gets one whole look after a start: whatever a program before this one left
    // unfinished is found then.
    ok = ok
        && run(q,
               QStringLiteral("insert or ignore into syncnote select listid, %1, 1 from synclist")
                   .arg(QString::fromLatin1(stampSql)));
    // The commit's result becomes the answer, so a failed commit is reported too. SQLite rolls
    // back schema changes as well, so a failed step undoes tables, migration and triggers
    // together.
    if (open) {
        if (ok)
            ok = QSqlDatabase(db).commit();
        else
            QSqlDatabase(db).rollback();
    }
    return ok;
}

void setClock(const QSqlDatabase &db, const QDateTime &fixed)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update syncctl set clock = ? where id = 1"));
    // The text has the form of the strftime stamp, milliseconds and Z included, so parseStamp
    // reads both alike. An invalid time binds null, and the coalesce in the stamp then falls
    // through to the real clock.
    q.addBindValue(fixed.isValid() ? QVariant(
                       fixed.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")))
                                   : QVariant(QMetaType(QMetaType::QString)));
    q.exec();
}

// Gives C++ code the time a trigger would stamp at this moment, the fixed one included.
QDateTime now(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("select clock from syncctl where id = 1")) && q.next()
        && !q.value(0).isNull())
        return parseStamp(q.value(0));
    return QDateTime::currentDateTimeUtc();
}

// Stricter than the triggers' test: a list kept with active 0 has a row but does not count as
// shared.
bool isShared(int listId, const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select 1 from synclist where listid = ? and active = 1"));
    q.addBindValue(listId);
    return q.exec() && q.next();
}

// Adds two counts. The first takes a task once if its item is gone though the server confirmed it,
// if nothing was agreed yet, or if a field differs, so a new name and a new amount on one item
// still count 1. Check states compare as zero or not zero, and a missing unit equals an empty one.
// The second takes items without a task. Two changed tasks and one new item give 3.
int pendingChanges(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    // Tasks whose item differs from what the server agreed to (or is gone), and items of shared
    // lists that have no task yet.
    q.exec(QStringLiteral(
        "select (select count(*) from syncitem s join synclist l on l.listid = s.listid and "
        "l.active = 1 where s.itemid is null and s.etag is not null and s.etag <> '' or "
        "s.basename is null or exists (select 1 from purchase p where p.id = s.itemid and "
        "(p.name is not s.basename or p.amount is not s.baseamount or (p.checkstate <> 0) is "
        "not (s.basecheck <> 0) or coalesce((select unit from purchaseunit where purchaseid = "
        "p.id), '') is not coalesce(s.baseunit, '')))) + (select count(*) from purchase p join "
        "synclist l on "
        "l.listid = p.shoplistid and l.active = 1 where not exists (select 1 from syncitem s "
        "where s.listid = p.shoplistid and s.itemid = p.id))"));
    // A failed query has no row to read and gives 0, the same as nothing pending.
    return q.next() ? q.value(0).toInt() : 0;
}

std::optional<qint64> writesSinceSync(int listId, const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select n from syncnote where listid = ?"));
    q.addBindValue(listId);
    if (q.exec() && q.next())
        return q.value(0).toLongLong();
    return std::nullopt;
}

// The count is the guard. If a sync began at n = 3 and a write raises it to 4 meanwhile, the
// delete matches no row and the notice stays for the next sync. Pass the value read before the
// sync's work began, not a fresh one.
void tookWrites(int listId, qint64 writes, const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("delete from syncnote where listid = ? and n = ?"));
    q.addBindValue(listId);
    q.addBindValue(writes);
    q.exec();
}

// Takes SQLite's rowid, not a list id. listid is declared int rather than integer, so the two are
// separate numbers.
bool noticeExists(qint64 rowid, const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select 1 from syncnote where rowid = ?"));
    q.addBindValue(rowid);
    return q.exec() && q.next();
}

QString noticeTable()
{
    return QStringLiteral("syncnote");
}

// The flag lives in the database, where the triggers test it, so it covers writes made through
// other query objects too. It is a single value: the end of one Quiet turns recording on again
// even if another still lives.
Quiet::Quiet(const QSqlDatabase &d)
    : db(d)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("update syncctl set quiet = 1 where id = 1"));
}

// Takes effect once. After an explicit end() before the commit, the destructor finds on false and
// writes nothing outside the transaction.
void Quiet::end()
{
    if (!on)
        return;
    on = false;
    QSqlQuery q(db);
    q.exec(QStringLiteral("update syncctl set quiet = 0 where id = 1"));
}

// Returns lists whose sharing is off as well, so a caller must look at active. No value means no
// record or a failed query.
std::optional<ListRecord> list(int listId, const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("select href, token, place, name, active from synclist where listid = ?"));
    q.addBindValue(listId);
    if (!q.exec() || !q.next())
        return std::nullopt;
    ListRecord r;
    r.listId = listId;
    r.href = q.value(0).toString();
    r.token = q.value(1).toByteArray();
    r.place = q.value(2).toByteArray();
    r.name = q.value(3).toString();
    r.active = q.value(4).toInt() != 0;
    return r;
}

// The join with shoplist leaves out records whose list no longer exists.
QList<int> activeLists(const QSqlDatabase &db)
{
    QList<int> out;
    QSqlQuery q(db);
    q.exec(QStringLiteral("select l.listid from synclist l join shoplist s on s.id = l.listid "
                          "where l.active = 1 order by l.listid"));
    while (q.next())
        out << q.value(0).toInt();
    return out;
}

QList<Status> statuses(int listId, const QSqlDatabase &db)
{
    QList<Status> out;
    QSqlQuery q(db);
    // The rows are read once from first to last, so forward-only mode spares a cache of the whole
    // result.
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("select href, uid, itemid, etag, ical, basename, baseamount, "
                             "basecheck, baseunit from syncitem where listid = ? order by rowid"));
    q.addBindValue(listId);
    q.exec();
    while (q.next()) {
        Status s;
        s.href = q.value(0).toString();
        s.uid = q.value(1).toString();
        s.itemId = q.value(2).isNull() ? 0 : q.value(2).toInt();
        s.etag = q.value(3).toByteArray();
        s.ical = q.value(4).toByteArray();
        // basename alone decides whether an agreed state exists. StatusWriter::write keeps to this
        // by leaving all four base columns null when there is no base.
        if (!q.value(5).isNull())
            s.base = SyncConflicts::Fields { q.value(5).toString(), q.value(6).toInt(),
                                             q.value(7).toInt() != 0, q.value(8).toString() };
        out.append(s);
    }
    return out;
}

// SQLite compiles the statements here, so the tables must exist before a writer is made. put
// replaces the whole row of the same list and href, so the Status given to write must be complete.
StatusWriter::StatusWriter(const QSqlDatabase &db)
    : put(db)
    , drop(db)
    , held(db)
{
    put.prepare(QStringLiteral("insert or replace into syncitem (listid, href, uid, itemid, etag, "
                               "ical, basename, baseamount, basecheck, baseunit) values (?, ?, ?, "
                               "?, ?, ?, ?, ?, ?, ?)"));
    drop.prepare(QStringLiteral("delete from syncitem where listid = ? and href = ?"));
    held.prepare(QStringLiteral("select itemid from syncitem where listid = ? and href = ?"));
}

// The values are bound by position and must follow the column order prepared in the constructor.
bool StatusWriter::write(int listId, const Status &s)
{
    const QVariant nullText(QMetaType(QMetaType::QString));
    const QVariant nullInt(QMetaType(QMetaType::Int));
    put.addBindValue(listId);
    put.addBindValue(s.href);
    put.addBindValue(s.uid);
    put.addBindValue(s.itemId ? QVariant(s.itemId) : nullInt);
    // Bound as text, not bytes: SQLite never holds a blob equal to text, so an empty blob would
    // pass the etag <> '' test in pendingChanges as a confirmed task.
    put.addBindValue(QString::fromUtf8(s.etag));
    put.addBindValue(s.ical);
    put.addBindValue(s.base ? QVariant(s.base->name) : nullText);
    put.addBindValue(s.base ? QVariant(s.base->amount) : nullInt);
    put.addBindValue(s.base ? QVariant(s.base->bought ? 1 : 0) : nullInt);
    put.addBindValue(s.base ? QVariant(s.base->unit) : nullText);
    return put.exec();
}

// True means the statement ran; a task without a record gives true as well.
bool StatusWriter::forget(int listId, const QString &href)
{
    drop.addBindValue(listId);
    drop.addBindValue(href);
    return drop.exec();
}

std::optional<int> StatusWriter::itemOf(int listId, const QString &href)
{
    held.addBindValue(listId);
    held.addBindValue(href);
    if (!held.exec() || !held.next())
        return std::nullopt;
    const int id = held.value(0).isNull() ? 0 : held.value(0).toInt();
    // The prepared select is kept for the next call, so it is reset here. Left standing on its
    // row, it would hold a read open on the database.
    held.finish();
    return id;
}

// Prepares three statements for a single row; for many rows keep one StatusWriter instead.
bool writeStatus(int listId, const Status &s, const QSqlDatabase &db)
{
    return StatusWriter(db).write(listId, s);
}

bool forgetStatus(int listId, const QString &href, const QSqlDatabase &db)
{
    return StatusWriter(db).forget(listId, href);
}

// The left joins keep items that have no edit record or no unit: their times come out invalid and
// their unit as empty text.
QList<LocalItem> localItems(int listId, const QSqlDatabase &db)
{
    QList<LocalItem> out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("select p.id, p.name, p.amount, p.checkstate, e.nameat, e.amountat, "
                             "e.checkat, u.unit from purchase p left join syncedit e on e.itemid "
                             "= p.id left join purchaseunit u on u.purchaseid = p.id where "
                             "p.shoplistid = ? order by p.id"));
    q.addBindValue(listId);
    q.exec();
    while (q.next()) {
        LocalItem i;
        i.id = q.value(0).toInt();
        i.f = { q.value(1).toString(), q.value(2).toInt(), q.value(3).toBool(),
                q.value(7).toString() };
        // Compared with the server's times, which carry whole seconds.
        auto seconds = [](const QVariant &v) {
            const QDateTime t = parseStamp(v);
            // 12:00:05.900 becomes 12:00:05. An invalid time is passed on as it is, so an item
            // never stamped here does not get a real moment by conversion.
            return t.isValid() ? QDateTime::fromSecsSinceEpoch(t.toSecsSinceEpoch(), Qt::UTC) : t;
        };
        i.times = { seconds(q.value(4)), seconds(q.value(5)), seconds(q.value(6)) };
        out.append(i);
    }
    return out;
}

} // namespace SyncLog
