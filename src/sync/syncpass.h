#pragma once

#include "davxml.h"
#include "syncengine.h"
#include "synclog.h"
#include "syncplan.h"

#include <QFutureWatcher>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>

namespace SyncPass {

// What the server holds that differs from what we know, by path, in its order.
struct Listing
{
    QStringList order;
    QHash<QString, QByteArray> etags;
    QSet<QString> removed;
    QHash<QString, QPair<QByteArray, QByteArray>> fetched; // path -> (etag, calendar data)
};

// What one listing answer said beside its entries.
struct Round
{
    bool ok = false; // a multistatus at all
    QByteArray syncToken;
    bool truncated = false; // some entry said the listing was cut short (507)
};

// The answers of a large collection take longer to read than a frame lasts: these run off the
// GUI thread, on data of their own, and touch nothing else. Paths are resolved against base.
//
// A sync-collection answer, folded into what the listings before it said.
Round foldChanges(const QByteArray &body, const QUrl &base, Listing &listing);
// A Depth 1 listing of every task's ETag, as a listing of its own.
Round foldEtags(const QByteArray &body, const QUrl &base, Listing &listing);
// A multiget answer's tasks, added to what was fetched; false when it is no multistatus.
bool foldData(const QByteArray &body, const QUrl &base, Listing &listing);
// Reads the tasks fetched, in the listing's order, into in and plans from it; a task that does
// not read is left on the server and changes nothing here.
SyncPlan::Result readAndPlan(SyncPlan::Input in, const Listing &listing);

// Runs work on the thread pool and hands its result to then on context's thread; then is
// dropped when context is gone first.
template<typename Work, typename Then> void offThread(QObject *context, Work work, Then then)
{
    using Result = std::invoke_result_t<Work>;
    auto *watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, then = std::move(then)]() mutable {
                         watcher->deleteLater();
                         then(watcher->result());
                     });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

// Parses an answer on the thread pool and hands it to then on context's thread.
template<typename Then> void parsed(QObject *context, const QByteArray &body, Then then)
{
    offThread(
        context, [body] { return DavXml::parse(body); }, std::move(then));
}

} // namespace SyncPass

// One shared list's sync while it runs: what the server listed, the plan made from it, and
// how far the uploads got.
struct SyncEngine::Pass
{
    int listId = 0;
    QString listName; // for the status line
    SyncLog::ListRecord record;
    QString collection; // path, ends with '/'
    QByteArray token;
    bool tokenRefused = false;
    bool unchangedThere = false; // the collection's token is the one we hold
    bool withoutData = false; // the changes with their data were too large for one answer
    bool fromEmptyToken = false;
    std::optional<qint64> writes; // local writes waiting when the pass began
    bool truncated = false; // some listing said it was cut short (507)
    int rounds = 0; // listings asked for (a server may cut one short)
    bool failed = false; // this list stops here; the others go on
    // A name given to the list elsewhere, taken here when the list still has the name it had
    // when this sync began.
    QString remoteName;
    QString localNameAtStart;
    Vtodo::Place collectionPlace; // the store the collection names

    SyncPass::Listing listing;
    bool complete = false; // the listing has every task of the collection
    QByteArray newToken;

    QList<SyncLog::Status> status;
    SyncPlan::Result plan;
    QSet<QString> skipped; // uploads of items deleted before their task was made
    bool abandoned = false; // unshared or deleted while the server was asked
    bool uploadFailed = false;
    bool touchedRows = false; // some part of the listing changed the list's items
    bool sharing = false; // many first uploads: the status line counts them

    void restartListing()
    {
        listing = {};
        rounds = 0;
        complete = false;
        truncated = false;
    }
};

namespace SyncPass {

// The place of the list's store, when it has one with coordinates.
Vtodo::Place listPlace(int listId, const QSqlDatabase &db);

} // namespace SyncPass
