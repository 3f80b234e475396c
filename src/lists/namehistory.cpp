/*
 * Keeps a history of item names and purchases inside SQLite and reads it back as suggestions.
 * ensureTables must have succeeded on the database before uses can be counted; from then on its
 * triggers on purchase do the writing, and no C++ code here records a purchase. Index::load turns
 * the two tables into one candidate per folded name, split into uses at the given store and
 * elsewhere. againItems does not use the history at all: it reads the items of finished lists
 * directly. The purref table itself is not created here and has to exist.
 */
#include "namehistory.h"

#include <QSet>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace NameHistory {

namespace {

// How the program reads a bought flag another program may have written as text or 2.
QString bought(const QString &column)
{
    // Integers and reals are compared with 0, while text is compared by its spelling, so 2 and
    // 'true' are bought and '0' and 'False' are not. Null falls into the else branch and gives 0.
    // The result is therefore never null, which the "not" in the purref_bought trigger relies on.
    return QStringLiteral("(case when typeof(%1) in ('integer', 'real') then %1 <> 0 when "
                          "typeof(%1) = 'text' then lower(%1) not in ('', '0', 'false') else 0 "
                          "end)")
        .arg(column);
}

// UTC text of fixed width, so comparing two stamps as strings also compares them in time. countIt
// depends on this and must use the same format for its six-hour limit.
const QString stamp = QStringLiteral("strftime('%Y-%m-%dT%H:%M:%SZ', 'now')");

// The item's name into the dictionary, with an id by the usual rule, unless it is there.
const QString nameIt = QStringLiteral(
    "insert into purref (id, name) select (select coalesce(max(id), 0) + 1 from purref where "
    "typeof(id) = 'integer'), new.name where new.name is not null and trim(new.name) <> '' and "
    "not exists (select 1 from purref where name = new.name);");

// One use of the name at its list's store. Ticking the same item again within a few hours
// (an untick and a tick, a slip of the finger) is the same purchase.
QString countIt()
{
    // Should a name have several dictionary rows, the lowest id collects the uses. For a blank
    // name there may be no row, and then nothing is counted.
    const QString ref = QStringLiteral("(select min(id) from purref where name = new.name)");
    const QString store
        = QStringLiteral("coalesce((select magazinid from shoplist where id = new.shoplistid), 0)");
    // The insert makes a row with 0 uses if the pair is new, and the update then adds to it. A
    // tick at 10:00 adds 1; the same item ticked again at 15:00 adds 0 but moves lastused to
    // 15:00, so the six hours start over from there. Only the latest item is remembered, so
    // another item of the same name in between makes the next tick count. The case sees the old
    // lastitem and lastused, since SQLite evaluates the right-hand sides before assigning.
    return QStringLiteral("insert or ignore into purrefuse (refid, magazinid, uses) select %1, "
                          "%2, 0 where %1 is not null; "
                          "update purrefuse set uses = uses + (case when lastitem is new.id and "
                          "lastused > strftime('%Y-%m-%dT%H:%M:%SZ', 'now', '-6 hours') then 0 "
                          "else 1 end), lastused = %3, lastitem = new.id where refid = %1 and "
                          "magazinid = %2;")
        .arg(ref, store, stamp);
}

} // namespace

bool ensureTables(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    // Five is the use table plus its four triggers. If they are all present, no transaction is
    // started.
    if (q.exec(QStringLiteral("select count(*) from sqlite_master where name in ('purrefuse', "
                              "'purref_named', 'purref_made_bought', 'purref_renamed', "
                              "'purref_bought')"))
        && q.next() && q.value(0).toInt() == 5)
        return true;
    q.finish();
    // A second handle to the same connection, needed because db is const and transaction() is not.
    QSqlDatabase handle(db);
    if (!handle.transaction())
        return false;
    QSqlQuery exists(db);
    exists.exec(
        QStringLiteral("select 1 from sqlite_master where type = 'table' and name = 'purrefuse'"));
    // Asked before the create statements run, as afterwards the table would always be there. If
    // only a trigger is missing, the table is not fresh and the old purchases are not counted a
    // second time.
    const bool fresh = !exists.next();
    exists.finish();
    const QString nonBlank = QStringLiteral("name is not null and trim(name) <> ''");
    // In each trigger that counts, nameIt has to come before countIt, which looks up the id that
    // nameIt may just have made. The multi-argument arg() fills the markers in one pass, so
    // percent signs inside the inserted SQL are left alone.
    QStringList statements = {
        QStringLiteral("create table if not exists purrefuse (refid int not null, magazinid int "
                       "not null, uses int not null default 0, lastused text, lastitem int, "
                       "primary key (refid, magazinid))"),
        QStringLiteral("create trigger if not exists purref_named after insert on purchase "
                       "begin %1 end")
            .arg(nameIt),
    };
    // A new item that comes bought (from another device, say) is a purchase too.
    statements << QStringLiteral("create trigger if not exists purref_made_bought after insert "
                                 "on purchase when %1 begin %2 %3 end")
                      .arg(bought(QStringLiteral("new.checkstate")), nameIt, countIt());
    statements << QStringLiteral("create trigger if not exists purref_renamed after update of "
                                 "name on purchase when new.name is not old.name begin %1 end")
                      .arg(nameIt);
    // Only the step from not bought to bought counts; a flag going from 1 to 2 adds nothing.
    statements << QStringLiteral("create trigger if not exists purref_bought after update of "
                                 "checkstate on purchase when %1 and not %2 begin %3 %4 end")
                      .arg(bought(QStringLiteral("new.checkstate")),
                           bought(QStringLiteral("old.checkstate")), nameIt, countIt());
    if (fresh) {
        // What was saved before the history existed: every name, and each bought item as one
        // use at its store, of unknown date.
        statements << QStringLiteral(
                          "insert into purref (id, name) select (select coalesce(max(id), 0) "
                          "from purref where typeof(id) = 'integer') + row_number() over (order "
                          "by min(id)), name from purchase where %1 and name not in (select "
                          "name from purref where name is not null) group by name")
                          .arg(nonBlank);
        // Runs after the names are in, since refid may not be null. lastused is left null, which
        // load() reads as no date.
        statements << QStringLiteral(
                          "insert into purrefuse (refid, magazinid, uses) select (select "
                          "min(r.id) from purref r where r.name = p.name) as ref, "
                          "coalesce(s.magazinid, 0) as store, count(*) from purchase p left "
                          "join shoplist s on s.id = p.shoplistid where %1 and p.name is not "
                          "null and trim(p.name) <> '' group by ref, store")
                          .arg(bought(QStringLiteral("p.checkstate")));
    }
    bool ok = true;
    // After the first failure the remaining statements are skipped. SQLite rolls back created
    // tables and triggers as well, so a failed attempt leaves none of them behind.
    for (const QString &sql : std::as_const(statements))
        ok = ok && q.exec(sql);
    if (ok && handle.commit())
        return true;
    handle.rollback();
    return false;
}

void Index::load(int storeId, const QSqlDatabase &db)
{
    list.clear();
    QList<int> shownUses; // per candidate: the uses of the spelling it shows
    // Maps a folded name to its position in list, and shownUses runs parallel to list.
    QHash<QString, int> byKey;
    byKey.reserve(keys.size());
    // One purref row's uses, gathered over its stores, then put onto its folded name.
    int refId = 0;
    Suggestions::Candidate ref;
    // -1 means that no row has been read yet, so the first flush does nothing.
    int refUses = -1;
    const auto flush = [&] {
        if (refUses < 0 || ref.key.isEmpty())
            return;
        const auto at = byKey.constFind(ref.key);
        if (at == byKey.cend()) {
            byKey.insert(ref.key, int(list.size()));
            list.append(ref);
            shownUses.append(refUses);
            return;
        }
        // Another spelling of a known name: Milk with 3 uses and then milk with 5 give one
        // candidate with 8 uses, shown as milk. On a tie the spelling with the lower id stays.
        Suggestions::Candidate &c = list[*at];
        c.usesHere += ref.usesHere;
        c.usesElsewhere += ref.usesElsewhere;
        if (ref.lastHere.isValid() && (!c.lastHere.isValid() || ref.lastHere > c.lastHere))
            c.lastHere = ref.lastHere;
        if (ref.lastElsewhere.isValid()
            && (!c.lastElsewhere.isValid() || ref.lastElsewhere > c.lastElsewhere))
            c.lastElsewhere = ref.lastElsewhere;
        // Shown as it was bought most often.
        if (refUses > shownUses.at(*at)) {
            shownUses[*at] = refUses;
            c.name = ref.name;
        }
    };
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The dates are read by SQLite, as seconds.
    q.exec(QStringLiteral("select r.id, r.name, u.magazinid, u.uses, cast(strftime('%s', "
                          "u.lastused) as integer) from purref r left join purrefuse u on "
                          "u.refid = r.id where r.name is not null order by r.id"));
    while (q.next()) {
        const int id = q.value(0).toInt();
        // The query is ordered by id, so the stores of one name follow each other, and a new id
        // means the previous name is complete.
        if (refUses < 0 || id != refId) {
            flush();
            refId = id;
            ref = Suggestions::Candidate();
            ref.name = q.value(1).toString();
            auto cached = keys.constFind(ref.name);
            if (cached == keys.cend())
                cached = keys.insert(ref.name, Suggestions::fold(ref.name));
            ref.key = *cached;
            refUses = 0;
        }
        const int uses = q.value(3).toInt();
        // A name never bought has null uses from the left join. It stays a candidate, only without
        // uses or dates.
        if (uses <= 0)
            continue;
        const QVariant stamp = q.value(4);
        // A null stamp has to become an invalid date; converted as a number it would be 1970.
        const QDateTime last = stamp.isNull()
            ? QDateTime()
            : QDateTime::fromSecsSinceEpoch(stamp.toLongLong(), Qt::UTC);
        const bool here = q.value(2).toInt() == storeId;
        (here ? ref.usesHere : ref.usesElsewhere) += uses;
        QDateTime &when = here ? ref.lastHere : ref.lastElsewhere;
        if (last.isValid() && (!when.isValid() || last > when))
            when = last;
        refUses += uses;
    }
    // No further id follows the last name, so it has to be put into the list here.
    flush();
}

QList<Again> againItems(int listId, const QStringList &onList, const QSqlDatabase &db)
{
    QSet<QString> taken;
    for (const QString &name : onList)
        taken.insert(Suggestions::fold(name));
    QSqlQuery q(db);
    // State 3 is ListLogic::Finished. Newest rows come first, so the first row seen for a folded
    // name decides its spelling and amount.
    q.exec(QStringLiteral("select p.name, p.amount from purchase p join shoplist s on s.id = "
                          "p.shoplistid where s.state = 3 and s.id <> %1 and s.magazinid = "
                          "coalesce((select magazinid from shoplist where id = %1), 0) order by "
                          "p.id desc")
               .arg(listId));
    QList<std::pair<QString, Again>> found;
    while (q.next()) {
        const QString name = q.value(0).toString();
        const QString key = Suggestions::fold(name);
        if (key.isEmpty() || taken.contains(key))
            continue;
        // Older rows of the same name are skipped from here on, just like names already on the
        // list.
        taken.insert(key);
        // A missing or zero amount is offered as 1.
        found.append({ key, { name, qMax(1, q.value(1).toInt()) } });
    }
    std::sort(found.begin(), found.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<Again> out;
    for (const auto &f : std::as_const(found))
        out.append(f.second);
    return out;
}

} // namespace NameHistory
