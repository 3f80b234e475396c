/*
 * Pure decisions about lists and their items, worked out from the arguments alone, without
 * touching a database or a widget. planItemsSaveSince builds on planItemsSave and then narrows its
 * rows, while the other functions stand alone. Results come back as plain values for the caller to
 * apply, such as a row's new index or the ids to delete.
 */
#include "listlogic.h"

#include <QHash>
#include <QSet>

#include <cmath>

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

// With 5 rows of which 2 are checked, n is 4. Ticking row 1 puts it at 4 - 2 = 2, the first of the
// checked block; unticking row 4 puts it at 4 - 2 + 1 = 3, the last of the unchecked block.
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
        // The row below has slid up into this index, unless the ticked row was the last unchecked
        // one.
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

SavePlan planItemsSaveSince(const QList<WorkingItem> &loaded, const QList<WorkingItem> &workingCopy)
{
    QHash<int, const WorkingItem *> before;
    QList<int> loadedIds;
    for (const WorkingItem &item : loaded) {
        before.insert(item.id, &item);
        loadedIds << item.id;
    }
    // Deletions need the full working copy: if unchanged rows were dropped first, they would look
    // removed.
    SavePlan plan = planItemsSave(loadedIds, workingCopy);
    plan.rows.removeIf([&](const WorkingItem &item) {
        const WorkingItem *was = before.value(item.id);
        return item.id != 0 && was && was->name == item.name && was->amount == item.amount
            && was->unit == item.unit;
    });
    return plan;
}

Amount readAmount(const QString &text, int minimum, int maximum)
{
    QString typed = text.trimmed();
    // The minus sign of a keyboard layout reads as the ASCII one.
    typed.replace(QChar(0x2212), QLatin1Char('-'));
    if (typed.isEmpty())
        return { Amount::Empty, 0 };
    bool whole = false;
    const qlonglong number = typed.toLongLong(&whole);
    // Digits too long for 64 bits also land here, and the double still sorts them into TooSmall or
    // TooLarge. With a range of 1 to 99, "2,5" is NotWhole and "0,5" TooSmall.
    if (!whole) {
        typed.replace(QLatin1Char(','), QLatin1Char('.'));
        bool numeric = false;
        const double fraction = typed.toDouble(&numeric);
        if (!numeric || !std::isfinite(fraction))
            return { Amount::NotWhole, 0 };
        if (fraction < minimum)
            return { Amount::TooSmall, 0 };
        if (fraction > maximum)
            return { Amount::TooLarge, 0 };
        return { Amount::NotWhole, 0 };
    }
    if (number < minimum)
        return { Amount::TooSmall, 0 };
    if (number > maximum)
        return { Amount::TooLarge, 0 };
    return { Amount::Valid, int(number) };
}

} // namespace ListLogic
