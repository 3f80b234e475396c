#include "listlogic.h"

#include <QSet>

namespace ListLogic {

int deriveState(const QList<int> &checkStates)
{
    bool sawChecked = false;
    bool sawUnchecked = false;
    for (int flag : checkStates) {
        if (flag != 0)
            sawChecked = true;
        else
            sawUnchecked = true;
    }
    if (!sawChecked)
        return ActiveUnchecked;
    return sawUnchecked ? ActivePartial : Finished;
}

Toggle toggleMark(int row, int rowCount, int checkedCount, bool wasChecked)
{
    // n rows remain once the row is taken out; k were checked before.
    const int n = rowCount - 1;
    const int k = checkedCount;
    Toggle t;
    if (wasChecked) {
        t.checkedCount = k - 1;
        t.newIndex = n - k + 1;
        t.currentRow = t.newIndex;
        t.storedValue = 0;
    } else {
        t.checkedCount = k + 1;
        t.newIndex = n - k;
        t.currentRow = row;
        t.storedValue = 1;
    }
    return t;
}

SavePlan planItemsSave(const QList<int> &storedIds, const QList<WorkingItem> &workingCopy)
{
    SavePlan plan;
    QSet<int> kept;
    for (const WorkingItem &item : workingCopy) {
        if (item.id != 0)
            kept.insert(item.id);
    }
    for (int id : storedIds) {
        if (!kept.contains(id))
            plan.deletions << id;
    }
    plan.rows = workingCopy;
    return plan;
}

} // namespace ListLogic
