// Two devices share lists through a real CalDAV server (Radicale on 127.0.0.1): each device is
// its own database file with its own sync engine.
#include "database.h"
#include "datadir.h"
#include "davfakeserver.h"
#include "davxml.h"
#include "radicaleserver.h"
#include "syncengine.h"
#include "syncfixture.h"
#include "synclog.h"
#include "syncscene.h"
#include "testhome.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTranslator>

#include <memory>

// Drives two sync engines, each on its own database, against one server, and checks that both
// databases end up alike. A typical test calls twoDevicesSharing(), edits through SyncDevice
// helpers or plain SQL, then runs sync() on the devices in a chosen order and compares items,
// waiting changes and status lines. setClock() fixes the time of each edit, so which one is later
// does not depend on the speed of the run. Where both sides have edited, the first device syncs
// again at the end, because it cannot know the merged result before the second has sent it. Some
// tests put DavFakeServer in the way to change or spoil the answers.
class TstSync : public SyncScene
{
    Q_OBJECT

public:
    explicit TstSync(TestHome &h)
        : SyncScene(h)
    {
    }

private slots:
    void init();
    void cleanup();
    void joinBringsItemsAndStore_data();
    void joinBringsItemsAndStore();
    void tickReachesTheOtherDevice();
    void sharingManyItemsCountsThemOnTheStatusLine();
    void concurrentEdits_data();
    void concurrentEdits();
    void deleteAgainstEdit_data();
    void deleteAgainstEdit();
    void offlineEditsConverge();
    void offlineStatusCountsChanges_data();
    void offlineStatusCountsChanges();
    void newItemOnAFreedIdIsANewTask();
    void renameReachesTheCollection();
    void renameThereRenamesHere_data();
    void renameThereRenamesHere();
    void refusedUploadIsMergedNextTime();
    void serverWithoutSyncTokensSyncsByEtags();
    void changesTooLargeForOneAnswerStillCome();
    void foreignTaskKeepsItsProperties();
    void unitTravelsWithTheAmount();
    void unitAndAmountMergeAsOne_data();
    void unitAndAmountMergeAsOne();
    void accountProblemsGiveStatusLines_data();
    void accountProblemsGiveStatusLines();
    void hostileServerCostsOnlyAStatusLine_data();
    void hostileServerCostsOnlyAStatusLine();

private:
    // A and B on the same account; A has list "Weekly" shared with Milk x2 and Bread, B joined.
    bool twoDevicesSharing();
    // These helpers talk to the server without an engine, so they neither touch a device's records
    // nor add to the request counts that some tests compare.
    QByteArray rawGet(const QString &path, QByteArray *etag = nullptr);
    QByteArray currentToken(const QString &collection);
    bool rawPut(const QString &path, const QByteArray &ics);

    // The same shared list has its own local id on each device. The values are set anew by
    // twoDevicesSharing(); 0 for listB means that joining failed.
    int listA = 0, listB = 0;
};

void TstSync::init()
{
    QString why;
    // When the scene cannot be started the test is skipped with the reason rather than failed.
    if (!startScene(&why))
        QSKIP(qPrintable(why));
}

void TstSync::cleanup()
{
    stopScene();
}

bool TstSync::twoDevicesSharing()
{
    // Tests below rely on these values: the coordinates come back in a task's GEO line, and Bread,
    // added last, gets the highest item id.
    const int store = a->addStore(QStringLiteral("Green Grocer"), 55.751244, 37.618423);
    listA = a->addList(QStringLiteral("Weekly"), store);
    a->addItem(listA, QStringLiteral("Milk"), 2);
    a->addItem(listA, QStringLiteral("Bread"), 1);
    if (!a->share(listA))
        return false;
    // The list is found by its name on the server, so it has to be shared before B can join it.
    listB = b->join(QStringLiteral("Weekly"));
    return listB != 0;
}

QByteArray TstSync::rawGet(const QString &path, QByteArray *etag)
{
    return RawDav(server->url(), server->user, server->password).get(path, etag);
}

QByteArray TstSync::currentToken(const QString &collection)
{
    return RawDav(server->url(), server->user, server->password).token(collection);
}

bool TstSync::rawPut(const QString &path, const QByteArray &ics)
{
    return RawDav(server->url(), server->user, server->password).put(path, ics);
}

void TstSync::joinBringsItemsAndStore_data()
{
    QTest::addColumn<bool>("storeThereAlready");
    QTest::newRow("store made on joining") << false;
    QTest::newRow("the local store within 50 m is used") << true;
}

void TstSync::joinBringsItemsAndStore()
{
    QFETCH(bool, storeThereAlready);
    int localStore = 0;
    if (storeThereAlready) {
        // B gets two stores of the same name. The second is about 8 m from A's, the first in
        // another part of the world, so matching by name alone could pick the wrong one.
        b->addStore(QStringLiteral("Green Grocer"), 10.0, 10.0); // same name, far away
        localStore = b->addStore(QStringLiteral("Green Grocer"), 55.7513, 37.6185);
    }
    QVERIFY(twoDevicesSharing());
    QCOMPARE(b->value(QStringLiteral("select name from shoplist where id = %1").arg(listB)),
             QVariant(QStringLiteral("Weekly")));
    // The fields are name, amount and tick.
    const QList<SyncItem> expected { { "Bread", 1, 0 }, { "Milk", 2, 0 } };
    QCOMPARE(b->items(listB), expected);
    QCOMPARE(b->value(QStringLiteral("select state from shoplist where id = %1").arg(listB)),
             QVariant(1));

    const int store
        = b->value(QStringLiteral("select magazinid from shoplist where id = %1").arg(listB))
              .toInt();
    // 0 would be a list without a store.
    QVERIFY(store != 0);
    if (storeThereAlready)
        QCOMPARE(store, localStore);
    QCOMPARE(b->value(QStringLiteral("select name from magazin where id = %1").arg(store)),
             QVariant(QStringLiteral("Green Grocer")));
    // A store's category is not part of what is shared, so the column stays NULL.
    QVERIFY(b->value(QStringLiteral("select categoryid from magazin where id = %1").arg(store))
                .isNull());
    const double lat
        = b->value(QStringLiteral("select latitude from gpscoord where id = %1").arg(store))
              .toDouble();
    const double lon
        = b->value(QStringLiteral("select longitude from gpscoord where id = %1").arg(store))
              .toDouble();
    // A store that was there keeps its own position, so the value is the very double that was
    // stored. A new one gets A's position by way of the server, hence the tolerance of a millionth
    // of a degree, about 0.1 m.
    if (storeThereAlready) {
        QCOMPARE(lat, 55.7513);
    } else {
        QVERIFY(qAbs(lat - 55.751244) < 1e-6);
        QVERIFY(qAbs(lon - 37.618423) < 1e-6);
    }
    // Nothing is waiting on either side after a clean share and join.
    QCOMPARE(SyncLog::pendingChanges(a->db()), 0);
    QCOMPARE(SyncLog::pendingChanges(b->db()), 0);
}

void TstSync::sharingManyItemsCountsThemOnTheStatusLine()
{
    listA = a->addList(QStringLiteral("Big shop"));
    for (int i = 1; i <= 45; ++i)
        a->addItem(listA, QStringLiteral("Item %1").arg(i), 1);
    // Listens before share() starts, because the progress lines appear while it runs.
    QSignalSpy lines(a->engine.get(), &SyncEngine::statusChanged);
    QVERIFY(a->share(listA));
    QStringList seen;
    // as_const keeps the loop from detaching, and so copying, the spy's list.
    for (const QList<QVariant> &line : std::as_const(lines))
        seen << line.first().toString();
    QVERIFY2(seen.contains(QStringLiteral("Sharing… 20 of 45")), qPrintable(seen.join('|')));
    QVERIFY2(seen.last().startsWith(QStringLiteral("Synced at")), qPrintable(seen.join('|')));
    // The database has just one shared list, so the query needs no condition. One task per item
    // must be on the server, not merely counted on the status line.
    QCOMPARE(RawDav(server->url(), server->user, server->password)
                 .tasks(a->value(QStringLiteral("select href from synclist")).toString())
                 .size(),
             45);
}

void TstSync::tickReachesTheOtherDevice()
{
    QVERIFY(twoDevicesSharing());
    b->tick(b->itemId(listB, QStringLiteral("Bread")), true);
    // The tick is logged as waiting at once, before any sync runs.
    QCOMPARE(SyncLog::pendingChanges(b->db()), 1);
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    const QList<SyncItem> expected { { "Bread", 1, 1 }, { "Milk", 2, 0 } };
    QCOMPARE(a->items(listA), expected);
    // One of two items is ticked, which moves the list from state 1 to 2. A works this out from a
    // tick that came from outside, not from a tap of its own.
    QCOMPARE(a->value(QStringLiteral("select state from shoplist where id = %1").arg(listA)),
             QVariant(2));
}

void TstSync::concurrentEdits_data()
{
    QTest::addColumn<QString>("editA"); // "rename:<name>" or "tick"
    QTest::addColumn<int>("timeA");
    QTest::addColumn<QString>("editB");
    QTest::addColumn<int>("timeB");
    QTest::addColumn<bool>("aSyncsFirst");
    QTest::addColumn<SyncItem>("milk");

    // Both changed the same field, so the later edit at 20 wins. In the next two rows A's edit is
    // the later one and wins whichever side syncs first: the time of the edit decides, not the
    // order of arrival.
    QTest::newRow("rename on both, B later, A syncs first")
        << "rename:Oat milk" << 10 << "rename:Soy milk" << 20 << true
        << SyncItem { "Soy milk", 2, 0 };
    QTest::newRow("rename on both, A later, A syncs first")
        << "rename:Oat milk" << 20 << "rename:Soy milk" << 10 << true
        << SyncItem { "Oat milk", 2, 0 };
    QTest::newRow("rename on both, A later, B syncs first")
        << "rename:Oat milk" << 20 << "rename:Soy milk" << 10 << false
        << SyncItem { "Oat milk", 2, 0 };
    // Different fields do not compete. B's later rename leaves A's earlier tick in place, so the
    // result holds both, with the amount 2 that nobody touched.
    QTest::newRow("tick on A, later rename on B")
        << "tick" << 10 << "rename:Soy milk" << 20 << true << SyncItem { "Soy milk", 2, 1 };
    QTest::newRow("rename on A, later tick on B")
        << "rename:Oat milk" << 10 << "tick" << 20 << false << SyncItem { "Oat milk", 2, 1 };
}

void TstSync::concurrentEdits()
{
    QFETCH(QString, editA);
    QFETCH(int, timeA);
    QFETCH(QString, editB);
    QFETCH(int, timeB);
    QFETCH(bool, aSyncsFirst);
    QFETCH(SyncItem, milk);
    QVERIFY(twoDevicesSharing());

    auto apply = [this](SyncDevice &d, int list, const QString &edit, int when) {
        // The clock is set before the edit, since the edit is stamped with the time it is made at.
        setClock(when);
        // Both devices still call the item Milk here, because neither has synced since the other's
        // edit.
        const int id = d.itemId(list, QStringLiteral("Milk"));
        if (edit == QLatin1String("tick"))
            d.tick(id, true);
        else
            d.rename(id, edit.section(QLatin1Char(':'), 1));
    };
    apply(*a, listA, editA, timeA);
    apply(*b, listB, editB, timeB);
    // Later than both edits, so a merge that used the time of the sync instead of the edit would
    // give wrong winners.
    setClock(30);
    SyncDevice &first = aSyncsFirst ? *a : *b;
    SyncDevice &second = aSyncsFirst ? *b : *a;
    QCOMPARE(first.sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(second.sync(), SyncEngine::Outcome::Synced);
    // The second device merged and sent its result after the first had finished, so the first has
    // to look once more.
    QCOMPARE(first.sync(), SyncEngine::Outcome::Synced);

    const QList<SyncItem> expected { { "Bread", 1, 0 }, milk };
    QList<SyncItem> onA = a->items(listA), onB = b->items(listB);
    std::sort(onA.begin(), onA.end(), [](auto &x, auto &y) { return x.name < y.name; });
    std::sort(onB.begin(), onB.end(), [](auto &x, auto &y) { return x.name < y.name; });
    QList<SyncItem> want = expected;
    std::sort(want.begin(), want.end(), [](auto &x, auto &y) { return x.name < y.name; });
    QCOMPARE(onA, want);
    QCOMPARE(onB, want);
}

void TstSync::deleteAgainstEdit_data()
{
    QTest::addColumn<bool>("bEdits");
    QTest::addColumn<bool>("aSyncsFirst");
    QTest::addColumn<QList<SyncItem>>("expected");
    // Delete and rename happen at the same clock time, so the edit does not win by being later: it
    // wins over a delete as such. The two rows differ in which side reaches the server first.
    QTest::newRow("edit wins, deleting side syncs first")
        << true << true << QList<SyncItem> { { "Milk", 2, 0 }, { "Rye bread", 1, 0 } };
    QTest::newRow("edit wins, editing side syncs first")
        << true << false << QList<SyncItem> { { "Milk", 2, 0 }, { "Rye bread", 1, 0 } };
    // B has no edit of its own to set against the delete, so Bread goes on both sides.
    QTest::newRow("untouched item is deleted")
        << false << true << QList<SyncItem> { { "Milk", 2, 0 } };
}

void TstSync::deleteAgainstEdit()
{
    QFETCH(bool, bEdits);
    QFETCH(bool, aSyncsFirst);
    QFETCH(QList<SyncItem>, expected);
    QVERIFY(twoDevicesSharing());
    setClock(10);
    a->remove(a->itemId(listA, QStringLiteral("Bread")));
    if (bEdits)
        b->rename(b->itemId(listB, QStringLiteral("Bread")), QStringLiteral("Rye bread"));
    SyncDevice &first = aSyncsFirst ? *a : *b;
    SyncDevice &second = aSyncsFirst ? *b : *a;
    QCOMPARE(first.sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(second.sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(first.sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(a->items(listA), expected);
    QCOMPARE(b->items(listB), expected);
    // The losing delete must not stay in the log, or a later sync would send it after all.
    QCOMPARE(SyncLog::pendingChanges(a->db()), 0);
    QCOMPARE(SyncLog::pendingChanges(b->db()), 0);
}

void TstSync::offlineEditsConverge()
{
    QVERIFY(twoDevicesSharing());
    // Stopped after the sharing, so both devices hold the same list and everything from here on
    // has to wait.
    server->stop();
    setClock(10);
    a->rename(a->itemId(listA, QStringLiteral("Milk")), QStringLiteral("Oat milk"));
    a->addItem(listA, QStringLiteral("Apples"), 6);
    setClock(20);
    b->tick(b->itemId(listB, QStringLiteral("Bread")), true);
    // The delete is made at 20 and the rename at 10, so the delete loses although it is the later
    // of the two.
    b->remove(b->itemId(listB, QStringLiteral("Milk"))); // A's rename wins over this delete
    b->addItem(listB, QStringLiteral("Eggs"), 10);

    QCOMPARE(a->sync(), SyncEngine::Outcome::Offline);
    // The network's reason first, then what waits.
    const QString refused = QStringLiteral("Connection refused: %1\n").arg(server->url().host());
    // A has a rename and a new item, which makes 2 waiting; B has a tick, a delete and a new item,
    // which makes 3.
    QCOMPARE(a->engine->status(), refused + QStringLiteral("Offline — 2 changes waiting"));
    QCOMPARE(b->sync(), SyncEngine::Outcome::Offline);
    QCOMPARE(b->engine->status(), refused + QStringLiteral("Offline — 3 changes waiting"));
    // Nothing local was touched by the failed attempts.
    QCOMPARE(a->items(listA).size(), 3);

    QString why;
    // The engines keep the account they were given before, so the server has to come back at the
    // same address with its data.
    QVERIFY2(server->start(&why), qPrintable(why));
    setClock(30);
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    // B takes A's rename and Apples, gives up its delete of Milk and sends the tick and Eggs. A
    // needs the sync after this one to see them.
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    const QList<SyncItem> expected {
        { "Apples", 6, 0 }, { "Bread", 1, 1 }, { "Eggs", 10, 0 }, { "Oat milk", 2, 0 }
    };
    QCOMPARE(a->items(listA), expected);
    QCOMPARE(b->items(listB), expected);
    QCOMPARE(
        a->engine->status(),
        QStringLiteral("Synced at %1").arg(QTime::currentTime().toString(QStringLiteral("HH:mm"))));
}

void TstSync::offlineStatusCountsChanges_data()
{
    QTest::addColumn<bool>("russian");
    QTest::addColumn<int>("changes");
    QTest::addColumn<QString>("status");
    QTest::newRow("en 1") << false << 1 << QStringLiteral("Offline — 1 change waiting");
    QTest::newRow("en 2") << false << 2 << QStringLiteral("Offline — 2 changes waiting");
    // Russian has three plural forms where English has two, and the verb changes as well: one form
    // for 1, one for 3, one for 5.
    QTest::newRow("ru 1") << true << 1 << QStringLiteral("Нет связи — ждёт 1 изменение");
    QTest::newRow("ru 3") << true << 3 << QStringLiteral("Нет связи — ждут 3 изменения");
    QTest::newRow("ru 5") << true << 5 << QStringLiteral("Нет связи — ждут 5 изменений");
    // 21 takes the singular form again, because the last digit decides, so a rule that looks for
    // exactly 1 would fail here.
    QTest::newRow("ru 21") << true << 21 << QStringLiteral("Нет связи — ждёт 21 изменение");
}

void TstSync::offlineStatusCountsChanges()
{
    QFETCH(bool, russian);
    QFETCH(int, changes);
    QFETCH(QString, status);
    QTranslator translator;
    if (russian) {
        // The translation is a separate file, and without it the Russian rows would compare
        // against English text. So they are skipped, while the English rows still run.
        if (!translator.load(KestrovaData::directory() + "kestrova_ru.qm"))
            QSKIP("this build reads its translation from a data directory that has none");
        QCoreApplication::installTranslator(&translator);
    }
    QVERIFY(twoDevicesSharing());
    server->stop();
    // Each added item is one change, so the count on the line equals the number of rounds.
    for (int i = 0; i < changes; ++i)
        a->addItem(listA, QStringLiteral("SyncItem %1").arg(i), 1);
    const SyncEngine::Outcome outcome = a->sync();
    // The status text is composed during the sync, so the translator can go before the checks,
    // which leave the function as soon as one fails.
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(outcome, SyncEngine::Outcome::Offline);
    // Below the network's reason.
    QCOMPARE(a->engine->status().section(QLatin1Char('\n'), -1), status);
}

void TstSync::newItemOnAFreedIdIsANewTask()
{
    QVERIFY(twoDevicesSharing());
    // Bread has the highest id on A; deleting it frees that id for the next item.
    const int bread = a->itemId(listA, QStringLiteral("Bread"));
    a->remove(bread);
    // Proves the premise first: if the new item did not get Bread's old id, the rest would test
    // nothing.
    QCOMPARE(a->addItem(listA, QStringLiteral("Cheese"), 1), bread);
    // The log now holds a delete and a new item for the same id. If the id were taken as identity,
    // this would go out as Bread renamed to Cheese on the old task.
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);
    const QList<SyncItem> expected { { "Cheese", 1, 0 }, { "Milk", 2, 0 } };
    QCOMPARE(b->items(listB), expected);
    // One record for Milk and one for Cheese: B has dropped the record of Bread along with the
    // item.
    QCOMPARE(b->value(QStringLiteral("select count(*) from syncitem")).toInt(), 2);
    // Bread's task is gone from the server, Cheese has a UID of its own.
    QCOMPARE(a->value(QStringLiteral("select count(distinct uid) from syncitem")).toInt(), 2);
}

void TstSync::serverWithoutSyncTokensSyncsByEtags()
{
    DavFakeServer etagsOnly;
    // Passes requests on to the real server but without the sync-collection report, so the engine
    // has to find changes by comparing ETags.
    etagsOnly.setMode(DavFakeServer::Mode::ForwardWithoutSyncCollection);
    etagsOnly.setUpstreamPort(server->port());
    // Both accounts are switched before the list is shared, so that sharing and joining go through
    // the proxy as well.
    for (SyncDevice *d : { a.get(), b.get() })
        d->engine->setAccount(QUrl(etagsOnly.address() + QStringLiteral("/")), server->user,
                              server->password);
    QVERIFY2(twoDevicesSharing(), qPrintable(a->engine->status() + " / " + b->engine->status()));
    const QList<SyncItem> joined { { "Bread", 1, 0 }, { "Milk", 2, 0 } };
    QCOMPARE(b->items(listB), joined);

    setClock(10);
    b->tick(b->itemId(listB, QStringLiteral("Bread")), true);
    // A listing of ETags names what is there, not what has gone. A has to conclude from the
    // missing entry that Milk was deleted.
    b->remove(b->itemId(listB, QStringLiteral("Milk")));
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);
    a->addItem(listA, QStringLiteral("Eggs"), 10);
    // One sync in both directions: A takes B's tick and delete and sends Eggs, which B fetches on
    // the next line.
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);
    const QList<SyncItem> expected { { "Bread", 1, 1 }, { "Eggs", 10, 0 } };
    QCOMPARE(a->items(listA), expected);
    QCOMPARE(b->items(listB), expected);
    // Every report asked for went the ETag way.
    QVERIFY(a->value(QStringLiteral("select token from synclist")).isNull());
}

void TstSync::changesTooLargeForOneAnswerStillCome()
{
    DavFakeServer proxy;
    // The real server still answers behind this proxy, but the data of changed tasks comes back
    // too large to accept in one answer.
    proxy.setMode(DavFakeServer::Mode::ForwardWithHugeChangeData);
    proxy.setUpstreamPort(server->port());
    for (SyncDevice *d : { a.get(), b.get() })
        d->engine->setAccount(QUrl(proxy.address() + QStringLiteral("/")), server->user,
                              server->password);
    QVERIFY2(twoDevicesSharing(), qPrintable(a->engine->status() + " / " + b->engine->status()));
    QCOMPARE(b->items(listB), (QList<SyncItem> { { "Bread", 1, 0 }, { "Milk", 2, 0 } }));

    setClock(10);
    a->tick(a->itemId(listA, QStringLiteral("Milk")), true);
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    // B learns from the report that Milk changed but cannot take the contents from it, and still
    // ends up with the tick.
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(b->items(listB), (QList<SyncItem> { { "Bread", 1, 0 }, { "Milk", 2, 1 } }));
    // Still by sync token: only the data came another way.
    QVERIFY(!b->value(QStringLiteral("select token from synclist")).isNull());
}

void TstSync::refusedUploadIsMergedNextTime()
{
    QVERIFY(twoDevicesSharing());
    const QString collection
        = a->value(QStringLiteral("select href from synclist where listid = %1").arg(listA))
              .toString();
    setClock(10);
    // Written with plain SQL; the change is picked up all the same, so the log does not depend on
    // going through a helper.
    b->exec(QStringLiteral("update purchase set amount = 5 where id = ?"),
            { b->itemId(listB, QStringLiteral("Milk")) });
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);
    // As if B's change landed between A's look at the server and A's upload: A's token is
    // already past it, while A still holds Milk's old ETag.
    a->exec(QStringLiteral("update synclist set token = ? where listid = ?"),
            { QString::fromUtf8(currentToken(collection)), listA });

    setClock(20);
    a->rename(a->itemId(listA, QStringLiteral("Milk")), QStringLiteral("Oat milk"));
    // The counter runs on for the life of the client, so a test takes the difference.
    const int before = a->engine->client()->requestCount();
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    // The report finds nothing because the token is current, so A goes straight to its upload,
    // which the server turns down over the old ETag.
    QCOMPARE(a->engine->client()->requestCount() - before, 2); // the report and a refused PUT
    // A refused upload still counts as a successful sync. A keeps its own rename, does not yet
    // know the amount 5, and the change stays in the log for the next time.
    QCOMPARE(a->items(listA), (QList<SyncItem> { { "Bread", 1, 0 }, { "Oat milk", 2, 0 } }));
    QCOMPARE(SyncLog::pendingChanges(a->db()), 1);

    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);
    // Name from A and amount from B: the upload is merged with what the server holds and does not
    // overwrite it.
    const QList<SyncItem> expected { { "Bread", 1, 0 }, { "Oat milk", 5, 0 } };
    QCOMPARE(a->items(listA), expected);
    QCOMPARE(b->items(listB), expected);
}

void TstSync::renameReachesTheCollection()
{
    QVERIFY(twoDevicesSharing());
    a->exec(QStringLiteral("update shoplist set name = 'Weekend shop' where id = ?"), { listA });
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    // A third device sees the new name among the lists it could join.
    SyncDevice c(QStringLiteral("deviceC"), home.path());
    c.engine->setAccount(server->url(), server->user, server->password);
    // The result arrives by signal, so the spy has to exist before the search starts. The wait is
    // 20 seconds at most.
    QSignalSpy found(c.engine.get(), &SyncEngine::collectionsFound);
    c.engine->findCollections();
    QVERIFY(found.wait(20000));
    const auto lists = found.first().first().value<QList<RemoteCollection>>();
    QCOMPARE(lists.size(), 1);
    QCOMPARE(lists.first().name, QStringLiteral("Weekend shop"));
    // Renamed once: the next sync sends no second rename.
    const int before = a->engine->client()->requestCount();
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    // The one request is the look for changes; sending the name again would make it two.
    QCOMPARE(a->engine->client()->requestCount() - before, 1);
}

void TstSync::renameThereRenamesHere_data()
{
    QTest::addColumn<bool>("fromA"); // which device renames; the other one follows
    QTest::newRow("A renames, B follows") << true;
    QTest::newRow("B renames, A follows") << false;
}

void TstSync::renameThereRenamesHere()
{
    QFETCH(bool, fromA);
    QVERIFY(twoDevicesSharing());
    // Each device's token catches up with its own uploads first.
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    // Otherwise the next report would also bring back the device's own uploads, and the request
    // counts below would not hold.
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);
    SyncDevice *renamer = fromA ? a.get() : b.get();
    SyncDevice *follower = fromA ? b.get() : a.get();
    const int renamerList = fromA ? listA : listB;
    const int followerList = fromA ? listB : listA;
    const QString nameOf = QStringLiteral("select name from shoplist where id = %1");
    renamer->exec(QStringLiteral("update shoplist set name = 'Weekend shop' where id = ?"),
                  { renamerList });
    // The follower has not synced yet; the name now exists on the server and on the renamer.
    QCOMPARE(renamer->sync(), SyncEngine::Outcome::Synced);

    QSignalSpy changed(follower->engine.get(), &SyncEngine::dataChanged);
    const int before = follower->engine->client()->requestCount();
    QCOMPARE(follower->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(follower->value(nameOf.arg(followerList)).toString(), QStringLiteral("Weekend shop"));
    QVERIFY(changed.count() > 0); // pages showing lists read them again
    // Nothing else changed: the name and the token come in one request.
    QCOMPARE(follower->engine->client()->requestCount() - before, 1);
    // Taken, not sent back: the renamer's next sync keeps its name and sends no rename.
    const int renamerBefore = renamer->engine->client()->requestCount();
    QCOMPARE(renamer->sync(), SyncEngine::Outcome::Synced);
    // If the follower had logged the name it took over as an edit of its own, the two devices
    // would send it back and forth.
    QCOMPARE(renamer->engine->client()->requestCount() - renamerBefore, 1);
    QCOMPARE(follower->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(follower->value(nameOf.arg(followerList)).toString(), QStringLiteral("Weekend shop"));

    // Both rename before either syncs: the rename that reaches the server last wins.
    renamer->exec(QStringLiteral("update shoplist set name = 'Mine' where id = ?"),
                  { renamerList });
    // No clock is set here: unlike the fields of an item, the list name is decided by the order of
    // arrival. "Mine" goes out first, "Theirs" replaces it, and the renamer's next sync takes
    // "Theirs" over.
    follower->exec(QStringLiteral("update shoplist set name = 'Theirs' where id = ?"),
                   { followerList });
    QCOMPARE(renamer->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(follower->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(renamer->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(renamer->value(nameOf.arg(renamerList)).toString(), QStringLiteral("Theirs"));
    QCOMPARE(follower->value(nameOf.arg(followerList)).toString(), QStringLiteral("Theirs"));
}

void TstSync::foreignTaskKeepsItsProperties()
{
    QVERIFY(twoDevicesSharing());
    const QString collection
        = a->value(QStringLiteral("select href from synclist where listid = %1").arg(listA))
              .toString();
    // A task as another program might write it: no amount, so it is taken as 1, and with
    // properties that the engine has no use for itself.
    const QByteArray foreign = QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
                                          "PRODID:-//Other//Reminders//EN\r\nBEGIN:VTODO\r\n"
                                          "UID:phone-task-1\r\nDTSTAMP:20261201T090000Z\r\n"
                                          "LAST-MODIFIED:20261201T090000Z\r\nSUMMARY:Butter\r\n"
                                          "PRIORITY:5\r\nX-OTHER-CLIENT-SORT:42\r\n"
                                          "X-APPLE-STRUCTURED-LOCATION;VALUE=URI;"
                                          "X-APPLE-RADIUS=100;X-TITLE=Green Grocer:"
                                          "geo:55.751244,37.618423\r\n"
                                          "END:VTODO\r\nEND:VCALENDAR\r\n");
    const QString path = collection + QStringLiteral("phone-task-1.ics");
    QVERIFY(rawPut(path, foreign));
    // Only B syncs here, so B is the one that edits the foreign task. A first meets it further
    // down, already renamed.
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);
    const QList<SyncItem> expected { { "Bread", 1, 0 }, { "Butter", 1, 0 }, { "Milk", 2, 0 } };
    QCOMPARE(b->items(listB), expected);

    setClock(100);
    b->rename(b->itemId(listB, QStringLiteral("Butter")), QStringLiteral("Salted butter"));
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);
    // iCalendar breaks long lines with CRLF and a space. They are joined again first, or a
    // property split across two lines would not be found.
    const QByteArray stored = rawGet(path).replace("\r\n ", "");
    QVERIFY2(stored.contains("SUMMARY:Salted butter"), stored.constData());
    // The upload has to change the stored task rather than write a new one from the item's fields,
    // or what the other program keeps in it would be lost.
    QVERIFY(stored.contains("PRIORITY:5"));
    QVERIFY(stored.contains("X-OTHER-CLIENT-SORT:42"));
    QVERIFY(stored.contains("UID:phone-task-1"));
    // The list's store travels on it too, in both forms.
    QVERIFY(stored.contains("GEO:55.751244;37.618423"));
    QVERIFY(stored.contains("X-APPLE-PROXIMITY:ARRIVE"));
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    QVERIFY(a->itemId(listA, QStringLiteral("Salted butter")) != 0);
}

void TstSync::unitTravelsWithTheAmount()
{
    QVERIFY(twoDevicesSharing());
    const int milkA = a->itemId(listA, QStringLiteral("Milk"));
    // The address of the task is read once, before the edits; the later reads expect the task to
    // stay at the same place.
    const QString milkPath
        = a->value(QStringLiteral("select href from syncitem where itemid = %1").arg(milkA))
              .toString();
    QVERIFY(!milkPath.isEmpty());
    // The task as the server holds it, lines unfolded.
    const auto taskOfMilk = [&] { return rawGet(milkPath).replace("\r\n ", ""); };

    setClock(10);
    a->setUnit(milkA, QStringLiteral("1 l"));
    // The unit goes into the log like an amount, as one change.
    QCOMPARE(SyncLog::pendingChanges(a->db()), 1);
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(SyncLog::pendingChanges(a->db()), 0);
    QByteArray task = taskOfMilk();
    QVERIFY2(task.contains("X-KESTROVA-UNIT:1 l"), task.constData());
    // Other clients show the unit in the description.
    QVERIFY2(task.contains("DESCRIPTION:1 l"), task.constData());
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);
    const int milkB = b->itemId(listB, QStringLiteral("Milk"));
    QCOMPARE(b->unit(milkB), QStringLiteral("1 l"));
    QCOMPARE(b->items(listB), a->items(listA));

    // Changed there, cleared here later: each reaches the other side, and a cleared unit
    // takes its description with it.
    setClock(20);
    // B changes a unit that it got from A, so the value has to travel in the other direction as
    // well.
    b->setUnit(milkB, QStringLiteral("2 l"));
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(a->unit(milkA), QStringLiteral("2 l"));
    QVERIFY(taskOfMilk().contains("DESCRIPTION:2 l"));
    setClock(30);
    // An empty unit means none. The property has to be removed from the task, since just leaving
    // it alone would keep "2 l" on the server.
    a->setUnit(milkA, QString());
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    task = taskOfMilk();
    // (The store's alarm has a description of its own; the task has none left.)
    QVERIFY2(!task.contains("X-KESTROVA-UNIT") && !task.contains("DESCRIPTION:2 l"),
             task.constData());
    // The one that is left belongs to the alarm; two would mean that the task kept its own.
    QCOMPARE(task.count("DESCRIPTION:"), 1);
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(b->unit(milkB), QString());
    // Applying what the server said is no edit of this device's own.
    QCOMPARE(SyncLog::pendingChanges(b->db()), 0);
    QCOMPARE(SyncLog::pendingChanges(a->db()), 0);
}

void TstSync::unitAndAmountMergeAsOne_data()
{
    QTest::addColumn<int>("unitAt"); // A sets the unit "pack" then
    QTest::addColumn<int>("amountAt"); // B sets the amount 5 then
    QTest::addColumn<int>("amount");
    QTest::addColumn<QString>("unit");
    // A's unit at 20 beats B's amount at 10, so the amount stays 2 although B had set it to 5.
    // Merged one by one as name and tick are, the two would give 5 with "pack", a quantity that
    // neither side entered.
    QTest::newRow("unit later: A's amount and unit") << 20 << 10 << 2 << "pack";
    // The other way round: B's 5 wins and A's "pack" is dropped with the amount it belonged to.
    QTest::newRow("amount later: B's amount, no unit") << 10 << 20 << 5 << "";
}

void TstSync::unitAndAmountMergeAsOne()
{
    QFETCH(int, unitAt);
    QFETCH(int, amountAt);
    QFETCH(int, amount);
    QFETCH(QString, unit);
    QVERIFY(twoDevicesSharing());
    const int milkA = a->itemId(listA, QStringLiteral("Milk"));
    const int milkB = b->itemId(listB, QStringLiteral("Milk"));
    // In the first row the clock goes from 20 back to 10. That does no harm, since each edit is
    // made in the database of a different device.
    setClock(unitAt);
    a->setUnit(milkA, QStringLiteral("pack"));
    setClock(amountAt);
    b->exec(QStringLiteral("update purchase set amount = 5 where id = ?"), { milkB });
    setClock(40);
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    // The ids are local, so each device is asked about its own Milk.
    for (SyncDevice *d : { a.get(), b.get() }) {
        const int id = d == a.get() ? milkA : milkB;
        QCOMPARE(d->value(QStringLiteral("select amount from purchase where id = %1").arg(id)),
                 QVariant(amount));
        QCOMPARE(d->unit(id), unit);
    }
}

void TstSync::accountProblemsGiveStatusLines_data()
{
    QTest::addColumn<QString>("address"); // empty: the test server's
    QTest::addColumn<QString>("password"); // empty: the right one
    QTest::addColumn<QString>("status");
    QTest::newRow("wrong password") << ""
                                    << "wrong"
                                    << "Sign-in refused (401)";
    // Plain HTTP to this machine gets as far as a connection attempt, whereas the row below is
    // stopped before anything is sent.
    QTest::newRow("nothing listens there") << "http://127.0.0.1:1/"
                                           << ""
                                           << "Connection refused: 127.0.0.1\nOffline";
    // With plain HTTP the password could be read on the way, so the address is refused without a
    // request.
    QTest::newRow("plain HTTP to a remote host") << "http://calendar.example.com/"
                                                 << ""
                                                 << "Not sent: this address needs https://";
    QTest::newRow("not a CalDAV server") << "ftp://127.0.0.1/"
                                         << ""
                                         << "Server error: Unsafe";
}

void TstSync::accountProblemsGiveStatusLines()
{
    QFETCH(QString, address);
    QFETCH(QString, password);
    QFETCH(QString, status);
    // The list is not shared beforehand: here sharing itself is the step that meets the bad
    // account.
    const int list = a->addList(QStringLiteral("Weekly"));
    a->addItem(list, QStringLiteral("Milk"), 1);
    a->engine->setAccount(address.isEmpty() ? server->url() : QUrl(address), server->user,
                          password.isEmpty() ? server->password : password);
    QVERIFY(!a->share(list));
    // The table gives just the beginning of the line, since what follows can vary with the
    // network's wording.
    QVERIFY2(a->engine->status().startsWith(status), qPrintable(a->engine->status()));
    // A failed share must leave the list as an ordinary local one, or it would later be synced
    // with a collection that was never made.
    QVERIFY(!SyncLog::isShared(list, a->db()));
    const QList<SyncItem> untouched { { "Milk", 1, 0 } };
    QCOMPARE(a->items(list), untouched);
}

void TstSync::hostileServerCostsOnlyAStatusLine_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("statusLine");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("status");
    // Cut off in the middle of a tag, under a status that promises a good answer. The parser has
    // to notice, not the HTTP layer.
    QTest::newRow("garbage XML") << int(DavFakeServer::Mode::Canned)
                                 << QByteArray("HTTP/1.1 207 Multi-Status")
                                 << QByteArray("<d:multistatus xmlns:d=\"DAV:\"><d:response><d:hr")
                                 << "Server error:";
    // The length is given because the text starts with a zero byte, where the constructor without
    // a length would stop.
    QTest::newRow("not XML at all")
        << int(DavFakeServer::Mode::Canned) << QByteArray("HTTP/1.1 207 Multi-Status")
        << QByteArray("\x00\xff\xfe garbage", 12) << "Server error:";
    QTest::newRow("huge body") << int(DavFakeServer::Mode::Huge) << QByteArray() << QByteArray()
                               << "Server error: answer too large";
    QTest::newRow("connection reset")
        << int(DavFakeServer::Mode::Reset) << QByteArray() << QByteArray() << "Connection";
    QTest::newRow("server error") << int(DavFakeServer::Mode::Canned)
                                  << QByteArray("HTTP/1.1 500 Internal Server Error")
                                  << QByteArray("oops") << "Server error: 500";
}

void TstSync::hostileServerCostsOnlyAStatusLine()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, statusLine);
    QFETCH(QByteArray, body);
    QFETCH(QString, status);
    QVERIFY(twoDevicesSharing());
    setClock(10);
    // Leaves one change waiting, so the sync has something it could lose or wrongly mark as sent.
    a->tick(a->itemId(listA, QStringLiteral("Milk")), true);
    const QList<SyncItem> before = a->items(listA);
    // A picture of the sync records to compare afterwards. ifnull() is needed because joining with
    // NULL makes the whole text NULL, and group_concat() would then leave that row out unnoticed.
    const QVariant records = a->value(QStringLiteral(
        "select group_concat(uid || etag || basename || ifnull(modified, ''), '|') from "
        "syncitem"));

    DavFakeServer fake;
    fake.setMode(DavFakeServer::Mode(mode));
    fake.setAnswer(statusLine, "Content-Type: application/xml\r\n", body);
    a->engine->setAccount(QUrl(fake.address()), server->user, server->password);
    // The rows end in different outcomes, so the test asks just that it was no success and leaves
    // the kind to the status line.
    QVERIFY(a->sync() != SyncEngine::Outcome::Synced);
    QVERIFY2(a->engine->status().startsWith(status), qPrintable(a->engine->status()));
    // Makes sure the fake was reached; otherwise the unchanged data below would prove nothing.
    QVERIFY(fake.requestCount() > 0);
    QCOMPARE(a->items(listA), before);
    // A damaged record would do its harm later: with a wrong ETag or address the next sync could
    // not match the tasks on the server.
    QCOMPARE(a->value(QStringLiteral(
                 "select group_concat(uid || etag || basename || ifnull(modified, ''), '|') "
                 "from syncitem")),
             records);

    // Back on the real server the waiting tick still goes.
    a->engine->setAccount(server->url(), server->user, server->password);
    QCOMPARE(a->sync(), SyncEngine::Outcome::Synced);
    QCOMPARE(b->sync(), SyncEngine::Outcome::Synced);
    // The picture was taken after the tick, so B matches it only if the tick survived the failed
    // sync and was sent.
    QCOMPARE(b->items(listB), before);
}

KESTROVA_TEST_MAIN(TstSync)
#include "tst_sync.moc"
