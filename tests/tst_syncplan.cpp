// The planner's decisions, one task at a time: what it knows (the status agreed with the
// server, the item here, what the server listed) against what it must do (a local write, an
// upload, a status record). No server and no database: the planner is a pure function.
#include "syncplan.h"

#include <QTest>

using SyncConflicts::Fields;
using SyncConflicts::Times;

namespace {

// The trailing slash matters, since paths are made here by appending a file name directly, as in
// "/anna/weekly/" plus "milk.ics".
const QString collection = QStringLiteral("/anna/weekly/");
const QString href = collection + QStringLiteral("milk.ics");
const QDateTime t0(QDate(2026, 12, 18), QTime(12, 0), Qt::UTC);

// What the server lists for the one task of a case.
enum class There { Same, Changed, Removed, Unlisted, Echo };
// The status record of the task.
enum class Record { Agreed, Unconfirmed, None };
// The kind of upload expected. decisions() works it out from the remove and create flags of the
// planned upload, and Put means neither is set.
enum class Sent { Nothing, Put, Create, Delete };

// One row of the table. The defaults describe a task that is in step on both sides, so a row sets
// only what differs from that.
struct Case
{
    Record record = Record::Agreed;
    bool here = true; // the item exists here
    Fields local { QStringLiteral("Milk"), 2, false };
    // Left default, the field times are null: a field can differ from the agreed one without any
    // time to say when it changed.
    Times localTimes;
    There there = There::Same;
    Fields remote { QStringLiteral("Milk"), 2, false };
    Times remoteTimes;
    // Whether the listing names the whole collection or just changes. It decides what a task
    // absent from it means.
    bool complete = false;
};

// Field times as seconds after t0; a negative number gives a null time. So at(10, -1, -1) is a
// name changed at 12:00:10 and two fields with no time.
Times at(int name, int amount, int bought)
{
    auto t = [](int s) { return s < 0 ? QDateTime() : t0.addSecs(s); };
    return { t(name), t(amount), t(bought) };
}

const Fields agreed { QStringLiteral("Milk"), 2, false };

// Turns a case into the planner's input. The ids, paths and etags set here are the ones
// decisions() compares against, so the two must change together.
SyncPlan::Input inputFor(const Case &c)
{
    SyncPlan::Input in;
    in.collection = collection;
    // Later than the field times the cases use, which reach 30 seconds at most.
    in.now = t0.addSecs(1000);
    // Differs from the UID in the status record, so a planner that took a fresh UID for the known
    // task would fail the UID checks.
    in.newUid = [] { return QStringLiteral("new-uid"); };
    if (c.record != Record::None) {
        SyncLog::Status s;
        s.href = href;
        s.uid = QStringLiteral("milk-uid");
        // An item that is gone leaves a record with item id 0. Otherwise 7 ties the record to the
        // local item added below.
        s.itemId = c.here ? 7 : 0;
        // An unconfirmed record keeps its path and UID but has no etag and no base: there is
        // nothing yet that both sides agreed on.
        if (c.record == Record::Agreed) {
            s.etag = "\"e1\"";
            s.base = agreed;
        }
        in.status.append(s);
    }
    if (c.here)
        in.local.append({ 7, c.local, c.localTimes });
    // Built for each case, but it reaches the planner only for Echo and Changed, which put it in
    // the listing.
    Vtodo::Item item;
    item.uid = QStringLiteral("milk-uid");
    item.name = c.remote.name;
    item.amount = c.remote.amount;
    item.bought = c.remote.bought;
    item.times = c.remoteTimes;
    item.lastModified = c.remoteTimes.latest();
    switch (c.there) {
    case There::Same:
        // Without an agreed record there is no earlier server state to be the same as, so the task
        // stays out of the listing.
        if (c.record == Record::Agreed)
            in.listing.etags.insert(href, "\"e1\"");
        break;
    case There::Echo:
        in.listing.etags.insert(href, "\"e1\"");
        // Reported as changed, yet under the etag "e1" that an agreed record already holds. Only
        // the etag tells this from a real change, which comes as "e2".
        in.listing.changed.append({ href, "\"e1\"", Vtodo::write(item), item });
        break;
    case There::Changed:
        in.listing.etags.insert(href, "\"e2\"");
        in.listing.changed.append({ href, "\"e2\"", Vtodo::write(item), item });
        break;
    case There::Removed:
        in.listing.removed.insert(href);
        break;
    // Neither an etag nor a removal is given, so the planner has only the complete flag to judge
    // by.
    case There::Unlisted:
        break;
    }
    in.listing.complete = c.complete;
    return in;
}

} // namespace

// Needed for the types to travel through the test table as QVariant. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Case)
Q_DECLARE_METATYPE(SyncPlan::LocalOp)
Q_DECLARE_METATYPE(Sent)

class TstSyncPlan : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with decisions() by the _data suffix and runs decisions() once for each
    // row, so the two names must stay matched.
    void decisions_data();
    void decisions();
    void newItemsAreReservedBeforeTheirUpload();
    void newTasksComeInTheServersOrder();
    void storeMovedHereGoesUpWithEveryTask();
    void storeMovedThereIsAdopted();
};

void TstSyncPlan::decisions_data()
{
    // The values streamed into each row must follow this order and these exact types, and QFETCH
    // finds them by these names.
    QTest::addColumn<Case>("c");
    QTest::addColumn<SyncPlan::LocalOp>("op");
    QTest::addColumn<Fields>("after");
    QTest::addColumn<Sent>("sent");
    QTest::addColumn<Fields>("uploaded");
    QTest::addColumn<bool>("forgotten");

    using Op = SyncPlan::LocalOp;
    // A filler for columns that are not compared: the fields after a deletion or no local write,
    // and those uploaded when nothing or a deletion is sent.
    const Fields none;
    Case c;
    QTest::newRow("nothing changed") << c << Op::None << none << Sent::Nothing << none << false;

    // Resetting the case keeps settings of the previous row from leaking in. Rows that skip this
    // build on the one before on purpose.
    c = {};
    c.local.name = QStringLiteral("Oat milk");
    c.localTimes = at(10, -1, -1);
    QTest::newRow("renamed here") << c << Op::None << none << Sent::Put << c.local << false;

    c = {};
    c.there = There::Changed;
    c.remote.bought = true;
    c.remoteTimes = at(0, 0, 10);
    QTest::newRow("ticked there") << c << Op::Update << c.remote << Sent::Nothing << none << false;

    c = {};
    c.there = There::Changed;
    c.local.amount = 3;
    c.localTimes = at(-1, 20, -1);
    c.remote.bought = true;
    c.remoteTimes = at(0, 0, 10);
    // Each side changed a different field, so both survive: amount 3 from here, the tick from
    // there. Neither side has the whole result, hence a local update and an upload together.
    const Fields both { QStringLiteral("Milk"), 3, true };
    QTest::newRow("amount here, tick there")
        << c << Op::Update << both << Sent::Put << both << false;

    // Each field by its own time: an old rename here loses to a newer one there, though the
    // item was ticked here after both.
    c = {};
    c.there = There::Changed;
    c.local = { QStringLiteral("Milk from here"), 2, true };
    c.localTimes = at(10, -1, 30);
    c.remote.name = QStringLiteral("Milk from there");
    c.remoteTimes = at(20, 0, 0);
    // The name there is from second 20 against 10 here, so theirs wins; the tick here is from 30
    // against 0, so ours wins.
    const Fields fieldwise { QStringLiteral("Milk from there"), 2, true };
    QTest::newRow("renamed on both, theirs later")
        << c << Op::Update << fieldwise << Sent::Put << fieldwise << false;

    // The same conflict with our rename at 25 against 20. Now the local item already equals the
    // merged one, so only the upload remains.
    c.localTimes = at(25, -1, 30);
    const Fields ours { QStringLiteral("Milk from here"), 2, true };
    QTest::newRow("renamed on both, ours later")
        << c << Op::None << none << Sent::Put << ours << false;

    c = {};
    c.here = false;
    QTest::newRow("deleted here") << c << Op::None << none << Sent::Delete << none << false;

    // An edit there outweighs a deletion here: the item comes back with amount 4 and no deletion
    // is sent.
    c = {};
    c.here = false;
    c.there = There::Changed;
    c.remote.amount = 4;
    c.remoteTimes = at(0, 10, 0);
    QTest::newRow("deleted here, edited there")
        << c << Op::Insert << c.remote << Sent::Nothing << none << false;

    c = {};
    c.there = There::Removed;
    QTest::newRow("deleted there") << c << Op::Delete << none << Sent::Nothing << none << true;

    // The edit has no time, so it shows only as amount 5 against the agreed 2. It outweighs the
    // removal, and the task is created again under its old path and UID.
    c = {};
    c.there = There::Removed;
    c.local.amount = 5;
    QTest::newRow("deleted there, edited here")
        << c << Op::None << none << Sent::Create << c.local << false;

    c = {};
    c.there = There::Unlisted;
    c.complete = true;
    QTest::newRow("missing from a whole listing")
        << c << Op::Delete << none << Sent::Nothing << none << true;

    // Only the flag differs from the row above: in a listing of changes, absence means unchanged,
    // so the item and its record stay.
    c.complete = false;
    QTest::newRow("missing from a listing of changes")
        << c << Op::None << none << Sent::Nothing << none << false;

    c = {};
    c.there = There::Echo;
    QTest::newRow("our own upload coming back")
        << c << Op::None << none << Sent::Nothing << none << false;

    c = {};
    c.record = Record::Unconfirmed;
    QTest::newRow("made here, never confirmed")
        << c << Op::None << none << Sent::Create << agreed << false;

    // The upload did arrive though it was never confirmed. Creating again would be wrong; it is
    // enough to record what the server holds.
    c = {};
    c.record = Record::Unconfirmed;
    c.there = There::Changed;
    QTest::newRow("made here, the server has it")
        << c << Op::None << none << Sent::Nothing << none << false;

    c = {};
    c.record = Record::Unconfirmed;
    c.here = false;
    QTest::newRow("made and deleted here, never confirmed")
        << c << Op::None << none << Sent::Nothing << none << true;

    // The deletion must name an etag, and the record has none, so it has to come from the listing.
    c = {};
    c.record = Record::Unconfirmed;
    c.here = false;
    c.there = There::Changed;
    QTest::newRow("made and deleted here, the server has it")
        << c << Op::None << none << Sent::Delete << none << false;

    c = {};
    c.record = Record::None;
    c.here = false;
    c.there = There::Changed;
    QTest::newRow("new there") << c << Op::Insert << c.remote << Sent::Nothing << none << false;
}

void TstSyncPlan::decisions()
{
    QFETCH(Case, c);
    QFETCH(SyncPlan::LocalOp, op);
    QFETCH(Fields, after);
    QFETCH(Sent, sent);
    QFETCH(Fields, uploaded);
    QFETCH(bool, forgotten);

    const SyncPlan::Result r = SyncPlan::plan(inputFor(c));
    SyncPlan::LocalOp madeOp = SyncPlan::LocalOp::None;
    bool forgot = false;
    for (const SyncPlan::Apply &a : r.apply) {
        QCOMPARE(a.status.href, href);
        // An entry may carry just a status write, so those with no local operation must not
        // overwrite the one found.
        if (a.op != SyncPlan::LocalOp::None) {
            madeOp = a.op;
            if (a.op != SyncPlan::LocalOp::Delete)
                QCOMPARE(a.after, after);
            // An insertion has no item yet, so there is no id or earlier state to compare.
            if (a.op != SyncPlan::LocalOp::Insert) {
                QCOMPARE(a.itemId, 7);
                QCOMPARE(a.before, c.local);
            }
        }
        forgot = forgot || a.statusWrite == SyncPlan::Apply::StatusWrite::Forget;
        // What the server now holds becomes the agreed state.
        if (a.statusWrite == SyncPlan::Apply::StatusWrite::Write && c.there == There::Changed)
            QCOMPARE(a.status.base, std::optional<Fields>(c.remote));
    }
    QCOMPARE(madeOp, op);
    QCOMPARE(forgot, forgotten);

    QVERIFY(r.uploads.size() <= 1);
    Sent madeSent = Sent::Nothing;
    if (!r.uploads.isEmpty()) {
        const SyncPlan::Upload &up = r.uploads.first();
        QCOMPARE(up.href, href);
        QCOMPARE(up.uid, QStringLiteral("milk-uid"));
        // Removal is tested first, so a deletion counts as one whatever its create flag says.
        madeSent = up.remove ? Sent::Delete : up.create ? Sent::Create : Sent::Put;
        if (!up.remove) {
            QCOMPARE(up.f, uploaded);
            // Reading the body back checks what the server would receive, not just the fields the
            // planner reports.
            const auto body = Vtodo::read(up.body);
            QVERIFY(body);
            QCOMPARE(body->uid, QStringLiteral("milk-uid"));
            QCOMPARE(body->name, uploaded.name);
        }
        // A replacement names what it replaces; a creation never overwrites.
        if (madeSent == Sent::Put || madeSent == Sent::Delete)
            QVERIFY(!up.ifMatch.isEmpty());
        if (madeSent == Sent::Create)
            QVERIFY(up.ifMatch.isEmpty());
    }
    QCOMPARE(madeSent, sent);
    // No row has a local item without a record, so nothing here needs a new UID.
    QVERIFY(r.reserve.isEmpty());
}

void TstSyncPlan::newItemsAreReservedBeforeTheirUpload()
{
    SyncPlan::Input in;
    in.collection = collection;
    in.now = t0;
    int made = 0;
    // The counter is captured by reference and must outlive the call to plan(). Eggs gets uid-1
    // and Tea uid-2, which also shows the order of the calls.
    in.newUid = [&made] { return QStringLiteral("uid-%1").arg(++made); };
    in.local = { { 3, { QStringLiteral("Eggs"), 6, false }, {} },
                 { 5, { QStringLiteral("Tea"), 1, false }, {} } };
    const SyncPlan::Result r = SyncPlan::plan(in);
    QCOMPARE(r.reserve.size(), 2);
    QCOMPARE(r.uploads.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // The same UID and path in the record and in the upload, chosen once.
        QCOMPARE(r.reserve[i].itemId, i == 0 ? 3 : 5);
        QCOMPARE(r.reserve[i].uid, QStringLiteral("uid-%1").arg(i + 1));
        QVERIFY(!r.reserve[i].base);
        QVERIFY(r.reserve[i].etag.isEmpty());
        QVERIFY(r.reserve[i].href.startsWith(collection));
        QCOMPARE(r.uploads[i].href, r.reserve[i].href);
        QCOMPARE(r.uploads[i].uid, r.reserve[i].uid);
        QVERIFY(r.uploads[i].create);
    }
    QVERIFY(r.reserve[0].href != r.reserve[1].href);
}

void TstSyncPlan::newTasksComeInTheServersOrder()
{
    SyncPlan::Input in;
    in.collection = collection;
    in.now = t0;
    // Deliberately not in alphabetical order, so a planner that sorted by name would fail the
    // comparison at the end.
    const QStringList names = { "Zucchini", "Apples", "Milk", "Bread", "Kiwi" };
    for (const QString &n : names) {
        Vtodo::Item item;
        item.uid = n + QStringLiteral("-uid");
        item.name = n;
        in.listing.changed.append({ collection + n + QStringLiteral(".ics"), "\"e\"", {}, item });
    }
    const SyncPlan::Result r = SyncPlan::plan(in);
    QStringList inserted;
    for (const SyncPlan::Apply &a : r.apply)
        if (a.op == SyncPlan::LocalOp::Insert)
            inserted << a.after.name;
    QCOMPARE(inserted, names);
}

void TstSyncPlan::storeMovedHereGoesUpWithEveryTask()
{
    // The default case has no task change at all, so the upload expected below can come only from
    // the moved store.
    Case c;
    SyncPlan::Input in = inputFor(c);
    in.basePlace = SyncPlan::placeKey({ QStringLiteral("Green Grocer"), 55.75, 37.61, true });
    in.localPlace = { QStringLiteral("Corner Shop"), 55.76, 37.62, true };
    const SyncPlan::Result r = SyncPlan::plan(in);
    QCOMPARE(r.uploads.size(), 1);
    const auto body = Vtodo::read(r.uploads.first().body);
    QVERIFY(body);
    QCOMPARE(body->place.name, QStringLiteral("Corner Shop"));
    // The result carries the new store's key, in the same form as basePlace, to stand as the
    // agreed place once the uploads are done.
    QCOMPARE(r.placeAfterUploads, SyncPlan::placeKey(in.localPlace));
    QVERIFY(!r.adoptPlace);
}

void TstSyncPlan::storeMovedThereIsAdopted()
{
    Case c;
    c.there = There::Changed;
    c.remote.bought = true;
    c.remoteTimes = at(0, 0, 10);
    SyncPlan::Input in = inputFor(c);
    const Vtodo::Place theirs { QStringLiteral("Corner Shop"), 55.76, 37.62, true };
    // Set after inputFor(), as a case has no place of its own. The list has a first entry only
    // because the case is Changed.
    in.listing.changed.first().item.place = theirs;
    in.basePlace = SyncPlan::placeKey({ QStringLiteral("Green Grocer"), 55.75, 37.61, true });
    // The local store still matches the agreed key, so the difference can come only from the
    // server's side.
    in.localPlace = { QStringLiteral("Green Grocer"), 55.75, 37.61, true };
    const SyncPlan::Result r = SyncPlan::plan(in);
    QVERIFY(r.adoptPlace);
    QCOMPARE(r.adoptPlace->name, theirs.name);
    // The old store is not written back onto the server.
    QVERIFY(r.uploads.isEmpty());
    QVERIFY(r.placeAfterUploads.isEmpty());
}

// Runs the tests without creating an application object, which these need not have as they use no
// event loop.
QTEST_APPLESS_MAIN(TstSyncPlan)
#include "tst_syncplan.moc"
