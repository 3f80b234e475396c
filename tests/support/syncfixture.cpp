/*
 * Lets a test play a handset and a second client against one server. Row helpers write plain SQL
 * on a named connection that the engine also opens by name, and make no engine call; the changes
 * travel once sync(), share() or join() starts the engine. Those calls spin the event loop until a
 * signal arrives or a time limit passes, and report by return value. On the server side every
 * request goes through the blocking send(), and the listing methods parse its XML body. Both sides
 * yield SyncItem lists ordered by name, so a test can compare them directly.
 */
#include "syncfixture.h"

#include "database.h"
#include "davxml.h"
#include "itemunits.h"
#include "vtodo.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

// Qt Test calls this to print values when a comparison fails and frees the result with delete[],
// hence the copy from qstrdup.
char *toString(const SyncItem &i)
{
    return qstrdup(qPrintable(QStringLiteral("(%1 %2 %3)").arg(i.name).arg(i.amount).arg(i.check)));
}

// The name serves as both connection name and file name: "a" in folder "/x" opens "/x/a.db".
// Devices alive together therefore need different names, while a later device with the same name
// and folder finds the earlier data again.
SyncDevice::SyncDevice(const QString &name, const QString &folder)
    : connection(name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(folder + QLatin1Char('/') + name + QStringLiteral(".db"));
    db.open();
    KestrovaDb::createTables(db);
    ItemUnits::ensureTable(db);
    engine = std::make_unique<SyncEngine>(name);
    engine->setSettleInterval(0);
}

SyncDevice::~SyncDevice()
{
    // The engine goes first because it works on this connection. Left to the member's own
    // destruction, it would outlive removeDatabase().
    engine.reset();
    QSqlDatabase::removeDatabase(connection);
}

// A failed statement is only logged, and the caller gets -1, as Qt reports for a query that isn't
// active. An update that matches nothing gives 0.
int SyncDevice::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        qWarning() << sql << q.lastError().text();
    return q.numRowsAffected();
}

// First column of the first row. No row or a failed query gives an invalid QVariant, which reads
// as 0 or an empty string once converted.
QVariant SyncDevice::value(const QString &sql)
{
    QSqlQuery q(db());
    q.exec(sql);
    return q.next() ? q.value(0) : QVariant();
}

int SyncDevice::addStore(const QString &name, double lat, double lon)
{
    const int id = KestrovaDb::nextId(KestrovaDb::IdTable::Magazin, db());
    exec(QStringLiteral("insert into magazin values (?, ?, NULL, NULL)"), { id, name });
    // The coordinates have no id of their own: the row reuses the store's id, which is how the two
    // are joined.
    exec(QStringLiteral("insert into gpscoord values (?, ?, ?, 0)"), { id, lat, lon });
    return id;
}

int SyncDevice::addList(const QString &name, int storeId)
{
    const int id = KestrovaDb::nextId(KestrovaDb::IdTable::Shoplist, db());
    exec(QStringLiteral("insert into shoplist values (?, ?, ?, 1)"), { id, name, storeId });
    return id;
}

// The new item starts unticked. Like tick() and remove(), this touches only the purchase row and
// leaves the list's state column as it was.
int SyncDevice::addItem(int listId, const QString &name, int amount)
{
    const int id = KestrovaDb::nextId(KestrovaDb::IdTable::Purchase, db());
    exec(QStringLiteral("insert into purchase values (?, ?, ?, ?, 0)"),
         { id, name, listId, amount });
    return id;
}

void SyncDevice::rename(int itemId, const QString &name)
{
    exec(QStringLiteral("update purchase set name = ? where id = ?"), { name, itemId });
}

void SyncDevice::tick(int itemId, bool bought)
{
    exec(QStringLiteral("update purchase set checkstate = ? where id = ?"),
         { bought ? 1 : 0, itemId });
}

void SyncDevice::setUnit(int itemId, const QString &unit)
{
    // On failure QVERIFY records the failure and returns from this helper only, so the calling
    // test runs on unless it checks.
    QVERIFY(ItemUnits::set(itemId, unit, db()));
}

QString SyncDevice::unit(int itemId)
{
    return ItemUnits::all(db()).value(itemId);
}

void SyncDevice::remove(int itemId)
{
    exec(QStringLiteral("delete from purchase where id = ?"), { itemId });
}

// Matches the whole name, not a prefix. Returns 0 when nothing matches.
int SyncDevice::itemId(int listId, const QString &name)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("select id from purchase where shoplistid = ? and name = ?"));
    q.addBindValue(listId);
    q.addBindValue(name);
    return q.exec() && q.next() ? q.value(0).toInt() : 0;
}

QList<SyncItem> SyncDevice::items(int listId)
{
    QList<SyncItem> out;
    QSqlQuery q(db());
    q.exec(QStringLiteral("select name, amount, checkstate from purchase where shoplistid = "
                          "%1 order by name")
               .arg(listId));
    while (q.next())
        out.append({ q.value(0).toString(), q.value(1).toInt(), q.value(2).toInt() });
    return out;
}

QStringList SyncDevice::namesInOrder(int listId)
{
    QStringList out;
    QSqlQuery q(db());
    q.exec(
        QStringLiteral("select name from purchase where shoplistid = %1 order by id").arg(listId));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

SyncEngine::Outcome SyncDevice::sync()
{
    QSignalSpy done(engine.get(), &SyncEngine::finished);
    engine->syncNow();
    // A sync with nothing to ask may finish before syncNow returns.
    if (done.isEmpty() && !done.wait(20000))
        return SyncEngine::Outcome::None;
    // The finished signal alone isn't enough: the engine must also stop being busy, so that the
    // outcome read below is settled. None also stands for either wait running out.
    if (!QTest::qWaitFor([this] { return !engine->isBusy(); }, 5000))
        return SyncEngine::Outcome::None;
    return engine->lastOutcome();
}

// True needs the outcome Synced; a run that finishes with another outcome gives false, as does a
// timeout.
bool SyncDevice::share(int listId)
{
    QSignalSpy done(engine.get(), &SyncEngine::finished);
    engine->share(listId);
    return done.wait(20000) && engine->lastOutcome() == SyncEngine::Outcome::Synced;
}

bool SyncDevice::unshare(int listId)
{
    QSignalSpy done(engine.get(), &SyncEngine::finished);
    engine->unshare(listId);
    // wait() only notices signals emitted after it is called, so one that came during unshare() is
    // looked for first. The outcome isn't examined here.
    return !done.isEmpty() || done.wait(20000);
}

int SyncDevice::join(const QString &name)
{
    QSignalSpy found(engine.get(), &SyncEngine::collectionsFound);
    engine->findCollections();
    if (!found.wait(20000))
        return 0;
    // First emission, first argument.
    const auto lists = found.first().first().value<QList<RemoteCollection>>();
    // The first collection with exactly this name is joined; later ones of the same name are not
    // tried.
    for (const RemoteCollection &c : lists) {
        if (c.name != name)
            continue;
        QSignalSpy joined(engine.get(), &SyncEngine::joined);
        engine->join(c.href, c.name);
        if (!joined.wait(20000))
            return 0;
        return joined.first().first().toInt();
    }
    return 0;
}

QString SyncDevice::integrity()
{
    // SQLite returns one row per problem, so a damaged file yields the first problem only.
    return value(QStringLiteral("pragma integrity_check")).toString();
}

// Built once and sent with each request, without waiting for a challenge: user "u" with password
// "p" gives "Basic dTpw".
RawDav::RawDav(const QUrl &server, const QString &user, const QString &password)
    : base(server)
    , authorization("Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64())
{
}

RawDav::Answer RawDav::send(const QByteArray &verb, const QString &path, const QByteArray &body,
                            const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QNetworkAccessManager net;
    // A path starting with a slash replaces the whole path of the base; any other is resolved
    // relative to it.
    QNetworkRequest request(base.resolved(QUrl(path)));
    request.setRawHeader("Authorization", authorization);
    for (const auto &h : headers)
        request.setRawHeader(h.first, h.second);
    QNetworkReply *reply = net.sendCustomRequest(request, verb, body);
    QSignalSpy done(reply, &QNetworkReply::finished);
    // The result is not checked: with no HTTP response by then, the status attribute is unset and
    // becomes 0, which put() and remove() report as false.
    done.wait(10000);
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    a.etag = reply->rawHeader("ETag");
    delete reply;
    return a;
}

QByteArray RawDav::get(const QString &path, QByteArray *etag)
{
    const Answer a = send("GET", path);
    if (etag)
        *etag = a.etag;
    return a.body;
}

bool RawDav::put(const QString &path, const QByteArray &ics)
{
    const int status = send("PUT", path, ics, { { "Content-Type", "text/calendar" } }).status;
    // 201 means created, 204 replaced without a body.
    return status == 201 || status == 204;
}

bool RawDav::remove(const QString &path)
{
    // Integer division accepts the whole 2xx range: 204 / 100 is 2, 404 / 100 is 4.
    return send("DELETE", path).status / 100 == 2;
}

QByteArray RawDav::token(const QString &collection)
{
    // Depth 0 is what the sync-collection report requires; how far it reaches is stated in the
    // body instead.
    return DavXml::parse(send("REPORT", collection, DavXml::syncCollection({}),
                              { { "Content-Type", "application/xml" }, { "Depth", "0" } })
                             .body)
        .syncToken;
}

QStringList RawDav::namesInListingOrder(const QString &collection)
{
    const DavXml::Multistatus ms
        = DavXml::parse(send("REPORT", collection, DavXml::syncCollection({}, true),
                             { { "Content-Type", "application/xml" }, { "Depth", "0" } })
                            .body);
    QStringList out;
    for (const DavXml::Entry &e : ms.entries) {
        // Entries that don't read as a task are skipped.
        if (const auto item = Vtodo::read(e.calendarData))
            out << item->name;
    }
    return out;
}

QList<SyncItem> RawDav::tasks(const QString &collection)
{
    const DavXml::Multistatus ms
        = DavXml::parse(send("REPORT", collection, DavXml::syncCollection({}, true),
                             { { "Content-Type", "application/xml" }, { "Depth", "0" } })
                            .body);
    QList<SyncItem> out;
    for (const DavXml::Entry &e : ms.entries) {
        if (const auto item = Vtodo::read(e.calendarData))
            out.append({ item->name, item->amount, item->bought ? 1 : 0 });
    }
    // Amount and check break ties between equal names, so duplicates come out the same whatever
    // order the server used: (Milk 1 0) before (Milk 2 0).
    std::sort(out.begin(), out.end(), [](const SyncItem &x, const SyncItem &y) {
        return std::tie(x.name, x.amount, x.check) < std::tie(y.name, y.amount, y.check);
    });
    return out;
}

QStringList RawDav::collections(const QString &home)
{
    // Depth 1 covers the home and its direct children, so the answer includes the home itself; the
    // calendar flag below filters out what isn't a task list.
    const DavXml::Multistatus ms
        = DavXml::parse(send("PROPFIND", home, DavXml::propfindCollections(),
                             { { "Content-Type", "application/xml" }, { "Depth", "1" } })
                            .body);
    QStringList out;
    for (const DavXml::Entry &e : ms.entries)
        if (e.calendar)
            out << e.displayName;
    out.sort();
    return out;
}
