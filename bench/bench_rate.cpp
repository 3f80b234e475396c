// The position rate over a recorded day (bench/make-day): how many fixes tracking asks for when
// the rate follows the distance, beside a source that keeps the fixed 3 s, both replayed with a
// simulated clock through the window's own tracking step (the real window and QsShopGps, fed by
// a source that hands over the day's fix for the simulated time and then waits the interval it
// was asked for, or 3 s); and, for every approach to a store, the distance at which the reminder
// fired. Each reminder is answered with "Next Store", as a user passing by would.
// Run: build with -DKESTROVA_BUILD_BENCH=ON, then build/bench/bench_rate [day file]; without a
// file the day is made by bench/make-day.
#include "database.h"
#include "qssettings.h"
#include "qsshopgps.h"
#include "shopwindowprobe.h"
#include "testhome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGeoCoordinate>
#include <QGeoPositionInfoSource>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <optional>

namespace {

// The comparison in main is strict and made on the true track, so a user at exactly 200 m does not
// yet count as having come close.
constexpr double approachDistance = 200.0;
constexpr qint64 fixedIntervalMs = 3000;

// The measured position, speed and accuracy go to the window; truth never does and serves only to
// judge the reminders. The kinds 'S', 'W' and 'D' fill the still, walking and driving columns.
struct DayFix
{
    QGeoCoordinate measured;
    double speed = 0;
    double accuracy = 0;
    QGeoCoordinate truth;
    char kind = 'S';
};

// The id is used in the seeded tables and as the key of Run::reminders. The name must hold no
// space, since both readDay and the reminder pattern end it at one.
struct DayStore
{
    int id = 0;
    QString name;
    QGeoCoordinate where;
};

struct Day
{
    QString header;
    QList<DayStore> stores;
    QList<DayFix> fixes; // one a second from the start
};

// Reads "# header", "store id name lat lon" and "fix second lat lon speed accuracy trueLat trueLon
// kind"; lines of another shape are passed over. Gives nullopt if the file does not open, the
// seconds have a gap, or there are no stores or no fixes, so callers may use first() on either
// list.
std::optional<Day> readDay(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    Day day;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const QStringList f = line.split(u' ', Qt::SkipEmptyParts);
        if (line.startsWith(u'#')) {
            day.header = line.mid(2);
        } else if (f.value(0) == QLatin1String("store") && f.size() == 5) {
            day.stores.append(
                { f[1].toInt(), f[2], QGeoCoordinate(f[3].toDouble(), f[4].toDouble()) });
        } else if (f.value(0) == QLatin1String("fix") && f.size() == 9) {
            // The index of a fix is its second everywhere below, so after three fixes the next
            // must be numbered 3. A fix line with the wrong number of fields is passed over, and
            // the next good one then fails here.
            if (f[1].toInt() != day.fixes.size())
                return std::nullopt;
            day.fixes.append({ QGeoCoordinate(f[2].toDouble(), f[3].toDouble()), f[4].toDouble(),
                               f[5].toDouble(), QGeoCoordinate(f[6].toDouble(), f[7].toDouble()),
                               char(f[8].at(0).toLatin1()) });
        }
    }
    if (day.stores.isEmpty() || day.fixes.isEmpty())
        return std::nullopt;
    return day;
}

// Hands over what the bench gives it, and remembers what it was asked.
class ReplaySource : public QGeoPositionInfoSource
{
public:
    explicit ReplaySource(QObject *parent)
        : QGeoPositionInfoSource(parent)
    {
    }
    // replay reads this to notice that updates were stopped although tracking still counts as
    // active.
    bool running = false;
    // One-shot requests are counted but not answered; only replay's simulated clock decides when a
    // fix arrives.
    int requests = 0;
    void deliver(const QGeoPositionInfo &info) { emit positionUpdated(info); }

    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override
    {
        return SatellitePositioningMethods;
    }
    int minimumUpdateInterval() const override { return 1000; }
    Error error() const override { return NoError; }
    void startUpdates() override { running = true; }
    void stopUpdates() override { running = false; }
    void requestUpdate(int) override { ++requests; }
};

// trueDistance is measured from the true position at the second of firing, shownDistance is the
// number read from the reminder's label. A second reminder for the same store replaces the first.
struct Reminder
{
    qint64 second = 0;
    double trueDistance = 0;
    double shownDistance = 0;
};

struct Run
{
    int fixes = 0;
    QHash<char, int> fixesByKind;
    // Parentheses give twelve zeros; braces would give a list of the two numbers 12 and 0.
    QList<int> fixesByHour = QList<int>(12, 0);
    QHash<int, Reminder> reminders; // by store id
    int requests = 0;
    qint64 trackedUntil = 0; // seconds
};

// Gives each store its name, its coordinates and a list of its own, all under the store's id. It
// must run before the window is made, and on a wiped home, or the ids would meet rows of the
// earlier run.
void seedDatabase(const TestHome &home, const Day &day)
{
    QDir().mkpath(home.path() + QStringLiteral("/.kestrova"));
    {
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("seed"));
        db.setDatabaseName(home.databasePath());
        db.open();
        KestrovaDb::createTables(db);
        QSqlQuery query(db);
        // One transaction for all stores spares SQLite a commit to disk for each insert.
        db.transaction();
        for (const DayStore &store : day.stores) {
            query.exec(QStringLiteral("insert into magazin values (%1, '%2', NULL, NULL)")
                           .arg(store.id)
                           .arg(store.name));
            // Seven decimals keep the place to about a centimetre. The default six significant
            // digits would turn 48.137154 into 48.1372, some 5 m off, which would blur the
            // distances measured here.
            query.exec(QStringLiteral("insert into gpscoord values (%1, %2, %3, 0)")
                           .arg(store.id)
                           .arg(store.where.latitude(), 0, 'f', 7)
                           .arg(store.where.longitude(), 0, 'f', 7));
            query.exec(
                QStringLiteral("insert into shoplist values (%1, 'List %1', %1, 1)").arg(store.id));
        }
        db.commit();
    }
    // The handle and the query ended with the block above; removing a connection still in use
    // makes Qt warn and leaves its queries unusable.
    QSqlDatabase::removeDatabase(QStringLiteral("seed"));
}

// Plays the whole day through a fresh window on a wiped home, so the second run starts from the
// same state as the first. Files and settings come before the window. If tracking does not start,
// the Run comes back with its counts at zero.
Run replay(const Day &day, bool fixedRate, TestHome &home)
{
    home.wipe();
    seedDatabase(home, day);
    // Some source must exist for tracking to start; the replay takes its place at once.
    const QString placeholder = home.path() + QStringLiteral("/placeholder.nmea");
    // The temporary QFile creates an empty file and closes it at the end of the statement.
    QFile(placeholder).open(QIODevice::WriteOnly);
    QsSettings::instance().setGpsEnabled(true);
    QsSettings::instance().setGpsAutoStart(false);
    QsSettings::instance().setTrackAutoStart(false);
    QsSettings::instance().setNotifications(false);
    QsSettings::instance().setSoundFileName(home.path() + QStringLiteral("/no-sound.wav"));
    QsSettings::instance().setPositionSource(QStringLiteral("nmea:") + placeholder);

    // The reminder label gives only the name, so the way back to the id needs names that differ
    // from store to store.
    QHash<QString, int> idByName;
    for (const DayStore &store : day.stores)
        idByName.insert(store.name, store.id);
    // Must follow the wording of the window's label: "Bakery (at 312.5 meters)" gives "Bakery" and
    // 312.5.
    const QRegularExpression reminded(QStringLiteral("^(\\S+) \\(at ([0-9.]+) meters\\)$"));

    Run run;
    ShopWindow window;
    ShopWindowProbe probe(window);
    auto *source = new ReplaySource(nullptr);
    probe.gps()->setSource(source);
    // In the same thread invokeMethod runs the slot before it returns, so the check below already
    // sees the outcome of both calls.
    QMetaObject::invokeMethod(&window, "trackingClicked");
    QMetaObject::invokeMethod(&window, "startTracking");
    if (!probe.trackingActive()) {
        std::fprintf(stderr, "tracking did not start\n");
        return run;
    }

    // Tracking's clock: the day's fix timestamps, from 07:00 local.
    const QDateTime start(QDate(2026, 6, 1), QTime(5, 0), Qt::UTC);
    qint64 ms = 0;
    while (probe.trackingActive() && ms / 1000 < day.fixes.size()) {
        if (!source->running) {
            std::fprintf(stderr, "updates stopped at %lld s while tracking\n", ms / 1000);
            break;
        }
        // Whole seconds pick the fix, while the timestamp keeps the milliseconds: at 4500 ms the
        // fix of second 4 is handed over, stamped 4.5 s after the start.
        const qint64 second = ms / 1000;
        const DayFix &fix = day.fixes.at(second);
        QGeoPositionInfo info(fix.measured, start.addMSecs(ms));
        info.setAttribute(QGeoPositionInfo::HorizontalAccuracy, fix.accuracy);
        info.setAttribute(QGeoPositionInfo::GroundSpeed, fix.speed);
        // The page is read right below, so the window's tracking step has to run within this call,
        // not from a queued event.
        source->deliver(info);
        ++run.fixes;
        ++run.fixesByKind[fix.kind];
        // Second 7300 falls in slot 2, the column for 09:00; anything past the twelfth hour is
        // added to the last slot.
        ++run.fixesByHour[qMin<qsizetype>(second / 3600, run.fixesByHour.size() - 1)];
        if (probe.page() == int(ShopWindow::ReminderPage)) {
            const QRegularExpressionMatch match
                = reminded.match(probe.labelText(QStringLiteral("reminderStoreLabel")));
            // A label that does not match gives an empty name and so id 0, which records nothing
            // as long as no store has that id.
            const int id = idByName.value(match.captured(1));
            for (const DayStore &store : day.stores) {
                if (store.id == id)
                    run.reminders.insert(id,
                                         { second, fix.truth.distanceTo(store.where),
                                           match.captured(2).toDouble() });
            }
            QMetaObject::invokeMethod(&window, "skipStore");
        }
        // The loop never returns to the event loop, so queued events are handled here now and
        // then, not at the cost of a pass for every fix.
        if (run.fixes % 256 == 0)
            QCoreApplication::processEvents();
        // The interval is read after the fix was handled, so a new rate counts at once: asked for
        // 45 s at second 100, the source next hands over second 145 and the 44 fixes between are
        // never seen.
        ms += fixedRate ? fixedIntervalMs : source->updateInterval();
    }
    // The second at which tracking ended, or the first step past the day's end if it ran through.
    run.trackedUntil = ms / 1000;
    run.requests = source->requests;
    return run;
}

// Seconds are dropped: 3725 gives 420 + 62 = 482 minutes, shown as 08:02.
QString clock(qint64 second)
{
    const qint64 minutes = 7 * 60 + second / 60;
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

int main(int argc, char *argv[])
{
    TestHome home;
    // QApplication picks its platform when constructed, so this has to come first; a platform set
    // by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QString dayPath = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (dayPath.isEmpty()) {
        dayPath = home.path() + QStringLiteral("/day.txt");
        QProcess make;
        make.setStandardOutputFile(dayPath);
        make.start(QStringLiteral("python3"), { QStringLiteral(KESTROVA_MAKE_DAY) });
        // waitForFinished is also false when python3 could not be started, and then the printed
        // error text is empty.
        if (!make.waitForFinished(60000) || make.exitCode() != 0) {
            std::fprintf(stderr, "bench/make-day failed: %s\n",
                         make.readAllStandardError().constData());
            return 1;
        }
    }
    const std::optional<Day> day = readDay(dayPath);
    if (!day) {
        std::fprintf(stderr, "cannot read the day from %s\n", qPrintable(dayPath));
        return 1;
    }

    const Run fixed = replay(*day, true, home);
    const Run following = replay(*day, false, home);

    std::printf("bench_rate: %s\n", qPrintable(day->header));
    const auto nearestStore = [&](const QGeoCoordinate &from) {
        double nearest = -1;
        for (const DayStore &store : day->stores) {
            const double d = from.distanceTo(store.where);
            if (nearest < 0 || d < nearest)
                nearest = d;
        }
        return nearest;
    };
    // Index 4 * 3600 is 11:00, taken as the time at work, so the day must hold more than 14,400
    // fixes.
    std::printf("nearest store from home %.0f m, from work %.0f m\n\n",
                nearestStore(day->fixes.first().truth),
                nearestStore(day->fixes.at(4 * 3600).truth));

    std::printf("%-28s %10s %10s %10s %10s %14s\n", "fixes asked for", "all", "still", "walking",
                "driving", "tracked until");
    for (const auto &[name, run] :
         { std::pair<const char *, const Run &>("fixed 3 s (baseline)", fixed),
           std::pair<const char *, const Run &>("following the distance", following) }) {
        std::printf("%-28s %10d %10d %10d %10d %14s\n", name, run.fixes, run.fixesByKind.value('S'),
                    run.fixesByKind.value('W'), run.fixesByKind.value('D'),
                    qPrintable(clock(run.trackedUntil)));
    }
    std::printf("\n%-28s", "fixes by hour, from 07:00");
    for (int hour = 0; hour < 12; ++hour)
        std::printf(" %5d", 7 + hour);
    std::printf("\n");
    for (const auto &[name, run] :
         { std::pair<const char *, const Run &>("fixed 3 s (baseline)", fixed),
           std::pair<const char *, const Run &>("following the distance", following) }) {
        std::printf("%-28s", name);
        for (int count : run.fixesByHour)
            std::printf(" %5d", count);
        std::printf("\n");
    }
    // With no fixes in the following run the ratio is 0, which the aim below reports as missed.
    const double ratio = following.fixes > 0 ? double(fixed.fixes) / following.fixes : 0;
    std::printf("%-28s %9.2fx\n", "fewer fixes", ratio);
    if (fixed.requests + following.requests > 0)
        std::printf("one-shot requests: %d baseline, %d following\n", fixed.requests,
                    following.requests);

    std::printf("\n%-9s %9s %8s   %-28s %-28s\n", "store", "closest", "<200 m",
                "fixed 3 s: fired at", "following: fired at");
    int approaches = 0;
    int missedFixed = 0;
    int missedFollowing = 0;
    for (const DayStore &store : day->stores) {
        double closest = -1;
        std::optional<qint64> within;
        // Goes through every second of the true track, not just the fixes asked for, so both runs
        // are held to the same first second within 200 m.
        for (qint64 s = 0; s < day->fixes.size(); ++s) {
            const double d = day->fixes.at(s).truth.distanceTo(store.where);
            if (closest < 0 || d < closest)
                closest = d;
            if (!within && d < approachDistance)
                within = s;
        }
        // A reminder must fire in an earlier second than the approach: with within at 5000, one at
        // 4990 is in time and one at 5000 is late and counts as missed. For a store never
        // approached, neither silence nor a reminder is a miss.
        const auto verdict = [&](const Run &run, int &missed) {
            if (!run.reminders.contains(store.id)) {
                if (within)
                    ++missed;
                return within ? QStringLiteral("never: MISSED") : QStringLiteral("never");
            }
            const Reminder r = run.reminders.value(store.id);
            const bool inTime = !within || r.second < *within;
            if (within && !inTime)
                ++missed;
            return QStringLiteral("%1 m (shown %2) %3%4")
                .arg(r.trueDistance, 0, 'f', 0)
                .arg(r.shownDistance, 0, 'f', 0)
                .arg(clock(r.second))
                .arg(inTime ? QString() : QStringLiteral(" LATE"));
        };
        if (within)
            ++approaches;
        const QString a = verdict(fixed, missedFixed);
        const QString b = verdict(following, missedFollowing);
        std::printf("%-9s %7.0f m %8s   %-28s %-28s\n", qPrintable(store.name), closest,
                    within ? qPrintable(clock(*within)) : "-", qPrintable(a), qPrintable(b));
    }

    // The unrounded ratio decides, so 4.996 prints as 5.00x and still misses.
    std::printf("\naim: at least 5x fewer fixes: %.2fx, %s\n", ratio,
                ratio >= 5.0 ? "met" : "MISSED");
    // Only the following run decides this aim; the fixed run's misses are printed for comparison.
    std::printf("aim: every reminder before the user is closer than 200 m, %d approaches: "
                "fixed 3 s %d missed, following %d missed, %s\n",
                approaches, missedFixed, missedFollowing, missedFollowing == 0 ? "met" : "MISSED");
    // A missed aim shows only in the text; the exit status 1 is for a day that could not be made
    // or read.
    return 0;
}
