// Randomized runs of two or three handsets sharing lists through a real CalDAV server. Each
// handset is a process of its own (kestrova_syncdevice) behind a TCP relay, so it can go
// offline and be killed in the middle of a sync. A seeded generator drives them and a model
// applies the same operations by the sharing rules; after every complete sync the handset holds
// what the model says, and at the end so do all handsets and the server.
//
// KESTROVA_SYNC_SEED=n runs seed n alone; KESTROVA_SYNC_FIRST and KESTROVA_SYNC_SEEDS choose a
// range, KESTROVA_SYNC_OPS the operations per seed. A failing seed prints the operations up to
// the fault and the command that replays it.
#include "davxml.h"
#include "radicaleserver.h"
#include "tcprelay.h"
#include "testhome.h"
#include "vtodo.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGeoCoordinate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>

namespace {

// The fallback serves both when the variable is unset and when its text is not a number, since ok
// is false in both cases. A variable set to 0 counts as given and yields 0.
int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

// ---- the model

// A field's value and the time it was written by a user.
template<typename T> struct Stamped
{
    T value {};
    qint64 at = 0;
    // The time takes part in equality, so two models that hold the same values written at
    // different times differ. finish() and editDuringSync() compare whole models this way.
    bool operator==(const Stamped &o) const { return value == o.value && at == o.at; }
};

// The three fields carry separate times, so a rename on one handset and a tick on another both
// survive a merge.
struct Item
{
    Stamped<QString> name;
    Stamped<int> amount;
    Stamped<bool> bought;
    // Compares values without times. This decides whether a delete meets an edit: an item ticked
    // and then unticked since the last sync is back to its agreed content and counts as unedited.
    bool sameContent(const Item &o) const
    {
        return name.value == o.name.value && amount.value == o.amount.value
            && bought.value == o.bought.value;
    }
    bool operator==(const Item &o) const
    {
        return name == o.name && amount == o.amount && bought == o.bought;
    }
    // As the device and the server check print an item.
    QString text() const
    {
        // Gives for example "i4v9 x3 bought" or "i4v9 x3". compareServer() builds the same form
        // from a task, so the two formats have to change together.
        return QStringLiteral("%1 x%2%3")
            .arg(name.value)
            .arg(amount.value)
            .arg(bought.value ? QStringLiteral(" bought") : QString());
    }
};

using Items = std::map<int, Item>; // by the item's key, which its name starts with

// One field after a sync: a side that left it as both last agreed loses to the side that
// changed it; when both changed it, the later write wins.
template<typename T>
Stamped<T> mergeField(const Stamped<T> &local, const T &base, const Stamped<T> &server)
{
    // "Changed" means that the value differs from the agreed one; a value changed and then changed
    // back counts as untouched. With base 3, local 5 written at 20 and server 7 written at 10,
    // both changed and 5 wins. With local still 3, the server's 7 wins whatever the times.
    const bool here = local.value != base;
    const bool there = server.value != base;
    if (here && there)
        return local.at > server.at ? local : server;
    // When neither side changed, the server's copy is returned, so both sides also end with the
    // same time.
    return here ? local : server;
}

// One list as one handset holds it, together with the state of its last sync. The base members are
// what syncList() compares against to tell a local change from a remote one; local operations
// leave them alone and a sync rewrites them.
struct DeviceList
{
    bool present = false; // the list exists on the device
    bool shared = false;
    bool agreed = false; // the device has synced it at least once
    QString name, store;
    QString baseName, baseStore;
    Items items; // the device's rows
    // A key found here but not in items means that the device deleted the item since the last
    // sync; a key in items but not here is new on the device.
    Items base; // what the device and the server last agreed on
    bool operator==(const DeviceList &o) const
    {
        return present == o.present && shared == o.shared && agreed == o.agreed && name == o.name
            && store == o.store && baseName == o.baseName && baseStore == o.baseStore
            && items == o.items && base == o.base;
    }
};

// The shared copy of a list. Name and store have no times here, because for these two the order in
// which devices sync decides, not the order in which users wrote.
struct ServerList
{
    bool exists = false;
    QString name, store;
    Items items;
    bool operator==(const ServerList &o) const
    {
        return exists == o.exists && name == o.name && store == o.store && items == o.items;
    }
};

// Plain values throughout, so a copy is independent of its source. editDuringSync() uses this to
// try out two orders of events without touching the real model.
struct Model
{
    std::vector<ServerList> server; // by list index
    std::vector<std::vector<DeviceList>> devices; // [device][list]

    bool operator==(const Model &o) const { return server == o.server && devices == o.devices; }

    // A complete sync of device d. Lists that are absent or not shared are skipped, so their local
    // changes wait until sharing is switched on again.
    void sync(int d)
    {
        for (size_t l = 0; l < server.size(); ++l)
            if (devices[d][l].present && devices[d][l].shared)
                syncList(d, int(l));
    }

    // Three-way merge of one list between the device, the server and the device's base. Afterwards
    // all three hold the same name, store and items, so a second call straight after it changes
    // nothing.
    void syncList(int d, int l)
    {
        DeviceList &dl = devices[d][l];
        ServerList &s = server[l];
        if (!s.exists) {
            // The first share makes the collection with the list's name and store.
            s.exists = true;
            s.name = dl.name;
            s.store = dl.store;
        }
        // On the first sync the server's name and store become the base. After a first share they
        // equal the device's own, so the comparisons below find no change.
        if (!dl.agreed) {
            dl.baseName = s.name;
            dl.baseStore = s.store;
            dl.agreed = true;
        }
        // The list's name and store: whatever reaches the server last wins.
        if (dl.name != dl.baseName)
            s.name = dl.name;
        if (dl.store != dl.baseStore)
            s.store = dl.store;
        dl.name = dl.baseName = s.name;
        // The local change has to reach the server copy before this line overwrites the device's
        // copy, or it would be lost. If the base is A, the device renamed to B and the server
        // meanwhile got C, the result is B on both.
        dl.store = dl.baseStore = s.store;

        // The union includes the base, so an item that both sides deleted is visited too and its
        // base entry is cleared.
        std::set<int> keys;
        for (const Items *items : { &dl.items, &dl.base, &s.items })
            for (const auto &[key, item] : *items)
                keys.insert(key);
        // Each key is settled alone. The iterators stay usable because std::map keeps them valid
        // while other entries are inserted or erased.
        for (int key : keys) {
            const auto local = dl.items.find(key);
            const auto base = dl.base.find(key);
            const auto there = s.items.find(key);
            const bool l0 = local != dl.items.end();
            const bool b0 = base != dl.base.end();
            const bool s0 = there != s.items.end();
            if (l0 && s0) {
                // The merge starts from the server's copy and is built apart, so the fields are
                // read from unchanged local and base items until all three are replaced together.
                Item merged = there->second;
                if (b0) {
                    const Item &b = base->second;
                    merged.name = mergeField(local->second.name, b.name.value, there->second.name);
                    merged.amount
                        = mergeField(local->second.amount, b.amount.value, there->second.amount);
                    merged.bought
                        = mergeField(local->second.bought, b.bought.value, there->second.bought);
                } else {
                    // Never agreed on: every field counts as changed on both sides.
                    auto later = [](auto a, auto b) { return a.at > b.at ? a : b; };
                    merged.name = later(local->second.name, there->second.name);
                    merged.amount = later(local->second.amount, there->second.amount);
                    merged.bought = later(local->second.bought, there->second.bought);
                }
                // All three copies become equal, times included. Leaving the base behind would
                // make the next sync see this merge as a fresh change.
                local->second = there->second = dl.base[key] = merged;
            } else if (l0 && !s0) {
                // The device has the item and the server does not. With a base entry the server
                // once had it, so it was deleted there; without one it is new here. The !b0 test
                // comes first because base may be the end iterator.
                if (!b0 || !local->second.sameContent(base->second)) {
                    // New here, or edited here while deleted there: the edit wins.
                    s.items[key] = dl.base[key] = local->second;
                } else {
                    // Deleted on the server and unchanged here, so the delete is carried out on
                    // the device. The base entry goes as well, or the key would look like a local
                    // delete if it appeared on the server again.
                    dl.items.erase(local);
                    dl.base.erase(key);
                }
            } else if (!l0 && s0) {
                // The mirror case: the server has the item and the device does not. If the base
                // says x3 and the server now says x5, the item returns to the device as x5; if the
                // server still says x3, the device's delete removes it there.
                if (!b0 || !there->second.sameContent(base->second)) {
                    // New there, or edited there since this device deleted it: it comes back.
                    dl.items[key] = dl.base[key] = there->second;
                } else {
                    s.items.erase(there);
                    dl.base.erase(key);
                }
            } else {
                // Neither side has the item, so the key came from the base alone.
                dl.base.erase(key);
            }
        }
    }
};

// What a handset should show for one list.
QStringList itemTexts(const Items &items)
{
    // Sorted as text, because the lists it is compared with are sorted the same way. The map's own
    // order is by number and differs: "i10v..." sorts before "i9v..." as text.
    QStringList out;
    for (const auto &[key, item] : items)
        out << item.text();
    out.sort();
    return out;
}

// ---- a handset process behind its relay

class Handset
{
public:
    // The relay listens from construction on, so its port is known before start() puts it into the
    // device's address. Relay and database path outlive a single process: a killed device comes
    // back behind the same relay, on the same file.
    Handset(const QString &dbPath, quint16 serverPort)
        : relay(serverPort)
        , database(dbPath)
    {
        relay.listen();
    }
    // The process has to end before the members go, since it talks through the relay.
    ~Handset() { stop(); }

    // Launches a new process and waits for its "ready" line. It is used for the first start and
    // after a kill; on failure it returns false and puts the reason in why.
    bool start(const RadicaleServer &server, QString *why)
    {
        process = std::make_unique<QProcess>();
        // Standard error goes through to the test's own, so that standard output carries nothing
        // but the answers that readLine() splits.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Half a line left by a killed process would otherwise be joined to the first line of the
        // new one.
        output.clear();
        process->start(QStringLiteral(KESTROVA_SYNCDEVICE),
                       { database, QStringLiteral("http://127.0.0.1:%1/").arg(relay.port()),
                         server.user, server.password });
        if (!process->waitForStarted(10000)) {
            *why = QStringLiteral("the device did not start: ") + process->errorString();
            return false;
        }
        const std::optional<QString> ready = readLine(20000);
        // An empty optional compares unequal to the text, so a timeout and an early death end here
        // just as a wrong first line does.
        if (ready != QStringLiteral("ready")) {
            *why = QStringLiteral("the device did not get ready");
            return false;
        }
        return true;
    }

    // The orderly end: closing the input gives the process 3 s to finish by itself, after which it
    // is killed. Does nothing when no process runs.
    void stop()
    {
        if (!process || process->state() == QProcess::NotRunning)
            return;
        process->closeWriteChannel();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }

    // Waits for the end, so that a restart does not meet the old process still holding the file.
    // While readLine() is waiting, the finished signal raised here ends its loop, which is how a
    // kill from a relay hook or timer gets back to the caller.
    void kill()
    {
        if (process && process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }

    bool running() const { return process && process->state() == QProcess::Running; }

    // Sends one command and waits for its answer, with the test's event loop running so the
    // relays go on carrying the handset's traffic. Null when the process died first.
    std::optional<QString> call(const QString &line, int timeoutMs = 60000)
    {
        // A dead process gives null at once instead of after the timeout. Null also comes back
        // when timeoutMs passes without a whole line.
        if (!running())
            return std::nullopt;
        process->write(line.toUtf8() + '\n');
        return readLine(timeoutMs);
    }

    TcpRelay relay;

private:
    // Returns the next line without its newline. An event loop does the waiting, not QProcess's
    // blocking calls, because the relay lives in this same thread and would stop carrying the
    // traffic on which the answer depends.
    std::optional<QString> readLine(int timeoutMs)
    {
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        // The loop is the context object of these connections, so they end with it when the
        // function returns and do not pile up over many calls.
        QObject::connect(process.get(), &QProcess::readyReadStandardOutput, &loop, [&] {
            output += process->readAllStandardOutput();
            if (output.contains('\n'))
                loop.quit();
        });
        QObject::connect(process.get(), &QProcess::finished, &loop, &QEventLoop::quit);
        // Picks up what arrived before the connection was made, as no new signal would announce
        // it. If a whole line is there already, the loop is not entered at all.
        output += process->readAllStandardOutput();
        if (!output.contains('\n')) {
            timeout.start(timeoutMs);
            loop.exec();
        }
        const int end = output.indexOf('\n');
        if (end < 0)
            return std::nullopt;
        const QString line = QString::fromUtf8(output.left(end));
        // Bytes after the first newline stay in output for the next call.
        output.remove(0, end + 1);
        return line;
    }

    QString database;
    // Replaced on every start(); empty until the first one, which is why the other methods test
    // the pointer.
    std::unique_ptr<QProcess> process;
    QByteArray output;
};

// ---- one seeded run

const qint64 firstTime = QDateTime(QDate(2027, 3, 1), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch();
const int storeCount = 3;
const double storeLatitude = 59.9386;
const double storeLongitude = 30.3141;
// The largest distance compareDevice() accepts between a store as the device reports it and
// storePlace().
const double storeMatchMetres = 50;

// Steps of 0.01 degrees in both directions put neighbouring stores more than a kilometre apart,
// far beyond storeMatchMetres, so a mix-up of two stores cannot pass as the right one. Store 1 is
// at 59.9486, 30.3241.
QGeoCoordinate storePlace(int store)
{
    return { storeLatitude + 0.01 * store, storeLongitude + 0.01 * store };
}

// compareDevice() reads the number back from the sixth character on, so the part before it has to
// stay five letters long.
QString storeName(int store)
{
    return QStringLiteral("Store%1").arg(store);
}

// One seeded run: setUp(), then the random steps, then finish(). Each operation goes to the
// handset as a command and to the model as a change, with the same time in both. A failed check
// throws out of any depth and is caught in go(). The choices come from one generator, so a seed
// repeats its operations, though how a delay in milliseconds falls within a sync can vary.
class Run
{
public:
    Run(int seed, int operations, RadicaleServer &server)
        : seed(seed)
        , operations(operations)
        , server(server)
        , rng(std::uint32_t(seed))
    {
    }

    // Empty when every check held; otherwise what went wrong.
    QString go()
    {
        // fail() throws a QString, so the first fault ends the run and the remaining steps and the
        // final rounds are not reached.
        try {
            setUp();
            for (int i = 0; i < operations; ++i)
                step(i);
            finish();
        } catch (const QString &fault) {
            return fault;
        }
        return QString();
    }

    // The operations in order, including those of setUp(); randomRuns() prints it when the run
    // fails.
    QStringList log;
    // What the run exercised, for its summary line.
    int kills = 0;
    // The first counts the changes sent along with a running sync, the second those that the
    // device reported as landing before that sync had ended.
    int editsDuringSync = 0;
    int editsLandedInSync = 0;

private:
    // Gives 0 to n - 1; n must be above zero. The plain remainder is used because the results of
    // the standard distributions differ between library implementations, while the output of
    // mt19937 is fixed, so a seed means the same run everywhere.
    int pick(int n) { return int(rng() % std::uint32_t(n)); }
    bool chance(int percent) { return pick(100) < percent; }
    // Each call is 10 s later than the one before, so no two operations share a time and "the
    // later write wins" has a single answer.
    qint64 tick()
    {
        // Whole seconds apart, as iCalendar counts time.
        now += 10000;
        return now;
    }
    // The seed is in the prefix because all runs use the same server, and the closing v keeps list
    // 1 from matching a list 10. Seed 7, list 0 gives "r7L0v".
    QString listPrefix(int l) const { return QStringLiteral("r%1L%2v").arg(seed).arg(l); }
    // A rename keeps the prefix and changes the number after it, so a list can be found under
    // whatever name it has. The counter is shared with the items, so no name is used twice in a
    // run.
    QString newListName(int l) { return listPrefix(l) + QString::number(++version); }
    // The closing v matters here too: "i4v" does not match "i40v12".
    static QString itemPrefix(int key) { return QStringLiteral("i%1v").arg(key); }
    QString newItemName(int key) { return itemPrefix(key) + QString::number(++version); }

    [[noreturn]] void fail(const QString &what) { throw what; }

    void note(const QString &line) { log << line; }

    // A device's own copy of a store sits a little apart from the others', well within the
    // distance at which a list's store is taken for the same one.
    QGeoCoordinate ownPlace(int d, int store) const
    {
        // Devices 0, 1 and 2 place the store 0, 8 and 16 m east of storePlace(), inside the 50 m
        // of storeMatchMetres.
        return storePlace(store).atDistanceAndAzimuth(8.0 * d, 90);
    }

    // Sends one command with its fields separated by tabs and returns the JSON object that follows
    // "ok ". No answer or any other answer is a fault. Where a missing answer is expected, as in
    // killDuringSync(), Handset::call() is used directly.
    QJsonObject call(int d, const QStringList &fields)
    {
        const QString line = fields.join(QLatin1Char('\t'));
        // Noted before sending, so the command that goes wrong is the last one in the printed log.
        note(QStringLiteral("dev%1: %2").arg(d).arg(fields.join(QLatin1Char(' '))));
        const std::optional<QString> answer = handsets[d]->call(line);
        if (!answer)
            fail(QStringLiteral("dev%1 gave no answer to: %2").arg(d).arg(fields.join(' ')));
        if (!answer->startsWith(QLatin1String("ok ")))
            fail(QStringLiteral("dev%1 refused %2: %3").arg(d).arg(fields.join(' '), *answer));
        return QJsonDocument::fromJson(answer->mid(3).toUtf8()).object();
    }

    QString time(qint64 t) const { return QString::number(t); }

    void expectOutcome(int d, const QJsonObject &answer, const QString &wanted)
    {
        const QString got = answer.value(QStringLiteral("outcome")).toString();
        if (got != wanted)
            fail(QStringLiteral("dev%1: the sync ended %2, not %3").arg(d).arg(got, wanted));
    }

    void startHandset(int d)
    {
        QString why;
        if (!handsets[d]->start(server, &why))
            fail(QStringLiteral("dev%1: %2").arg(d).arg(why));
    }

    // Builds the starting state: each list is made on one device, filled, shared, and then joined
    // by all the others. From here on every device has every list, and no operation sets present
    // back to false.
    void setUp()
    {
        // Seeds divisible by 3 run with two devices, the others with three.
        deviceCount = seed % 3 == 0 ? 2 : 3;
        if (!folder.isValid())
            fail(QStringLiteral("no temporary folder"));
        model.server.resize(listCount);
        model.devices.assign(deviceCount, std::vector<DeviceList>(listCount));
        online.assign(deviceCount, true);
        for (int d = 0; d < deviceCount; ++d) {
            handsets.push_back(std::make_unique<Handset>(
                folder.path() + QStringLiteral("/dev%1.db").arg(d), server.port()));
            startHandset(d);
        }
        note(QStringLiteral("seed %1: %2 devices, %3 lists")
                 .arg(seed)
                 .arg(deviceCount)
                 .arg(listCount));
        for (int l = 0; l < listCount; ++l) {
            // Spreads the creation: list 0 is made on device 0, list 1 on device 1.
            const int d = l % deviceCount;
            const int store = l % storeCount;
            DeviceList &dl = model.devices[d][l];
            dl.present = true;
            dl.name = newListName(l);
            dl.store = storeName(store);
            const QGeoCoordinate place = ownPlace(d, store);
            call(d,
                 { QStringLiteral("newlist"), time(tick()), dl.name, dl.store,
                   QString::number(place.latitude(), 'f', 7),
                   QString::number(place.longitude(), 'f', 7) });
            // Items added before the share, so the first upload has content.
            for (int i = 0; i < 3; ++i)
                addItem(d, l);
            share(d, l);
            for (int other = 0; other < deviceCount; ++other) {
                if (other == d)
                    continue;
                // The other devices ask for the name the model's server copy got through share(),
                // so the join has to come after it.
                const QJsonObject answer
                    = call(other, { QStringLiteral("join"), time(tick()), model.server[l].name });
                expectOutcome(other, answer, QStringLiteral("Synced"));
                DeviceList &joined = model.devices[other][l];
                joined.present = joined.shared = joined.agreed = true;
                joined.name = joined.baseName = model.server[l].name;
                joined.store = joined.baseStore = model.server[l].store;
                // A joining device has no rows of its own, so it takes the server's state as both
                // rows and base, without a merge.
                joined.items = joined.base = model.server[l].items;
                compareDevice(other);
            }
        }
    }

    // Shares and syncs the whole device, so what the share itself covers does not matter.
    void share(int d, int l)
    {
        // Needs the device online, since anything but "Synced" is a fault. The callers see to
        // that.
        expectOutcome(d, call(d, { QStringLiteral("share"), time(tick()), listPrefix(l) }),
                      QStringLiteral("Synced"));
        // Has to be set before syncDevice(), because the model's sync passes over lists that are
        // not shared.
        model.devices[d][l].shared = true;
        syncDevice(d);
    }

    // One sync on device and model, then a full comparison. Offline, the model stays as it is: the
    // local changes wait there just as they do on the device.
    void syncDevice(int d)
    {
        const QJsonObject answer = call(d, { QStringLiteral("sync"), time(tick()) });
        if (online[d]) {
            expectOutcome(d, answer, QStringLiteral("Synced"));
            model.sync(d);
            compareDevice(d);
        } else if (std::any_of(model.devices[d].begin(), model.devices[d].end(),
                               [](const DeviceList &l) { return l.present && l.shared; })) {
            expectOutcome(d, answer, QStringLiteral("Offline"));
        }
        // With nothing shared there may be nothing to ask the server at all.
    }

    // ---- item operations, on the model and as the device's command

    struct Edit
    {
        QStringList command; // without the time
        // False when the item is not on the device at that moment.
        std::function<bool(Model &, qint64)> apply;
    };

    // The indexes of the lists the model has on device d, from which the operations choose.
    std::vector<int> listsOn(int d) const
    {
        std::vector<int> out;
        for (int l = 0; l < listCount; ++l)
            if (model.devices[d][l].present)
                out.push_back(l);
        return out;
    }

    void addItem(int d, int l)
    {
        // Keys are not reused, so an item that turns up after its delete can be told from a new
        // one.
        const int key = ++lastKey;
        const QString name = newItemName(key);
        const int amount = 1 + pick(9);
        // The time is taken once, since the device and all three fields of the model's item must
        // carry the same one.
        const qint64 t = tick();
        call(d, { QStringLiteral("add"), time(t), listPrefix(l), name, QString::number(amount) });
        model.devices[d][l].items[key] = { { name, t }, { amount, t }, { false, t } };
    }

    // A random change of one item on device d; nothing when the device has no item.
    std::optional<Edit> itemEdit(int d, int kind)
    {
        const std::vector<int> lists = listsOn(d);
        if (lists.empty())
            return std::nullopt;
        const int l = lists[pick(int(lists.size()))];
        const Items &items = model.devices[d][l].items;
        // An empty list leaves nothing to change, so any kind turns into an add there.
        if (kind == 0 || items.empty()) {
            const int key = ++lastKey;
            const QString name = newItemName(key);
            const int amount = 1 + pick(9);
            // The closure captures by value and gets model and time as arguments, so one Edit can
            // be applied to several copies of the model after this function has returned.
            return Edit {
                { QStringLiteral("add"), listPrefix(l), name, QString::number(amount) },
                [d, l, key, name, amount](Model &m, qint64 t) {
                    m.devices[d][l].items[key] = { { name, t }, { amount, t }, { false, t } };
                    return true;
                }
            };
        }
        auto it = items.begin();
        std::advance(it, pick(int(items.size())));
        const int key = it->first;
        const Item item = it->second;
        const QString list = listPrefix(l);
        // Commands point to an item by its prefix, because a sync may bring in another name
        // between the choice and the moment the change lands.
        const QString which = itemPrefix(key);
        // Each edit applies to the model's copy of the device at the moment it lands; an item
        // that is not there then makes it invalid.
        auto onItem = [d, l, key](Model &m, auto change) {
            Items &items = m.devices[d][l].items;
            const auto found = items.find(key);
            if (found == items.end())
                return false;
            change(found->second);
            return true;
        };
        switch (kind) {
        case 1: {
            const QString name = newItemName(key);
            return Edit { { QStringLiteral("rename"), list, which, name },
                          [onItem, name](Model &m, qint64 t) {
                              return onItem(m, [&](Item &i) { i.name = { name, t }; });
                          } };
        }
        case 2: {
            int amount = 1 + pick(9);
            // The new amount has to differ, or the merge would not see a change. The step stays
            // within 1 to 9: 4 becomes 5 and 9 becomes 1.
            if (amount == item.amount.value)
                amount = amount % 9 + 1;
            return Edit { { QStringLiteral("amount"), list, which, QString::number(amount) },
                          [onItem, amount](Model &m, qint64 t) {
                              return onItem(m, [&](Item &i) { i.amount = { amount, t }; });
                          } };
        }
        case 3: {
            // The wanted state is fixed now and sent as tick or untick. Landing after a sync that
            // already changed the item, it still sets the same state and does not flip it back.
            const bool bought = !item.bought.value;
            return Edit { { bought ? QStringLiteral("tick") : QStringLiteral("untick"), list,
                            which },
                          [onItem, bought](Model &m, qint64 t) {
                              return onItem(m, [&](Item &i) { i.bought = { bought, t }; });
                          } };
        }
        default:
            return Edit { { QStringLiteral("delete"), list, which }, [d, l, key](Model &m, qint64) {
                             // erase() returns how many entries went, so an item that is already
                             // gone reports false, as onItem does for the other kinds.
                             return m.devices[d][l].items.erase(key) > 0;
                         } };
        }
    }

    void runEdit(int d, const Edit &edit)
    {
        const qint64 t = tick();
        QStringList command = edit.command;
        // The time goes right behind the command word, where the device's commands carry it.
        command.insert(1, time(t));
        call(d, command);
        // The result needs no check: the item was just picked from this same model.
        edit.apply(model, t);
    }

    // ---- the run

    void step(int i)
    {
        note(QStringLiteral("-- op %1").arg(i));
        const int d = pick(deviceCount);
        const int roll = pick(100);
        // Shares out of 100: sync 22, item change 34, list rename 5, store change 3, sharing 5,
        // network 6, kill 12, change during a sync 13. Some branches return without doing
        // anything, for example a kill on an offline device.
        if (roll < 22) {
            syncDevice(d);
        } else if (roll < 56) {
            if (auto edit = itemEdit(d, pick(5)))
                runEdit(d, *edit);
        } else if (roll < 61) {
            renameList(d);
        } else if (roll < 64) {
            moveList(d);
        } else if (roll < 69) {
            toggleSharing(d);
        } else if (roll < 75) {
            toggleOnline(d);
        } else if (roll < 87) {
            killDuringSync(d);
        } else {
            editDuringSync(d);
        }
    }

    void renameList(int d)
    {
        const std::vector<int> lists = listsOn(d);
        const int l = lists[pick(int(lists.size()))];
        const QString name = newListName(l);
        call(d, { QStringLiteral("listname"), time(tick()), listPrefix(l), name });
        // baseName keeps the old name; the difference between the two tells the next sync that the
        // rename has to go out. This works offline and unshared as well.
        model.devices[d][l].name = name;
    }

    void moveList(int d)
    {
        const std::vector<int> lists = listsOn(d);
        const int l = lists[pick(int(lists.size()))];
        // Moves on two devices before either syncs are left out: no rule orders them.
        for (int other = 0; other < deviceCount; ++other) {
            const DeviceList &o = model.devices[other][l];
            // store differing from baseStore means that the other device has a move it has not
            // synced yet.
            if (other != d && o.present && o.store != o.baseStore)
                return;
        }
        DeviceList &dl = model.devices[d][l];
        int store = pick(storeCount);
        // Picking the present store again would be no move, so the next one is taken, with store 2
        // going on to store 0.
        if (storeName(store) == dl.store)
            store = (store + 1) % storeCount;
        const QGeoCoordinate place = ownPlace(d, store);
        call(d,
             { QStringLiteral("store"), time(tick()), listPrefix(l), storeName(store),
               QString::number(place.latitude(), 'f', 7),
               QString::number(place.longitude(), 'f', 7) });
        dl.store = storeName(store);
    }

    void toggleSharing(int d)
    {
        // Sharing has to reach the server, and so does the sync in the syncthen variant below.
        if (!online[d])
            return;
        const std::vector<int> lists = listsOn(d);
        const int l = lists[pick(int(lists.size()))];
        DeviceList &dl = model.devices[d][l];
        if (!dl.shared) {
            share(d, l);
            return;
        }
        if (chance(50)) {
            call(d, { QStringLiteral("unshare"), time(tick()), listPrefix(l) });
        } else {
            // Switched off while a sync runs: the sync ends first, then the list stops.
            const qint64 t = tick();
            // The fields are the sync's time, a delay of 0 to 29 ms, and then a whole command with
            // its own, later time.
            call(d,
                 { QStringLiteral("syncthen"), time(t), QString::number(pick(30)),
                   QStringLiteral("unshare"), time(tick()), listPrefix(l) });
            // The sync has to be applied while the list still counts as shared; after the next
            // line the model would skip it.
            model.sync(d);
        }
        // Items, base and agreed stay as they are, so sharing the list again later merges against
        // the last agreed state and not as if for the first time.
        dl.shared = false;
        compareDevice(d);
    }

    void toggleOnline(int d)
    {
        int offline = 0;
        for (bool on : online)
            offline += on ? 0 : 1;
        // With three devices, two may be offline at once and the third is refused; with two
        // devices, one. Coming back online is always allowed, and nothing is synced at that point.
        if (online[d] && offline + 1 >= deviceCount)
            return; // someone stays online
        online[d] = !online[d];
        handsets[d]->relay.setOnline(online[d]);
        note(QStringLiteral("dev%1 %2").arg(d).arg(online[d] ? "online" : "offline"));
    }

    // SIGKILL at a chosen answer of the sync: either that answer never reaches the device (the
    // server did the work, the device never heard), or it does and the kill follows a few ms
    // later. The device starts again on the same file and syncs to the end before anything
    // else happens, so the model counts both as one sync.
    void killDuringSync(int d)
    {
        if (!online[d])
            return;
        TcpRelay &relay = handsets[d]->relay;
        // Where the kill falls: as an answer comes (it never reaches the device), a few ms
        // after it arrived, or a few ms after the sync was asked for. The answer is counted
        // over all requests or over writes only, so uploads whose answer is lost (the server
        // has the task, the device does not know) come up often.
        const int way = pick(5);
        const bool byTime = way == 2;
        const bool swallow = way == 0 || way == 3;
        const bool writesOnly = way >= 3;
        const int answer = writesOnly ? 1 + pick(2) : 1 + pick(4);
        // Drawn for every way, also where it is not used. By time it covers 0 to 39 ms, after an
        // answer 0 to 5 ms.
        const int delay = byTime ? pick(40) : pick(6);
        const QString which
            = QStringLiteral("%1 %2").arg(writesOnly ? "write" : "answer").arg(answer);
        if (byTime)
            note(QStringLiteral("dev%1: kill %2 ms into the sync").arg(d).arg(delay));
        else if (swallow)
            note(QStringLiteral("dev%1: kill as %2 comes").arg(d).arg(which));
        else
            note(QStringLiteral("dev%1: kill %2 ms after %3").arg(d).arg(delay).arg(which));
        QTimer later;
        later.setSingleShot(true);
        Handset *h = handsets[d].get();
        // Tells a kill made here from a process that ended by itself, which is a fault.
        bool killed = false;
        QObject::connect(&later, &QTimer::timeout, &later, [h, &killed] {
            killed = true;
            h->kill();
        });
        // The hook compares against counts that must begin with this sync.
        relay.resetCounts();
        // Returning true lets the answer through to the device, false holds it back. The hook
        // refers to local variables, so it has to be removed before this function returns.
        relay.setAnswerHook([&, h](int n, int write, const QByteArray &) {
            if (byTime || (writesOnly ? write : n) != answer)
                return true;
            if (swallow) {
                killed = true;
                h->kill();
                return false;
            }
            later.start(delay);
            return true;
        });
        // Started just before the command is sent; it fires inside the event loop that call()
        // runs.
        if (byTime)
            later.start(delay);
        // Handset::call() directly, because null is the expected result of a kill and not a fault
        // here.
        const std::optional<QString> reply
            = h->call(QStringLiteral("sync\t") + time(tick()), 60000);
        // A timer still pending after an early end of the sync must not kill the device later on.
        later.stop();
        relay.setAnswerHook({});
        // The sync was over first: it had fewer answers than the chosen number, or ended within
        // the delay. A device killed just after its reply is not running any more and takes the
        // other branch.
        if (reply && h->running()) {
            note(QStringLiteral("dev%1: the sync ended after %2 answers, before the kill: %3")
                     .arg(d)
                     .arg(relay.answers())
                     .arg(*reply));
            if (!reply->contains(QLatin1String("\"Synced\"")))
                fail(QStringLiteral("dev%1: the sync ended %2").arg(d).arg(*reply));
        } else {
            if (!killed)
                fail(QStringLiteral("dev%1 died by itself during a sync").arg(d));
            h->kill();
            // The same database file and relay port as before, so the new process has to carry on
            // from whatever the killed one left.
            startHandset(d);
            ++kills;
            note(QStringLiteral("dev%1: restarted").arg(d));
            expectOutcome(d, call(d, { QStringLiteral("sync"), time(tick()) }),
                          QStringLiteral("Synced"));
        }
        model.sync(d);
        compareDevice(d);
    }

    // An item change that lands while the device's own sync waits for the server. Only changes
    // whose outcome cannot depend on when they land are made so (the rules give the same result
    // whether the change comes just before the sync or just after it); any other is made
    // before the sync. Either way a second sync follows.
    void editDuringSync(int d)
    {
        if (!online[d])
            return;
        // Kinds 0 to 3, so deletes are not tried during a sync.
        std::optional<Edit> edit = itemEdit(d, pick(4));
        if (!edit)
            return;
        const qint64 syncTime = tick();
        const qint64 editTime = tick();
        // Plays out both orders on copies: change, sync, sync against sync, change, sync. Both end
        // with a sync after the change, matching the second sync made below.
        Model before = model;
        edit->apply(before, editTime);
        before.sync(d);
        before.sync(d);
        Model after = model;
        after.sync(d);
        const bool foundAfter = edit->apply(after, editTime);
        after.sync(d);
        QStringList command = edit->command;
        command.insert(1, time(editTime));
        // An example where they differ: another device deleted the item and this change ticks it.
        // Made first, the edit beats the delete and the item stays; made after the sync, there is
        // no item left to tick and foundAfter is false.
        if (foundAfter && before == after) {
            const int delay = pick(40);
            const QJsonObject answer = call(
                d,
                QStringList { QStringLiteral("syncthen"), time(syncTime), QString::number(delay) }
                    + command);
            ++editsDuringSync;
            // The device says whether the change really came before the sync ended; a quick sync
            // can be over within the delay of up to 39 ms.
            if (answer.value(QStringLiteral("duringSync")).toBool())
                ++editsLandedInSync;
        } else {
            note(QStringLiteral("dev%1: the change could land either side of the sync with "
                                "different outcomes; made before it")
                     .arg(d));
            call(d, command);
            call(d, { QStringLiteral("sync"), time(tick()) });
        }
        // Right for both branches: in the first, before equals after, and in the second the change
        // was in fact made before the sync.
        model = before;
        expectOutcome(d, call(d, { QStringLiteral("sync"), time(tick()) }),
                      QStringLiteral("Synced"));
        compareDevice(d);
    }

    // Brings everything together and checks the end state. The order matters: all online, then all
    // lists shared, then rounds of syncs, and only then the checks that expect agreement.
    void finish()
    {
        note(QStringLiteral("-- final rounds"));
        for (int d = 0; d < deviceCount; ++d) {
            if (!online[d]) {
                online[d] = true;
                handsets[d]->relay.setOnline(true);
                note(QStringLiteral("dev%1 online").arg(d));
            }
        }
        for (int d = 0; d < deviceCount; ++d)
            for (int l : listsOn(d))
                if (!model.devices[d][l].shared)
                    share(d, l);
        // Until a whole round changes nothing in the model, bounded.
        for (int round = 0; round < 5; ++round) {
            const Model start = model;
            for (int d = 0; d < deviceCount; ++d)
                syncDevice(d);
            if (model == start)
                break;
        }
        // Once everything agrees, a sync has nothing to send.
        for (int d = 0; d < deviceCount; ++d) {
            // Counts from zero for each device, so that uploads from the earlier rounds are not
            // held against it.
            handsets[d]->relay.resetCounts();
            syncDevice(d);
            if (const int writes = handsets[d]->relay.writes())
                fail(QStringLiteral("dev%1 still sends %2 writes once everything agrees")
                         .arg(d)
                         .arg(writes));
        }
        for (int d = 0; d < deviceCount; ++d) {
            // The dash fills the place where other commands carry a time. This also covers the
            // files of devices that were killed in the middle of a sync.
            const QJsonObject answer = call(d, { QStringLiteral("check"), QStringLiteral("-") });
            if (answer.value(QStringLiteral("integrity")).toString() != QLatin1String("ok"))
                fail(QStringLiteral("dev%1: integrity_check says %2")
                         .arg(d)
                         .arg(answer.value(QStringLiteral("integrity")).toString()));
        }
        // Tests the model against itself. A failure here means that the rules in syncList() did
        // not bring the copies together within the rounds above; the devices were already compared
        // with the model one by one.
        for (int l = 0; l < listCount; ++l)
            for (int d = 0; d < deviceCount; ++d)
                if (model.devices[d][l].items != model.server[l].items)
                    fail(QStringLiteral("the model did not converge on list %1").arg(l));
        compareServer();
    }

    // ---- checks

    // Names against the model's, by the key each name starts with, so a report says whether
    // an item was lost, doubled, came back after its delete or differs.
    static QStringList itemFaults(const QStringList &want, const QStringList &got,
                                  const std::set<int> &everMade)
    {
        // "i12v34 x2" is cut at the first v to "i12", which gives 12. Text of another form gives
        // 0, which is no key since keys begin at 1, and is reported as unknown.
        auto keyOf = [](const QString &text) {
            return text.section(QLatin1Char('v'), 0, 0).mid(1).toInt();
        };
        std::map<int, QStringList> wanted, seen;
        for (const QString &t : want)
            wanted[keyOf(t)] << t;
        for (const QString &t : got)
            seen[keyOf(t)] << t;
        QStringList faults;
        std::set<int> keys;
        for (const auto &[k, v] : wanted)
            keys.insert(k);
        for (const auto &[k, v] : seen)
            keys.insert(k);
        for (int k : keys) {
            // operator[] adds an empty list for a key that one side lacks, so each key has two
            // lists to compare.
            const QStringList w = wanted[k];
            const QStringList s = seen[k];
            if (w == s)
                continue;
            // Tested first, so a second copy is reported as doubled even when one of the two is
            // right or the item was not expected at all.
            if (s.size() > 1)
                faults << QStringLiteral("doubled: %1 (expected %2)")
                              .arg(s.join(QStringLiteral(" | ")),
                                   w.value(0, QStringLiteral("none")));
            else if (s.isEmpty())
                faults << QStringLiteral("lost: %1").arg(w.join(QStringLiteral(" | ")));
            else if (w.isEmpty())
                faults << (everMade.count(k) ? QStringLiteral("came back after its delete: %1")
                                             : QStringLiteral("unknown item: %1"))
                              .arg(s.first());
            else
                faults << QStringLiteral("expected %1, found %2").arg(w.first(), s.first());
        }
        return faults;
    }

    // Keys count up from 1, so those up to lastKey are the ones handed out in this run, deleted
    // items included.
    std::set<int> allKeys() const
    {
        std::set<int> keys;
        for (int k = 1; k <= lastKey; ++k)
            keys.insert(k);
        return keys;
    }

    // Compares the whole device with the model, including lists that are not shared or not yet
    // joined. Faults are collected over all lists before failing, so one report shows everything
    // that differs.
    void compareDevice(int d)
    {
        const QJsonArray lists = call(d, { QStringLiteral("dump"), QStringLiteral("-") })
                                     .value(QStringLiteral("lists"))
                                     .toArray();
        QStringList faults;
        for (int l = 0; l < listCount; ++l) {
            const DeviceList &want = model.devices[d][l];
            QList<QJsonObject> found;
            // Searching by prefix and checking the full name separately lets a wrong name show up
            // as such and not as a lost list.
            for (const QJsonValue &v : lists)
                if (v.toObject().value(QStringLiteral("name")).toString().startsWith(listPrefix(l)))
                    found << v.toObject();
            if (!want.present) {
                if (!found.isEmpty())
                    faults << QStringLiteral("list %1 should not be here").arg(l);
                continue;
            }
            if (found.size() != 1) {
                faults << QStringLiteral("list %1 (%2) is here %3 times")
                              .arg(l)
                              .arg(want.name)
                              .arg(found.size());
                continue;
            }
            const QJsonObject got = found.first();
            const QString name = got.value(QStringLiteral("name")).toString();
            if (name != want.name)
                faults << QStringLiteral("list %1 is named %2, expected %3")
                              .arg(l)
                              .arg(name, want.name);
            const QString store = got.value(QStringLiteral("store")).toString();
            if (store != want.store) {
                faults << QStringLiteral("list %1 is at %2, expected %3")
                              .arg(l)
                              .arg(store, want.store);
            } else {
                // Reached when the store's name equals the model's, so it has the form "Store2"
                // and the number can be cut out.
                const int index = store.mid(5).toInt();
                const QGeoCoordinate at(got.value(QStringLiteral("lat")).toDouble(),
                                        got.value(QStringLiteral("lon")).toDouble());
                if (at.distanceTo(storePlace(index)) > storeMatchMetres)
                    faults << QStringLiteral("list %1's store %2 is %3 m from where it is")
                                  .arg(l)
                                  .arg(store)
                                  .arg(at.distanceTo(storePlace(index)), 0, 'f', 0);
                // More than one store of this name would mean that a sync added another device's
                // slightly shifted copy instead of matching it to the store already there.
                const int copies = got.value(QStringLiteral("storesOfThatName")).toInt();
                if (copies != 1)
                    faults << QStringLiteral("%1 stores named %2").arg(copies).arg(store);
            }
            QStringList items;
            for (const QJsonValue &v : got.value(QStringLiteral("items")).toArray())
                items << v.toString();
            items.sort();
            for (const QString &f : itemFaults(itemTexts(want.items), items, allKeys()))
                faults << QStringLiteral("list %1: %2").arg(l).arg(f);
        }
        if (!faults.isEmpty())
            fail(QStringLiteral("dev%1 differs from the model:\n  ").arg(d)
                 + faults.join(QStringLiteral("\n  ")));
    }

    // Talks to the server directly and not through a relay, so it neither depends on a handset's
    // connection nor adds to the relays' counts.
    QByteArray request(const QByteArray &verb, const QString &path, const QByteArray &body = {},
                       const QByteArray &depth = {})
    {
        QNetworkRequest r(server.url().resolved(QUrl(path)));
        r.setRawHeader("Authorization",
                       "Basic " + (server.user + ':' + server.password).toUtf8().toBase64());
        // A depth is passed with the PROPFIND requests, which also carry an XML body; a plain GET
        // gets neither header.
        if (!depth.isEmpty()) {
            r.setRawHeader("Depth", depth);
            r.setRawHeader("Content-Type", "application/xml; charset=utf-8");
        }
        QNetworkReply *reply = network.sendCustomRequest(r, verb, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        // After the 20 s limit or a failed connection there is no status and the value is 0, which
        // fails here too. The 207 of a multistatus answer passes, as 207 / 100 is 2.
        if (status / 100 != 2)
            fail(QStringLiteral("the server answered %1 to %2 %3").arg(status).arg(verb, path));
        return answer;
    }

    // Reads the server with plain requests: the collections of this run, their names and tasks.
    void compareServer()
    {
        const QString home = QLatin1Char('/') + server.user + QLatin1Char('/');
        const DavXml::Multistatus collections
            = DavXml::parse(request("PROPFIND", home, DavXml::propfindCollections(), "1"));
        QStringList faults;
        for (int l = 0; l < listCount; ++l) {
            QList<DavXml::Entry> found;
            // The server also holds the collections of earlier seeds; the prefix leaves those out.
            for (const DavXml::Entry &e : collections.entries)
                if (e.displayName.startsWith(listPrefix(l)))
                    found << e;
            if (found.size() != 1) {
                faults << QStringLiteral("list %1 has %2 collections").arg(l).arg(found.size());
                continue;
            }
            if (found.first().displayName != model.server[l].name)
                faults << QStringLiteral("list %1's collection is named %2, expected %3")
                              .arg(l)
                              .arg(found.first().displayName, model.server[l].name);
            // Reduces the href to its path, whether the server sent a bare path or a full address.
            const QString path = QUrl(found.first().href).path();
            const DavXml::Multistatus tasks
                = DavXml::parse(request("PROPFIND", path, DavXml::propfindEtags(), "1"));
            QStringList items;
            for (const DavXml::Entry &e : tasks.entries) {
                const QString taskPath = QUrl(e.href).path();
                // With depth 1 the collection itself is listed among its members; its path ends in
                // a slash and it is not a task.
                if (taskPath.endsWith(QLatin1Char('/')))
                    continue;
                QString why;
                const auto task = Vtodo::read(request("GET", taskPath), &why);
                if (!task) {
                    // A task that cannot be read is a fault of its own. Its item then also appears
                    // as lost in the comparison below.
                    faults << QStringLiteral("list %1: unreadable task %2: %3")
                                  .arg(l)
                                  .arg(taskPath, why);
                    continue;
                }
                items << QStringLiteral("%1 x%2%3")
                             .arg(task->name)
                             .arg(task->amount)
                             .arg(task->bought ? QStringLiteral(" bought") : QString());
            }
            items.sort();
            for (const QString &f : itemFaults(itemTexts(model.server[l].items), items, allKeys()))
                faults << QStringLiteral("server list %1: %2").arg(l).arg(f);
        }
        if (!faults.isEmpty())
            fail(QStringLiteral("the server differs from the model:\n  ")
                 + faults.join(QStringLiteral("\n  ")));
    }

    const int seed;
    const int operations;
    // Held by reference and shared with the other runs; it has to outlive this object.
    RadicaleServer &server;
    std::mt19937 rng;
    const int listCount = 2;
    int deviceCount = 3;
    qint64 now = firstTime;
    int version = 0;
    int lastKey = 0;
    // Declared before handsets and so destroyed after them: the processes have ended before the
    // folder with their databases is removed.
    QTemporaryDir folder;
    Model model;
    std::vector<bool> online;
    std::vector<std::unique_ptr<Handset>> handsets;
    QNetworkAccessManager network;
};

} // namespace

class TstSyncRandom : public QObject
{
    Q_OBJECT

public:
    explicit TstSyncRandom(TestHome &) { }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void randomRuns_data();
    void randomRuns();

private:
    // One server for all rows of the test, so what one seed stored is still there when the next
    // one runs.
    std::unique_ptr<RadicaleServer> server;
};

void TstSyncRandom::initTestCase()
{
    // A skip in initTestCase() skips the test functions too, so randomRuns() does not run without
    // a server.
    if (!RadicaleServer::installed())
        QSKIP("radicale is not installed (Debian package radicale); the sync tests need it");
    server = std::make_unique<RadicaleServer>();
    QString why;
    if (!server->start(&why))
        QSKIP(qPrintable(QStringLiteral("Radicale did not start: ") + why));
}

void TstSyncRandom::cleanupTestCase()
{
    server.reset();
}

void TstSyncRandom::randomRuns_data()
{
    QTest::addColumn<int>("seed");
    const int one = envInt("KESTROVA_SYNC_SEED", 0);
    // Seed 0 means "not set" in KESTROVA_SYNC_SEED. Without it, a first seed of 10 and a count of
    // 5 give seeds 10 to 14; the defaults give 1 to 30.
    const int first = one ? one : envInt("KESTROVA_SYNC_FIRST", 1);
    const int count = one ? 1 : envInt("KESTROVA_SYNC_SEEDS", 30);
    for (int seed = first; seed < first + count; ++seed)
        QTest::addRow("seed %d", seed) << seed;
}

void TstSyncRandom::randomRuns()
{
    QFETCH(int, seed);
    const int operations = envInt("KESTROVA_SYNC_OPS", 40);
    Run run(seed, operations, *server);
    const QString fault = run.go();
    // Printed for passing runs as well, to show whether a seed really met kills and changes during
    // a sync.
    qInfo("seed %d: %d kills during a sync, %d edits sent during a sync (%d landed while it ran)",
          seed, run.kills, run.editsDuringSync, run.editsLandedInSync);
    if (!fault.isEmpty()) {
        // The number of operations belongs in the command because it fixes when finish() begins;
        // with another count, a fault found there might not come back.
        const QString replay = QStringLiteral("KESTROVA_SYNC_SEED=%1 KESTROVA_SYNC_OPS=%2 %3")
                                   .arg(seed)
                                   .arg(operations)
                                   .arg(QCoreApplication::applicationFilePath());
        qInfo().noquote() << QStringLiteral("seed %1 failed after:\n    ").arg(seed)
                + run.log.join(QStringLiteral("\n    "));
        // QFAIL returns from the function, so the log has to be printed before it.
        QFAIL(qPrintable(QStringLiteral("seed %1: %2\nreplay: %3").arg(seed).arg(fault, replay)));
    }
}

// The class with Q_OBJECT is defined in this source file and not in a header, which is why moc's
// output is included below.
KESTROVA_TEST_MAIN(TstSyncRandom)
#include "tst_syncrandom.moc"
