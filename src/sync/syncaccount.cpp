/*
 * Runs the account's tasks as chains of asynchronous requests. Each public call queues a task with
 * enqueue, and the task hands its continuation from callback to callback until it is called, on
 * failure as well as success, so the queue can go on. discover runs before collections are looked
 * for or shared, and leaves the calendar home in homePath. Its failures are not passed to the
 * continuation, so callers look at failedThisRun. The synclist table ties a local list to its
 * collection's path, and syncList takes over once that row is in place.
 */
#include "syncengine.h"

#include "database.h"
#include "listlogic.h"
#include "synclog.h"
#include "syncpass.h"

#include <QSet>
#include <QSqlQuery>
#include <QUuid>

// The account's side of the engine: finding the calendar home and its task lists, sharing a
// list, stopping and joining.

void SyncEngine::discover(Next then)
{
    // homePath doubles as the cache: once it is found, later tasks go on without a request. The
    // continuation also runs when the search fails, with homePath still empty.
    if (!homePath.isEmpty()) {
        then();
        return;
    }
    if (!hasAccount()) {
        failText(Outcome::ServerError, tr("Server error: no server address"));
        then();
        return;
    }
    const DavClient::Headers depth0 = { { "Depth", "0" } };
    auto askHome = [this, then, depth0](const QString &principal) {
        dav.send("PROPFIND", urlFor(principal), DavXml::propfindHome(), depth0,
                 [this, then, principal](const DavClient::Reply &r) {
                     if (!r.ok()) {
                         fail(r);
                         then();
                         return;
                     }
                     SyncPass::parsed(this, r.body, [this, then](const DavXml::Multistatus &ms) {
                         QString home;
                         for (const auto &e : ms.entries)
                             if (!e.calendarHome.isEmpty())
                                 home = e.calendarHome;
                         if (home.isEmpty()) {
                             failText(Outcome::ServerError, tr("Server error: no task lists here"));
                             then();
                             return;
                         }
                         // makeCollection appends the new collection's name straight to this path,
                         // and findCollections compares it with paths that end in a slash, so
                         // "/cal/u1" has to become "/cal/u1/".
                         homePath = pathOf(home);
                         if (!homePath.endsWith(QLatin1Char('/')))
                             homePath += QLatin1Char('/');
                         then();
                     });
                 });
    };
    // The function may have to call itself from a reply, after discover has returned, so it lives
    // on the heap. A strong pointer to itself would be a cycle that is never freed.
    auto askPrincipal = std::make_shared<std::function<void(const QString &, bool)>>();
    // The function holds itself only weakly; each request in flight holds it strongly.
    std::weak_ptr<std::function<void(const QString &, bool)>> weakPrincipal = askPrincipal;
    *askPrincipal = [this, then, depth0, askHome, weakPrincipal](const QString &path,
                                                                 bool wellKnown) {
        // Whoever calls the function holds a strong pointer, discover's local one or the one in
        // the reply's callback, so lock() finds it alive.
        auto askPrincipal = weakPrincipal.lock();
        dav.send("PROPFIND", urlFor(path), DavXml::propfindPrincipal(), depth0,
                 [this, then, askHome, askPrincipal, wellKnown](const DavClient::Reply &r) {
                     // A failed reply is parsed as an empty body and takes the same route with no
                     // principal found; r is kept to tell the cases apart below.
                     SyncPass::parsed(
                         this, r.ok() ? r.body : QByteArray(),
                         [this, then, askHome, askPrincipal, wellKnown,
                          r](const DavXml::Multistatus &ms) {
                             QString principal;
                             for (const auto &e : ms.entries)
                                 if (!e.principal.isEmpty())
                                     principal = e.principal;
                             if (!principal.isEmpty()) {
                                 askHome(pathOf(principal));
                                 return;
                             }
                             // The well-known address is optional; the address typed in may be the
                             // service itself.
                             // A redirect to another host is refused, but the address typed
                             // in may still be the service.
                             if (wellKnown
                                 && (r.ok() || r.failure == DavClient::Failure::Server
                                     || r.failure == DavClient::Failure::Unsafe)) {
                                 (*askPrincipal)(dav.server().path(), false);
                                 return;
                             }
                             // The second try passes wellKnown as false, so the search for a
                             // principal ends after two requests at most. With a server path of
                             // "/dav/", a 404 from the well-known address leads to one request for
                             // "/dav/". A failure of a kind not listed above ends here without
                             // that second try.
                             if (r.ok())
                                 failText(Outcome::ServerError,
                                          tr("Server error: no CalDAV service at this address"));
                             else
                                 fail(r);
                             then();
                         });
                 },
                 { 404, 405 });
    };
    (*askPrincipal)(QStringLiteral("/.well-known/caldav"), true);
}

// ---- collections: find, share, join

void SyncEngine::findCollections()
{
    enqueue([this](Next done) {
        discover([this, done] {
            if (failedThisRun) {
                done();
                return;
            }
            // Depth 1 returns the home itself along with its direct children, so the home has to
            // be filtered out below.
            dav.send(
                "PROPFIND", urlFor(homePath), DavXml::propfindCollections(), { { "Depth", "1" } },
                [this, done](const DavClient::Reply &r) {
                    if (!r.ok()) {
                        fail(r);
                        done();
                        return;
                    }
                    SyncPass::parsed(this, r.body, [this, done](const DavXml::Multistatus &ms) {
                        // Checked before the entries are used, because an answer with too many of
                        // them still carries the first ones.
                        if (!ms.ok) {
                            failText(Outcome::ServerError, tr("Server error: unreadable answer"));
                            done();
                            return;
                        }
                        // Rows with active 0 are included, so the collection of an unshared list
                        // is not offered as new; share takes it up again. The stored paths end in
                        // a slash, so those from the server must too before they are looked up.
                        QSet<QString> local;
                        QSqlQuery q(db());
                        q.exec(QStringLiteral("select href from synclist"));
                        while (q.next())
                            local.insert(q.value(0).toString());
                        QList<RemoteCollection> found;
                        for (const auto &e : ms.entries) {
                            QString path = pathOf(e.href);
                            if (!path.endsWith(QLatin1Char('/')))
                                path += QLatin1Char('/');
                            if (path == homePath || !e.calendar || !e.todos || local.contains(path))
                                continue;
                            // Without a display name the last part of the path serves: the closing
                            // slash leaves an empty section at -1, so -2 of "/cal/u1/groceries/"
                            // is "groceries".
                            found.append({ path,
                                           e.displayName.isEmpty()
                                               ? path.section(QLatin1Char('/'), -2, -2)
                                               : e.displayName });
                        }
                        std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
                            return a.name.localeAwareCompare(b.name) < 0;
                        });
                        emit collectionsFound(found);
                        done();
                    });
                });
        });
    });
}

void SyncEngine::share(int listId)
{
    enqueue([this, listId](Next done) { shareTask(listId, done); });
}

// A list with no record gets a new collection, and one with an old record is first checked against
// the server. That check goes by the status alone; the properties in the answer are not read.
void SyncEngine::shareTask(int listId, Next done)
{
    if (SyncLog::isShared(listId, db())) {
        done();
        return;
    }
    discover([this, listId, done] {
        if (failedThisRun) {
            emit sharedChanged(listId, false);
            done();
            return;
        }
        const auto before = SyncLog::list(listId, db());
        if (!before) {
            makeCollection(listId, done);
            return;
        }
        // Shared before: its collection, where it still exists, is the list's again, and what
        // was agreed with it still holds, so nothing is doubled or lost.
        dav.send(
            "PROPFIND", urlFor(before->href), DavXml::propfindListState(), { { "Depth", "0" } },
            [this, listId, done, path = before->href](const DavClient::Reply &r) {
                if (!r.ok()) {
                    fail(r);
                    emit sharedChanged(listId, false);
                    done();
                    return;
                }
                // 404 is passed to send as an expected status, so it is handled here and not as a
                // failure. The old records describe a collection that is gone, so they are deleted
                // before a new one is made.
                if (r.status == 404) {
                    QSqlQuery q(db());
                    q.exec(QStringLiteral("delete from syncitem where listid = %1").arg(listId));
                    q.exec(QStringLiteral("delete from synclist where listid = %1").arg(listId));
                    makeCollection(listId, done);
                    return;
                }
                QSqlQuery q(db());
                q.exec(
                    QStringLiteral("update synclist set active = 1 where listid = %1").arg(listId));
                emit sharedChanged(listId, true);
                syncList(listId, done);
            },
            { 404 });
    });
}

void SyncEngine::makeCollection(int listId, Next done)
{
    QSqlQuery q(db());
    q.exec(QStringLiteral("select name from shoplist where id = %1").arg(listId));
    // The list may have been deleted while the task waited or the server was asked; then there is
    // nothing to share.
    if (!q.next()) {
        done();
        return;
    }
    const QString name = q.value(0).toString();
    // The client picks the address of a new collection. A random id keeps two lists of the same
    // name apart and spares the path from odd characters in a name. The synclist row is written
    // once the server has agreed, so a refused request leaves none behind.
    const QString path
        = homePath + QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('/');
    dav.send("MKCALENDAR", urlFor(path), DavXml::mkcalendar(name), {},
             [this, listId, path, name, done](const DavClient::Reply &r) {
                 if (!r.ok()) {
                     fail(r);
                     emit sharedChanged(listId, false);
                     done();
                     return;
                 }
                 startSharing(listId, path, name, done);
             });
}

// Token and place start as null because nothing has been synced with this collection yet.
// sharedChanged goes out before the first sync, and done is handed to syncList, which ends the
// task.
void SyncEngine::startSharing(int listId, const QString &path, const QString &name, Next done)
{
    QSqlQuery ins(db());
    ins.prepare(QStringLiteral("insert or replace into synclist (listid, href, token, place, "
                               "name, active) values (?, ?, null, null, ?, 1)"));
    ins.addBindValue(listId);
    ins.addBindValue(path);
    ins.addBindValue(name);
    if (!ins.exec()) {
        failText(Outcome::ServerError, tr("Server error: %1").arg(tr("cannot save")));
        emit sharedChanged(listId, false);
        done();
        return;
    }
    emit sharedChanged(listId, true);
    syncList(listId, done);
}

void SyncEngine::unshare(int listId)
{
    // Queued like everything else, so a sync that runs never writes records back after it.
    // The records stay: sharing again resumes where this left off.
    enqueue([this, listId](Next done) {
        QSqlQuery q(db());
        // Nothing is sent to the server here, so the collection and its tasks stay there for
        // others who use it.
        q.exec(QStringLiteral("update synclist set active = 0 where listid = %1").arg(listId));
        emit sharedChanged(listId, false);
        done();
    });
}

void SyncEngine::join(const QString &href, const QString &name)
{
    enqueue([this, href, name](Next done) {
        QSqlDatabase d = db();
        int listId = 0;
        QString path = pathOf(href);
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        const QString shown = Vtodo::shownName(name);
        // The && chain stops at the first failure: the rows are written if the transaction began,
        // and committed if both inserts worked. The list and its sync record so appear together or
        // not at all, under the same id.
        const bool made = d.transaction() && [&] {
            listId = KestrovaDb::nextId(KestrovaDb::IdTable::Shoplist, d);
            // Stale records of a list that once had this id go first (see the delete trigger).
            QSqlQuery clean(d);
            clean.exec(QStringLiteral("delete from syncitem where listid = %1").arg(listId));
            clean.exec(QStringLiteral("delete from synclist where listid = %1").arg(listId));
            QSqlQuery q(d);
            // This insert names no columns, so its four values must follow the order and number of
            // columns in shoplist. The list starts out as Empty because its tasks arrive with the
            // sync below.
            q.prepare(QStringLiteral("insert into shoplist values (?, ?, 0, %1)")
                          .arg(int(ListLogic::Empty)));
            q.addBindValue(listId);
            q.addBindValue(shown);
            QSqlQuery s(d);
            s.prepare(QStringLiteral("insert into synclist (listid, href, token, place, name, "
                                     "active) values (?, ?, null, null, ?, 1)"));
            s.addBindValue(listId);
            s.addBindValue(path);
            s.addBindValue(shown);
            return q.exec() && s.exec();
        }() && d.commit();
        if (!made) {
            d.rollback();
            failText(Outcome::ServerError, tr("Server error: %1").arg(tr("cannot save")));
            done();
            return;
        }
        changedData = true;
        // joined waits for syncList to call back, unlike sharedChanged in startSharing, which is
        // sent before the first sync.
        syncList(listId, [this, listId, done] {
            emit joined(listId);
            done();
        });
    });
}
