// Shared lists against a local Radicale: joining a list of 500 items, and an incremental sync
// with one changed item on each side. Each figure is given with its HTTP requests and beside a
// baseline from the same run: one bare PROPFIND through QNetworkAccessManager to the same
// server.
// Run: build with -DKESTROVA_BUILD_BENCH=ON, then
//   QT_QPA_PLATFORM=offscreen build/bench/bench_sync
#include "database.h"
#include "radicaleserver.h"
#include "syncengine.h"
#include "synclog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

constexpr int items = 500;

struct Device
{
    Device(const QString &name, const QString &folder, const RadicaleServer &server)
        : connection(name)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(folder + QLatin1Char('/') + name + QStringLiteral(".db"));
        db.open();
        KestrovaDb::createTables(db);
        engine = std::make_unique<SyncEngine>(name);
        engine->setAccount(server.url(), server.user, server.password);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(connection); }
    QString connection;
    std::unique_ptr<SyncEngine> engine;
};

// Runs the event loop until signal fires (or 60 s pass); false on time-out.
template<typename Signal> bool waitFor(SyncEngine *engine, Signal signal)
{
    QEventLoop loop;
    bool fired = false;
    auto c = QObject::connect(engine, signal, &loop, [&] {
        fired = true;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(c);
    return fired;
}

double barePropfindMs(const RadicaleServer &server)
{
    QNetworkAccessManager net;
    QNetworkRequest request(server.url());
    request.setRawHeader("Authorization",
                         "Basic " + (server.user + ':' + server.password).toUtf8().toBase64());
    request.setRawHeader("Depth", "0");
    QElapsedTimer timer;
    timer.start();
    QNetworkReply *reply = net.sendCustomRequest(request, "PROPFIND");
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const double ms = timer.nsecsElapsed() / 1e6;
    delete reply;
    return ms;
}

void report(const char *what, double ms, int requests, double baselineMs)
{
    std::printf("%-46s %9.1f ms  %4d requests   baseline %7.2f ms   ratio %.1f\n", what, ms,
                requests, baselineMs, ms / baselineMs);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    RadicaleServer server;
    QString why;
    if (!server.start(&why)) {
        std::fprintf(stderr, "bench_sync: Radicale did not start: %s\n", qPrintable(why));
        return 1;
    }
    Device a(QStringLiteral("benchA"), folder.path(), server);
    Device b(QStringLiteral("benchB"), folder.path(), server);

    // A shares a list of 500 items bound to a store with coordinates.
    {
        QSqlDatabase db = a.db();
        db.transaction();
        QSqlQuery q(db);
        q.exec(QStringLiteral("insert into magazin values (1, 'Market', NULL, NULL)"));
        q.exec(QStringLiteral("insert into gpscoord values (1, 52.52, 13.405, 0)"));
        q.exec(QStringLiteral("insert into shoplist values (1, 'Big list', 1, 1)"));
        q.prepare(QStringLiteral("insert into purchase values (?, ?, 1, ?, 0)"));
        for (int i = 1; i <= items; ++i) {
            q.addBindValue(i);
            q.addBindValue(QStringLiteral("Item %1").arg(i));
            q.addBindValue(1 + i % 5);
            q.exec();
        }
        db.commit();
    }
    const double baseline = barePropfindMs(server);

    a.engine->share(1);
    if (!waitFor(a.engine.get(), &SyncEngine::finished)
        || a.engine->lastOutcome() != SyncEngine::Outcome::Synced) {
        std::fprintf(stderr, "bench_sync: sharing failed: %s\n", qPrintable(a.engine->status()));
        return 1;
    }

    // B finds and joins it; discovery is counted apart, as it happens once per account.
    int before = b.engine->client()->requestCount();
    QList<RemoteCollection> found;
    QObject::connect(b.engine.get(), &SyncEngine::collectionsFound,
                     [&found](const QList<RemoteCollection> &f) { found = f; });
    b.engine->findCollections();
    if (!waitFor(b.engine.get(), &SyncEngine::collectionsFound) || found.isEmpty()) {
        std::fprintf(stderr, "bench_sync: no collection found: %s\n",
                     qPrintable(b.engine->status()));
        return 1;
    }
    const int discoveryRequests = b.engine->client()->requestCount() - before;
    before = b.engine->client()->requestCount();
    QElapsedTimer timer;
    timer.start();
    b.engine->join(found.first().href, found.first().name);
    if (!waitFor(b.engine.get(), &SyncEngine::joined)) {
        std::fprintf(stderr, "bench_sync: join failed: %s\n", qPrintable(b.engine->status()));
        return 1;
    }
    const double joinMs = timer.nsecsElapsed() / 1e6;
    const int joinRequests = b.engine->client()->requestCount() - before;
    QSqlQuery count(b.db());
    count.exec(QStringLiteral("select count(*) from purchase"));
    count.next();

    std::printf("Radicale on 127.0.0.1, %d items\n", items);
    std::printf("discovery (once per account): %d requests\n", discoveryRequests);
    report("join a list of 500 items", joinMs, joinRequests, baseline);
    std::printf("  items on B after joining: %d\n", count.value(0).toInt());

    // One change on each side, then each syncs once.
    QSqlQuery edit(a.db());
    edit.exec(QStringLiteral("update purchase set name = 'Renamed' where id = 7"));
    SyncLog::itemTouched(7, a.db());
    QSqlQuery tick(b.db());
    tick.exec(QStringLiteral("select id from purchase where name = 'Item 99'"));
    tick.next();
    const int bItem = tick.value(0).toInt();
    tick.exec(QStringLiteral("update purchase set checkstate = 1 where id = %1").arg(bItem));
    SyncLog::itemTouched(bItem, b.db());

    for (Device *d : { &a, &b }) {
        before = d->engine->client()->requestCount();
        timer.restart();
        d->engine->syncNow();
        waitFor(d->engine.get(), &SyncEngine::finished);
        const double ms = timer.nsecsElapsed() / 1e6;
        const QByteArray label = d == &a ? "incremental sync, A (its rename up)"
                                         : "incremental sync, B (A's rename down, tick up)";
        report(label.constData(), ms, d->engine->client()->requestCount() - before, baseline);
    }
    before = a.engine->client()->requestCount();
    timer.restart();
    a.engine->syncNow();
    waitFor(a.engine.get(), &SyncEngine::finished);
    report("incremental sync, A (B's tick down)", timer.nsecsElapsed() / 1e6,
           a.engine->client()->requestCount() - before, baseline);
    timer.restart();
    before = a.engine->client()->requestCount();
    a.engine->syncNow();
    waitFor(a.engine.get(), &SyncEngine::finished);
    report("sync with nothing changed", timer.nsecsElapsed() / 1e6,
           a.engine->client()->requestCount() - before, baseline);
    QSqlQuery check(a.db());
    check.exec(QStringLiteral("select checkstate from purchase where name = 'Item 99'"));
    check.next();
    std::printf("  A sees B's tick: %s\n", check.value(0).toInt() == 1 ? "yes" : "no");
    return 0;
}
