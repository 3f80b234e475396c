/*
 * Gathers multistatus answers into one Listing, then turns that into a sync plan. foldChanges and
 * foldEtags record paths and their ETags, foldData adds calendar bodies, and readAndPlan parses
 * those bodies for the planner, so it runs after the folds. The path resolved against the base URL
 * is the key that ties the steps together.
 */
#include "syncpass.h"

#include "davxml.h"

// Reading what the server answered, away from the GUI thread: pure functions of the answer
// and of what the pass had gathered before it.

namespace SyncPass {

namespace {

QString pathOf(const QUrl &base, const QString &href)
{
    return base.resolved(QUrl(href)).path();
}

// A path already holding an ETag keeps its place in the order; only the ETag is replaced.
void list(Listing &listing, const QString &path, const QByteArray &etag)
{
    if (!listing.etags.contains(path))
        listing.order << path;
    listing.etags.insert(path, etag);
}

} // namespace

Round foldChanges(const QByteArray &body, const QUrl &base, Listing &listing)
{
    const DavXml::Multistatus ms = DavXml::parse(body);
    Round round;
    round.ok = ms.ok;
    if (!ms.ok)
        return round;
    round.syncToken = ms.syncToken;
    for (const auto &e : ms.entries) {
        if (e.status == 507) {
            round.truncated = true; // more to come from the new token
            continue;
        }
        const QString path = pathOf(base, e.href);
        if (path.endsWith(QLatin1Char('/')))
            continue;
        // Rounds build on each other: a 404 undoes what an earlier round listed, and a later ETag
        // takes the path out of removed again.
        if (e.status == 404) {
            listing.etags.remove(path);
            listing.fetched.remove(path);
            listing.removed.insert(path);
        } else if (!e.etag.isEmpty()) {
            listing.removed.remove(path);
            list(listing, path, e.etag);
            // Without new data, a body from an earlier round must go, or old text would pass as
            // the new version.
            if (e.status / 100 == 2 && !e.calendarData.isEmpty())
                listing.fetched.insert(path, { e.etag, e.calendarData });
            else
                listing.fetched.remove(path);
        }
    }
    return round;
}

Round foldEtags(const QByteArray &body, const QUrl &base, Listing &listing)
{
    const DavXml::Multistatus ms = DavXml::parse(body);
    Round round;
    round.ok = ms.ok;
    for (const auto &e : ms.entries) {
        if (e.status == 507) {
            round.truncated = true;
            continue;
        }
        const QString path = pathOf(base, e.href);
        if (!path.endsWith(QLatin1Char('/')) && !e.etag.isEmpty())
            list(listing, path, e.etag);
    }
    return round;
}

bool foldData(const QByteArray &body, const QUrl &base, Listing &listing)
{
    const DavXml::Multistatus ms = DavXml::parse(body);
    for (const auto &e : ms.entries) {
        // The body is stored with the ETag from its own answer, which may differ from the listed
        // one.
        if (e.status / 100 == 2 && !e.calendarData.isEmpty())
            listing.fetched.insert(pathOf(base, e.href), { e.etag, e.calendarData });
    }
    return ms.ok;
}

SyncPlan::Result readAndPlan(SyncPlan::Input in, const Listing &listing)
{
    for (const QString &path : listing.order) {
        const auto got = listing.fetched.constFind(path);
        // A path dropped by a 404 is still in order, but has no body and is skipped here.
        if (got == listing.fetched.cend())
            continue;
        const auto item = Vtodo::read(got->second);
        if (!item)
            continue;
        in.listing.changed.append({ path, got->first, got->second, *item });
    }
    return SyncPlan::plan(in);
}

} // namespace SyncPass
