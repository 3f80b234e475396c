// Process start to the first painted main page, and peak memory, for Kestrova beside a bare
// QMainWindow + QLabel program built the same way, and beside the floor: the same bare window
// in a program that links what Kestrova links and does what Kestrova does at start before any
// page exists. On an empty database and on two filled ones, with a session bus of its own as a
// desktop has (the program claims its single instance there). The three programs start in
// turn, the first of a round changing from round to round, so a round shares the machine's
// mood; ratios are taken per round. Each start is also cut into its phases: to the application
// object, to the window shown (built), to its first paint event (polished, laid out, exposed),
// and the first frame's painting. Run: build with -DKESTROVA_BUILD_BENCH=ON, then
//   build/bench/bench_start [runs]
#include "benchclock.h"
#include "benchdata.h"
#include "sessionbus.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

struct Start
{
    double ms = 0;
    double peakMiB = 0;
    int libraries = 0;
    int media = 0;
    // The phases, in milliseconds.
    double toApplication = 0;
    double toShown = 0;
    double toPaint = 0;
    double painting = 0;
};

bool start(const QString &program, const QString &home, const QString &bus, Start &out)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/.run"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    process.setProcessEnvironment(env);
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    const qint64 startNs = monotonicNs();
    timer.start();
    process.start(program, {});
    QByteArray line;
    while (!line.contains('\n') && process.waitForReadyRead(20000))
        line += process.readAllStandardOutput();
    out.ms = timer.nsecsElapsed() / 1e6;
    process.waitForFinished(20000);
    const QList<QByteArray> fields = line.trimmed().split(' ');
    if (fields.size() != 8 || fields.at(0) != "painted") {
        std::fprintf(stderr, "%s did not report its first paint\n", qPrintable(program));
        return false;
    }
    out.peakMiB = fields.at(1).toDouble() / 1024.0;
    out.libraries = fields.at(2).toInt();
    out.media = fields.at(3).toInt();
    const qint64 made = fields.at(4).toLongLong(), shown = fields.at(5).toLongLong(),
                 paint = fields.at(6).toLongLong(), done = fields.at(7).toLongLong();
    if (!(startNs < made && made < shown && shown < paint && paint < done)) {
        std::fprintf(stderr, "%s reported its phases out of order\n", qPrintable(program));
        return false;
    }
    out.toApplication = (made - startNs) / 1e6;
    out.toShown = (shown - made) / 1e6;
    out.toPaint = (paint - shown) / 1e6;
    out.painting = (done - paint) / 1e6;
    return true;
}

struct Case
{
    const char *name;
    int stores;
    int lists;
    int items;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(3, atoi(argv[1])) : 21;
    const QString dir = QCoreApplication::applicationDirPath();
    const QString kestrova = dir + QStringLiteral("/bench_start_kestrova");
    const QString bare = dir + QStringLiteral("/bench_start_bare");
    const QString floor = dir + QStringLiteral("/bench_start_floor");
    const QString programs[] = { kestrova, bare, floor };
    QTemporaryDir scratch;
    SessionBusFixture bus;
    QString why;
    if (!bus.start(&why)) {
        std::fprintf(stderr, "no session bus: %s\n", qPrintable(why));
        return 1;
    }

    const Case cases[] = {
        { "empty database", 0, 0, 0 },
        { "1,000 stores, 2,000 lists, 20,000 items", 1000, 2000, 20000 },
        { "1,000 stores, 2,000 lists, 200,000 items", 1000, 2000, 200000 },
    };
    std::printf("%d rounds of three starts per case; median (min-max)\n", runs);
    for (const Case &c : cases) {
        const QString home = scratch.path() + QStringLiteral("/%1").arg(c.stores + c.items);
        QDir().mkpath(home + QStringLiteral("/.kestrova"));
        QDir().mkpath(home + QStringLiteral("/.run"));
        QFile::setPermissions(home + QStringLiteral("/.run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner);
        const QString file = home + QStringLiteral("/.kestrova/krova.db");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "fill");
            db.setDatabaseName(file);
            db.open();
            BenchData::fill(db, c.stores, c.lists, c.items);
            db.close();
        }
        QSqlDatabase::removeDatabase("fill");

        // Untimed: the first start adds the indexes, and both programs' files get cached.
        Start warm;
        for (const QString &program : programs) {
            if (!start(program, home, bus.address(), warm))
                return 1;
        }
        // Indexes: 0 Kestrova, 1 bare, 2 floor; ratios Kestrova/bare, floor/bare, Kestrova/floor.
        QList<double> ms[3], mib[3], ratio[3], memRatio[3], phases[3][4];
        Start last[3];
        for (int i = 0; i < runs; ++i) {
            Start s[3];
            for (int k = 0; k < 3; ++k) {
                const int which = (i + k) % 3;
                if (!start(programs[which], home, bus.address(), s[which]))
                    return 1;
            }
            for (int k = 0; k < 3; ++k) {
                ms[k] << s[k].ms;
                mib[k] << s[k].peakMiB;
                phases[k][0] << s[k].toApplication;
                phases[k][1] << s[k].toShown;
                phases[k][2] << s[k].toPaint;
                phases[k][3] << s[k].painting;
                last[k] = s[k];
            }
            const int pairs[3][2] = { { 0, 1 }, { 2, 1 }, { 0, 2 } };
            for (int p = 0; p < 3; ++p) {
                ratio[p] << s[pairs[p][0]].ms / s[pairs[p][1]].ms;
                memRatio[p] << s[pairs[p][0]].peakMiB / s[pairs[p][1]].peakMiB;
            }
        }
        std::printf("\n%s (file %.1f MB)\n", c.name, QFileInfo(file).size() / 1e6);
        const char *names[3] = { "kestrova", "bare", "floor" };
        for (int k = 0; k < 3; ++k) {
            const SpreadMs t = spreadOf(ms[k]), m = spreadOf(mib[k]);
            std::printf("  %-8s  time %6.1f ms (%.1f-%.1f)  memory %5.1f MiB (%.1f-%.1f)  "
                        "shared libraries %d\n",
                        names[k], t.median, t.min, t.max, m.median, m.min, m.max,
                        last[k].libraries);
        }
        std::printf("  phases, median ms: to the application | window shown | first paint event "
                    "| frame painted\n");
        for (int k = 0; k < 3; ++k) {
            std::printf("  %-8s  %6.2f | %6.2f | %6.2f | %6.2f\n", names[k],
                        spreadOf(phases[k][0]).median, spreadOf(phases[k][1]).median,
                        spreadOf(phases[k][2]).median, spreadOf(phases[k][3]).median);
        }
        const char *ratioNames[3] = { "kestrova/bare ", "floor/bare    ", "kestrova/floor" };
        for (int p = 0; p < 3; ++p) {
            const SpreadMs r = spreadOf(ratio[p]), mr = spreadOf(memRatio[p]);
            std::printf("  %s  time %.2f (%.2f-%.2f)  memory %.2f (%.2f-%.2f)\n", ratioNames[p],
                        r.median, r.min, r.max, mr.median, mr.min, mr.max);
        }
        std::printf("  media stack libraries at Kestrova's first paint: %d\n", last[0].media);
    }
    return 0;
}
