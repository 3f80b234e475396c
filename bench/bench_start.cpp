// Process start to the first painted main page, and peak memory, for Kestrova beside a bare
// QMainWindow + QLabel program built the same way, on an empty database and on two filled
// ones. The two programs are started in alternating order, so a pair shares the machine's
// mood; the ratio is taken per pair. Run: build with -DKESTROVA_BUILD_BENCH=ON, then
//   build/bench/bench_start [runs]
#include "benchclock.h"
#include "benchdata.h"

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
};

bool start(const QString &program, const QString &home, Start &out)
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
    process.setProcessEnvironment(env);
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    QByteArray line;
    while (!line.contains('\n') && process.waitForReadyRead(20000))
        line += process.readAllStandardOutput();
    out.ms = timer.nsecsElapsed() / 1e6;
    process.waitForFinished(20000);
    const QList<QByteArray> fields = line.trimmed().split(' ');
    if (fields.size() != 4 || fields.at(0) != "painted") {
        std::fprintf(stderr, "%s did not report its first paint\n", qPrintable(program));
        return false;
    }
    out.peakMiB = fields.at(1).toDouble() / 1024.0;
    out.libraries = fields.at(2).toInt();
    out.media = fields.at(3).toInt();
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
    QTemporaryDir scratch;

    const Case cases[] = {
        { "empty database", 0, 0, 0 },
        { "1,000 stores, 2,000 lists, 20,000 items", 1000, 2000, 20000 },
        { "1,000 stores, 2,000 lists, 200,000 items", 1000, 2000, 200000 },
    };
    std::printf("%d paired starts per case; median (min-max)\n", runs);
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
        if (!start(kestrova, home, warm) || !start(bare, home, warm))
            return 1;
        QList<double> ms[2], mib[2], ratio, memRatio;
        Start last[2];
        for (int i = 0; i < runs; ++i) {
            Start s[2];
            for (int k = 0; k < 2; ++k) {
                const int which = (i + k) % 2;
                if (!start(which == 0 ? kestrova : bare, home, s[which]))
                    return 1;
            }
            for (int k = 0; k < 2; ++k) {
                ms[k] << s[k].ms;
                mib[k] << s[k].peakMiB;
                last[k] = s[k];
            }
            ratio << s[0].ms / s[1].ms;
            memRatio << s[0].peakMiB / s[1].peakMiB;
        }
        const SpreadMs t0 = spreadOf(ms[0]), t1 = spreadOf(ms[1]), r = spreadOf(ratio);
        const SpreadMs m0 = spreadOf(mib[0]), m1 = spreadOf(mib[1]), mr = spreadOf(memRatio);
        std::printf("\n%s (file %.1f MB)\n", c.name, QFileInfo(file).size() / 1e6);
        std::printf("  time    kestrova %6.1f ms (%.1f-%.1f)  bare %6.1f ms (%.1f-%.1f)  "
                    "ratio %.2f (%.2f-%.2f)\n",
                    t0.median, t0.min, t0.max, t1.median, t1.min, t1.max, r.median, r.min, r.max);
        std::printf("  memory  kestrova %6.1f MiB (%.1f-%.1f)  bare %6.1f MiB (%.1f-%.1f)  "
                    "ratio %.2f (%.2f-%.2f)\n",
                    m0.median, m0.min, m0.max, m1.median, m1.min, m1.max, mr.median, mr.min,
                    mr.max);
        std::printf("  shared libraries at first paint: kestrova %d (media stack %d), bare %d\n",
                    last[0].libraries, last[0].media, last[1].libraries);
    }
    return 0;
}
