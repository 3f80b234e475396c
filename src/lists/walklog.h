#pragma once

#include "walkorder.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Where the walking order's hints are kept: per store, per visit, the items in the order they
// were ticked. The table sits beside the program's own and is made on the first tick.
namespace WalkLog {

// The store a list is bought in, or 0 when it has none (then nothing is learned).
int storeOfList(int listId);

// The kept visits of a store, newest first, each the keys in tick order; the visit numbered
// skipVisit (the one under way) is left out, so the page does not reorder itself mid-walk.
QList<QStringList> visits(int storeId, int skipVisit = 0);

// The number the next visit of the store gets; nothing is written until its first tick.
int nextVisit(int storeId);

// name was ticked in that visit, after everything ticked there before. The first tick of a
// visit also drops the store's visits that are no longer kept. False if nothing was written.
bool recordTick(int storeId, int visit, const QString &name);

// name was unticked again: a slip of the finger says nothing about the shelves.
bool forgetTick(int storeId, int visit, const QString &name);

// The store is deleted: its walk goes with it, or the next store to get its id would inherit
// it. True when nothing of it is left (also when nothing was ever learned).
bool forgetStore(int storeId);

// The places of each store's items, worked out from its visits once per finished visit rather
// than at every opening of the page. The visits read before are kept split up, and a visit
// is read again only when its row was written since (its stamp changed: the visit under way,
// a restore, a store deleted and its id given again), so a new visit costs the reading and
// splitting of that one.
class PlaceCache
{
public:
    const WalkOrder::Places &places(int storeId, int skipVisit);
    // Each name's place, as WalkOrder::order takes them: the page's rows, looked up by the
    // names they show.
    QList<double> placesOf(int storeId, int skipVisit, const QStringList &names);

private:
    struct Visit
    {
        qint64 stamp = 0;
        QList<int> ids; // into Store::keys
    };
    struct Store
    {
        QHash<QString, int> ids;
        QStringList keys;
        QHash<int, Visit> visits;
        // The kept visits when the places were worked out.
        QList<int> numbers;
        bool read = false;
        QList<double> at; // by index into keys
        // Names as shown, with the index of their key or -1: a list's rows come back every
        // opening. Emptied when keys are added.
        QHash<QString, int> names;
        WalkOrder::Places places; // made when asked for
        bool placesMade = false;
    };
    static int intern(Store &store, const QString &key);
    Store &refreshed(int storeId, int skipVisit);
    QHash<int, Store> stores;
};

} // namespace WalkLog
