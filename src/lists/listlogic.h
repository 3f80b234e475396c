#pragma once

#include <QList>
#include <QString>

// The rules of lists and items that need no window: how a list's state follows from its
// items, where a ticked row moves to, and what saving the items editor writes.
namespace ListLogic {

enum State { Empty = 0, ActiveUnchecked = 1, ActivePartial = 2, Finished = 3 };

// From the check flags of a list's items (any non-zero flag counts as bought). Never Empty:
// a list whose items were saved, even none, is active.
int deriveState(const QList<int> &checkStates);

// The do-shopping list holds the unchecked rows first, then checkedCount checked rows.
// Ticking or unticking row r moves it to the boundary between the two blocks.
struct Toggle
{
    int newIndex = 0; // where the row is put back
    int currentRow = 0; // the row made current afterwards
    int checkedCount = 0; // the size of the checked block afterwards
    int storedValue = 0; // purchase.checkstate to write: 1 bought, 0 not
};
Toggle toggleMark(int row, int rowCount, int checkedCount, bool wasChecked);

// One row of the items editor's working copy; id 0 for a row not stored yet.
struct WorkingItem
{
    int id = 0;
    QString name;
    int amount = 1;
    QString unit; // empty: none
};

// What saving the working copy writes, in this order: the stored items that lost their row,
// then every row from first to last (updates for stored ones, inserts for new ones).
struct SavePlan
{
    QList<int> deletions;
    // In working-copy order: a row with an id is updated, a row with id 0 inserted.
    QList<WorkingItem> rows;
};
SavePlan planItemsSave(const QList<int> &storedIds, const QList<WorkingItem> &workingCopy);
// The same against the rows as the page loaded them: only the rows the user removed are
// deleted, and only new rows and rows the user changed are written, so whatever a sync brought
// or changed while the page was open stays.
SavePlan planItemsSaveSince(const QList<WorkingItem> &loaded,
                            const QList<WorkingItem> &workingCopy);

// What the amount field holds, read as the user typed it: a whole number within the range, or
// why not. Signs, decimal commas and points are read, never dropped.
struct Amount
{
    enum Check { Valid, Empty, NotWhole, TooSmall, TooLarge };
    Check check = Empty;
    int value = 0; // meaningful when Valid
};
Amount readAmount(const QString &text, int minimum, int maximum);

} // namespace ListLogic
