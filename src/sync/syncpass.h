#pragma once

#include "syncengine.h"
#include "synclog.h"
#include "syncplan.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QStringList>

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

    // What the server holds that differs from what we know, by path, in its order.
    QStringList order;
    QHash<QString, QByteArray> listedEtags;
    QSet<QString> removed;
    bool complete = false; // listedEtags is every task of the collection
    QByteArray newToken;
    QHash<QString, QPair<QByteArray, QByteArray>> fetched; // path -> (etag, calendar data)

    QList<SyncLog::Status> status;
    SyncPlan::Result plan;
    QSet<QString> skipped; // uploads of items deleted before their task was made
    bool abandoned = false; // unshared or deleted while the server was asked
    bool uploadFailed = false;
    bool sharing = false; // many first uploads: the status line counts them

    void restartListing()
    {
        order.clear();
        listedEtags.clear();
        removed.clear();
        fetched.clear();
        rounds = 0;
        complete = false;
        truncated = false;
    }
};

namespace SyncPass {

// The place of the list's store, when it has one with coordinates.
Vtodo::Place listPlace(int listId, const QSqlDatabase &db);

} // namespace SyncPass
