#pragma once

// Writing one tick of the do-shopping page. The item's flag and its list's state are written in
// one transaction, so whatever ends the program, a stored state never contradicts the stored
// ticks (tracking reads the state, not the ticks).
namespace TickStore {

struct Result
{
    bool stored = false; // false: nothing was written
    int listId = 0; // the list the item belongs to
    int state = 0; // that list's state as now stored
    bool gone = false; // the item no longer exists (deleted elsewhere): nothing was written
};

// bought: the new purchase.checkstate (1 bought, 0 not). Fails, and writes nothing, when the
// database refuses any step or the item no longer exists.
Result storeTick(int purchaseId, bool bought);

} // namespace TickStore
