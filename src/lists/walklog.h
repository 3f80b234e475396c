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
// than at every opening of the page. The visits read before are kept split up, so a new visit
// costs the splitting of that one; a kept visit whose text changed since (a restore, a store
// deleted and its id given again) is split anew.
class PlaceCache
{
public:
    const WalkOrder::Places &places(int storeId, int skipVisit);

private:
    struct Visit
    {
        QString text; // as it was read
        QList<int> ids; // into Store::keys
    };
    struct Store
    {
        QHash<QString, int> ids;
        QStringList keys;
        QHash<int, Visit> visits;
        // The kept visits when places was worked out.
        QList<int> numbers;
        QStringList texts;
        bool read = false;
        WalkOrder::Places places;
    };
    QHash<int, Store> stores;
};

} // namespace WalkLog
