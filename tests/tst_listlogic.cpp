// List states, the tick's index rule and the items save plan, without a window.
#include "listlogic.h"
#include "testhome.h"

using namespace ListLogic;

// Calls the plain functions of ListLogic with literal values, so neither a window nor a database
// takes part.
class TstListLogic : public QObject
{
    Q_OBJECT

public:
    explicit TstListLogic(TestHome &) { }

private slots:
    void stateFollowsTheItems_data();
    void stateFollowsTheItems();
    void tickMovesRowsToTheBoundary_data();
    void tickMovesRowsToTheBoundary();
    void savePlanDeletesWhatLostItsRow();
};

void TstListLogic::stateFollowsTheItems_data()
{
    QTest::addColumn<QList<int>>("checks");
    QTest::addColumn<int>("state");
    QTest::newRow("no items") << QList<int>() << int(ActiveUnchecked);
    QTest::newRow("none bought") << QList<int>({ 0, 0, 0 }) << int(ActiveUnchecked);
    QTest::newRow("one of three bought") << QList<int>({ 0, 1, 0 }) << int(ActivePartial);
    QTest::newRow("all bought") << QList<int>({ 1, 1 }) << int(Finished);
    // Flags are read as zero or not zero. A comparison with 1 would miss the 5 and give the
    // partial state.
    QTest::newRow("odd non-zero flag counts as bought") << QList<int>({ 5, 1 }) << int(Finished);
    QTest::newRow("negative flag counts as bought") << QList<int>({ -1, 0 }) << int(ActivePartial);
}

void TstListLogic::stateFollowsTheItems()
{
    QFETCH(QList<int>, checks);
    QFETCH(int, state);
    QCOMPARE(deriveState(checks), state);
}

// Rows are written as their names, a trailing '*' marking a bought one; the list holds the
// unbought block first. Applies one toggle the way the page does and returns the new rows.
static QStringList applyToggle(QStringList rows, int row, int &checkedCount, int &current,
                               int &stored)
{
    // The row is taken out first, so the index that toggleMark returns counts in the list without
    // it.
    const QString taken = rows.takeAt(row);
    const bool wasChecked = taken.endsWith('*');
    // The row count is meant to include the toggled row, which is already gone from the list;
    // hence the + 1.
    const Toggle t = toggleMark(row, rows.size() + 1, checkedCount, wasChecked);
    rows.insert(t.newIndex, wasChecked ? taken.chopped(1) : taken + '*');
    checkedCount = t.checkedCount;
    current = t.currentRow;
    stored = t.storedValue;
    return rows;
}

void TstListLogic::tickMovesRowsToTheBoundary_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("stored");

    // Traced: A is taken out, B and C remain, and with nothing bought the boundary is at index 2,
    // so A* goes to the end. The current row stays 0, which is now B, the next one to buy.
    QTest::newRow("tick the first")
        << QStringList({ "A", "B", "C" }) << 0 << QStringList({ "B", "C", "A*" }) << 0 << 1;
    QTest::newRow("tick the next")
        << QStringList({ "B", "C", "A*" }) << 0 << QStringList({ "C", "B*", "A*" }) << 0 << 1;
    // B* leaves C and A* behind. One open row remains, so B goes to index 1, behind C and before
    // the bought block, and stays current there.
    QTest::newRow("untick goes to the end of the open block")
        << QStringList({ "C", "B*", "A*" }) << 1 << QStringList({ "C", "B", "A*" }) << 1 << 0;
    QTest::newRow("untick the last bought")
        << QStringList({ "C", "B", "A*" }) << 2 << QStringList({ "C", "B", "A" }) << 2 << 0;
    QTest::newRow("tick the last open row stays")
        << QStringList({ "C", "B*", "A*" }) << 0 << QStringList({ "C*", "B*", "A*" }) << 0 << 1;
    // The ticked row goes to the start of the bought block, before D*, and not to the end of the
    // list.
    QTest::newRow("tick in the middle") << QStringList({ "A", "B", "C", "D*" }) << 1
                                        << QStringList({ "A", "C", "B*", "D*" }) << 1 << 1;
    QTest::newRow("single row") << QStringList({ "A" }) << 0 << QStringList({ "A*" }) << 0 << 1;
}

void TstListLogic::tickMovesRowsToTheBoundary()
{
    QFETCH(QStringList, rows);
    QFETCH(int, row);
    QFETCH(QStringList, after);
    QFETCH(int, current);
    QFETCH(int, stored);
    int checked = int(rows.filter(QRegularExpression("\\*$")).size());
    // Neither current row nor stored value can be -1 in the table, so a value that was not filled
    // in shows up.
    int gotCurrent = -1;
    int gotStored = -1;
    // The call also updates the count and the two results by reference, so it has to come before
    // the checks that follow.
    QCOMPARE(applyToggle(rows, row, checked, gotCurrent, gotStored), after);
    QCOMPARE(gotCurrent, current);
    QCOMPARE(gotStored, stored);
    // The running count must agree with the number of starred rows, since the next toggle uses it
    // to find the boundary.
    QCOMPARE(checked, int(after.filter(QRegularExpression("\\*$")).size()));
}

void TstListLogic::savePlanDeletesWhatLostItsRow()
{
    // Id 0 marks an item that has no stored row yet. Two items may share it.
    const QList<WorkingItem> copy = {
        { 3, "Milk", 2, "" }, { 0, "Bread", 1, "" }, { 1, "Eggs", 10, "" }, { 0, "Tea", 1, "" }
    };
    // Of the stored ids 1 to 4 the copy still holds 3 and 1, so 2 and 4 are deleted. The new items
    // with id 0 match none of them.
    const SavePlan plan = planItemsSave({ 1, 2, 3, 4 }, copy);
    QCOMPARE(plan.deletions, QList<int>({ 2, 4 }));
    QCOMPARE(plan.rows.size(), 4);
    // The plan keeps the order of the working copy; it does not sort by id or put the new items
    // last.
    QStringList order;
    for (const WorkingItem &item : plan.rows)
        order << QStringLiteral("%1:%2").arg(item.id).arg(item.name);
    QCOMPARE(order, QStringList({ "3:Milk", "0:Bread", "1:Eggs", "0:Tea" }));

    // A working copy emptied by the user deletes every stored item.
    QCOMPARE(planItemsSave({ 7, 8 }, {}).deletions, QList<int>({ 7, 8 }));
    // Nothing stored yet: only insertions.
    QVERIFY(planItemsSave({}, copy).deletions.isEmpty());
}

KESTROVA_TEST_MAIN(TstListLogic)
#include "tst_listlogic.moc"
