// The merge rules for a shared item changed on both sides, case by case.
#include "conflicts.h"
#include "testhome.h"

using namespace SyncConflicts;
// The data tables below keep Fields in their columns, and QTest::addColumn and QFETCH find a
// column's type through its metatype.
Q_DECLARE_METATYPE(SyncConflicts::Fields)

namespace {
// Fixed UTC times, so no row depends on the clock or time zone of the machine; t1 is a minute
// after t0 and stands for the later change.
const QDateTime t0 = QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
const QDateTime t1 = t0.addSecs(60);
// A default-constructed QDateTime is invalid: it stands for a side whose change time is not known.
const QDateTime none;
} // namespace

// Calls the rules directly with plain values, without an engine, server or database. The two _data
// slots fill the tables that merge() and boughtRule() run through row by row.
class TstSyncConflicts : public QObject
{
    Q_OBJECT

public:
    explicit TstSyncConflicts(TestHome &) { }

private slots:
    void merge_data();
    void merge();
    void boughtRule_data();
    void boughtRule();
    void deleteAgainstEdit();
};

void TstSyncConflicts::merge_data()
{
    QTest::addColumn<Fields>("base");
    QTest::addColumn<Fields>("local");
    QTest::addColumn<QDateTime>("localTime");
    QTest::addColumn<Fields>("remote");
    QTest::addColumn<QDateTime>("remoteTime");
    QTest::addColumn<Fields>("merged");

    // What both sides last agreed on. A side counts as changed in a field only where it differs
    // from this, whatever its time says.
    const Fields base { "Milk", 1, false };
    // The remote time is later here, but the remote fields equal base, so that time has nothing to
    // win with.
    QTest::newRow("only local renamed") << base << Fields { "Oat milk", 1, false } << t0 << base
                                        << t1 << Fields { "Oat milk", 1, false };
    QTest::newRow("only remote renamed") << base << base << t1 << Fields { "Soy milk", 1, false }
                                         << t0 << Fields { "Soy milk", 1, false };
    QTest::newRow("both renamed, local later")
        << base << Fields { "Oat milk", 1, false } << t1 << Fields { "Soy milk", 1, false } << t0
        << Fields { "Oat milk", 1, false };
    QTest::newRow("both renamed, remote later")
        << base << Fields { "Oat milk", 1, false } << t0 << Fields { "Soy milk", 1, false } << t1
        << Fields { "Soy milk", 1, false };
    QTest::newRow("both renamed at the same second: the server's copy")
        << base << Fields { "Oat milk", 1, false } << t0 << Fields { "Soy milk", 1, false } << t0
        << Fields { "Soy milk", 1, false };
    // An invalid time ranks below a valid one, even though an equal time would have gone to the
    // remote.
    QTest::newRow("remote without a time loses to a timed local change")
        << base << Fields { "Oat milk", 1, false } << t0 << Fields { "Soy milk", 1, false } << none
        << Fields { "Oat milk", 1, false };
    QTest::newRow("amounts: later wins")
        << base << Fields { "Milk", 3, false } << t0 << Fields { "Milk", 2, false } << t1
        << Fields { "Milk", 2, false };
    // Each field is settled on its own: the name comes from the remote at t1, the tick from the
    // local side at t0.
    QTest::newRow("tick on one side, rename on the other")
        << base << Fields { "Milk", 1, true } << t0 << Fields { "Oat milk", 1, false } << t1
        << Fields { "Oat milk", 1, true };
    QTest::newRow("rename is later but the tick still holds")
        << base << Fields { "Oat milk", 1, false } << t1 << Fields { "Milk", 1, true } << t0
        << Fields { "Oat milk", 1, true };
    // Bought is no one-way state: base is ticked and only the remote differs from it, so its
    // untick is taken.
    QTest::newRow("remote unticks a bought item, local untouched")
        << Fields { "Milk", 1, true } << Fields { "Milk", 1, true } << t0
        << Fields { "Milk", 1, false } << t1 << Fields { "Milk", 1, false };
    QTest::newRow("local amount, remote name: both kept")
        << base << Fields { "Milk", 4, false } << t1 << Fields { "Whole milk", 1, false } << t0
        << Fields { "Whole milk", 4, false };
    // The unit is part of the amount: it changes, merges and wins with it.
    QTest::newRow("only local unit") << base << Fields { "Milk", 1, false, "1 l" } << t0 << base
                                     << t1 << Fields { "Milk", 1, false, "1 l" };
    // Amount and unit are one value. Taken apart they would give 3 of "1 l", which neither side
    // wrote; the later local pair is 3 with no unit.
    QTest::newRow("remote unit, local amount later: local amount and no unit")
        << base << Fields { "Milk", 3, false } << t1 << Fields { "Milk", 1, false, "1 l" } << t0
        << Fields { "Milk", 3, false };
    QTest::newRow("remote unit later than local amount: remote's pair")
        << base << Fields { "Milk", 3, false } << t0 << Fields { "Milk", 1, false, "1 l" } << t1
        << Fields { "Milk", 1, false, "1 l" };
    // The later local change touched the name alone, so the earlier clearing of the unit meets no
    // rival and stands.
    QTest::newRow("unit cleared there, name here")
        << Fields { "Milk", 2, false, "pack" } << Fields { "Oat milk", 2, false, "pack" } << t1
        << Fields { "Milk", 2, false } << t0 << Fields { "Oat milk", 2, false };
}

void TstSyncConflicts::merge()
{
    QFETCH(Fields, base);
    QFETCH(Fields, local);
    QFETCH(QDateTime, localTime);
    QFETCH(Fields, remote);
    QFETCH(QDateTime, remoteTime);
    QFETCH(Fields, merged);
    const Fields got = SyncConflicts::merge(base, local, localTime, remote, remoteTime);
    // Compared field by field, so that a failing row tells which field went wrong.
    QCOMPARE(got.name, merged.name);
    QCOMPARE(got.amount, merged.amount);
    QCOMPARE(got.bought, merged.bought);
    QCOMPARE(got.unit, merged.unit);
}

// Here the caller says whether a side changed, instead of a base value being compared.
void TstSyncConflicts::boughtRule_data()
{
    QTest::addColumn<bool>("local");
    QTest::addColumn<bool>("localChanged");
    QTest::addColumn<QDateTime>("localTime");
    QTest::addColumn<bool>("remote");
    QTest::addColumn<bool>("remoteChanged");
    QTest::addColumn<QDateTime>("remoteTime");
    QTest::addColumn<bool>("bought");

    QTest::newRow("agree") << true << true << t0 << true << true << t1 << true;
    QTest::newRow("only local ticked") << true << true << t0 << false << false << t1 << true;
    // The unchanged side has the later time and still loses.
    QTest::newRow("only remote unticked") << true << false << t1 << false << true << t0 << false;
    QTest::newRow("bought after the untick") << true << true << t1 << false << true << t0 << true;
    // With equal times the item stays bought.
    QTest::newRow("bought at the same time as the untick")
        << false << true << t0 << true << true << t0 << true;
    QTest::newRow("untick after the bought") << false << true << t1 << true << true << t0 << false;
    QTest::newRow("remote bought, local untick later")
        << false << true << t1 << true << true << t0 << false;
    // The untick has no time, so it counts as older than the tick at t0.
    QTest::newRow("untick without a time loses")
        << false << true << none << true << true << t0 << true;
}

void TstSyncConflicts::boughtRule()
{
    QFETCH(bool, local);
    QFETCH(bool, localChanged);
    QFETCH(QDateTime, localTime);
    QFETCH(bool, remote);
    QFETCH(bool, remoteChanged);
    QFETCH(QDateTime, remoteTime);
    QFETCH(bool, bought);
    QCOMPARE(mergeBought(local, localChanged, localTime, remote, remoteChanged, remoteTime),
             bought);
}

// There is no time in this rule: an edit on the other side beats a delete, however late the delete
// was.
void TstSyncConflicts::deleteAgainstEdit()
{
    QCOMPARE(resolveDelete(true), DeleteOutcome::KeepEdit);
    QCOMPARE(resolveDelete(false), DeleteOutcome::Delete);
}

KESTROVA_TEST_MAIN(TstSyncConflicts)
#include "tst_syncconflicts.moc"
