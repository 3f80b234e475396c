#include "syncplan.h"

#include "geodistance.h"

#include <QUuid>

#include <cmath>

namespace SyncPlan {

using SyncConflicts::DeleteOutcome;
using StatusWrite = Apply::StatusWrite;

QByteArray placeKey(const Vtodo::Place &p)
{
    return p.valid ? QStringLiteral("%1|%2|%3")
                         .arg(p.name)
                         .arg(p.latitude, 0, 'f', 6)
                         .arg(p.longitude, 0, 'f', 6)
                         .toUtf8()
                   : QByteArray();
}

Vtodo::Place placeFromKey(const QByteArray &key)
{
    const QString text = QString::fromUtf8(key);
    const qsizetype lonAt = text.lastIndexOf(QLatin1Char('|'));
    const qsizetype latAt = lonAt > 0 ? text.lastIndexOf(QLatin1Char('|'), lonAt - 1) : -1;
    if (latAt <= 0)
        return {};
    bool latOk = false, lonOk = false;
    const double lat = text.mid(latAt + 1, lonAt - latAt - 1).toDouble(&latOk);
    const double lon = text.mid(lonAt + 1).toDouble(&lonOk);
    if (!latOk || !lonOk || !std::isfinite(lat) || !std::isfinite(lon) || qAbs(lat) > 90
        || qAbs(lon) > 180)
        return {};
    return { Vtodo::shownName(text.left(latAt)), lat, lon, true };
}

bool samePlace(const Vtodo::Place &a, const Vtodo::Place &b)
{
    return a.valid && b.valid && a.name == b.name
        && GeoDistance::metres(a.latitude, a.longitude, b.latitude, b.longitude) <= 50;
}

namespace {

Fields fieldsOf(const Vtodo::Item &item)
{
    return { item.name, item.amount, item.bought, item.unit };
}

class Planner
{
public:
    explicit Planner(const Input &i)
        : in(i)
    {
        for (const SyncLog::LocalItem &item : in.local)
            local.insert(item.id, &item);
        for (const RemoteTask &t : in.listing.changed)
            changed.insert(t.href, &t);
    }

    Result run()
    {
        choosePlace();
        QSet<QString> known;
        QSet<int> tasked;
        for (const SyncLog::Status &s : in.status) {
            known.insert(s.href);
            if (s.itemId && local.contains(s.itemId))
                tasked.insert(s.itemId);
            planKnown(s);
        }
        // Tasks new there, in the server's order.
        for (const RemoteTask &t : in.listing.changed) {
            if (known.contains(t.href))
                continue;
            Apply a;
            a.op = LocalOp::Insert;
            a.after = fieldsOf(t.item);
            a.statusWrite = StatusWrite::Write;
            a.status = { t.href, t.item.uid, 0, t.etag, t.ical, a.after };
            out.apply.append(a);
        }
        // Items new here, in the order they were made.
        for (const SyncLog::LocalItem &item : in.local) {
            if (tasked.contains(item.id))
                continue;
            SyncLog::Status s;
            s.uid = in.newUid ? in.newUid() : Vtodo::newUid();
            s.href = in.collection + QUuid::createUuid().toString(QUuid::WithoutBraces)
                + QStringLiteral(".ics");
            s.itemId = item.id;
            out.reserve.append(s);
            put(s, item.f, item.times, {}, true);
        }
        if (placeMovedHere)
            out.placeAfterUploads = placeKey(in.localPlace);
        return out;
    }

private:
    // Which store the tasks carry: ours when we moved the list since the last agreement, else
    // the newest one the server's changed tasks name.
    void choosePlace()
    {
        placeMovedHere = in.localPlace.valid && placeKey(in.localPlace) != in.basePlace;
        if (placeMovedHere)
            return;
        // The collection says where the list is, tasks or none; our own store for the same
        // place is already it.
        if (in.collectionPlace.valid) {
            if (!samePlace(in.collectionPlace, placeFromKey(in.basePlace)))
                out.adoptPlace = in.collectionPlace;
            return;
        }
        const RemoteTask *newest = nullptr;
        for (const RemoteTask &t : in.listing.changed) {
            if (!t.item.place.valid)
                continue;
            if (!newest || t.item.lastModified > newest->item.lastModified)
                newest = &t;
        }
        if (newest && placeKey(newest->item.place) != in.basePlace)
            out.adoptPlace = newest->item.place;
    }

    Vtodo::Place placeToCarry() const { return out.adoptPlace ? *out.adoptPlace : in.localPlace; }

    void put(const SyncLog::Status &s, const Fields &f, const Times &times,
             const QByteArray &ifMatch, bool create)
    {
        Vtodo::Item item;
        item.uid = s.uid;
        item.name = f.name;
        item.amount = f.amount;
        item.unit = f.unit;
        item.bought = f.bought;
        item.times = carriedTimes(s, f, times);
        item.lastModified = item.times.latest().isValid() ? item.times.latest() : in.now;
        item.place = placeToCarry();
        Upload up;
        up.href = s.href;
        up.uid = s.uid;
        up.create = create;
        up.ifMatch = ifMatch;
        up.body = Vtodo::write(item, s.ical);
        up.f = f;
        out.uploads.append(up);
    }

    // A field keeps the time it was written: one that still holds what the server last agreed
    // to keeps the server's time for it (never "now", which would make an old value win over
    // every later write elsewhere).
    Times carriedTimes(const SyncLog::Status &s, const Fields &f, const Times &times) const
    {
        Times out = times;
        if (s.ical.isEmpty())
            return out;
        const auto agreedItem = Vtodo::read(s.ical);
        if (!agreedItem)
            return out;
        const Fields was = fieldsOf(*agreedItem);
        const Times &wasAt = agreedItem->times;
        if (f.name == was.name || !out.name.isValid())
            out.name = wasAt.name;
        if (f.sameAmount(was) || !out.amount.isValid())
            out.amount = wasAt.amount;
        if (f.bought == was.bought || !out.bought.isValid())
            out.bought = wasAt.bought;
        return out;
    }

    void remove(const SyncLog::Status &s, const QByteArray &etag)
    {
        Upload up;
        up.href = s.href;
        up.uid = s.uid;
        up.remove = true;
        up.ifMatch = etag;
        out.uploads.append(up);
    }

    void planKnown(const SyncLog::Status &s)
    {
        const SyncLog::LocalItem *mine = s.itemId ? local.value(s.itemId) : nullptr;
        const RemoteTask *there = changed.value(s.href);
        if (there && !s.etag.isEmpty() && there->etag == s.etag)
            there = nullptr; // our own upload coming back
        const bool gone = !there
            && (in.listing.removed.contains(s.href)
                || (in.listing.complete && !s.etag.isEmpty()
                    && !in.listing.etags.contains(s.href)));
        if (there)
            changedThere(s, mine, *there);
        else if (gone)
            goneThere(s, mine);
        else
            unchangedThere(s, mine);
    }

    void changedThere(const SyncLog::Status &s, const SyncLog::LocalItem *mine, const RemoteTask &r)
    {
        const Fields rf = fieldsOf(r.item);
        Apply a;
        a.statusWrite = StatusWrite::Write;
        a.status = s;
        a.status.etag = r.etag;
        a.status.ical = r.ical;
        a.status.base = rf;
        SyncLog::Status agreed = a.status;
        // A task made here that the server holds already (its upload landed before we could
        // record it): the server's copy is the one agreed on.
        const Fields base = s.base ? *s.base : rf;
        if (!mine) {
            if (!s.base || SyncConflicts::resolveDelete(rf != base) == DeleteOutcome::Delete) {
                // Deleted here, untouched there: the delete goes up.
                out.apply.append(a);
                remove(agreed, r.etag);
            } else {
                // Deleted here, edited there since: the edit wins and the item comes back.
                a.op = LocalOp::Insert;
                a.after = rf;
                out.apply.append(a);
            }
            return;
        }
        const Fields &lf = mine->f;
        if (lf == base) {
            if (lf != rf) {
                a.op = LocalOp::Update;
                a.itemId = mine->id;
                a.before = lf;
                a.after = rf;
            }
            out.apply.append(a);
            if (placeMovedHere)
                put(agreed, rf, r.item.times, r.etag, false);
            return;
        }
        const Fields merged = SyncConflicts::merge(base, lf, mine->times, rf, r.item.times);
        if (merged != lf) {
            a.op = LocalOp::Update;
            a.itemId = mine->id;
            a.before = lf;
            a.after = merged;
        }
        out.apply.append(a);
        if (merged != rf || placeMovedHere)
            put(agreed, merged,
                SyncConflicts::mergedTimes(merged, lf, mine->times, rf, r.item.times), r.etag,
                false);
    }

    void goneThere(const SyncLog::Status &s, const SyncLog::LocalItem *mine)
    {
        Apply a;
        if (mine && (!s.base || mine->f != *s.base)) {
            // Deleted there, edited here: the edit wins; the task is made again.
            SyncLog::Status again = s;
            again.etag.clear();
            again.base.reset();
            a.statusWrite = StatusWrite::Write;
            a.status = again;
            out.apply.append(a);
            put(again, mine->f, mine->times, {}, true);
            return;
        }
        if (mine) {
            a.op = LocalOp::Delete;
            a.itemId = mine->id;
            a.before = mine->f;
        }
        a.statusWrite = StatusWrite::Forget;
        a.status = s;
        out.apply.append(a);
    }

    void unchangedThere(const SyncLog::Status &s, const SyncLog::LocalItem *mine)
    {
        if (!mine) {
            if (s.etag.isEmpty()) {
                // Made and deleted here before the server confirmed it. Had its upload landed,
                // the listing (which starts where the last one ended) would have named it.
                Apply a;
                a.statusWrite = StatusWrite::Forget;
                a.status = s;
                out.apply.append(a);
                return;
            }
            remove(s, s.etag);
            return;
        }
        if (!s.base) {
            put(s, mine->f, mine->times, {}, true); // its upload never got an answer
            return;
        }
        if (mine->f != *s.base || placeMovedHere || s.etag.isEmpty())
            put(s, mine->f, mine->times, s.etag, s.etag.isEmpty());
    }

    const Input &in;
    QHash<int, const SyncLog::LocalItem *> local;
    QHash<QString, const RemoteTask *> changed;
    bool placeMovedHere = false;
    Result out;
};

} // namespace

Result plan(const Input &in)
{
    return Planner(in).run();
}

} // namespace SyncPlan
