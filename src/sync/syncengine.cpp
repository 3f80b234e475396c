#include "syncengine.h"

#include "database.h"
#include "listlogic.h"
#include "synclog.h"
#include "vtodo.h"

#include <QGeoCoordinate>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <optional>

using SyncConflicts::Fields;

namespace {

const int settleMs = 2000;
const int periodicMs = 5 * 60 * 1000;
const int multigetBatch = 1000;
const double storeMatchMetres = 50;

QByteArray placeKey(const Vtodo::Place &p)
{
    return p.valid ? QStringLiteral("%1|%2|%3")
                         .arg(p.name)
                         .arg(p.latitude, 0, 'f', 6)
                         .arg(p.longitude, 0, 'f', 6)
                         .toUtf8()
                   : QByteArray();
}

} // namespace

// One shared list's sync, from the server's answer to the transaction.
struct SyncEngine::Pass
{
    int listId = 0;
    QString collection; // path, ends with '/'
    QByteArray token;
    bool tokenRefused = false;

    // What the server holds that differs from what we know, by path.
    QHash<QString, QByteArray> listedEtags;
    QSet<QString> removed;
    bool complete = false; // listedEtags is every task of the collection
    bool preconditionFailed = false; // an upload met a newer copy (412)
    QByteArray newToken;
    QHash<QString, QPair<QByteArray, QByteArray>> fetched; // path -> (etag, calendar data)

    struct Row
    {
        int id = 0;
        Fields f;
    };
    struct Rec
    {
        QString uid;
        int itemId = 0; // 0: deleted here
        QString href;
        QByteArray etag;
        QByteArray ical;
        Fields base;
        QDateTime modified;
        bool drop = false; // forget the record
        bool dirty = false; // write it back
    };
    QHash<int, Row> rows; // the list's items as they were read
    QList<Rec> recs;
    Vtodo::Place place;
    QByteArray storedPlace;

    enum class Op { Update, Insert, Delete };
    struct LocalOp
    {
        Op op;
        int recIndex;
        Fields f;
    };
    QList<LocalOp> ops;

    struct Upload
    {
        int recIndex;
        bool remove = false;
        QByteArray body;
        Fields f;
    };
    QList<Upload> uploads;
    Vtodo::Place remotePlace; // for binding a list without a store
};

SyncEngine::SyncEngine(const QString &connectionName, QObject *parent)
    : QObject(parent)
    , connection(connectionName)
    , dav(this)
{
    settle.setSingleShot(true);
    settle.setInterval(settleMs);
    connect(&settle, &QTimer::timeout, this, &SyncEngine::syncNow);
    periodic.setInterval(periodicMs);
    connect(&periodic, &QTimer::timeout, this, &SyncEngine::syncNow);
}

QSqlDatabase SyncEngine::db() const
{
    return QSqlDatabase::database(connection);
}

void SyncEngine::setAccount(const QUrl &server, const QString &user, const QString &password)
{
    dav.setAccount(server, user, password);
    homePath.clear();
    // A database that never shares keeps exactly its seven tables.
    if (hasAccount())
        SyncLog::ensureTables(db());
}

void SyncEngine::setPeriodic(bool on)
{
    if (on)
        periodic.start();
    else
        periodic.stop();
}

void SyncEngine::syncSoon()
{
    settle.start();
}

QUrl SyncEngine::urlFor(const QString &path) const
{
    QUrl url = dav.server();
    url.setPath(path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QString SyncEngine::pathOf(const QString &href) const
{
    return dav.resolve(href).path();
}

void SyncEngine::enqueue(std::function<void(Next)> task)
{
    queue.push_back(std::move(task));
    if (!running)
        runNext();
}

void SyncEngine::runNext()
{
    if (queue.empty()) {
        running = false;
        if (changedData) {
            changedData = false;
            emit dataChanged();
        }
        return;
    }
    running = true;
    failedThisRun = false;
    auto task = std::move(queue.front());
    queue.pop_front();
    task([this] {
        if (!failedThisRun)
            succeed();
        // Not from inside a reply's handler chain.
        QMetaObject::invokeMethod(this, &SyncEngine::runNext, Qt::QueuedConnection);
    });
}

void SyncEngine::succeed()
{
    outcome = Outcome::Synced;
    statusLine = tr("Synced at %1").arg(QTime::currentTime().toString(QStringLiteral("HH:mm")));
    emit statusChanged(statusLine);
    emit finished(outcome);
}

void SyncEngine::failText(Outcome kind, const QString &text)
{
    failedThisRun = true;
    outcome = kind;
    statusLine = text;
    emit statusChanged(statusLine);
    emit finished(outcome);
}

void SyncEngine::fail(const DavClient::Reply &reply)
{
    switch (reply.failure) {
    case DavClient::Failure::Offline:
        failText(Outcome::Offline,
                 tr("Offline — %n changes waiting", "", SyncLog::pendingChanges(db())));
        break;
    case DavClient::Failure::Refused:
        failText(Outcome::Refused, reply.error);
        break;
    case DavClient::Failure::None:
        failText(Outcome::ServerError, tr("Server error: unreadable answer"));
        break;
    default:
        failText(Outcome::ServerError,
                 reply.error.startsWith(tr("Server error:"))
                     ? reply.error
                     : tr("Server error: %1").arg(reply.error));
        break;
    }
}

// ---- discovery

void SyncEngine::discover(Next then)
{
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
                     const DavXml::Multistatus ms = DavXml::parse(r.body);
                     QString home;
                     for (const auto &e : ms.entries)
                         if (!e.calendarHome.isEmpty())
                             home = e.calendarHome;
                     if (home.isEmpty()) {
                         failText(Outcome::ServerError, tr("Server error: no task lists here"));
                         then();
                         return;
                     }
                     homePath = pathOf(home);
                     if (!homePath.endsWith(QLatin1Char('/')))
                         homePath += QLatin1Char('/');
                     then();
                 });
    };
    auto askPrincipal = std::make_shared<std::function<void(const QString &, bool)>>();
    // The function holds itself only weakly; each request in flight holds it strongly.
    std::weak_ptr<std::function<void(const QString &, bool)>> weakPrincipal = askPrincipal;
    *askPrincipal
        = [this, then, depth0, askHome, weakPrincipal](const QString &path, bool wellKnown) {
              auto askPrincipal = weakPrincipal.lock();
              dav.send("PROPFIND", urlFor(path), DavXml::propfindPrincipal(), depth0,
                       [this, then, askHome, askPrincipal, wellKnown](const DavClient::Reply &r) {
                           QString principal;
                           if (r.ok()) {
                               for (const auto &e : DavXml::parse(r.body).entries)
                                   if (!e.principal.isEmpty())
                                       principal = e.principal;
                           }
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
                           if (r.ok())
                               failText(Outcome::ServerError,
                                        tr("Server error: no CalDAV service at this address"));
                           else
                               fail(r);
                           then();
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
            dav.send("PROPFIND", urlFor(homePath), DavXml::propfindCollections(),
                     { { "Depth", "1" } }, [this, done](const DavClient::Reply &r) {
                         if (!r.ok()) {
                             fail(r);
                             done();
                             return;
                         }
                         const DavXml::Multistatus ms = DavXml::parse(r.body);
                         if (!ms.ok) {
                             failText(Outcome::ServerError, tr("Server error: unreadable answer"));
                             done();
                             return;
                         }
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
                             if (path == homePath || !e.calendar || !e.todos
                                 || local.contains(path))
                                 continue;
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
}

void SyncEngine::share(int listId)
{
    if (SyncLog::isShared(listId, db()))
        return;
    enqueue([this, listId](Next done) {
        discover([this, listId, done] {
            if (failedThisRun) {
                emit sharedChanged(listId, false);
                done();
                return;
            }
            QSqlQuery q(db());
            q.exec(QStringLiteral("select name from shoplist where id = %1").arg(listId));
            if (!q.next()) {
                done();
                return;
            }
            const QString name = q.value(0).toString();
            const QString path
                = homePath + QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('/');
            dav.send(
                "MKCALENDAR", urlFor(path), DavXml::mkcalendar(name), {},
                [this, listId, path, name, done](const DavClient::Reply &r) {
                    if (!r.ok()) {
                        fail(r);
                        emit sharedChanged(listId, false);
                        done();
                        return;
                    }
                    QSqlQuery ins(db());
                    ins.prepare(QStringLiteral(
                        "insert into synclist (listid, href, token, place, name) values (?, ?, "
                        "null, null, ?)"));
                    ins.addBindValue(listId);
                    ins.addBindValue(path);
                    ins.addBindValue(name);
                    if (!ins.exec()) {
                        failText(Outcome::ServerError,
                                 tr("Server error: %1").arg(tr("cannot save")));
                        done();
                        return;
                    }
                    emit sharedChanged(listId, true);
                    syncList(listId, done);
                });
        });
    });
}

void SyncEngine::unshare(int listId)
{
    SyncLog::listDeleted(listId, db());
    emit sharedChanged(listId, false);
}

void SyncEngine::join(const QString &href, const QString &name)
{
    enqueue([this, href, name](Next done) {
        QSqlDatabase d = db();
        int listId = 0;
        QString path = pathOf(href);
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        const bool made = d.transaction() && [&] {
            listId = KestrovaDb::nextId(KestrovaDb::IdTable::Shoplist, d);
            QSqlQuery q(d);
            q.prepare(QStringLiteral("insert into shoplist values (?, ?, 0, %1)")
                          .arg(int(ListLogic::Empty)));
            q.addBindValue(listId);
            q.addBindValue(name);
            QSqlQuery s(d);
            s.prepare(QStringLiteral("insert into synclist (listid, href, token, place, name) "
                                     "values (?, ?, null, null, ?)"));
            s.addBindValue(listId);
            s.addBindValue(path);
            s.addBindValue(name);
            return q.exec() && s.exec();
        }() && d.commit();
        if (!made) {
            d.rollback();
            failText(Outcome::ServerError, tr("Server error: %1").arg(tr("cannot save")));
            done();
            return;
        }
        changedData = true;
        syncList(listId, [this, listId, done] {
            emit joined(listId);
            done();
        });
    });
}

// ---- sync

void SyncEngine::syncNow()
{
    settle.stop();
    if (!hasAccount())
        return;
    // One queued sync covers every save made before it starts.
    // The first sync of an account also finds its home, which proves the sign-in even while
    // nothing is shared yet.
    enqueue([this](Next done) {
        discover([this, done] {
            if (failedThisRun)
                done();
            else
                syncAllTask(done);
        });
    });
}

void SyncEngine::syncAllTask(Next done)
{
    QList<int> lists;
    QSqlQuery q(db());
    q.exec(QStringLiteral("select listid from synclist order by listid"));
    while (q.next())
        lists << q.value(0).toInt();
    auto step = std::make_shared<std::function<void(int)>>();
    std::weak_ptr<std::function<void(int)>> weakStep = step;
    *step = [this, lists, done, weakStep](int i) {
        auto step = weakStep.lock();
        if (i >= lists.size() || failedThisRun) {
            done();
            return;
        }
        syncList(lists[i], [step, i] { (*step)(i + 1); });
    };
    (*step)(0);
}

void SyncEngine::syncList(int listId, Next done)
{
    auto pass = std::make_shared<Pass>();
    pass->listId = listId;
    QSqlQuery q(db());
    q.exec(QStringLiteral("select l.href, l.token, l.place, l.name, s.name from synclist l join "
                          "shoplist s on s.id = l.listid where l.listid = %1")
               .arg(listId));
    if (!q.next()) {
        done();
        return;
    }
    pass->collection = q.value(0).toString();
    pass->token = q.value(1).toByteArray();
    pass->storedPlace = q.value(2).toByteArray();
    const QString syncedName = q.value(3).toString();
    const QString localName = q.value(4).toString();

    // A list renamed here renames its collection; the server's name is left alone otherwise.
    auto renamed = [this, pass, listId, localName](Next then) {
        dav.send("PROPPATCH", urlFor(pass->collection), DavXml::proppatchName(localName), {},
                 [this, listId, localName, then](const DavClient::Reply &r) {
                     if (!r.ok()) {
                         fail(r);
                     } else {
                         QSqlQuery u(db());
                         u.prepare(QStringLiteral("update synclist set name = ? where listid = ?"));
                         u.addBindValue(localName);
                         u.addBindValue(listId);
                         u.exec();
                     }
                     then();
                 });
    };
    auto afterName = [this, pass, done] {
        if (failedThisRun) {
            done();
            return;
        }
        syncItems(pass, done);
    };
    if (localName != syncedName && !localName.isEmpty())
        renamed(afterName);
    else
        afterName();
}

void SyncEngine::syncItems(std::shared_ptr<Pass> pass, Next done)
{
    fetchChanges(pass, [this, pass, done] {
        if (failedThisRun) {
            done();
            return;
        }
        fetchData(pass, [this, pass, done] {
            if (failedThisRun) {
                done();
                return;
            }
            if (busy && busy(pass->listId)) {
                done();
                return;
            }
            plan(*pass);
            upload(pass, 0, [this, pass, done] {
                // Opened for editing meanwhile: nothing is written now. What was uploaded comes
                // back as the server's copy next time and matches.
                if (busy && busy(pass->listId)) {
                    done();
                    return;
                }
                // What reached the server is recorded even when a later upload failed, so
                // the next sync does not send it again.
                if (!commit(*pass))
                    failText(Outcome::ServerError, tr("Server error: %1").arg(tr("cannot save")));
                done();
            });
        });
    });
}

void SyncEngine::fetchChanges(std::shared_ptr<Pass> pass, Next then)
{
    dav.send("REPORT", urlFor(pass->collection), DavXml::syncCollection(pass->token),
             { { "Depth", "0" } },
             [this, pass, then](const DavClient::Reply &r) {
                 if (!r.ok()) {
                     if (r.failure == DavClient::Failure::Offline
                         || r.failure == DavClient::Failure::Refused
                         || r.failure == DavClient::Failure::Tls
                         || r.failure == DavClient::Failure::TooLarge
                         || r.failure == DavClient::Failure::Unsafe) {
                         fail(r);
                         then();
                         return;
                     }
                     // No sync-collection here: compare ETags instead.
                     fetchAllEtags(pass, then);
                     return;
                 }
                 if (r.status == 403 || r.status == 409 || r.status == 400) {
                     if (!pass->token.isEmpty() && !pass->tokenRefused) {
                         // An expired token: start over from an empty one.
                         pass->tokenRefused = true;
                         pass->token.clear();
                         fetchChanges(pass, then);
                     } else {
                         fetchAllEtags(pass, then);
                     }
                     return;
                 }
                 if (r.status == 405 || r.status == 415 || r.status == 501) {
                     // No sync-collection here: compare ETags instead.
                     fetchAllEtags(pass, then);
                     return;
                 }
                 if (r.status == 404) {
                     failText(Outcome::ServerError, tr("Server error: the shared list is gone"));
                     then();
                     return;
                 }
                 const DavXml::Multistatus ms = DavXml::parse(r.body);
                 if (!ms.ok || r.status != 207) {
                     fail(DavClient::Reply {});
                     then();
                     return;
                 }
                 pass->complete = pass->token.isEmpty();
                 pass->newToken = ms.syncToken;
                 for (const auto &e : ms.entries) {
                     const QString path = pathOf(e.href);
                     if (path.endsWith(QLatin1Char('/')))
                         continue;
                     if (e.status == 404)
                         pass->removed.insert(path);
                     else if (!e.etag.isEmpty())
                         pass->listedEtags.insert(path, e.etag);
                 }
                 then();
             },
             { 400, 403, 404, 409, 415, 501, 405 });
}

void SyncEngine::fetchAllEtags(std::shared_ptr<Pass> pass, Next then)
{
    pass->token.clear();
    pass->newToken.clear();
    dav.send("PROPFIND", urlFor(pass->collection), DavXml::propfindEtags(), { { "Depth", "1" } },
             [this, pass, then](const DavClient::Reply &r) {
                 const DavXml::Multistatus ms = DavXml::parse(r.body);
                 if (!r.ok() || !ms.ok) {
                     fail(r);
                     then();
                     return;
                 }
                 pass->complete = true;
                 for (const auto &e : ms.entries) {
                     const QString path = pathOf(e.href);
                     if (!path.endsWith(QLatin1Char('/')) && !e.etag.isEmpty())
                         pass->listedEtags.insert(path, e.etag);
                 }
                 then();
             });
}

void SyncEngine::fetchData(std::shared_ptr<Pass> pass, Next then)
{
    // Read what we know, then ask only for the tasks whose ETag we do not have.
    QSqlQuery q(db());
    q.exec(QStringLiteral("select uid, itemid, href, etag, ical, basename, baseamount, basecheck, "
                          "modified from syncitem where listid = %1")
               .arg(pass->listId));
    QHash<QString, QByteArray> knownEtags;
    while (q.next()) {
        Pass::Rec rec;
        rec.uid = q.value(0).toString();
        rec.itemId = q.value(1).isNull() ? 0 : q.value(1).toInt();
        rec.href = q.value(2).toString();
        rec.etag = q.value(3).toByteArray();
        rec.ical = q.value(4).toByteArray();
        rec.base = { q.value(5).toString(), q.value(6).toInt(), q.value(7).toInt() != 0 };
        rec.modified = QDateTime::fromString(q.value(8).toString(), Qt::ISODateWithMs);
        knownEtags.insert(rec.href, rec.etag);
        pass->recs.append(rec);
    }
    QStringList wanted;
    for (auto it = pass->listedEtags.cbegin(); it != pass->listedEtags.cend(); ++it) {
        if (knownEtags.value(it.key()) != it.value())
            wanted << it.key();
    }
    if (pass->complete) {
        for (const auto &rec : std::as_const(pass->recs))
            if (!rec.etag.isEmpty() && !pass->listedEtags.contains(rec.href))
                pass->removed.insert(rec.href);
    }
    auto step = std::make_shared<std::function<void(int)>>();
    std::weak_ptr<std::function<void(int)>> weakStep = step;
    *step = [this, pass, then, wanted, weakStep](int from) {
        auto step = weakStep.lock();
        if (from >= wanted.size()) {
            then();
            return;
        }
        const QStringList batch = wanted.mid(from, multigetBatch);
        dav.send("REPORT", urlFor(pass->collection), DavXml::multiget(batch), {},
                 [this, pass, then, step, from](const DavClient::Reply &r) {
                     const DavXml::Multistatus ms = DavXml::parse(r.body);
                     if (!r.ok() || !ms.ok) {
                         fail(r);
                         then();
                         return;
                     }
                     for (const auto &e : ms.entries) {
                         if (e.status / 100 == 2 && !e.calendarData.isEmpty())
                             pass->fetched.insert(pathOf(e.href), { e.etag, e.calendarData });
                     }
                     (*step)(from + multigetBatch);
                 });
    };
    (*step)(0);
}

void SyncEngine::plan(Pass &pass)
{
    QSqlDatabase d = db();
    QSqlQuery q(d);
    q.exec(QStringLiteral("select id, name, amount, checkstate from purchase where shoplistid = %1 "
                          "order by id")
               .arg(pass.listId));
    QList<int> order;
    while (q.next()) {
        Pass::Row row;
        row.id = q.value(0).toInt();
        row.f = { q.value(1).toString(), q.value(2).toInt(), q.value(3).toInt() != 0 };
        pass.rows.insert(row.id, row);
        order << row.id;
    }
    q.exec(QStringLiteral("select m.name, g.latitude, g.longitude from shoplist s join magazin m "
                          "on m.id = s.magazinid join gpscoord g on g.id = m.id where s.id = %1")
               .arg(pass.listId));
    if (q.next()) {
        pass.place = { q.value(0).toString(), q.value(1).toDouble(), q.value(2).toDouble(), true };
    }
    const bool placeMoved = placeKey(pass.place) != pass.storedPlace && pass.place.valid;
    const QDateTime now = SyncLog::now();

    auto putFor = [&](int recIndex, const Fields &f, const QDateTime &when) {
        const Pass::Rec &rec = pass.recs[recIndex];
        Vtodo::Item item;
        item.uid = rec.uid;
        item.name = f.name;
        item.amount = f.amount;
        item.bought = f.bought;
        item.lastModified = when.isValid() ? when : now;
        item.place = pass.place;
        pass.uploads.append({ recIndex, false, Vtodo::write(item, rec.ical), f });
    };

    QSet<QString> knownHrefs;
    QSet<int> recordedItems;
    for (int i = 0; i < pass.recs.size(); ++i) {
        Pass::Rec &rec = pass.recs[i];
        knownHrefs.insert(rec.href);
        const bool alive = rec.itemId != 0 && pass.rows.contains(rec.itemId);
        if (rec.itemId != 0 && !alive) {
            // The row went without the delete being recorded (or moved list): treat it as
            // deleted here.
            rec.itemId = 0;
            rec.dirty = true;
        }
        if (alive)
            recordedItems.insert(rec.itemId);
        const Fields local = alive ? pass.rows[rec.itemId].f : Fields {};
        const bool localChanged = alive && local != rec.base;

        const auto got = pass.fetched.constFind(rec.href);
        std::optional<Vtodo::Item> remote;
        QByteArray remoteEtag, remoteIcal;
        if (got != pass.fetched.cend()) {
            remote = Vtodo::read(got->second);
            remoteEtag = got->first;
            remoteIcal = got->second;
        }
        if (remote) {
            const Fields rf { remote->name, remote->amount, remote->bought };
            if (remote->place.valid && !pass.remotePlace.valid)
                pass.remotePlace = remote->place;
            rec.etag = remoteEtag;
            rec.ical = remoteIcal;
            rec.dirty = true;
            if (!alive) {
                // Deleted here; an edit made there since wins and the item comes back.
                if (SyncConflicts::resolveDelete(rf != rec.base)
                    == SyncConflicts::DeleteOutcome::KeepEdit) {
                    pass.ops.append({ Pass::Op::Insert, i, rf });
                    rec.base = rf;
                    rec.modified = QDateTime();
                } else {
                    pass.uploads.append({ i, true, {}, {} });
                }
                continue;
            }
            if (!localChanged) {
                if (local != rf)
                    pass.ops.append({ Pass::Op::Update, i, rf });
                rec.base = rf;
                rec.modified = QDateTime();
                if (placeMoved)
                    putFor(i, rf, remote->lastModified);
                continue;
            }
            // iCalendar carries whole seconds; ours are compared the same way.
            QDateTime localTime = rec.modified;
            if (localTime.isValid())
                localTime.setTime(QTime(localTime.time().hour(), localTime.time().minute(),
                                        localTime.time().second()));
            const Fields merged
                = SyncConflicts::merge(rec.base, local, localTime, rf, remote->lastModified);
            if (merged != local)
                pass.ops.append({ Pass::Op::Update, i, merged });
            rec.base = rf;
            if (merged != rf || placeMoved) {
                QDateTime when = rec.modified;
                if (remote->lastModified.isValid()
                    && (!when.isValid() || remote->lastModified > when))
                    when = remote->lastModified;
                putFor(i, merged, when);
            } else {
                rec.modified = QDateTime();
            }
            continue;
        }
        if (pass.removed.contains(rec.href)) {
            if (alive && localChanged) {
                // Deleted there, edited here: the edit wins; the task is made again.
                rec.etag.clear();
                rec.dirty = true;
                putFor(i, local, rec.modified);
            } else {
                if (alive)
                    pass.ops.append({ Pass::Op::Delete, i, {} });
                rec.drop = true;
            }
            continue;
        }
        // The server did not change it.
        if (!alive) {
            if (rec.etag.isEmpty())
                rec.drop = true; // never reached the server
            else
                pass.uploads.append({ i, true, {}, {} });
        } else if (localChanged || rec.etag.isEmpty() || placeMoved) {
            putFor(i, local, rec.modified);
        }
    }

    // Tasks new on the server.
    for (auto it = pass.fetched.cbegin(); it != pass.fetched.cend(); ++it) {
        if (knownHrefs.contains(it.key()))
            continue;
        const auto remote = Vtodo::read(it->second);
        if (!remote)
            continue; // unreadable: left on the server, nothing local changes
        if (remote->place.valid && !pass.remotePlace.valid)
            pass.remotePlace = remote->place;
        Pass::Rec rec;
        rec.uid = remote->uid;
        rec.href = it.key();
        rec.etag = it->first;
        rec.ical = it->second;
        rec.base = { remote->name, remote->amount, remote->bought };
        rec.dirty = true;
        pass.recs.append(rec);
        pass.ops.append({ Pass::Op::Insert, int(pass.recs.size()) - 1, rec.base });
    }

    // Items new here, in the order they were made.
    for (int id : std::as_const(order)) {
        if (recordedItems.contains(id))
            continue;
        Pass::Rec rec;
        rec.uid = Vtodo::newUid();
        rec.itemId = id;
        rec.href = pass.collection + QUuid::createUuid().toString(QUuid::WithoutBraces)
            + QStringLiteral(".ics");
        rec.base = pass.rows[id].f;
        rec.dirty = true;
        pass.recs.append(rec);
        putFor(int(pass.recs.size()) - 1, rec.base, QDateTime());
    }
}

void SyncEngine::upload(std::shared_ptr<Pass> pass, int index, Next then)
{
    if (index >= pass->uploads.size()) {
        then();
        return;
    }
    const Pass::Upload &up = pass->uploads[index];
    Pass::Rec &rec = pass->recs[up.recIndex];
    DavClient::Headers headers;
    if (rec.etag.isEmpty())
        headers.append(qMakePair(QByteArray("If-None-Match"), QByteArray("*")));
    else
        headers.append(qMakePair(QByteArray("If-Match"), QByteArray(rec.etag)));
    const QUrl url = urlFor(rec.href);
    auto next = [this, pass, index, then] { upload(pass, index + 1, then); };
    if (up.remove) {
        dav.send("DELETE", url, {}, headers,
                 [this, pass, index, next](const DavClient::Reply &r) {
                     Pass::Rec &rec = pass->recs[pass->uploads[index].recIndex];
                     if (!r.ok()) {
                         fail(r);
                         next();
                         return;
                     }
                     // 412: changed there meanwhile; the next sync brings the edit back.
                     if (r.status != 412)
                         rec.drop = true;
                     else
                         pass->preconditionFailed = true;
                     next();
                 },
                 { 404, 412 });
        return;
    }
    headers.append(
        qMakePair(QByteArray("Content-Type"), QByteArray("text/calendar; charset=utf-8")));
    dav.send("PUT", url, up.body, headers,
             [this, pass, index, next](const DavClient::Reply &r) {
                 const Pass::Upload &up = pass->uploads[index];
                 Pass::Rec &rec = pass->recs[up.recIndex];
                 if (!r.ok()) {
                     fail(r);
                     if (r.failure == DavClient::Failure::Offline
                         || r.failure == DavClient::Failure::Refused) {
                         // The rest would fail the same way.
                         pass->uploads.erase(pass->uploads.begin() + index + 1,
                                             pass->uploads.end());
                     }
                     next();
                     return;
                 }
                 if (r.status == 412) {
                     // Someone else got there first: merged at the next sync.
                     pass->preconditionFailed = true;
                     next();
                     return;
                 }
                 rec.base = up.f;
                 rec.ical = up.body;
                 rec.modified = QDateTime();
                 // Without an ETag in the answer the next listing tells us the new one.
                 rec.etag = r.etag;
                 rec.dirty = true;
                 rec.drop = false;
                 next();
             },
             { 412 });
}

bool SyncEngine::commit(Pass &pass)
{
    QSqlDatabase d = db();
    if (!d.transaction())
        return false;
    bool ok = true;
    bool touchedRows = false;
    QSqlQuery current(d);
    current.prepare(QStringLiteral("select name, amount, checkstate, shoplistid from purchase "
                                   "where id = ?"));
    // A row the user changed while the server was being asked stays as the user left it;
    // its record then shows a local change for the next sync.
    auto unchangedSinceRead = [&](int id) {
        current.addBindValue(id);
        if (!current.exec() || !current.next())
            return false;
        const Fields now { current.value(0).toString(), current.value(1).toInt(),
                           current.value(2).toInt() != 0 };
        return current.value(3).toInt() == pass.listId && pass.rows.contains(id)
            && pass.rows[id].f == now;
    };
    KestrovaDb::IdAllocator ids(KestrovaDb::IdTable::Purchase, d);
    for (const Pass::LocalOp &op : std::as_const(pass.ops)) {
        Pass::Rec &rec = pass.recs[op.recIndex];
        QSqlQuery q(d);
        switch (op.op) {
        case Pass::Op::Insert: {
            const int id = ids.next();
            q.prepare(QStringLiteral("insert into purchase values (?, ?, ?, ?, ?)"));
            q.addBindValue(id);
            q.addBindValue(op.f.name);
            q.addBindValue(pass.listId);
            q.addBindValue(op.f.amount);
            q.addBindValue(op.f.bought ? 1 : 0);
            ok = ok && q.exec();
            rec.itemId = id;
            rec.dirty = true;
            break;
        }
        case Pass::Op::Update:
            if (!unchangedSinceRead(rec.itemId)) {
                rec.modified = SyncLog::now();
                break;
            }
            q.prepare(QStringLiteral(
                "update purchase set name = ?, amount = ?, checkstate = ? where id = ?"));
            q.addBindValue(op.f.name);
            q.addBindValue(op.f.amount);
            q.addBindValue(op.f.bought ? 1 : 0);
            q.addBindValue(rec.itemId);
            ok = ok && q.exec();
            break;
        case Pass::Op::Delete:
            if (!unchangedSinceRead(rec.itemId)) {
                rec.drop = false;
                rec.etag.clear();
                rec.modified = SyncLog::now();
                break;
            }
            q.exec(QStringLiteral("delete from purchase where id = %1").arg(rec.itemId));
            ok = ok && !q.lastError().isValid();
            break;
        }
        touchedRows = true;
    }

    QSqlQuery del(d);
    del.prepare(QStringLiteral("delete from syncitem where uid = ?"));
    QSqlQuery put(d);
    put.prepare(QStringLiteral("insert or replace into syncitem (uid, listid, itemid, href, etag, "
                               "ical, basename, baseamount, basecheck, modified) values (?, ?, "
                               "?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const Pass::Rec &rec : std::as_const(pass.recs)) {
        if (rec.drop) {
            del.addBindValue(rec.uid);
            ok = ok && del.exec();
            continue;
        }
        if (!rec.dirty)
            continue;
        put.addBindValue(rec.uid);
        put.addBindValue(pass.listId);
        put.addBindValue(rec.itemId ? QVariant(rec.itemId) : QVariant(QMetaType(QMetaType::Int)));
        put.addBindValue(rec.href);
        put.addBindValue(QString::fromUtf8(rec.etag));
        put.addBindValue(rec.ical);
        put.addBindValue(rec.base.name);
        put.addBindValue(rec.base.amount);
        put.addBindValue(rec.base.bought ? 1 : 0);
        put.addBindValue(rec.modified.isValid() ? QVariant(rec.modified.toString(Qt::ISODateWithMs))
                                                : QVariant(QMetaType(QMetaType::QString)));
        ok = ok && put.exec();
    }

    // A joined list without a store takes the store its tasks name.
    if (pass.remotePlace.valid && !pass.place.valid) {
        QSqlQuery list(d);
        list.exec(QStringLiteral("select magazinid from shoplist where id = %1").arg(pass.listId));
        if (list.next() && list.value(0).toInt() == 0) {
            int storeId = 0;
            const QGeoCoordinate there(pass.remotePlace.latitude, pass.remotePlace.longitude);
            QSqlQuery stores(d);
            stores.prepare(QStringLiteral("select m.id, g.latitude, g.longitude from magazin m "
                                          "join gpscoord g on g.id = m.id where m.name = ?"));
            stores.addBindValue(pass.remotePlace.name);
            stores.exec();
            while (stores.next() && !storeId) {
                const QGeoCoordinate here(stores.value(1).toDouble(), stores.value(2).toDouble());
                if (here.distanceTo(there) <= storeMatchMetres)
                    storeId = stores.value(0).toInt();
            }
            if (!storeId) {
                storeId = KestrovaDb::nextId(KestrovaDb::IdTable::Magazin, d);
                QSqlQuery m(d);
                m.prepare(QStringLiteral("insert into magazin values (?, ?, NULL, NULL)"));
                m.addBindValue(storeId);
                m.addBindValue(pass.remotePlace.name);
                ok = ok && m.exec();
                QSqlQuery g(d);
                g.exec(QStringLiteral("insert into gpscoord values (%1, %2, %3, 0)")
                           .arg(storeId)
                           .arg(pass.remotePlace.latitude, 0, 'f', 7)
                           .arg(pass.remotePlace.longitude, 0, 'f', 7));
                ok = ok && !g.lastError().isValid();
            }
            QSqlQuery bind(d);
            bind.exec(QStringLiteral("update shoplist set magazinid = %1 where id = %2")
                          .arg(storeId)
                          .arg(pass.listId));
            pass.place = pass.remotePlace;
            touchedRows = true;
        }
    }

    if (touchedRows) {
        QList<int> checks;
        QSqlQuery items(d);
        items.exec(QStringLiteral("select checkstate from purchase where shoplistid = %1")
                       .arg(pass.listId));
        while (items.next())
            checks << items.value(0).toInt();
        QSqlQuery state(d);
        state.exec(QStringLiteral("update shoplist set state = %1 where id = %2")
                       .arg(ListLogic::deriveState(checks))
                       .arg(pass.listId));
    }

    QSqlQuery list(d);
    list.prepare(QStringLiteral("update synclist set token = ?, place = ? where listid = ?"));
    // After a refused upload the next sync compares every ETag rather than trust the token to
    // bring the change that beat ours.
    list.addBindValue(pass.newToken.isEmpty() || pass.preconditionFailed
                          ? QVariant(QMetaType(QMetaType::QString))
                          : QVariant(QString::fromUtf8(pass.newToken)));
    list.addBindValue(QString::fromUtf8(placeKey(pass.place)));
    list.addBindValue(pass.listId);
    ok = ok && list.exec();

    if (!ok || !d.commit()) {
        d.rollback();
        return false;
    }
    if (touchedRows)
        changedData = true;
    return true;
}
