#pragma once

#include "conflicts.h"
#include "synclog.h"
#include "vtodo.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// What one sync of one list must do, decided from what is known and nothing else: the status
// last agreed with the server, the list's items as they are now, and what the server listed.
// A pure function, so every decision can be checked case by case without a server.
namespace SyncPlan {

using SyncConflicts::Fields;
using SyncConflicts::Times;

// The place a list's tasks carry, as one comparable text ("name|latitude|longitude"), and
// back; the collection carries the same text.
QByteArray placeKey(const Vtodo::Place &place);
Vtodo::Place placeFromKey(const QByteArray &key);
// One store: the same name within 50 m.
bool samePlace(const Vtodo::Place &a, const Vtodo::Place &b);

struct RemoteTask
{
    QString href; // path
    QByteArray etag;
    QByteArray ical;
    Vtodo::Item item;
};

struct Listing
{
    QList<RemoteTask> changed; // tasks new or changed there, with their data, in the server's order
    QSet<QString> removed; // tasks the server reported gone
    QHash<QString, QByteArray> etags; // every task listed, by path
    bool complete = false; // etags names every task of the collection
};

struct Input
{
    QString collection; // path, ends with '/'
    QList<SyncLog::Status> status;
    QList<SyncLog::LocalItem> local; // in the order they were made
    Listing listing;
    Vtodo::Place localPlace; // the list's store now; invalid when it has none with coordinates
    QByteArray basePlace; // as last agreed
    // The store the list's collection names (set by whoever moved the list last), if any.
    Vtodo::Place collectionPlace;
    QDateTime now;
    // Makes a new task's UID and file name; a test can make them predictable.
    std::function<QString()> newUid;
};

enum class LocalOp { None, Insert, Update, Delete };

// One row of the list and its status, changed together in the transaction that follows the
// server's listing. Update and Delete name the row as the plan read it (before): a row the user
// changed since keeps the user's fields.
struct Apply
{
    LocalOp op = LocalOp::None;
    int itemId = 0;
    Fields before;
    Fields after;
    enum class StatusWrite { None, Write, Forget } statusWrite = StatusWrite::None;
    SyncLog::Status status; // for Insert the engine fills in the new row's id
};

struct Upload
{
    QString href;
    QString uid;
    bool remove = false;
    bool create = false; // made here: sent with If-None-Match: *
    QByteArray ifMatch; // the ETag it replaces
    QByteArray body;
    Fields f;
};

struct Result
{
    QList<Apply> apply;
    // Status rows of tasks made here, written before their first upload so the UID and path
    // are chosen once whatever happens next.
    QList<SyncLog::Status> reserve;
    QList<Upload> uploads;
    // The list follows its tasks to this store.
    std::optional<Vtodo::Place> adoptPlace;
    // The place to record once every upload went through (empty: unchanged).
    QByteArray placeAfterUploads;
};

Result plan(const Input &in);

} // namespace SyncPlan
