/*
 * Brings one list at a time level with its collection on a CalDAV server, as a chain of
 * asynchronous requests sharing one Pass object. For each active list, syncList reads the
 * collection's name, token and store; fetchChanges and fetchData gather what differs there,
 * planAndApply plans against the local rows, applyFrom writes them, and upload sends our side
 * before finishPass closes. Each stage gets a continuation and must call it on every way out, or
 * the run stops there. Failures travel in pass->failed or the engine's failedThisRun, which
 * syncList checks between the fetching stages. Parsing and planning run on the thread pool,
 * database work on the engine's thread.
 */
#include "syncengine.h"

#include "synclog.h"
#include "syncpass.h"

#include <QSqlQuery>
#include <QTimer>

// One shared list's sync: the list's own state, what changed on the server, the plan, and the
// uploads, each answer written as it comes.

namespace {

const int multigetBatch = 1000;
// Local rows written in one transaction: a few milliseconds' work.
const qsizetype applyBatch = 500;
// A server that cuts its listings short (507) is asked again from where it stopped; this many
// rounds at most.
const int maxListingRounds = 100;

} // namespace

void SyncEngine::syncAllTask(Next done)
{
    const QList<int> lists = SyncLog::activeLists(db());
    // The function reaches itself through a weak pointer, since a strong one would make it own
    // itself and never be freed. Between lists it is kept alive by the copy of step inside the
    // continuation handed to syncList.
    auto step = std::make_shared<std::function<void(int)>>();
    std::weak_ptr<std::function<void(int)>> weakStep = step;
    *step = [this, lists, done, weakStep](int i) {
        auto step = weakStep.lock();
        // A list that fails is reported by name and the others still sync; without a
        // connection or a sign-in they would all fail alike.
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
    // The pass has no owner but the callbacks that capture it, and goes away when the last of them
    // is dropped.
    auto pass = std::make_shared<Pass>();
    pass->listId = listId;
    const auto record = SyncLog::list(listId, db());
    QSqlQuery q(db());
    q.exec(QStringLiteral("select name from shoplist where id = %1").arg(listId));
    // The ids were read once at the start of the run, so by now a list may have been unshared or
    // deleted while the ones before it were synced. It is passed over without an error.
    if (!record || !record->active || !q.next()) {
        done();
        return;
    }
    pass->record = *record;
    pass->collection = record->href;
    pass->token = record->token;
    const QString syncedName = record->name;
    const QString localName = q.value(0).toString();
    pass->listName = localName;
    pass->localNameAtStart = localName;
    // Read before the first request and given unchanged to tookWrites in finishPass, so an edit
    // made while the server is being asked is not part of what this pass claims to have sent.
    pass->writes = SyncLog::writesSinceSync(listId, db());

    // A list renamed or moved to another store here says so on its collection. When both sides
    // changed it since the last sync, the server keeps no time for it, so the change that
    // reaches the server last wins: ours goes up now.
    const Vtodo::Place localPlace = SyncPass::listPlace(listId, db());
    // Empty when the list has no valid place or its key is the one recorded at the last sync; then
    // no move is announced.
    const QString movedTo = localPlace.valid && SyncPlan::placeKey(localPlace) != record->place
        ? QString::fromUtf8(SyncPlan::placeKey(localPlace))
        : QString();
    auto renamed = [this, pass, listId, localName, movedTo](bool rename, Next then) {
        // The half that did not change, name or place, is passed as an empty string.
        dav.send("PROPPATCH", urlFor(pass->collection),
                 DavXml::proppatchList(rename ? localName : QString(), movedTo), {},
                 [this, pass, listId, localName, rename, then](const DavClient::Reply &r) {
                     if (!r.ok()) {
                         listFailed(pass->listName, r);
                         pass->failed = true;
                     } else if (rename) {
                         // The synced name is the base for telling who renamed the list, so it
                         // changes after the server has taken ours. If the request fails, the old
                         // name stays and the next pass sees the rename again.
                         QSqlQuery u(db());
                         u.prepare(QStringLiteral(
                             "update synclist set name = ? where listid = ? and href = ?"));
                         u.addBindValue(localName);
                         u.addBindValue(listId);
                         u.addBindValue(pass->collection);
                         u.exec();
                     }
                     then();
                 });
    };
    auto afterName = [this, pass, done] {
        if (failedThisRun || pass->failed) {
            done();
            return;
        }
        // Nothing new there and nothing written here: the items need no look at all.
        const bool movedThere = pass->collectionPlace.valid
            && !SyncPlan::samePlace(pass->collectionPlace,
                                    SyncPlan::placeFromKey(pass->record.place));
        // writes is an optional, so the test asks whether it holds a value, not whether that value
        // is zero. A place the collection does not give, or gives unreadably, is not taken as a
        // move.
        if (pass->unchangedThere && !pass->writes && pass->remoteName.isEmpty() && !movedThere) {
            done();
            return;
        }
        fetchChanges(pass, [this, pass, done] {
            if (failedThisRun || pass->failed) {
                done();
                return;
            }
            fetchData(pass, [this, pass, done] {
                if (failedThisRun || pass->failed) {
                    done();
                    return;
                }
                planAndApply(pass, done);
            });
        });
    };
    // The collection's name and token in one look: a name given elsewhere comes here, and an
    // unchanged token spares the report.
    dav.send(
        "PROPFIND", urlFor(pass->collection), DavXml::propfindListState(), { { "Depth", "0" } },
        [this, pass, syncedName, localName, movedTo, renamed, afterName,
         done](const DavClient::Reply &r) {
            if (!r.ok()) {
                listFailed(pass->listName, r);
                done();
                return;
            }
            // 404 is in the list given to send with this request, so it arrives as an ok reply and
            // has to be told apart by its status.
            if (r.status == 404) {
                listFailedText(pass->listName, tr("the shared list is gone"));
                done();
                return;
            }
            const DavXml::Multistatus ms = DavXml::parse(r.body);
            if (!ms.ok || ms.entries.isEmpty()) {
                listFailed(pass->listName, DavClient::Reply {});
                done();
                return;
            }
            // Depth 0 answers for the collection alone.
            const DavXml::Entry &there = ms.entries.first();
            // A list that has never synced holds an empty token, and a server without tokens sends
            // none. Without the isEmpty test the two would match and the first sync would be
            // skipped.
            pass->unchangedThere = !pass->token.isEmpty() && there.syncToken == pass->token;
            const QString remoteName = Vtodo::shownName(there.displayName);
            // Both names are compared with the one last synced. Say that was "Food": "Groceries"
            // here and "Food" there sends ours. "Groceries" here and "Market" there sends ours
            // too, and remoteName stays empty. "Food" here and "Market" there sets remoteName to
            // "Market". "Market" on both sides sends no name but still sets remoteName, which
            // keeps the pass from ending early.
            const bool renamedHere = !localName.isEmpty() && localName != syncedName;
            const bool renamedThere = !remoteName.trimmed().isEmpty() && remoteName != syncedName;
            // This is the place as the server gave it before any PROPPATCH of ours, and it is not
            // read again during the pass.
            pass->collectionPlace = SyncPlan::placeFromKey(there.storePlace.toUtf8());
            const bool rename = renamedHere && remoteName != localName;
            if (!rename && renamedThere)
                pass->remoteName = remoteName;
            if (rename || (!movedTo.isEmpty() && there.storePlace != movedTo)) {
                renamed(rename, afterName);
                return;
            }
            afterName();
        },
        { 404 });
}

// Fills pass->listing with the changes since pass->token, calling itself again for a further round
// or a fresh start. When then runs, either pass->failed is set or the listing is ready for
// fetchData.
void SyncEngine::fetchChanges(std::shared_ptr<Pass> pass, Next then)
{
    // The listing stays empty and complete stays false, so local changes can still be planned and
    // uploaded without the missing entries being read as deletions.
    if (pass->unchangedThere) {
        pass->newToken = pass->token;
        then();
        return;
    }
    // Decided in the first round, because later rounds ask from newToken. restartListing sets
    // rounds back to 0, so this is decided again after a refused token has been cleared.
    if (pass->rounds == 0)
        pass->fromEmptyToken = pass->token.isEmpty();
    // The first round asks from the token we hold, later ones from where the last answer stopped.
    // Holding A, a cut answer that gives B makes the second round ask from B, while pass->token
    // stays A for a restart.
    dav.send(
        "REPORT", urlFor(pass->collection),
        DavXml::syncCollection(pass->rounds ? pass->newToken : pass->token, !pass->withoutData),
        { { "Depth", "0" } },
        [this, pass, then](const DavClient::Reply &r) {
            if (r.failure == DavClient::Failure::TooLarge && !pass->withoutData) {
                // Too many changes to carry their data: list them, then fetch in batches.
                pass->withoutData = true;
                // Rounds already folded in are dropped, and the listing begins again from
                // pass->token. withoutData survives the restart, so this way out is taken once in
                // a pass.
                pass->restartListing();
                fetchChanges(pass, then);
                return;
            }
            // The server forgot our token (Radicale does after 30 days) or will not take it:
            // start over from none, once.
            const bool tokenRefused = (r.status == 403 && r.body.contains("valid-sync-token"))
                || (r.ok() && (r.status == 409 || r.status == 400));
            if (tokenRefused) {
                // A refusal of a token we hold clears it and asks again from none. A second
                // refusal, or one when there was no token to refuse, leads to comparing ETags, so
                // the two cannot go round forever.
                if (!pass->token.isEmpty() && !pass->tokenRefused) {
                    pass->tokenRefused = true;
                    pass->token.clear();
                    pass->restartListing();
                    fetchChanges(pass, then);
                } else {
                    fetchAllEtags(pass, then);
                }
                return;
            }
            if (!r.ok()) {
                if (r.failure == DavClient::Failure::Server) {
                    // No sync-collection here: compare ETags instead.
                    fetchAllEtags(pass, then);
                    return;
                }
                listFailed(pass->listName, r);
                pass->failed = true;
                then();
                return;
            }
            // A 403 that gets this far did not name valid-sync-token in its body. Like the other
            // three, it is taken to mean that the report is not to be had here.
            if (r.status == 405 || r.status == 415 || r.status == 501 || r.status == 403) {
                fetchAllEtags(pass, then);
                return;
            }
            if (r.status == 404) {
                listFailedText(pass->listName, tr("the shared list is gone"));
                pass->failed = true;
                then();
                return;
            }
            if (r.status != 207) {
                listFailed(pass->listName, DavClient::Reply {});
                pass->failed = true;
                then();
                return;
            }
            // The listing is moved into the worker and back, which spares a copy and leaves one
            // thread at a time holding it. Until the result returns, pass->listing is not to be
            // read.
            SyncPass::offThread(
                this,
                [body = r.body, base = dav.baseUrl(),
                 listing = std::move(pass->listing)]() mutable {
                    const SyncPass::Round round = SyncPass::foldChanges(body, base, listing);
                    return std::make_pair(round, std::move(listing));
                },
                [this, pass, then](std::pair<SyncPass::Round, SyncPass::Listing> folded) {
                    pass->listing = std::move(folded.second);
                    const SyncPass::Round &round = folded.first;
                    if (!round.ok) {
                        listFailed(pass->listName, DavClient::Reply {});
                        pass->failed = true;
                        then();
                        return;
                    }
                    pass->newToken = round.syncToken;
                    ++pass->rounds;
                    pass->truncated = pass->truncated || round.truncated;
                    // Without a token the next round would start from nothing and get the same
                    // part again. At the round limit the listing is used as far as it came, with
                    // truncated still set.
                    if (round.truncated && !round.syncToken.isEmpty()
                        && pass->rounds < maxListingRounds) {
                        fetchChanges(pass, then);
                        return;
                    }
                    // Only a whole listing from no token names every task; one the server cut
                    // short deletes nothing, however it went on.
                    pass->complete = pass->fromEmptyToken && !pass->truncated;
                    then();
                });
        },
        { 400, 403, 404, 409, 415, 501, 405 });
}

// Stands in for the sync report by asking for the ETag of each task, changed or not; fetchData
// then picks out those that differ from ours. The listing is complete unless the answer was cut
// short, so a task missing from it can count as deleted.
void SyncEngine::fetchAllEtags(std::shared_ptr<Pass> pass, Next then)
{
    pass->token.clear();
    pass->restartListing();
    dav.send("PROPFIND", urlFor(pass->collection), DavXml::propfindEtags(), { { "Depth", "1" } },
             [this, pass, then](const DavClient::Reply &r) {
                 if (!r.ok()) {
                     listFailed(pass->listName, r);
                     pass->failed = true;
                     then();
                     return;
                 }
                 SyncPass::offThread(
                     this,
                     [body = r.body, base = dav.baseUrl()] {
                         // Starts from an empty listing, since this answer replaces what earlier
                         // rounds gathered instead of adding to it.
                         SyncPass::Listing listing;
                         const SyncPass::Round round = SyncPass::foldEtags(body, base, listing);
                         return std::make_pair(round, std::move(listing));
                     },
                     [this, pass, then](std::pair<SyncPass::Round, SyncPass::Listing> folded) {
                         if (!folded.first.ok) {
                             listFailed(pass->listName, DavClient::Reply {});
                             pass->failed = true;
                             then();
                             return;
                         }
                         pass->listing = std::move(folded.second);
                         pass->complete = !folded.first.truncated;
                         then();
                     });
             });
}

void SyncEngine::fetchData(std::shared_ptr<Pass> pass, Next then)
{
    // Ask only for the tasks whose ETag we do not hold.
    pass->status = SyncLog::statuses(pass->listId, db());
    QHash<QString, QByteArray> knownEtags;
    for (const SyncLog::Status &s : std::as_const(pass->status))
        knownEtags.insert(s.href, s.etag);
    QStringList wanted;
    for (const QString &path : std::as_const(pass->listing.order)) {
        // A path without an ETag in the listing has nothing to compare and is not asked for.
        const auto listed = pass->listing.etags.constFind(path);
        if (listed == pass->listing.etags.cend())
            continue;
        // With "a1" held, a listed "a1" is left alone and "a2" is wanted, unless its data came
        // with the report. For a path we have never seen, value() gives an empty array, so a
        // listed tag differs from it.
        if (knownEtags.value(path) != *listed && !pass->listing.fetched.contains(path))
            wanted << path;
    }
    auto step = std::make_shared<std::function<void(int)>>();
    std::weak_ptr<std::function<void(int)>> weakStep = step;
    *step = [this, pass, then, wanted, weakStep](int from) {
        auto step = weakStep.lock();
        // Reached at once when nothing is wanted, without a request. Otherwise it comes after the
        // last batch, when it is known which tasks did not arrive.
        if (from >= wanted.size()) {
            for (const QString &path : wanted) {
                // A task that did not come is asked for again next time: the token stays.
                if (!pass->listing.fetched.contains(path))
                    pass->newToken = pass->token;
            }
            then();
            return;
        }
        // mid() shortens the last batch by itself: 2500 paths go as 1000, 1000 and 500, and the
        // next call, from 3000, ends the loop.
        const QStringList batch = wanted.mid(from, multigetBatch);
        dav.send("REPORT", urlFor(pass->collection), DavXml::multiget(batch), {},
                 [this, pass, then, step, from](const DavClient::Reply &r) {
                     if (!r.ok()) {
                         listFailed(pass->listName, r);
                         pass->failed = true;
                         then();
                         return;
                     }
                     SyncPass::offThread(
                         this,
                         [body = r.body, base = dav.baseUrl(),
                          listing = std::move(pass->listing)]() mutable {
                             const bool ok = SyncPass::foldData(body, base, listing);
                             return std::make_pair(ok, std::move(listing));
                         },
                         [this, pass, then, step, from](std::pair<bool, SyncPass::Listing> folded) {
                             pass->listing = std::move(folded.second);
                             if (!folded.first) {
                                 listFailed(pass->listName, DavClient::Reply {});
                                 pass->failed = true;
                                 then();
                                 return;
                             }
                             (*step)(from + multigetBatch);
                         });
                 });
    };
    (*step)(0);
}

// Gathers all the planner needs on this thread, because a Qt database connection may be used only
// by the thread that opened it. The worker gets copies and never touches the pass.
void SyncEngine::planAndApply(std::shared_ptr<Pass> pass, Next done)
{
    SyncPlan::Input in;
    in.collection = pass->collection;
    in.status = pass->status;
    // Read after the server has answered, so edits made during the requests are in the plan.
    in.local = SyncLog::localItems(pass->listId, db());
    // Three views of the store go in: the list's own now, the one recorded at the last sync, and
    // the one the collection named. With the middle one as base, the planner can tell which side
    // moved.
    in.localPlace = SyncPass::listPlace(pass->listId, db());
    in.basePlace = pass->record.place;
    in.collectionPlace = pass->collectionPlace;
    in.now = SyncLog::now(db());
    in.listing.removed = pass->listing.removed;
    in.listing.etags = pass->listing.etags;
    in.listing.complete = pass->complete;
    SyncPass::offThread(
        this, [in, listing = pass->listing] { return SyncPass::readAndPlan(in, listing); },
        [this, pass, done](SyncPlan::Result plan) {
            pass->plan = std::move(plan);
            applyPlan(pass, done);
        });
}

void SyncEngine::applyPlan(std::shared_ptr<Pass> pass, Next done)
{
    applyFrom(pass, 0, done);
}

void SyncEngine::applyFrom(std::shared_ptr<Pass> pass, qsizetype from, Next done)
{
    // Thousands of rows take longer to write than a frame lasts: they go in parts, a turn of
    // the event loop between them.
    const qsizetype to = from + applyBatch;
    // The end may lie past the last row: 1200 rows go as 0 to 500, 500 to 1000 and 1000 to 1500.
    // An empty plan still makes this call once. When saving fails, no upload follows and the
    // waiting writes are not marked as taken.
    if (!applyListing(*pass, from, to)) {
        listFailedText(pass->listName, tr("cannot save"));
        done();
        return;
    }
    // Asked after each part, since the list can be unshared or deleted in the turns of the event
    // loop between them. Nothing is uploaded for it then.
    if (pass->abandoned) {
        done();
        return;
    }
    if (to < pass->plan.apply.size()) {
        QTimer::singleShot(0, this, [this, pass, to, done] { applyFrom(pass, to, done); });
        return;
    }
    // Uses the token recorded before the pass, because pass->token may have been cleared on the
    // way. 20 uploads go quietly; 21 are counted in the status line.
    pass->sharing = pass->record.token.isEmpty() && pass->plan.uploads.size() > 20;
    upload(pass, 0, [this, pass, done] { finishPass(pass, done); });
}

// Sends the upload at index and goes on to the next when its answer has been dealt with, so one
// request is under way at a time.
void SyncEngine::upload(std::shared_ptr<Pass> pass, int index, Next then)
{
    if (index >= pass->plan.uploads.size()) {
        then();
        return;
    }
    const SyncPlan::Upload &up = pass->plan.uploads[index];
    auto next = [this, pass, index, then] { upload(pass, index + 1, then); };
    if (pass->skipped.contains(up.href)) {
        next();
        return;
    }
    // Shows 0, 10, 20 and so on. A skipped upload has already returned above, so a skipped tenth
    // leaves the line as it was.
    if (pass->sharing && index % 10 == 0) {
        statusLine = tr("Sharing… %1 of %2").arg(index).arg(pass->plan.uploads.size());
        emit statusChanged(statusLine);
    }
    DavClient::Headers headers;
    // If-None-Match with * makes the server refuse a PUT where something already exists, and
    // If-Match refuses when the ETag is no longer the one we saw. Either way the answer is 412,
    // and a change made elsewhere is not overwritten.
    if (up.create || up.ifMatch.isEmpty())
        headers.append(qMakePair(QByteArray("If-None-Match"), QByteArray("*")));
    else
        headers.append(qMakePair(QByteArray("If-Match"), up.ifMatch));
    if (!up.remove)
        headers.append(
            qMakePair(QByteArray("Content-Type"), QByteArray("text/calendar; charset=utf-8")));
    dav.send(up.remove ? QByteArray("DELETE") : QByteArray("PUT"), urlFor(up.href),
             up.remove ? QByteArray() : up.body, headers,
             [this, pass, index, next, then](const DavClient::Reply &r) {
                 const SyncPlan::Upload &up = pass->plan.uploads[index];
                 // One failed upload does not stop the others, but the flag makes finishPass keep
                 // the waiting writes and the old place, so the next pass tries again.
                 if (!r.ok()) {
                     pass->uploadFailed = true;
                     listFailed(pass->listName, r);
                     // Without a connection the rest would fail the same way.
                     if (failedThisRun) {
                         then();
                         return;
                     }
                     next();
                     return;
                 }
                 // Has to come before the general 412 case, which would take our own earlier
                 // upload for somebody else's change.
                 if (r.status == 412 && !up.remove && (up.create || up.ifMatch.isEmpty())) {
                     // The task is there already: an earlier upload landed unrecorded.
                     recordLanded(pass, index, next);
                     return;
                 }
                 if (r.status == 412) {
                     // Changed there meanwhile: merged next time, from a whole listing, since
                     // the change that beat ours may lie before the token we hold.
                     pass->uploadFailed = true;
                     // With no token held, the next pass cannot count the collection as unchanged
                     // and asks for the listing from none.
                     QSqlQuery q(db());
                     q.prepare(QStringLiteral(
                         "update synclist set token = null where listid = ? and href = ?"));
                     q.addBindValue(pass->listId);
                     q.addBindValue(pass->collection);
                     q.exec();
                 }
                 // 404 and 412 are in the list given to send, so they arrive here as ok replies
                 // too; the status tells them from a plain success.
                 if (!recordUpload(*pass, up, r))
                     pass->uploadFailed = true;
                 next();
             },
             { 404, 412 });
}

// Fetches the task that is already there and records that reply as if it had answered our upload.
// Anything but a 200 is left unrecorded and marks the upload as failed. The chain goes on either
// way.
void SyncEngine::recordLanded(std::shared_ptr<Pass> pass, int index, Next then)
{
    const SyncPlan::Upload &up = pass->plan.uploads[index];
    dav.send("GET", urlFor(up.href), {}, {}, [this, pass, index, then](const DavClient::Reply &r) {
        const SyncPlan::Upload &up = pass->plan.uploads[index];
        if (!r.ok() || r.status != 200 || !recordUpload(*pass, up, r))
            pass->uploadFailed = true;
        then();
    });
}

void SyncEngine::finishPass(std::shared_ptr<Pass> pass, Next done)
{
    // While the writes are left waiting, the next pass cannot end early even if the server's token
    // is unchanged, so the uploads that failed get another turn.
    if (!pass->uploadFailed && !pass->failed && !pass->abandoned && pass->writes)
        SyncLog::tookWrites(pass->listId, *pass->writes, db());
    // The recorded place is the base of the next plan. It moves on only when no upload failed;
    // otherwise the old one stays and the next plan sees the same difference again.
    if (!pass->uploadFailed && !pass->plan.placeAfterUploads.isEmpty()) {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("update synclist set place = ? where listid = ? and href = ?"));
        q.addBindValue(QString::fromUtf8(pass->plan.placeAfterUploads));
        q.addBindValue(pass->listId);
        q.addBindValue(pass->collection);
        q.exec();
    }
    done();
}
