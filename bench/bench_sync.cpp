// Shared lists against a local Radicale: joining a list of 500 and of 5,000 items, sharing 500
// items, an incremental sync with one change on each side, and a sync with nothing changed at
// 500 and 5,000 items. Each figure stands beside a bare client in the same run: one warm
// QNetworkAccessManager sending the HTTP requests that work needs and nothing else, so the
// ratio is what the engine adds to the traffic itself. Runs alternate between the engine and
// the bare client; ratios are taken per pair.
// Wall time runs from the call to the engine's signal. Client CPU is getrusage(RUSAGE_SELF),
// user plus system over the same window: every thread of this process (Qt's network thread
// too), none of Radicale's, and nothing while the process waits on the server.
// Run: build with -DKESTROVA_BUILD_BENCH=ON (a release build for figures worth quoting), then
//   QT_QPA_PLATFORM=offscreen build/bench/bench_sync [runs]
#include "benchclock.h"
#include "database.h"
#include "radicaleserver.h"
#include "syncengine.h"
#include "vtodo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

int runs = 7;
QString folderPath;
RadicaleServer *radicale = nullptr; // stopped on the way out, whichever way that is

// Adds user and system time, seconds and microseconds apart: 1 s 250,000 µs of user plus 0 s
// 50,000 µs of system time gives 1000 + 300 = 1300 ms. The figure counts from the start of the
// process, so only the difference of two readings means something, which is how measure() uses it.
double processCpuMs()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3
        + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// std::exit() runs no destructors of main's locals, so the server has to be stopped by hand here.
// Before main has set the pointer there is nothing to stop, hence the null test.
[[noreturn]] void die(const QString &why)
{
    std::fprintf(stderr, "bench_sync: %s\n", qPrintable(why));
    if (radicale)
        radicale->stop();
    std::exit(1);
}

// The bare client: the requests a sync needs, sent one at a time, answers not parsed.
class BareDav
{
public:
    struct Answer
    {
        int status = 0;
        QByteArray body;
        QByteArray etag;
    };

    // The login is encoded once and sent with each request, so no request costs an extra round
    // trip for a 401 challenge.
    explicit BareDav(const RadicaleServer &server)
        : base(server.url())
        , authorization("Basic " + (server.user + ':' + server.password).toUtf8().toBase64())
    {
        // The same policy as the program's client, so neither side gets a cache the other has not.
        net.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        net.setCache(nullptr);
    }

    // Sends one request and blocks in a local event loop until its reply is finished. There is no
    // time-out here. A redirect is not followed: its 3xx status goes back to the caller like any
    // other.
    Answer send(const QByteArray &verb, const QString &path, const QByteArray &body = {},
                const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        // Paths are passed from the server's root, such as "/user/bench-500/", so resolving
        // replaces the path of the base URL. An empty path would resolve to the base URL itself.
        QNetworkRequest request(base.resolved(QUrl(path)));
        request.setRawHeader("Authorization", authorization);
        if (!body.isEmpty())
            request.setRawHeader("Content-Type", "application/xml; charset=utf-8");
        // These come after the default Content-Type because setRawHeader() replaces a header that
        // is already set; that is how the calendar uploads turn application/xml into
        // text/calendar.
        for (const auto &h : headers)
            request.setRawHeader(h.first, h.second);
        ++requests;
        QNetworkReply *reply = net.sendCustomRequest(request, verb, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // finished is emitted for failed requests too, so the loop ends either way.
        loop.exec();
        Answer a;
        // Without an HTTP answer, as when the connection is refused, the attribute is empty and
        // toInt() gives 0, which fails the callers' status checks just as a wrong code would.
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.body = reply->readAll();
        a.etag = reply->rawHeader("ETag");
        // Direct deletion works because the loop has returned and no slot of the reply is still
        // running; the body and the ETag were copied out before it.
        delete reply;
        return a;
    }

    int requests = 0;

private:
    QNetworkAccessManager net;
    QUrl base;
    QByteArray authorization;
};

// Asks for the sync token without listing any items. Sent with Depth 0, it is the cheapest way to
// learn whether a collection has changed.
const QByteArray listStateBody = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                 "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:displayname/>"
                                 "<d:sync-token/></d:prop></d:propfind>";
const QByteArray etagsBody = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                             "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:displayname/><d:getetag/>"
                             "</d:prop></d:propfind>";

// An empty token asks for the whole collection, a stored one for what changed since it was given
// out. Asking for calendar-data as well brings the tasks themselves in the same answer, so no GET
// per item follows; that is why a bare join needs only two requests.
QByteArray syncCollectionBody(const QByteArray &token)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<d:sync-collection xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
           "<d:sync-token>"
        + token
        + "</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/><c:calendar-data/>"
          "</d:prop></d:sync-collection>";
}

QByteArray mkcalendarBody(const QString &name)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<c:mkcalendar xmlns:d=\"DAV:\" "
           "xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:set><d:prop>"
           "<d:displayname>"
        + name.toHtmlEscaped().toUtf8()
        + "</d:displayname><c:supported-calendar-component-set><c:comp name=\"VTODO\"/>"
          "</c:supported-calendar-component-set></d:prop></d:set></c:mkcalendar>";
}

// A multistatus read for the bench's own checks (never inside a timed window): each response's
// href with its display name and ETag, and the collection's sync token.
struct Listing
{
    struct Row
    {
        QString href, name, uid;
        QByteArray etag;
    };
    // One row per response element, the collection's own included when the server lists it;
    // callers tell that row by its trailing slash or its missing UID.
    QList<Row> rows;
    QByteArray syncToken;
};

// Walks the XML once, filling one row between the start and the end of each response element.
// Names are compared without their prefix, so the server may choose its own. On malformed XML
// atEnd() turns true and the rows read so far are returned, so callers check counts rather than an
// error.
Listing readListing(const QByteArray &body)
{
    Listing l;
    QXmlStreamReader x(body);
    Listing::Row row;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            const auto n = x.name();
            if (n == QLatin1String("response"))
                row = {};
            else if (n == QLatin1String("href") && row.href.isEmpty())
                row.href = x.readElementText();
            else if (n == QLatin1String("displayname"))
                row.name = x.readElementText();
            else if (n == QLatin1String("getetag"))
                row.etag = x.readElementText().toUtf8();
            else if (n == QLatin1String("sync-token"))
                l.syncToken = x.readElementText().toUtf8();
            else if (n == QLatin1String("calendar-data"))
                for (const QString &line : x.readElementText().split(QLatin1Char('\n')))
                    if (line.startsWith(QLatin1String("UID:")))
                        row.uid = line.mid(4).trimmed();
        } else if (x.isEndElement() && x.name() == QLatin1String("response")) {
            l.rows << row;
        }
    }
    return l;
}

// Counts by searching the bytes, without parsing XML, because the bare client calls it inside its
// timed window.
int countTasks(const QByteArray &body)
{
    return body.count("BEGIN:VTODO");
}

// One item as Kestrova writes it, bound to a store with a place.
QByteArray taskBody(const QString &uid, const QString &name, int amount)
{
    Vtodo::Item item;
    item.uid = uid;
    item.name = name;
    item.amount = amount;
    item.lastModified = QDateTime::currentDateTimeUtc();
    item.place = { QStringLiteral("Market"), 52.52, 13.405, true };
    return Vtodo::write(item);
}

// Makes a collection of n tasks in one request (Radicale takes a whole calendar by PUT), as a
// device that shared them one by one long ago would have left it.
void bulkCollection(BareDav &bare, const QString &path, const QString &name, int n)
{
    QByteArray calendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n";
    for (int i = 1; i <= n; ++i) {
        // The UID comes from the list's name and the item's number, so it is unique within the
        // calendar: "Bench 500" and 7 give "Bench-500-7". The amount runs from 1 to 5: item 4 gets
        // 5, item 5 gets 1.
        const QByteArray one = taskBody(QStringLiteral("%1-%2").arg(name).arg(i).replace(' ', '-'),
                                        QStringLiteral("Item %1").arg(i), 1 + i % 5);
        // The writer returns a complete calendar for one task. Only its VTODO part is cut out, up
        // to but not including the end line, which is then added again; the calendar's own header
        // and footer must appear once around all the tasks.
        const int from = one.indexOf("BEGIN:VTODO");
        const int to = one.indexOf("END:VTODO", from);
        if (from < 0 || to < 0)
            die(QStringLiteral("no task in what the writer wrote"));
        calendar += one.mid(from, to - from) + "END:VTODO\r\n";
    }
    calendar += "END:VCALENDAR\r\n";
    BareDav::Answer a
        = bare.send("PUT", path, calendar, { { "Content-Type", "text/calendar; charset=utf-8" } });
    if (a.status / 100 != 2)
        die(QStringLiteral("cannot make %1: HTTP %2 %3").arg(path).arg(a.status).arg(a.body));
    // The uploaded calendar sets no display name, yet discover() finds a collection by that name
    // and ends the run if it is missing. So the name is set in a second request.
    const QByteArray patch = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                             "<d:propertyupdate xmlns:d=\"DAV:\"><d:set><d:prop><d:displayname>"
        + name.toUtf8() + "</d:displayname></d:prop></d:set></d:propertyupdate>";
    a = bare.send("PROPPATCH", path, patch);
    if (a.status != 207)
        die(QStringLiteral("cannot name %1: HTTP %2").arg(path).arg(a.status));
}

// Tasks in a collection, as the server lists them.
QList<Listing::Row> tasksIn(BareDav &bare, const QString &path)
{
    // Depth 1 lists the collection along with its members. The collection's href ends in a slash
    // and is dropped below, so the size of the result is the number of tasks.
    const BareDav::Answer a = bare.send("PROPFIND", path, etagsBody, { { "Depth", "1" } });
    QList<Listing::Row> rows;
    for (const auto &r : readListing(a.body).rows)
        if (!r.href.endsWith(QLatin1Char('/')))
            rows << r;
    return rows;
}

// Gives the path of the first collection in the home with this display name, or an empty string.
// The href may be a full URL or percent-encoded; path() reduces it to a decoded path that send()
// can take.
QString collectionNamed(BareDav &bare, const QString &home, const QString &name)
{
    const BareDav::Answer a = bare.send("PROPFIND", home, etagsBody, { { "Depth", "1" } });
    for (const auto &r : readListing(a.body).rows)
        if (r.name == name)
            return QUrl(r.href).path();
    return {};
}

// One simulated device: a database file, a connection and an engine that share one name. Names
// must differ among devices alive at the same time, since addDatabase() replaces a connection of
// the same name.
struct Device
{
    Device(const QString &name, const RadicaleServer &server)
        : connection(name)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(folderPath + QLatin1Char('/') + name + QStringLiteral(".db"));
        if (!db.open())
            die(QStringLiteral("cannot open the database of ") + name);
        // The tables are made before the engine is built on this connection, so it starts on a
        // complete schema.
        KestrovaDb::createTables(db);
        engine = std::make_unique<SyncEngine>(name);
        engine->setAccount(server.url(), server.user, server.password);
    }
    ~Device()
    {
        // The engine goes first because it works on the connection by name. Only then is the
        // connection removed, and the file last, once the connection is gone.
        engine.reset();
        QSqlDatabase::removeDatabase(connection);
        QFile::remove(folderPath + QLatin1Char('/') + connection + QStringLiteral(".db"));
    }
    QSqlDatabase db() const { return QSqlDatabase::database(connection); }
    int requests() { return engine->client()->requestCount(); }
    // Reads one whole number and ends the benchmark if the query gives no row. A count always
    // gives one row; a lookup by name may not, so a missing item is caught here. NULL reads as 0.
    int scalar(const QString &sql) const
    {
        QSqlQuery q(db());
        if (!q.exec(sql) || !q.next())
            die(QStringLiteral("query failed: %1: %2").arg(sql, q.lastError().text()));
        return q.value(0).toInt();
    }

    QString connection;
    std::unique_ptr<SyncEngine> engine;
};

// Runs the event loop until the engine's signal fires; a time-out ends the benchmark.
template<typename Signal> void waitFor(Device &d, Signal signal, const char *what)
{
    QEventLoop loop;
    // The loop can be ended by the signal or by the timer; this flag tells which.
    bool fired = false;
    auto c = QObject::connect(d.engine.get(), signal, &loop, [&] {
        fired = true;
        loop.quit();
    });
    // The loop is the timer's context object, so a timer left over after a quick success is
    // dropped along with the loop and cannot disturb a later wait.
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(c);
    if (!fired)
        die(QStringLiteral("%1 did not end within 10 minutes: %2").arg(what, d.engine->status()));
}

// The signal alone is not taken as the end of the engine's work. Events go on being handled until
// isBusy() is false, so the next call, or the removal of the device, does not meet a running
// engine.
void waitIdle(Device &d)
{
    while (d.engine->isBusy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

void syncAndWait(Device &d)
{
    d.engine->syncNow();
    waitFor(d, &SyncEngine::finished, "a sync");
    // finished says that the sync ended, not that it worked, so the outcome is looked at
    // separately.
    if (d.engine->lastOutcome() != SyncEngine::Outcome::Synced)
        die(QStringLiteral("sync failed: ") + d.engine->status());
    waitIdle(d);
}

// An edit as a page makes it: plain SQL on the program's tables, which the database records
// for the sync by itself.
void edited(Device &d, const QString &sql)
{
    QSqlQuery q(d.db());
    if (!q.exec(sql))
        die(QStringLiteral("edit failed: %1: %2").arg(sql, q.lastError().text()));
}

struct Cost
{
    double wallMs = 0;
    double cpuMs = 0;
    int requests = 0;
};

// Times work, which gives back the number of requests it sent.
Cost measure(const std::function<int()> &work)
{
    // The CPU reading is taken before the timer starts and again after the wall time is stored, so
    // the CPU window encloses the wall window and the cost of getrusage() stays out of the wall
    // time.
    const double cpu = processCpuMs();
    QElapsedTimer timer;
    timer.start();
    Cost c;
    c.requests = work();
    c.wallMs = timer.nsecsElapsed() / 1e6;
    c.cpuMs = processCpuMs() - cpu;
    return c;
}

QString spreadText(const SpreadMs &s)
{
    return QStringLiteral("%1 (%2–%3)")
        .arg(s.median, 0, 'f', 1)
        .arg(s.min, 0, 'f', 1)
        .arg(s.max, 0, 'f', 1);
}

// Gives the distinct counts in rising order. Sorting has to come first because unique() drops only
// neighbouring duplicates: 3, 2, 3 becomes "2/3". A single number in the output means that every
// run sent the same count.
QString countsText(QList<int> counts)
{
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    QStringList parts;
    for (int c : counts)
        parts << QString::number(c);
    return parts.join(QLatin1Char('/'));
}

struct Aim
{
    int requests; // the most the engine may send; 0 for no aim
};

// Runs setup (untimed), then the engine's and the bare client's work in alternating order, and
// prints both with their per-pair ratios. Gives back the engine's client CPU.
SpreadMs figure(const char *what, int n, Aim aim, const std::function<void(int run)> &setup,
                const std::function<int(int run)> &engine, const std::function<int(int run)> &bare,
                const std::function<void(int run)> &check = {})
{
    QList<double> wall, cpu, bareWall, bareCpu, wallRatio, cpuRatio;
    QList<int> requests, bareRequests;
    for (int run = 0; run < n; ++run) {
        if (setup)
            setup(run);
        Cost e, b;
        for (int k = 0; k < 2; ++k) {
            // Run 0 measures the engine first, run 1 the bare client first, and so on, so that
            // neither side gains each time from what the other has just warmed up.
            if ((run + k) % 2 == 0)
                e = measure([&] { return engine(run); });
            else
                b = measure([&] { return bare(run); });
        }
        if (check)
            check(run);
        wall << e.wallMs;
        cpu << e.cpuMs;
        bareWall << b.wallMs;
        bareCpu << b.cpuMs;
        wallRatio << e.wallMs / b.wallMs;
        // A very short piece of work can show a CPU time of 0; the floor of 0.001 ms keeps the
        // division finite.
        cpuRatio << e.cpuMs / std::max(b.cpuMs, 0.001);
        requests << e.requests;
        bareRequests << b.requests;
    }
    // The verdict uses the median of the pair ratios, not the ratio of the medians. Engine times
    // 30, 10, 20 against 10, 10, 20 give ratios 3, 1, 1 and a median of 1, where the medians alone
    // would give 20 / 10 = 2.
    const SpreadMs ratio = spreadOf(wallRatio);
    // The request aim is held against the worst run, not the median: counts of 2, 2 and 3 miss an
    // aim of 2.
    const int most = *std::max_element(requests.cbegin(), requests.cend());
    std::printf("%s  (%d runs)\n", what, n);
    std::printf("  engine  wall %s ms   cpu %s ms   %s requests\n",
                qPrintable(spreadText(spreadOf(wall))), qPrintable(spreadText(spreadOf(cpu))),
                qPrintable(countsText(requests)));
    std::printf("  bare    wall %s ms   cpu %s ms   %s requests\n",
                qPrintable(spreadText(spreadOf(bareWall))),
                qPrintable(spreadText(spreadOf(bareCpu))), qPrintable(countsText(bareRequests)));
    std::printf("  ratio   wall %s   cpu %s   aim: wall within 2x %s",
                qPrintable(spreadText(ratio)), qPrintable(spreadText(spreadOf(cpuRatio))),
                ratio.median <= 2 ? "met" : "MISSED");
    if (aim.requests > 0)
        std::printf(", at most %d requests %s", aim.requests,
                    most <= aim.requests ? "met" : "MISSED");
    std::printf("\n");
    std::fflush(stdout);
    return spreadOf(cpu);
}

// Fills the tables by plain SQL. The shared place rows use "insert or ignore", so they may already
// be there. Values are bound by position, so the order of the addBindValue() calls must follow the
// table's columns.
void fillList(Device &d, int listId, const QString &name, int items)
{
    QSqlDatabase db = d.db();
    // One transaction for the whole list saves a commit to disk for each inserted row.
    db.transaction();
    QSqlQuery q(db);
    q.exec(QStringLiteral("insert or ignore into magazin values (1, 'Market', NULL, NULL)"));
    q.exec(QStringLiteral("insert or ignore into gpscoord values (1, 52.52, 13.405, 0)"));
    q.prepare(QStringLiteral("insert into shoplist values (?, ?, 1, 1)"));
    q.addBindValue(listId);
    q.addBindValue(name);
    q.exec();
    q.prepare(QStringLiteral("insert into purchase values (?, ?, ?, ?, 0)"));
    for (int i = 1; i <= items; ++i) {
        // Gives each list its own block of ids: list 1 uses 100001 to 100500 for 500 items. Blocks
        // stay apart as long as a list has fewer than 100,000 items.
        q.addBindValue(listId * 100000 + i);
        q.addBindValue(QStringLiteral("Item %1").arg(i));
        q.addBindValue(listId);
        q.addBindValue(1 + i % 5);
        q.exec();
    }
    db.commit();
}

// Discovery happens once per account, before the first share or join; it also opens the
// engine's connection, so the engine is as warm as the bare client.
RemoteCollection discover(Device &d, const QString &name)
{
    QList<RemoteCollection> found;
    auto c = QObject::connect(d.engine.get(), &SyncEngine::collectionsFound,
                              [&found](const QList<RemoteCollection> &f) { found = f; });
    d.engine->findCollections();
    waitFor(d, &SyncEngine::finished, "discovery");
    waitIdle(d);
    // The slot writes to a local list by reference, so it must be cut off before this function
    // returns; the engine lives on.
    QObject::disconnect(c);
    if (d.engine->lastOutcome() != SyncEngine::Outcome::Synced)
        die(QStringLiteral("discovery failed: ") + d.engine->status());
    for (const auto &f : found)
        if (f.name == name)
            return f;
    if (!name.isEmpty())
        die(QStringLiteral("no collection named ") + name);
    return {};
}

} // namespace

// The sections build on each other. The joins leave behind the devices A, B and big; sharing uses
// devices of its own; the incremental syncs need A and B; the idle syncs need A and big. Moving a
// section ahead of the joins would dereference null pointers.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Only the syncs the benchmark asks for run: no settling or periodic sync of its own.
    SyncEngine::timing().settleMs = 24 * 3600 * 1000;
    // 24 hours are 86,400,000 ms, which still fits an int.
    SyncEngine::timing().periodicMs = 24 * 3600 * 1000;
    // atoi() gives 0 for text that is not a number, and max() turns that into one run, so the
    // figures have at least one sample each.
    if (argc > 1)
        runs = std::max(1, atoi(argv[1]));
    // The slow figures get half the runs, rounded up: 7 gives 4, 1 gives 1.
    const int bigRuns = std::max(1, (runs + 1) / 2);
    // Declared before the devices, so it is destroyed after them: they close and delete their
    // database files while the folder still exists.
    QTemporaryDir folder;
    folderPath = folder.path();
    RadicaleServer server;
    // Set before start(), so that a failed start also passes through stop() in die().
    radicale = &server;
    QString why;
    if (!server.start(&why))
        die(QStringLiteral("Radicale did not start: ") + why);
    BareDav bare(server);
    const QString home = QLatin1Char('/') + server.user + QLatin1Char('/');
    // Checks the login, and opens the bare client's connection before anything is timed.
    if (bare.send("PROPFIND", home, listStateBody, { { "Depth", "0" } }).status != 207)
        die(QStringLiteral("the bare client cannot read the home"));

    std::printf("Radicale on 127.0.0.1; figures are median (min–max)");
#ifndef NDEBUG
    std::printf("; a debug build, so the engine's side is slower than it ships");
#endif
    std::printf("\n\n");
    std::fflush(stdout);

    const QString path500 = home + QStringLiteral("bench-500/");
    const QString path5000 = home + QStringLiteral("bench-5000/");
    // The bare client changes tasks only in this twin. In bench-500 its uploads would reach A and
    // B as extra changes and spoil the engine's figures.
    const QString twin500 = home + QStringLiteral("bare-500/");
    QElapsedTimer setupTimer;
    setupTimer.start();
    bulkCollection(bare, path500, QStringLiteral("Bench 500"), 500);
    bulkCollection(bare, path5000, QStringLiteral("Bench 5000"), 5000);
    bulkCollection(bare, twin500, QStringLiteral("Bare 500"), 500);
    std::printf("(the three collections were made in %.1f s", setupTimer.elapsed() / 1e3);
    // Radicale builds its caches at the first look at each collection; that is not a sync's
    // cost, so it happens here, once.
    setupTimer.restart();
    for (const QString &path : { path500, path5000, twin500 }) {
        bare.send("PROPFIND", path, listStateBody, { { "Depth", "0" } });
        bare.send("REPORT", path, syncCollectionBody({}), { { "Depth", "0" } });
    }
    std::printf(", first read in %.1f s)\n\n", setupTimer.elapsed() / 1e3);
    std::fflush(stdout);

    // ---- joining: a fresh device each run, after its discovery
    std::unique_ptr<Device> a, b, big; // kept for the syncs below
    // Measures joining for one list size. The locals below are shared by the four callbacks
    // through references, which holds because figure() calls them before it returns.
    auto joinFigure = [&](const char *what, int items, const QString &path, const QString &name,
                          int n) {
        std::unique_ptr<Device> d;
        RemoteCollection target;
        int listId = 0;
        qsizetype listingBytes = 0;
        figure(
            what, n, { 2 },
            [&](int run) {
                d = std::make_unique<Device>(QStringLiteral("join%1_%2").arg(items).arg(run),
                                             server);
                target = discover(*d, name);
            },
            [&](int) {
                // The count is taken after discovery, so only the requests of the join itself are
                // compared with the aim of 2.
                const int before = d->requests();
                // This slot is connected before the one in waitFor(), and Qt calls slots in the
                // order of connection, so listId is set by the time the loop quits.
                auto c = QObject::connect(d->engine.get(), &SyncEngine::joined,
                                          [&listId](int id) { listId = id; });
                d->engine->join(target.href, target.name);
                waitFor(*d, &SyncEngine::joined, "joining");
                // Needed because a device may be kept as A, B or big and so outlive listId, which
                // the slot writes to by reference.
                QObject::disconnect(c);
                waitIdle(*d);
                return d->requests() - before;
            },
            [&](int) {
                bare.send("PROPFIND", path, listStateBody, { { "Depth", "0" } });
                const BareDav::Answer r
                    = bare.send("REPORT", path, syncCollectionBody({}), { { "Depth", "0" } });
                if (r.status != 207 || countTasks(r.body) != items)
                    die(QStringLiteral("the bare join read %1 tasks").arg(countTasks(r.body)));
                listingBytes = r.body.size();
                // The bare callbacks return their count as written, here PROPFIND plus REPORT.
                // Whoever adds or drops a request must change the number too.
                return 2;
            },
            [&](int run) {
                waitIdle(*d);
                const int got = d->scalar(
                    QStringLiteral("select count(*) from purchase where shoplistid = %1")
                        .arg(listId));
                if (got != items)
                    die(QStringLiteral("joining left %1 of %2 items").arg(got).arg(items));
                // The first two devices of the small list become A and B, the first of the large
                // one becomes big. After a move d is null and the reset below does nothing;
                // otherwise it destroys the device before the next run.
                if (items == 500 && run == 0)
                    a = std::move(d);
                else if (items == 500 && run == 1)
                    b = std::move(d);
                else if (items == 5000 && run == 0)
                    big = std::move(d);
                d.reset();
            });
        std::printf("  the listing with every task's data is %.2f MiB\n",
                    listingBytes / (1024.0 * 1024.0));
    };
    joinFigure("join a list of 500 items", 500, path500, QStringLiteral("Bench 500"),
               std::max(runs, 2));
    joinFigure("join a list of 5,000 items", 5000, path5000, QStringLiteral("Bench 5000"), bigRuns);

    // ---- sharing 500 items: a fresh device each run; its collection is removed afterwards
    {
        std::unique_ptr<Device> d;
        QList<QByteArray> bodies;
        // Written ahead of time, so the bare client's figure holds the sending alone and not the
        // making of the tasks. The runs can share these bodies because each uploads to a
        // collection of its own.
        for (int i = 1; i <= 500; ++i)
            bodies << taskBody(Vtodo::newUid(), QStringLiteral("Item %1").arg(i), 1 + i % 5);
        int updates = 0;
        QString lastProgress;
        figure(
            "share a list of 500 items", bigRuns, { 0 },
            [&](int run) {
                d = std::make_unique<Device>(QStringLiteral("share%1").arg(run), server);
                fillList(*d, 1, QStringLiteral("Share %1").arg(run), 500);
                discover(*d, {});
            },
            [&](int) {
                const int before = d->requests();
                // Reset in each run, so the number printed at the end belongs to the last run and
                // is not a sum.
                updates = 0;
                auto c = QObject::connect(d->engine.get(), &SyncEngine::statusChanged,
                                          [&](const QString &text) {
                                              ++updates;
                                              if (text.contains(QLatin1String("500")))
                                                  lastProgress = text;
                                          });
                d->engine->share(1);
                waitFor(*d, &SyncEngine::finished, "sharing");
                QObject::disconnect(c);
                if (d->engine->lastOutcome() != SyncEngine::Outcome::Synced)
                    die(QStringLiteral("sharing failed: ") + d->engine->status());
                waitIdle(*d);
                return d->requests() - before;
            },
            [&](int run) {
                const QString path = home + QStringLiteral("bare-share-%1/").arg(run);
                if (bare.send("MKCALENDAR", path, mkcalendarBody(QStringLiteral("Bare share")))
                        .status
                    != 201)
                    die(QStringLiteral("the bare client cannot make a collection"));
                // One PUT per task after the MKCALENDAR, 501 requests in total. "If-None-Match: *"
                // allows the upload only where nothing exists yet, so each must answer 201.
                for (int i = 0; i < bodies.size(); ++i) {
                    const int status
                        = bare.send("PUT", path + QStringLiteral("item-%1.ics").arg(i),
                                    bodies.at(i),
                                    { { "Content-Type", "text/calendar; charset=utf-8" },
                                      { "If-None-Match", "*" } })
                              .status;
                    if (status != 201)
                        die(QStringLiteral("a bare upload answered HTTP %1").arg(status));
                }
                return 1 + int(bodies.size());
            },
            [&](int run) {
                waitIdle(*d);
                const QString shared
                    = collectionNamed(bare, home, QStringLiteral("Share %1").arg(run));
                // This test also protects the DELETE below: an empty path would resolve to the
                // server's base URL.
                if (shared.isEmpty())
                    die(QStringLiteral("the shared collection is not on the server"));
                const int there = int(tasksIn(bare, shared).size());
                if (there != 500)
                    die(QStringLiteral("sharing put %1 of 500 tasks on the server").arg(there));
                // Both collections of the run are removed, so the home does not grow and later
                // discoveries have no more to list than the first.
                bare.send("DELETE", shared);
                bare.send("DELETE", home + QStringLiteral("bare-share-%1/").arg(run));
                d.reset();
            });
        std::printf("  status line: %d updates during the share, last with the count: \"%s\"\n",
                    updates, qPrintable(lastProgress));
    }

    // ---- one change on each side: B renamed an item and synced; A ticked another, then syncs
    {
        // Each device numbers its lists in its own database, so the id is looked up on each side
        // and not assumed to be equal.
        const int listA = a->scalar(QStringLiteral("select min(id) from shoplist"));
        const int listB = b->scalar(QStringLiteral("select min(id) from shoplist"));
        auto itemNamed = [](Device &d, int list, const QString &name) {
            return d.scalar(QStringLiteral("select id from purchase where shoplistid = %1 and "
                                           "name = '%2'")
                                .arg(list)
                                .arg(name));
        };
        // The twin collection holds the same 500 tasks for the bare client, which changes them
        // the same way: one task by "another device", one of its own.
        QHash<QString, QByteArray> twinEtags;
        QHash<QString, QString> twinUids;
        // Keeps the ETag and UID of each task by path. An update has to send the ETag for If-Match
        // and must keep the UID, or it would no longer be the same task. Rows without a UID are
        // not tasks and are skipped.
        for (const auto &r :
             readListing(
                 bare.send("REPORT", twin500, syncCollectionBody({}), { { "Depth", "0" } }).body)
                 .rows) {
            if (r.uid.isEmpty())
                continue;
            twinEtags.insert(QUrl(r.href).path(), r.etag);
            twinUids.insert(QUrl(r.href).path(), r.uid);
        }
        if (twinEtags.size() != 500)
            die(QStringLiteral("the twin collection holds %1 tasks").arg(twinEtags.size()));
        // The keys of a QHash come in no fixed order. Sorted, an index names the same path
        // throughout, so 10 + run and 300 + run pick different tasks within a run.
        const QStringList twinPaths = [&] {
            QStringList p = twinEtags.keys();
            p.sort();
            return p;
        }();
        QByteArray twinToken;
        // Brings A up to date first, so that the first timed sync carries only the two changes
        // made in setup.
        syncAndWait(*a);
        figure(
            "incremental sync, one change on each side (500 items)", runs, { 3 },
            [&](int run) {
                // B renames item 10 + run and A ticks item 300 + run, so the two changes do not
                // conflict, and each run finds an item still under its old name. The indexes fit
                // the 500 tasks for up to 200 runs.
                const int theirs = itemNamed(*b, listB, QStringLiteral("Item %1").arg(10 + run));
                edited(*b,
                       QStringLiteral("update purchase set name = 'Renamed %1' where id = %2")
                           .arg(run)
                           .arg(theirs));
                // B's rename has to be on the server before A's timed sync starts. This sync also
                // fetches A's tick of the run before, outside the timing.
                syncAndWait(*b);
                const int ours = itemNamed(*a, listA, QStringLiteral("Item %1").arg(300 + run));
                edited(
                    *a,
                    QStringLiteral("update purchase set checkstate = 1 where id = %1").arg(ours));

                // The token is read before the other device's upload and after the bare client's
                // upload of the previous run. The report from this token therefore holds exactly
                // one task, which the bare sync checks; read after the upload, it would hold none.
                twinToken
                    = readListing(
                          bare.send("PROPFIND", twin500, listStateBody, { { "Depth", "0" } }).body)
                          .syncToken;
                const QString other = twinPaths.at(10 + run);
                const BareDav::Answer put = bare.send(
                    "PUT", other,
                    taskBody(twinUids.value(other), QStringLiteral("Renamed %1").arg(run), 1),
                    { { "Content-Type", "text/calendar; charset=utf-8" },
                      { "If-Match", twinEtags.value(other) } });
                if (put.status / 100 != 2)
                    die(QStringLiteral("the other device's change answered HTTP %1")
                            .arg(put.status));
                twinEtags[other] = put.etag;
            },
            [&](int) {
                const int before = a->requests();
                a->engine->syncNow();
                waitFor(*a, &SyncEngine::finished, "the sync");
                if (a->engine->lastOutcome() != SyncEngine::Outcome::Synced)
                    die(QStringLiteral("sync failed: ") + a->engine->status());
                waitIdle(*a);
                return a->requests() - before;
            },
            [&](int run) {
                bare.send("PROPFIND", twin500, listStateBody, { { "Depth", "0" } });
                const BareDav::Answer changes = bare.send(
                    "REPORT", twin500, syncCollectionBody(twinToken), { { "Depth", "0" } });
                if (changes.status != 207 || countTasks(changes.body) != 1)
                    die(QStringLiteral("the bare sync saw %1 changes")
                            .arg(countTasks(changes.body)));
                // The bare client's own change, the counterpart of A's tick. With PROPFIND and
                // REPORT this upload makes the three requests that the engine is also allowed.
                const QString ours = twinPaths.at(300 + run);
                const BareDav::Answer put = bare.send(
                    "PUT", ours, taskBody(twinUids.value(ours), QStringLiteral("Ticked"), 1),
                    { { "Content-Type", "text/calendar; charset=utf-8" },
                      { "If-Match", twinEtags.value(ours) } });
                if (put.status / 100 != 2)
                    die(QStringLiteral("the bare upload answered HTTP %1").arg(put.status));
                twinEtags[ours] = put.etag;
                return 3;
            },
            [&](int run) {
                waitIdle(*a);
                if (a->scalar(QStringLiteral("select count(*) from purchase where name = "
                                             "'Renamed %1'")
                                  .arg(run))
                    != 1)
                    die(QStringLiteral("A did not get B's rename"));
            });
        // A's ticks reach B, which proves they went up.
        syncAndWait(*b);
        // Each run ticked a different item, so the number of ticked items on B must equal the
        // number of runs.
        const int ticked = b->scalar(
            QStringLiteral("select count(*) from purchase where shoplistid = %1 and checkstate = 1")
                .arg(listB));
        std::printf("  B sees %d of A's %d ticks\n", ticked, runs);
        if (ticked != runs)
            die(QStringLiteral("A's ticks did not all reach B"));
    }

    // ---- nothing changed since the last sync
    auto idleFigure = [&](const char *what, Device &d, const QString &path, int n) {
        // Clears whatever is still waiting from earlier parts, so that the first timed sync has
        // nothing to send or fetch.
        syncAndWait(d);
        return figure(
            what, n, { 1 }, {},
            [&](int) {
                const int before = d.requests();
                d.engine->syncNow();
                waitFor(d, &SyncEngine::finished, "the sync");
                if (d.engine->lastOutcome() != SyncEngine::Outcome::Synced)
                    die(QStringLiteral("sync failed: ") + d.engine->status());
                waitIdle(d);
                return d.requests() - before;
            },
            [&](int) {
                if (bare.send("PROPFIND", path, listStateBody, { { "Depth", "0" } }).status != 207)
                    die(QStringLiteral("the bare look answered no multistatus"));
                return 1;
            },
            {});
    };
    const SpreadMs small = idleFigure("sync with nothing changed, 500 items", *a, path500, runs);
    const SpreadMs large
        = idleFigure("sync with nothing changed, 5,000 items", *big, path5000, runs);
    // Ten times the items should cost the same client work when nothing changed; the server's
    // side may grow, the client's may not. Within 1.5x leaves room for noise, not for a loop
    // over the list.
    const double growth = large.median / std::max(small.median, 0.001);
    std::printf("  client CPU with nothing changed, 5,000 against 500 items: %.1fx   aim: no "
                "growth with the list %s\n",
                growth, growth <= 1.5 ? "met" : "MISSED");
    // A missed aim is only printed and leaves the exit code at 0; the benchmark returns 1 through
    // die(), when a step fails or a check finds wrong data.
    return 0;
}
