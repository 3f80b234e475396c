// Shared lists must never lose, double or bring back an edit. Each case here is a way they once
// did, replayed with two devices (two database files, two engines) against a real CalDAV server
// (Radicale on 127.0.0.1). Moments "during a sync" are reached through the client's observer,
// which sees each answer before the engine does and can swallow it as a kill would.
#include "davfakeserver.h"
#include "radicaleserver.h"
#include "syncengine.h"
#include "syncfixture.h"
#include "synclog.h"
#include "syncscene.h"
#include "testhome.h"
#include "vtodo.h"

#include <QGeoCoordinate>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <memory>

// Cases work on the scene's two devices, a and b, moving its clock by hand so that it is certain
// which change is later. Most start from twoDevicesSharing(), change one or both sides, sync in a
// chosen order and then compare the databases, often with what the server itself holds.
class TstSyncFaults : public SyncScene
{
    Q_OBJECT

public:
    explicit TstSyncFaults(TestHome &h)
        : SyncScene(h)
    {
    }

private slots:
    void init();
    void cleanup();
    void olderRenameLosesThoughAnotherItemWasSavedLater();
    void tickDuringUploadsKeepsTheirRename();
    void killAfterAnAnswerDoublesNothing_data();
    void killAfterAnAnswerDoublesNothing();
    void unshareDuringASyncAndShareAgainDeletesNothing();
    void sharingAgainUsesTheSameCollection();
    void oneVanishedListDoesNotStopTheOthers();
    void listDeletedDuringItsSyncLeavesNothingBehind();
    void oneUidInTwoListsIsNotDoubled();
    void joinKeepsTheServersOrder();
    void storeFollowsTheList_data();
    void storeFollowsTheList();
    void forgottenTokenStartsOverWithAWholeListing();
    void recordsOfTheFirstSchemaCarryOver();
    void listingCutShortDeletesNothing();
    void largeAnswerIsReadWhileTheWindowTurns();
    void largeAnswerCutBetweenPartsDoublesNothing();

private:
    // False when sharing, joining or one of the syncs fails, so callers wrap it in QVERIFY and
    // stop there.
    bool twoDevicesSharing();
    // The list id must be the one in d's own database. The path returned ends in a slash, so a
    // file name can be appended to it.
    QString collectionOf(SyncDevice &d, int listId);
    // The engine of d, made again on the same database as after a restart.
    void restart(SyncDevice &d);
    bool waitIdle(SyncDevice &d);

    // listA and store are ids in A's database, listB is the id of the joined list in B's; they
    // must not be swapped between devices. The test object outlives a case, so the values are
    // stale until the next case sets them.
    int listA = 0, listB = 0, store = 0;
};

// Runs before each case and each data row. A scene that can't start, for want of a server for
// example, skips the case with the reason instead of failing it.
void TstSyncFaults::init()
{
    QString why;
    if (!startScene(&why))
        QSKIP(qPrintable(why));
}

// QTest calls this after a failed case as well, so a QVERIFY that returns early needs no tidying
// of its own.
void TstSyncFaults::cleanup()
{
    stopScene();
}

// Leaves both devices with "Weekly" holding Milk 2 and Bread 1, unticked, and nothing left to
// upload. The later cases count on exactly these two items.
bool TstSyncFaults::twoDevicesSharing()
{
    store = a->addStore(QStringLiteral("Green Grocer"), 55.751244, 37.618423);
    listA = a->addList(QStringLiteral("Weekly"), store);
    a->addItem(listA, QStringLiteral("Milk"), 2);
    a->addItem(listA, QStringLiteral("Bread"), 1);
    if (!a->share(listA))
        return false;
    // B looks the list up by name on the server; an id of 0 means that it did not get it.
    listB = b->join(QStringLiteral("Weekly"));
    // Each device's token catches up with its own uploads.
    return listB != 0 && a->sync() == SyncEngine::Outcome::Synced
        && b->sync() == SyncEngine::Outcome::Synced;
}

QString TstSyncFaults::collectionOf(SyncDevice &d, int listId)
{
    // The collection's path as d recorded it when the list was shared or joined.
    return d.value(QStringLiteral("select href from synclist where listid = %1").arg(listId))
        .toString();
}

void TstSyncFaults::restart(SyncDevice &d)
{
    // The new engine is built before the old one is destroyed. It starts with no account and no
    // observer, so the account is given again here, while an observer set by the case is gone with
    // the old client. What was shared and what is still pending has to come from the database.
    d.engine = std::make_unique<SyncEngine>(d.connection);
    d.engine->setSettleInterval(0);
    d.engine->setAccount(server->url(), server->user, server->password);
}

bool TstSyncFaults::waitIdle(SyncDevice &d)
{
    // Keeps the event loop running while it waits, as the engine needs it to get its answers;
    // false if the engine is still busy after 20 seconds.
    return QTest::qWaitFor([&d] { return !d.engine->isBusy(); }, 20000);
}

// Three times matter: A renames at 10, B at 20, A adds Eggs at 30. Were A's rename dated by A's
// latest save, 30 would beat 20 and B's name would be lost; dated by itself, 10 loses.
void TstSyncFaults::olderRenameLosesThoughAnotherItemWasSavedLater()
{
    QVERIFY(twoDevicesSharing());
    setClock(10);
    a->rename(a->itemId(listA, QStringLiteral("Milk")), QStringLiteral("Milk from A"));
    setClock(20);
    b->rename(b->itemId(listB, QStringLiteral("Milk")), QStringLiteral("Milk from B"));
    // B goes first, so that A finds the other name on the server when it brings its own.
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);
    // A saves something else after B's rename: Milk's own rename is still the older one.
    setClock(30);
    a->addItem(listA, QStringLiteral("Eggs"), 6);
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);

    // Each entry is name, amount and tick, sorted by name, not in the order the items were added.
    const QList<SyncItem> expected { { "Bread", 1, 0 }, { "Eggs", 6, 0 }, { "Milk from B", 2, 0 } };
    QCOMPARE(a->items(listA), expected);
    QCOMPARE(b->items(listB), expected);
    // The server's tasks are read directly, past both engines, since two devices can agree while
    // the shared copy is wrong.
    QCOMPARE(raw().tasks(collectionOf(*a, listA)), expected);
}

void TstSyncFaults::tickDuringUploadsKeepsTheirRename()
{
    QVERIFY(twoDevicesSharing());
    setClock(10);
    b->rename(b->itemId(listB, QStringLiteral("Milk")), QStringLiteral("Oat milk"));
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);

    // A has a change of its own to upload; while the server takes it, Milk is ticked on A.
    setClock(20);
    // Without a change of A's own there would be no PUT, and so no moment to hook the tick to.
    a->exec(QStringLiteral("update purchase set amount = 3 where id = ?"),
            { a->itemId(listA, QStringLiteral("Bread")) });
    bool ticked = false;
    // The lambda holds references to locals of this function, so it is taken off again below once
    // it has done its work.
    a->engine->client()->setObserver(
        [&](const QByteArray &verb, const QUrl &, const DavClient::Reply &) {
            // Only the first PUT sets the tick; a later one must not write it again.
            if (verb == "PUT" && !ticked) {
                ticked = true;
                setClock(30);
                // Milk has either name at this moment, depending on whether B's rename is already
                // in A's table, so both are matched.
                a->exec(QStringLiteral("update purchase set checkstate = 1 where shoplistid = "
                                       "? and name in ('Milk', 'Oat milk')"),
                        { listA });
            }
            return true;
        });
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    QVERIFY(ticked);
    a->engine->client()->setObserver({});
    // The tick came after the first sync had begun, so it may still be waiting; this second pass
    // has to carry it up before B looks.
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);

    // All three changes survive: the amount 3 and the tick from A, the name from B. An upload of
    // the tick with the old name would have undone B's rename.
    const QList<SyncItem> expected { { "Bread", 3, 0 }, { "Oat milk", 2, 1 } };
    QCOMPARE(a->items(listA), expected);
    QCOMPARE(b->items(listB), expected);
}

void TstSyncFaults::killAfterAnAnswerDoublesNothing_data()
{
    // change selects the edit made on A; verb is the request whose answer is lost; expected must
    // hold on both devices and on the server.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QList<SyncItem>>("expected");
    QTest::newRow("a new item") << QStringLiteral("add") << QByteArray("PUT")
                                << QList<SyncItem> { { "Bread", 1, 0 },
                                                     { "Eggs", 6, 0 },
                                                     { "Milk", 2, 0 } };
    // A rename goes up as a PUT too, onto a task that exists, so a repeat must not leave a second
    // one under the old name.
    QTest::newRow("a rename") << QStringLiteral("rename") << QByteArray("PUT")
                              << QList<SyncItem> { { "Bread", 1, 0 }, { "Whole milk", 2, 0 } };
    QTest::newRow("a delete") << QStringLiteral("delete") << QByteArray("DELETE")
                              << QList<SyncItem> { { "Bread", 1, 0 } };
}

void TstSyncFaults::killAfterAnAnswerDoublesNothing()
{
    QFETCH(QString, change);
    QFETCH(QByteArray, verb);
    QFETCH(QList<SyncItem>, expected);
    QVERIFY(twoDevicesSharing());
    setClock(10);
    if (change == QLatin1String("add"))
        a->addItem(listA, QStringLiteral("Eggs"), 6);
    else if (change == QLatin1String("rename"))
        a->rename(a->itemId(listA, QStringLiteral("Milk")), QStringLiteral("Whole milk"));
    else
        a->remove(a->itemId(listA, QStringLiteral("Milk")));

    // The server has taken the change; the program dies before it hears so.
    bool killed = false;
    // killed is never set back, so from the first matching answer on each further one is swallowed
    // as well. The engine learns nothing after that moment, as if it were gone.
    a->engine->client()->setObserver(
        [&](const QByteArray &v, const QUrl &, const DavClient::Reply &) {
            if (v == verb)
                killed = true;
            return !killed;
        });
    // Started without waiting for an outcome, because this sync can't finish: its answers stop
    // coming.
    a->engine->syncNow();
    QTRY_VERIFY_WITH_TIMEOUT(killed, 20000);
    restart(*a);

    // A first meets its own change already on the server, then B fetches it, and the last sync of
    // A would show anything B had sent back.
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(a->items(listA), expected);
    QCOMPARE(b->items(listB), expected);
    QCOMPARE(raw().tasks(collectionOf(*a, listA)), expected);
    // The change must also be known as delivered; one left pending would go up again at each
    // start.
    QCOMPARE(SyncLog::pendingChanges(a->db()), 0);
}

void TstSyncFaults::unshareDuringASyncAndShareAgainDeletesNothing()
{
    QVERIFY(twoDevicesSharing());
    setClock(10);
    // Gives A's next REPORT something to bring, so the answer caught below is not an empty one.
    b->addItem(listB, QStringLiteral("Tea"), 1);
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);

    bool switched = false;
    a->engine->client()->setObserver(
        [&](const QByteArray &verb, const QUrl &, const DavClient::Reply &) {
            // The list is unshared and shared again after the server answered but before the
            // engine sees it. That answer was asked for under the earlier sharing and reaches an
            // engine whose records have changed beneath it. The flag keeps the switch to once, as
            // sharing again may bring further REPORTs.
            if (verb == "REPORT" && !switched) {
                switched = true;
                a->engine->unshare(listA);
                a->engine->share(listA);
            }
            return true;
        });
    a->engine->syncNow();
    QTRY_VERIFY_WITH_TIMEOUT(switched, 20000);
    // The switch happens in the middle of the engine's work, so that work has to run out before
    // the observer is removed and the result judged.
    QVERIFY(waitIdle(*a));
    a->engine->client()->setObserver({});
    QVERIFY(SyncLog::isShared(listA, a->db()));
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);

    // Tea has to arrive and the two older items have to stay: neither the unshare nor the late
    // answer may be read as a delete.
    const QList<SyncItem> expected { { "Bread", 1, 0 }, { "Milk", 2, 0 }, { "Tea", 1, 0 } };
    QCOMPARE(a->items(listA), expected);
    QCOMPARE(b->items(listB), expected);
    QCOMPARE(raw().tasks(collectionOf(*a, listA)), expected);
}

void TstSyncFaults::sharingAgainUsesTheSameCollection()
{
    QVERIFY(twoDevicesSharing());
    // Kept from before the unshare, to be compared with the path after sharing again.
    const QString collection = collectionOf(*a, listA);
    QVERIFY(a->unshare(listA));
    QVERIFY(!SyncLog::isShared(listA, a->db()));
    // Changed while not shared: it goes up when sharing resumes.
    setClock(10);
    a->rename(a->itemId(listA, QStringLiteral("Bread")), QStringLiteral("Rye bread"));
    QVERIFY(a->share(listA));
    QCOMPARE(collectionOf(*a, listA), collection);
    // Drops the last folder to get its parent: "/u/big/" splits into "", "u", "big" and "", fields
    // 0 to -3 join to "/u", and the slash is put back.
    const QString home = collection.section(QLatin1Char('/'), 0, -3) + QLatin1Char('/');
    // Exactly one "Weekly": a second would mean that sharing had made a new collection and left B
    // on the old one.
    QCOMPARE(raw().collections(home), QStringList { QStringLiteral("Weekly") });

    // A is not synced separately here: share() itself has to have sent the new name up for B to
    // find it.
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);
    const QList<SyncItem> expected { { "Milk", 2, 0 }, { "Rye bread", 1, 0 } };
    QCOMPARE(b->items(listB), expected);
    QCOMPARE(a->items(listA), expected);
}

void TstSyncFaults::oneVanishedListDoesNotStopTheOthers()
{
    QVERIFY(twoDevicesSharing());
    // A second list, shared after the first, whose collection stays.
    const int partyA = a->addList(QStringLiteral("Party"));
    a->addItem(partyA, QStringLiteral("Crisps"), 2);
    QVERIFY(a->share(partyA));
    const int partyB = b->join(QStringLiteral("Party"));
    QVERIFY(partyB);
    b->addItem(partyB, QStringLiteral("Lemonade"), 3);
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);

    // Removed directly on the server, so neither device has been told.
    QVERIFY(raw().remove(collectionOf(*a, listA)));
    // One outcome covers the whole pass, so a single failed list makes it an error even though the
    // others went through. The status text tells which list it was.
    QCOMPARE(a->sync(), SyncEngine::Outcome::ServerError);
    QVERIFY2(a->engine->status().contains(QStringLiteral("Weekly")),
             qPrintable(a->engine->status()));
    QVERIFY2(!a->engine->status().contains(QStringLiteral("Party")),
             qPrintable(a->engine->status()));
    // Lemonade was still unknown to A before that failing sync, so its presence shows that Party
    // was synced in the same pass.
    QCOMPARE(a->items(partyA), (QList<SyncItem> { { "Crisps", 2, 0 }, { "Lemonade", 3, 0 } }));
    // The vanished list keeps its items here.
    QCOMPARE(a->items(listA), (QList<SyncItem> { { "Bread", 1, 0 }, { "Milk", 2, 0 } }));
}

void TstSyncFaults::listDeletedDuringItsSyncLeavesNothingBehind()
{
    QVERIFY(twoDevicesSharing());
    setClock(10);
    b->addItem(listB, QStringLiteral("Tea"), 1);
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);

    bool deleted = false;
    a->engine->client()->setObserver(
        [&](const QByteArray &verb, const QUrl &, const DavClient::Reply &) {
            // The list goes after its listing has arrived and before the engine has used it. Tea
            // from that answer must not be written under a list id that no longer exists.
            if (verb == "REPORT" && !deleted) {
                deleted = true;
                // As the list edit page deletes a list.
                a->exec(QStringLiteral("delete from purchase where shoplistid = ?"), { listA });
                a->exec(QStringLiteral("delete from shoplist where id = ?"), { listA });
            }
            return true;
        });
    // The outcome is not checked, as only what is left in the tables matters here.
    a->sync();
    QVERIFY(deleted);
    a->engine->client()->setObserver({});
    // Counts without a filter are enough: Weekly was A's only list, so any row at all is a
    // leftover.
    QCOMPARE(a->value(QStringLiteral("select count(*) from purchase")).toInt(), 0);
    QCOMPARE(a->value(QStringLiteral("select count(*) from syncitem")).toInt(), 0);

    // A new list takes the freed id: it starts empty and unshared.
    const int fresh = a->addList(QStringLiteral("Fresh"));
    // Makes sure the id really is reused. Otherwise the checks below would pass even if a sync
    // record of the old list were still there, waiting to attach itself to the new one.
    QCOMPARE(fresh, listA);
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    QVERIFY(!SyncLog::isShared(fresh, a->db()));
    QVERIFY(a->items(fresh).isEmpty());
    // The server's copy stays for the other device.
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);
    // Bread, Milk and Tea: deleting the list on A deletes none of its tasks on the server.
    QCOMPARE(b->items(listB).size(), 3);
}

void TstSyncFaults::oneUidInTwoListsIsNotDoubled()
{
    QVERIFY(twoDevicesSharing());
    const int partyA = a->addList(QStringLiteral("Party"));
    QVERIFY(a->share(partyA));
    // Another client files the same task in both lists.
    Vtodo::Item soap;
    // The same uid under two collections, so a record can be found only by uid and list together;
    // by uid alone, one list would take over the other's row.
    soap.uid = QStringLiteral("one-uid-in-two-lists@elsewhere");
    soap.name = QStringLiteral("Soap");
    soap.lastModified = base;
    const QByteArray ics = Vtodo::write(soap);
    QVERIFY(raw().put(collectionOf(*a, listA) + QStringLiteral("soap.ics"), ics));
    QVERIFY(raw().put(collectionOf(*a, partyA) + QStringLiteral("soap.ics"), ics));

    // The other client keeps changing both copies; every sync reads them again.
    for (int round = 1; round <= 3; ++round) {
        // Each pass reads what the round before put there. Round 3 writes amount 4, which is left
        // for the sync after the loop, hence Soap 4 below.
        QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
        soap.amount = round + 1;
        // Moves on by a second each round, so the new copy is always the later one.
        soap.lastModified = base.addSecs(round);
        const QByteArray changed = Vtodo::write(soap);
        QVERIFY(raw().put(collectionOf(*a, listA) + QStringLiteral("soap.ics"), changed));
        QVERIFY(raw().put(collectionOf(*a, partyA) + QStringLiteral("soap.ics"), changed));
    }
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(a->items(listA),
             (QList<SyncItem> { { "Bread", 1, 0 }, { "Milk", 2, 0 }, { "Soap", 4, 0 } }));
    QCOMPARE(a->items(partyA), (QList<SyncItem> { { "Soap", 4, 0 } }));
    QCOMPARE(raw().tasks(collectionOf(*a, partyA)), (QList<SyncItem> { { "Soap", 4, 0 } }));
}

void TstSyncFaults::joinKeepsTheServersOrder()
{
    // Deliberately not alphabetical, so a join that sorted by name would be noticed.
    const QStringList names = { "Zucchini", "Apples", "Milk",   "Bread",  "Kiwi",   "Tea",
                                "Rice",     "Beans",  "Onions", "Cheese", "Yogurt", "Eggs" };
    listA = a->addList(QStringLiteral("Weekly"));
    for (const QString &n : names)
        a->addItem(listA, n, 1);
    QVERIFY(a->share(listA));
    listB = b->join(QStringLiteral("Weekly"));
    QVERIFY(listB);
    // A third device with a database of its own, local to this case. The scene knows nothing of
    // it, so the account is set by hand.
    SyncDevice c(QStringLiteral("deviceC"), home.path());
    c.engine->setAccount(server->url(), server->user, server->password);
    const int listC = c.join(QStringLiteral("Weekly"));
    QVERIFY(listC);
    // Both joins keep the order of the server's listing.
    const QStringList listed = raw().namesInListingOrder(collectionOf(*a, listA));
    // A listing that came back empty or short would otherwise be compared as if it were the full
    // order.
    QCOMPARE(listed.size(), names.size());
    QCOMPARE(b->namesInOrder(listB), listed);
    QCOMPARE(c.namesInOrder(listC), listed);
}

void TstSyncFaults::storeFollowsTheList_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("storeName");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    // The first row gives the list another store; the other two change the store it has, one its
    // name and one its place, leaving the other value as twoDevicesSharing() set it.
    QTest::newRow("list moved to another store")
        << QStringLiteral("move") << QStringLiteral("Corner Shop") << 55.7601 << 37.6202;
    QTest::newRow("store renamed") << QStringLiteral("rename")
                                   << QStringLiteral("Green Grocer Plus") << 55.751244 << 37.618423;
    QTest::newRow("store moved on its map")
        << QStringLiteral("place") << QStringLiteral("Green Grocer") << 55.7702 << 37.6403;
}

void TstSyncFaults::storeFollowsTheList()
{
    QFETCH(QString, change);
    QFETCH(QString, storeName);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QVERIFY(twoDevicesSharing());
    setClock(10);
    // Written as plain SQL with no call to the engine, so the change must be noticed from the
    // tables alone. In the last branch the store's id also serves for gpscoord, whose rows share
    // the id of their magazin.
    if (change == QLatin1String("move")) {
        const int corner = a->addStore(storeName, latitude, longitude);
        a->exec(QStringLiteral("update shoplist set magazinid = ? where id = ?"),
                { corner, listA });
    } else if (change == QLatin1String("rename")) {
        a->exec(QStringLiteral("update magazin set name = ? where id = ?"), { storeName, store });
    } else {
        a->exec(QStringLiteral("update gpscoord set latitude = ?, longitude = ? where id = ?"),
                { latitude, longitude, store });
    }
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);

    // Follows the list to its store instead of searching by name, so a new store that was created
    // but not linked to the list is not taken for success. With no row the name is empty and fails
    // the comparison.
    auto storeOf = [](SyncDevice &d, int listId) {
        QSqlQuery q(d.db());
        q.exec(QStringLiteral("select m.name, g.latitude, g.longitude from shoplist s join "
                              "magazin m on m.id = s.magazinid join gpscoord g on g.id = m.id "
                              "where s.id = %1")
                   .arg(listId));
        return q.next()
            ? std::make_tuple(q.value(0).toString(), q.value(1).toDouble(), q.value(2).toDouble())
            : std::make_tuple(QString(), 0.0, 0.0);
    };
    const auto [nameB, latB, lonB] = storeOf(*b, listB);
    QCOMPARE(nameB, storeName);
    // distanceTo() gives metres. The place may come back slightly rounded after the trip through
    // the server, so it is compared by distance, not for equal doubles.
    QVERIFY2(QGeoCoordinate(latB, lonB).distanceTo(QGeoCoordinate(latitude, longitude)) < 50,
             qPrintable(QStringLiteral("%1 %2").arg(latB).arg(lonB)));

    // B's next edit carries the new store, never the old one back.
    setClock(20);
    // An unrelated edit on B, which would send the old store back if B had kept it with the task.
    b->tick(b->itemId(listB, QStringLiteral("Milk")), true);
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(std::get<0>(storeOf(*a, listA)), storeName);
    QCOMPARE(a->items(listA), (QList<SyncItem> { { "Bread", 1, 0 }, { "Milk", 2, 1 } }));
    // And nothing more goes back and forth.
    const int before = a->engine->client()->requestCount();
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    QVERIFY2(a->engine->client()->requestCount() - before <= 4,
             qPrintable(QString::number(a->engine->client()->requestCount() - before)));
}

void TstSyncFaults::forgottenTokenStartsOverWithAWholeListing()
{
    QVERIFY(twoDevicesSharing());
    // A's server forgets every sync token, as Radicale does after a month.
    DavFakeServer fake;
    // A now reaches the same server through this go-between, while B still talks to it directly.
    fake.setMode(DavFakeServer::Mode::ForwardForgettingTokens);
    fake.setUpstreamPort(server->port());
    a->engine->setAccount(QUrl(fake.address()), server->user, server->password);
    setClock(10);
    b->addItem(listB, QStringLiteral("Tea"), 1);
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);

    const QList<SyncItem> expected { { "Bread", 1, 0 }, { "Milk", 2, 0 }, { "Tea", 1, 0 } };
    // The second round meets a forgotten token again, now with Tea already stored, so reading
    // everything once more must not add a second copy.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
        QCOMPARE(a->items(listA), expected);
    }
}

void TstSyncFaults::recordsOfTheFirstSchemaCarryOver()
{
    QVERIFY(twoDevicesSharing());
    // A's records as the first version of the program kept them: one row per UID with one
    // change time, stamped by the pages; Milk was renamed offline.
    a->engine.reset();
    a->exec(QStringLiteral("drop trigger syncitem_changed"));
    a->rename(a->itemId(listA, QStringLiteral("Milk")), QStringLiteral("Whole milk"));
    // The drops are only collected while sqlite_master is being read and are run afterwards. They
    // stand first in the list, so no trigger fires while the tables are copied and replaced.
    QStringList steps;
    QSqlQuery triggers(a->db());
    triggers.exec(QStringLiteral("select name from sqlite_master where type = 'trigger'"));
    while (triggers.next())
        steps << QStringLiteral("drop trigger %1").arg(triggers.value(0).toString());
    // Each table is rebuilt by copying the older columns aside, dropping the table and renaming
    // the copy, so the rows survive while the newer columns go. The case without an else leaves
    // modified null except for Milk, whose basename is still the old name because the rename was
    // never synced.
    steps << QStringLiteral("create table old_synclist as select listid, href, token, place, "
                            "name from synclist")
          << QStringLiteral("drop table synclist")
          << QStringLiteral("alter table old_synclist rename to synclist")
          << QStringLiteral("create table old_syncitem (uid text primary key, listid int, itemid "
                            "int, href text, etag text, ical blob, basename text, baseamount "
                            "int, basecheck int, modified text)")
          << QStringLiteral("insert into old_syncitem select uid, listid, itemid, href, etag, "
                            "ical, basename, baseamount, basecheck, case when basename = 'Milk' "
                            "then '2026-12-18T12:00:10.000Z' end from syncitem")
          << QStringLiteral("drop table syncitem")
          << QStringLiteral("alter table old_syncitem rename to syncitem");
    // Tables that the first schema did not have; the engine has to make them again.
    for (const char *table : { "syncedit", "syncnote", "syncctl" })
        steps << QStringLiteral("drop table %1").arg(QLatin1String(table));
    for (const QString &sql : steps)
        a->exec(sql);
    // Proves that the step back is complete: a trigger left over could hide that the engine failed
    // to create its own.
    QVERIFY(a->value(QStringLiteral("select count(*) from sqlite_master where type = 'trigger'"))
                .toInt()
            == 0);

    // Building the engine on this database is what brings the tables up to date, so the checks
    // that follow come before any sync.
    restart(*a);
    QCOMPARE(a->integrity(), QStringLiteral("ok"));
    // Just Milk's rename. A 0 would mean that the offline edit was lost in the change, a 2 that
    // untouched Bread was taken for edited.
    QCOMPARE(SyncLog::pendingChanges(a->db()), 1);
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);
    const QList<SyncItem> expected { { "Bread", 1, 0 }, { "Whole milk", 2, 0 } };
    QCOMPARE(a->items(listA), expected);
    QCOMPARE(b->items(listB), expected);
    QCOMPARE(raw().tasks(collectionOf(*a, listA)), expected);
    // Writes are recorded again from now on.
    setClock(20);
    // The tick is a plain write to the table, so it is counted only if the triggers are back.
    a->tick(a->itemId(listA, QStringLiteral("Bread")), true);
    QCOMPARE(SyncLog::pendingChanges(a->db()), 1);
}

// In a complete listing a task that is not named is gone from the server; in one that was cut it
// is merely not named yet. Taking the second for the first would delete an item on A and then on
// the server.
void TstSyncFaults::listingCutShortDeletesNothing()
{
    QVERIFY(twoDevicesSharing());
    // A asks for a whole listing (its token is gone) and the server cuts it after one task.
    a->exec(QStringLiteral("update synclist set token = null"));
    DavFakeServer fake;
    fake.setMode(DavFakeServer::Mode::ForwardCuttingListings);
    fake.setUpstreamPort(server->port());
    a->engine->setAccount(QUrl(fake.address()), server->user, server->password);
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    const QList<SyncItem> expected { { "Bread", 1, 0 }, { "Milk", 2, 0 } };
    QCOMPARE(a->items(listA), expected);
    // A wrong delete on A would have been uploaded, so the server and then B are checked too.
    QCOMPARE(raw().tasks(collectionOf(*a, listA)), expected);
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(b->items(listB), expected);
}

namespace {

// List "Big" on the device, shared with that server's /u/big/ from an old token, and the
// server's answers to its next sync; the device's engine signed in there.
int bigSharedList(SyncDevice &device, DavFakeServer &fake, int tasks)
{
    const int list = device.addList(QStringLiteral("Big"));
    // The sharing record is written by hand, since this server only plays back prepared answers
    // and could not take part in a real share.
    device.exec(QStringLiteral("insert into synclist (listid, href, token, name, active) values "
                               "(?, '/u/big/', 'old', 'Big', 1)"),
                { list });
    // The answers are queued before the engine learns the address, so no request can come before
    // they are there.
    fake.queueSyncOfBigList(DavFakeServer::bigListing(tasks));
    device.engine->setAccount(QUrl(fake.address()), QStringLiteral("u"), QStringLiteral("p"));
    return list;
}

} // namespace

// A list with very many changes: the answer takes longer to read and plan than a frame lasts,
// so that work happens off the GUI thread and the window goes on being served meanwhile.
void TstSyncFaults::largeAnswerIsReadWhileTheWindowTurns()
{
    const int tasks = 10000;
    DavFakeServer fake;
    const int list = bigSharedList(*a, fake, tasks);

    // Turns of the event loop from the moment the listing reaches the engine to the moment its
    // rows are written: in one stretch of work, none.
    int turns = 0;
    // -1 stands for not seen yet; both marks count in turns.
    int turnsAtListing = -1;
    int turnsAtRows = -1;
    QTimer turn;
    // A timer with interval 0 fires once each time the event loop comes round, so its count is the
    // number of turns.
    turn.setInterval(0);
    connect(&turn, &QTimer::timeout, this, [&] {
        ++turns;
        // The table is queried only between the two marks, and the first turn that finds rows
        // fixes the second one.
        if (turnsAtListing >= 0 && turnsAtRows < 0
            && a->value(
                    QStringLiteral("select count(*) from purchase where shoplistid = %1").arg(list))
                    .toInt()
                > 0)
            turnsAtRows = turns;
    });
    turn.start();
    a->engine->client()->setObserver(
        [&](const QByteArray &verb, const QUrl &, const DavClient::Reply &) {
            if (verb == "REPORT")
                turnsAtListing = turns;
            return true;
        });
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    a->engine->client()->setObserver({});
    // Still -1 if no REPORT answer passed the observer; the second mark could not have been set
    // then either.
    QVERIFY(turnsAtListing >= 0);
    // Reading the answer and planning from it each go to the thread pool and back, a turn or
    // more each; read on the GUI thread, the rows are there at the first turn.
    QVERIFY2(turnsAtRows - turnsAtListing > 2,
             qPrintable(QStringLiteral("%1 turns between the answer and its rows")
                            .arg(turnsAtRows - turnsAtListing)));
    QCOMPARE(
        a->value(QStringLiteral("select count(*) from purchase where shoplistid = %1").arg(list))
            .toInt(),
        tasks);
    // The names count from 0, so the row with the highest id being "Item 9999" shows that rows are
    // written in the order of the listing.
    QCOMPARE(a->value(QStringLiteral("select name from purchase where shoplistid = %1 order by "
                                     "id desc limit 1")
                          .arg(list))
                 .toString(),
             QStringLiteral("Item %1").arg(tasks - 1));
    // The server's new token is in place once the rows are.
    QCOMPARE(a->value(QStringLiteral("select token from synclist where listid = %1").arg(list))
                 .toString(),
             QStringLiteral("new"));
}

// The rows of a long listing are written in parts; a program ended between two parts leaves
// those written known, and the next sync neither doubles nor loses a task.
void TstSyncFaults::largeAnswerCutBetweenPartsDoublesNothing()
{
    const int tasks = 3000;
    DavFakeServer fake;
    const int list = bigSharedList(*a, fake, tasks);
    const QString count
        = QStringLiteral("select count(*) from purchase where shoplistid = %1").arg(list);
    int writtenWhenCut = 0;
    QTimer watch;
    watch.setInterval(0);
    // Looks at the table on every turn; the first count above zero is the state after one part of
    // the writing.
    connect(&watch, &QTimer::timeout, this, [&] {
        const int written = a->value(count).toInt();
        if (written > 0 && !writtenWhenCut) {
            writtenWhenCut = written;
            // The engine is destroyed from a turn of the event loop, between two steps of its
            // work, with the remaining rows still unwritten.
            a->engine.reset();
            watch.stop();
        }
    });
    watch.start();
    a->engine->syncNow();
    // The vanished engine is the sign that the cut took place; there is no outcome to wait for.
    QTRY_VERIFY_WITH_TIMEOUT(!a->engine, 20000);
    // Both bounds matter: with 3000 rows at the first look the writing was not in parts, and the
    // case would prove nothing.
    QVERIFY2(writtenWhenCut > 0 && writtenWhenCut < tasks,
             qPrintable(QStringLiteral("%1 rows when cut").arg(writtenWhenCut)));
    // Nothing went on writing after the engine was gone.
    QCOMPARE(a->value(count).toInt(), writtenWhenCut);
    // The token may move on only after the last part. Stored any earlier, it would make the server
    // leave out the tasks not yet written, and they would be lost.
    QCOMPARE(a->value(QStringLiteral("select token from synclist where listid = %1").arg(list))
                 .toString(),
             QStringLiteral("old"));

    // Started again, the same listing comes again from the token it still holds.
    a->engine = std::make_unique<SyncEngine>(a->connection);
    a->engine->setSettleInterval(0);
    // The first run used up the queued answers, so the same listing is queued once more.
    fake.queueSyncOfBigList(DavFakeServer::bigListing(tasks));
    a->engine->setAccount(QUrl(fake.address()), QStringLiteral("u"), QStringLiteral("p"));
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(a->value(count).toInt(), tasks);
    // The total alone could hide one task lost and another doubled, which is also 3000 rows;
    // distinct names would then be 2999.
    QCOMPARE(a->value(QStringLiteral("select count(distinct name) from purchase where shoplistid "
                                     "= %1")
                          .arg(list))
                 .toInt(),
             tasks);
    // Every task has a record that points to its row, including those written before the cut.
    QCOMPARE(a->value(QStringLiteral("select count(*) from syncitem where listid = %1 and itemid "
                                     "is not null")
                          .arg(list))
                 .toInt(),
             tasks);
    QCOMPARE(a->value(QStringLiteral("select token from synclist where listid = %1").arg(list))
                 .toString(),
             QStringLiteral("new"));
}

KESTROVA_TEST_MAIN(TstSyncFaults)
#include "tst_syncfaults.moc"
