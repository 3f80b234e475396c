// One handset for the randomized sync test, as a process of its own so the test can kill it at
// any moment and start it again on the same database file. It reads one command per line on
// standard input and answers each with one line on standard output: "ok" and a JSON object, or
// "err" and a reason. Fields are separated by tabs; the second field of every command is the
// time the operation happens at (milliseconds since the epoch, or "-" for the real clock).
//
//   add     <t> <list> <item> <amount>     item: a name, or the start of one
//   rename  <t> <list> <item> <new name>
//   amount  <t> <list> <item> <n>
//   tick    <t> <list> <item>              untick: the same
//   delete  <t> <list> <item>
//   newlist <t> <name> <store> <lat> <lon>
//   listname <t> <list> <new name>
//   store   <t> <list> <store> <lat> <lon>  binds to this device's store of that name or makes it
//   share   <t> <list>                     unshare: the same
//   join    <t> <collection name>
//   sync    <t>                            answers when the engine is idle, with the outcome
//   syncthen <t> <ms> <command...>         starts a sync and runs the command after ms; says
//                                          whether the sync was still running then
//   dump    <t>                            every list with its store and items
//   check   <t>                            pragma integrity_check
//
// Rows are written with plain SQL on the program's tables, as its pages write them; the sync
// learns of the changes from the database alone.
#include "database.h"
#include "listlogic.h"
#include "syncengine.h"
#include "synclog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

const QString connectionName = QStringLiteral("device");
const int engineWaitMs = 60000;

QSqlDatabase db()
{
    return QSqlDatabase::database(connectionName);
}

// The one place the sync's clock is set: every write and every sync happens at the time the
// test gave its operation.
void useClock(const QDateTime &at)
{
    SyncLog::setClock(db(), at);
}

struct Failure
{
    QString why;
};

QSqlQuery run(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(db());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw Failure { sql + QStringLiteral(": ") + q.lastError().text() };
    return q;
}

// A name given in full or as its start; the test's names carry a stable key in front, so the
// start finds a row whatever its latest version is. Two rows for one key are a fault.
int findOne(const QString &table, const QString &where, const QVariantList &values,
            const QString &what)
{
    QSqlQuery q
        = run(QStringLiteral("select id from %1 where %2 order by id").arg(table, where), values);
    QList<int> ids;
    while (q.next())
        ids << q.value(0).toInt();
    if (ids.isEmpty())
        throw Failure { QStringLiteral("no %1").arg(what) };
    if (ids.size() > 1)
        throw Failure { QStringLiteral("%1 rows for %2").arg(ids.size()).arg(what) };
    return ids.first();
}

int listId(const QString &name)
{
    return findOne(QStringLiteral("shoplist"), QStringLiteral("substr(name, 1, ?) = ?"),
                   { name.size(), name }, QStringLiteral("list ") + name);
}

int itemId(int list, const QString &name)
{
    return findOne(QStringLiteral("purchase"),
                   QStringLiteral("shoplistid = ? and substr(name, 1, ?) = ?"),
                   { list, name.size(), name }, QStringLiteral("item ") + name);
}

// As the pages do after a change of items: the list's state follows its check flags.
void updateState(int list)
{
    QSqlQuery q
        = run(QStringLiteral("select checkstate from purchase where shoplistid = ?"), { list });
    QList<int> checks;
    while (q.next())
        checks << (q.value(0).toBool() ? 1 : 0);
    run(QStringLiteral("update shoplist set state = ? where id = ?"),
        { ListLogic::deriveState(checks), list });
}

int storeNamed(const QString &name, double lat, double lon)
{
    QSqlQuery q
        = run(QStringLiteral("select id from magazin where name = ? order by id"), { name });
    if (q.next())
        return q.value(0).toInt();
    const int id = KestrovaDb::nextId(KestrovaDb::IdTable::Magazin, db());
    run(QStringLiteral("insert into magazin values (?, ?, NULL, NULL)"), { id, name });
    run(QStringLiteral("insert into gpscoord values (?, ?, ?, 0)"), { id, lat, lon });
    return id;
}

// Runs the event loop until the engine has nothing queued or running.
void waitIdle(SyncEngine &engine)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!engine.isBusy() || clock.elapsed() > engineWaitMs)
            loop.quit();
    });
    poll.start();
    if (engine.isBusy())
        loop.exec();
    if (engine.isBusy())
        throw Failure { QStringLiteral("the engine is still busy after %1 ms").arg(engineWaitMs) };
}

QString outcomeName(SyncEngine::Outcome outcome)
{
    switch (outcome) {
    case SyncEngine::Outcome::None:
        return QStringLiteral("None");
    case SyncEngine::Outcome::Synced:
        return QStringLiteral("Synced");
    case SyncEngine::Outcome::Offline:
        return QStringLiteral("Offline");
    case SyncEngine::Outcome::Refused:
        return QStringLiteral("Refused");
    case SyncEngine::Outcome::ServerError:
        return QStringLiteral("ServerError");
    }
    return QString();
}

class Device
{
public:
    explicit Device(SyncEngine &e)
        : engine(e)
    {
    }

    QJsonObject command(const QStringList &f)
    {
        if (f.size() < 2)
            throw Failure { QStringLiteral("no time") };
        const QString &verb = f[0];
        useClock(f[1] == QLatin1String("-")
                     ? QDateTime()
                     : QDateTime::fromMSecsSinceEpoch(f[1].toLongLong(), Qt::UTC));
        auto arg = [&f](int i) {
            if (i + 2 >= f.size())
                throw Failure { QStringLiteral("too few fields") };
            return f[i + 2];
        };
        QJsonObject answer;
        if (verb == QLatin1String("add")) {
            const int list = listId(arg(0));
            write([&] {
                const int id = KestrovaDb::nextId(KestrovaDb::IdTable::Purchase, db());
                run(QStringLiteral("insert into purchase values (?, ?, ?, ?, 0)"),
                    { id, arg(1), list, arg(2).toInt() });
                updateState(list);
            });
        } else if (verb == QLatin1String("rename")) {
            const int id = itemId(listId(arg(0)), arg(1));
            write([&] {
                run(QStringLiteral("update purchase set name = ? where id = ?"), { arg(2), id });
            });
        } else if (verb == QLatin1String("amount")) {
            const int id = itemId(listId(arg(0)), arg(1));
            write([&] {
                run(QStringLiteral("update purchase set amount = ? where id = ?"),
                    { arg(2).toInt(), id });
            });
        } else if (verb == QLatin1String("tick") || verb == QLatin1String("untick")) {
            const int list = listId(arg(0));
            const int id = itemId(list, arg(1));
            write([&] {
                run(QStringLiteral("update purchase set checkstate = ? where id = ?"),
                    { verb == QLatin1String("tick") ? 1 : 0, id });
                updateState(list);
            });
        } else if (verb == QLatin1String("delete")) {
            const int list = listId(arg(0));
            const int id = itemId(list, arg(1));
            write([&] {
                run(QStringLiteral("delete from purchase where id = ?"), { id });
                updateState(list);
            });
        } else if (verb == QLatin1String("newlist")) {
            write([&] {
                const int store = storeNamed(arg(1), arg(2).toDouble(), arg(3).toDouble());
                const int id = KestrovaDb::nextId(KestrovaDb::IdTable::Shoplist, db());
                run(QStringLiteral("insert into shoplist values (?, ?, ?, %1)")
                        .arg(int(ListLogic::ActiveUnchecked)),
                    { id, arg(0), store });
            });
        } else if (verb == QLatin1String("listname")) {
            const int list = listId(arg(0));
            write([&] {
                run(QStringLiteral("update shoplist set name = ? where id = ?"), { arg(1), list });
            });
        } else if (verb == QLatin1String("store")) {
            const int list = listId(arg(0));
            write([&] {
                const int store = storeNamed(arg(1), arg(2).toDouble(), arg(3).toDouble());
                run(QStringLiteral("update shoplist set magazinid = ? where id = ?"),
                    { store, list });
            });
        } else if (verb == QLatin1String("share")) {
            engine.share(listId(arg(0)));
            waitIdle(engine);
            answer.insert(QStringLiteral("outcome"), outcomeName(engine.lastOutcome()));
        } else if (verb == QLatin1String("unshare")) {
            engine.unshare(listId(arg(0)));
            waitIdle(engine);
        } else if (verb == QLatin1String("join")) {
            answer.insert(QStringLiteral("list"), join(arg(0)));
            answer.insert(QStringLiteral("outcome"), outcomeName(engine.lastOutcome()));
        } else if (verb == QLatin1String("sync")) {
            engine.syncNow();
            waitIdle(engine);
            answer.insert(QStringLiteral("outcome"), outcomeName(engine.lastOutcome()));
        } else if (verb == QLatin1String("syncthen")) {
            // The command lands while the sync waits for the server, as a user's edit would.
            const int delay = arg(0).toInt();
            const QStringList then = f.mid(3);
            engine.syncNow();
            QString thenError;
            bool ran = false;
            bool duringSync = false;
            QTimer::singleShot(delay, [&] {
                duringSync = engine.isBusy();
                try {
                    command(then);
                } catch (const Failure &failure) {
                    thenError = failure.why;
                }
                ran = true;
            });
            QElapsedTimer clock;
            clock.start();
            while (!ran || engine.isBusy()) {
                QEventLoop loop;
                QTimer::singleShot(1, &loop, &QEventLoop::quit);
                loop.exec();
                if (clock.elapsed() > engineWaitMs)
                    throw Failure { QStringLiteral("the engine is still busy") };
            }
            if (!thenError.isEmpty())
                throw Failure { thenError };
            answer.insert(QStringLiteral("outcome"), outcomeName(engine.lastOutcome()));
            answer.insert(QStringLiteral("duringSync"), duringSync);
        } else if (verb == QLatin1String("dump")) {
            answer.insert(QStringLiteral("lists"), dump());
        } else if (verb == QLatin1String("check")) {
            QSqlQuery q = run(QStringLiteral("pragma integrity_check"));
            answer.insert(QStringLiteral("integrity"),
                          q.next() ? q.value(0).toString() : QString());
        } else {
            throw Failure { QStringLiteral("unknown command ") + verb };
        }
        return answer;
    }

private:
    template<typename Work> void write(Work work)
    {
        QSqlDatabase d = db();
        if (!d.transaction())
            throw Failure { QStringLiteral("no transaction: ") + d.lastError().text() };
        try {
            work();
        } catch (...) {
            d.rollback();
            throw;
        }
        if (!d.commit())
            throw Failure { QStringLiteral("commit: ") + d.lastError().text() };
    }

    int join(const QString &name)
    {
        QList<RemoteCollection> found;
        bool answered = false;
        auto c = QObject::connect(&engine, &SyncEngine::collectionsFound,
                                  [&](const QList<RemoteCollection> &lists) {
                                      found = lists;
                                      answered = true;
                                  });
        engine.findCollections();
        waitIdle(engine);
        QObject::disconnect(c);
        if (!answered)
            throw Failure { QStringLiteral("no collections: ") + engine.status() };
        for (const RemoteCollection &collection : std::as_const(found)) {
            if (collection.name != name)
                continue;
            int joined = 0;
            auto j = QObject::connect(&engine, &SyncEngine::joined, [&](int id) { joined = id; });
            engine.join(collection.href, collection.name);
            waitIdle(engine);
            QObject::disconnect(j);
            if (!joined)
                throw Failure { QStringLiteral("join failed: ") + engine.status() };
            return joined;
        }
        throw Failure { QStringLiteral("no collection named ") + name };
    }

    QJsonArray dump()
    {
        QJsonArray lists;
        QSqlQuery l = run(QStringLiteral(
            "select s.id, s.name, m.name, g.latitude, g.longitude, (select count(*) from magazin "
            "o where o.name = m.name) from shoplist s left join magazin m on m.id = s.magazinid "
            "left join gpscoord g on g.id = m.id order by s.name"));
        while (l.next()) {
            QJsonObject list;
            list.insert(QStringLiteral("name"), l.value(1).toString());
            list.insert(QStringLiteral("store"), l.value(2).toString());
            list.insert(QStringLiteral("lat"), l.value(3).toDouble());
            list.insert(QStringLiteral("lon"), l.value(4).toDouble());
            list.insert(QStringLiteral("storesOfThatName"), l.value(5).toInt());
            QJsonArray items;
            QSqlQuery i = run(QStringLiteral("select name, amount, checkstate from purchase where "
                                             "shoplistid = ? order by name, amount, checkstate"),
                              { l.value(0).toInt() });
            while (i.next()) {
                items.append(QStringLiteral("%1 x%2%3")
                                 .arg(i.value(0).toString())
                                 .arg(i.value(1).toInt())
                                 .arg(i.value(2).toBool() ? QStringLiteral(" bought") : QString()));
            }
            list.insert(QStringLiteral("items"), items);
            lists.append(list);
        }
        return lists;
    }

    SyncEngine &engine;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: kestrova_syncdevice DATABASE SERVER USER PASSWORD\n");
        return 2;
    }
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    d.setDatabaseName(args[1]);
    if (!d.open()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(args[1]));
        return 1;
    }
    KestrovaDb::createTables(d);

    SyncEngine engine(connectionName);
    engine.setSettleInterval(0);
    engine.setAccount(QUrl(args[2]), args[3], args[4]);
    Device device(engine);

    QByteArray input;
    QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            app.quit();
            return;
        }
        input.append(buffer, got);
        // One command at a time: the test waits for each answer before it sends the next.
        notifier.setEnabled(false);
        int end;
        while ((end = input.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(input.left(end));
            input.remove(0, end + 1);
            QByteArray answer;
            try {
                const QJsonObject result = device.command(line.split(QLatin1Char('\t')));
                answer = "ok " + QJsonDocument(result).toJson(QJsonDocument::Compact);
            } catch (const Failure &failure) {
                answer = "err " + failure.why.simplified().toUtf8();
            }
            answer += '\n';
            std::fwrite(answer.constData(), 1, size_t(answer.size()), stdout);
            std::fflush(stdout);
        }
        notifier.setEnabled(true);
    });
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return app.exec();
}
