#pragma once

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

} // namespace WalkLog
