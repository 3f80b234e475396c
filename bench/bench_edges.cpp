// Figures for hostile or slow input, each beside a baseline from the same run:
//  - an NMEA receiver that sends 61 MB without a line end, then a fix: peak memory, the longest
//    event-loop gap and the time until the fix, beside a receiver that sends only the fix (and
//    Qt's own nmea plugin on a smaller flood, which is what the program used before); the same
//    from a receiver on a serial port (a pseudo-terminal);
//  - a gpsd that floods TPV reports as fast as the machine allows: the longest event-loop gap and
//    peak memory over two seconds, beside a gpsd that reports once a second, interleaved;
//  - tile bodies without a length (500 MB each) over an 800 x 480 view: peak memory beside the
//    same view from a well-behaved server;
//  - a tile server that never answers: the time until the view has settled grey, beside the
//    same view from a well-behaved server;
//  - a CalDAV server that answers with a 1 GB chunked body: peak memory and the longest
//    event-loop gap until the client has given up, beside a server that answers 1 MB with its
//    length, interleaved;
//  - a sync whose listing brings 10,000 tasks, and one whose listing has 300,000 entries: the
//    longest event-loop gap and peak memory from the request to the end of the sync, beside
//    the same sync bringing 50 tasks, interleaved;
//  - a reminder through the window: the longest event-loop gap while the alarm starts and is
//    stopped, beside the same wait without a reminder and beside a media player started and
//    stopped in the program itself.
// Run: build with -DKESTROVA_BUILD_BENCH=ON, then
//   QT_QPA_PLATFORM=offscreen build/bench/bench_edges
#include "davclient.h"
#include "davfakeserver.h"
#include "davxml.h"
#include "floodserver.h"
#include "gpsdflood.h"
#include "gpsdsource.h"
#include "mapscore.h"
#include "nmeafeed.h"
#include "qssettings.h"
#include "qsshopgps.h"
#include "shopwindow.h"
#include "stacklibrary.h"
#include "syncfixture.h"
#include "synclog.h"
#include "testhome.h"
#include "tileserver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAudioOutput>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGeoPositionInfoSource>
#include <QMediaPlayer>
#include <QSettings>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Returns the number after a key in /proc/self/status, or -1 if the file won't open or has no such
// line. The key needs its colon because the match is by prefix: for "VmRSS:   51200 kB" the cut at
// the key's length and the trim leave "51200 kB", and the split gives 51200.
qint64 statusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Peak resident memory above what was resident when it was reset.
class PeakMeter
{
public:
    // The base is read before the peak is reset, so what is resident when the meter is made is not
    // counted as growth. Make the meter after the setup that should stay out of the figure.
    PeakMeter()
        : base(statusKb("VmRSS:"))
    {
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        // Writing 5 to clear_refs makes Linux set VmHWM back to the current resident size. If that
        // fails, VmHWM still holds the highest peak of the process so far, and grownMb() would
        // include earlier runs.
        resetWorked = reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
    }
    // Both values are in kB: a base of 51200 and a peak of 61440 give 10.0 MB. The peak covers the
    // whole process, so buffers of server threads running in it count too.
    double grownMb() const { return (statusKb("VmHWM:") - base) / 1024.0; }
    double baseMb() const { return base / 1024.0; }
    bool valid() const { return resetWorked; }

private:
    qint64 base;
    bool resetWorked = false;
};

// The longest time the event loop went without serving a 1 ms timer.
class GapMeter
{
public:
    // The timer is served by the event loop of the thread that makes the meter, so a blocking call
    // there shows up as one long interval at the next tick. A healthy loop reads about 1 ms, not
    // 0.
    GapMeter()
    {
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            // The gap is recorded when a tick arrives at its end. A block still going on when
            // longestMs() is read, with no tick after it, is missing from the figure.
            longest = qMax(longest, now - last);
            last = now;
        });
        // The clock has to run before the first reading, and last is set before the timer starts,
        // so work done between making the meter and the first tick counts as a gap.
        clock.start();
        last = clock.nsecsElapsed();
        tick.start();
    }
    double longestMs() const { return longest / 1e6; }

private:
    QTimer tick;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
};

// Runs the event loop until done() or timeoutMs; returns the milliseconds it took.
double runUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // The condition is tested on 5 ms ticks, so a result that comes at 12 ms is noticed at
        // about 15 ms. A timeout ends the loop the same way as success, so callers must look at
        // their own flag to tell the two apart.
        if (done() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(5);
    // Testing first means that a condition already met returns at once, without entering the loop.
    // No timer is served in that case, including a GapMeter's.
    if (!done())
        loop.exec();
    return clock.nsecsElapsed() / 1e6;
}

// Waits with the event loop running, unlike a sleep, so timers, sockets and painting go on. The
// condition is never true, so the timeout always ends it.
void spin(int ms)
{
    runUntil([] { return false; }, ms);
}

// Writes under the program's own organization and application names, so that code reading its
// settings finds the value. It stays set for later parts of the same run until something
// overwrites it, so set it before creating the object that reads it.
void setSetting(const char *key, const QString &value)
{
    QSettings(QString::fromLatin1(QsSettings::organizationName()),
              QString::fromLatin1(QsSettings::applicationName()))
        .setValue(QLatin1String(key), value);
}

// Frames an NMEA body, given without its $ and *. The checksum is the XOR of the body's bytes as
// two upper-case hex digits: "AB" gives 0x41 ^ 0x42 = 3, padded to "03", so the result is "$AB*03"
// and a line end.
QByteArray sentence(const QByteArray &body)
{
    quint8 sum = 0;
    for (char c : body)
        sum ^= quint8(c);
    return '$' + body + '*' + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0') + "\r\n";
}

// NMEA writes degrees and minutes together: 5954.0000 is 59 degrees 54 minutes, or 59.9, and
// 01042.0000 is 10 degrees 42 minutes, or 10.7. Both sentences carry the same time, so they
// describe one fix.
const QByteArray nmeaFix = sentence("GPRMC,120000.00,A,5954.0000,N,01042.0000,E,0.0,0.0,010624,,,A")
    + sentence("GPGGA,120000.00,5954.0000,N,01042.0000,E,1,08,0.9,20.0,M,40.0,M,,");

// A receiver on its own thread: floodBytes without a line end, then a line end and a fix.
class FloodingReceiver
{
public:
    // The socket is bound and listening before the constructor returns, so a client can connect at
    // once, even if the thread has not reached accept() yet.
    explicit FloodingReceiver(long long floodBytes)
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        // The port is left at 0, which lets the kernel pick a free one. getsockname() then reads
        // it back for setting().
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(listener, 1);
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
        // Started last, because the thread uses the listener set up above.
        thread = std::thread([this, floodBytes] {
            // Waits at most 10 s for a client, so that the join in the destructor ends even when
            // nobody connects.
            pollfd waiting { listener, POLLIN, 0 };
            if (::poll(&waiting, 1, 10000) <= 0)
                return;
            client = ::accept(listener, nullptr, nullptr);
            // Static, so the megabyte is allocated once and kept. It lands in the peak of the
            // first run that gets a client, and in the base of later ones.
            static const std::vector<char> chunk(1024 * 1024, '7');
            long long sent = 0;
            while (sent < floodBytes && !stopping) {
                // The last piece is cut to what is left of floodBytes. MSG_NOSIGNAL turns a
                // connection closed by the reader into an error return; without it SIGPIPE would
                // end the benchmark.
                const ssize_t n = ::send(client, chunk.data(),
                                         size_t(qMin<long long>(chunk.size(), floodBytes - sent)),
                                         MSG_NOSIGNAL);
                if (n <= 0)
                    return;
                // send() may take less than it was offered, so progress is counted by its result
                // and not by the chunk size.
                sent += n;
            }
            // The leading line end closes the flooded line, so the fix starts on a line of its
            // own. With floodBytes 0 it is just an empty line before the fix.
            const QByteArray end = "\r\n" + nmeaFix;
            ::send(client, end.constData(), size_t(end.size()), MSG_NOSIGNAL);
        });
    }
    ~FloodingReceiver()
    {
        // The flag comes first, then the join, and the descriptors are closed last, so the thread
        // never works on a closed one. The flag is seen between sends; a send that is blocked ends
        // when the reader closes its side, so the reader must be gone before this runs.
        stopping = true;
        thread.join();
        if (client >= 0)
            ::close(client);
        ::close(listener);
    }
    // The "nmea:" in front is five characters long, and nmeaFlood() cuts exactly those off for
    // Qt's plugin. The other receivers' settings start the same way.
    QString setting() const { return QStringLiteral("nmea:socket://127.0.0.1:%1").arg(port); }

private:
    int listener = -1;
    int client = -1;
    int port = 0;
    std::atomic<bool> stopping { false };
    std::thread thread;
};

// The same on a serial port: the program opens a pseudo-terminal's device as a receiver's.
class FloodingSerialReceiver
{
public:
    explicit FloodingSerialReceiver(long long floodBytes)
    {
        char name[256] = {};
        // On failure the descriptors stay -1 and no thread is started, which the destructor allows
        // for. The slave end is held open here too, so the terminal stays up whether or not the
        // program has its device open.
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return;
        // Raw mode passes bytes on as they come. In the default line mode the terminal would hold
        // input back until a line end, which the flood does not have, and would echo it and
        // translate its carriage returns.
        termios mode {};
        if (::tcgetattr(slave, &mode) == 0) {
            ::cfmakeraw(&mode);
            ::tcsetattr(slave, TCSANOW, &mode);
        }
        device = QString::fromLocal8Bit(name);
        // Non-blocking, so that the destructor can end a writer nobody reads from.
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        thread = std::thread([this, floodBytes] {
            static const std::vector<char> chunk(64 * 1024, '7');
            const QByteArray end = "\r\n" + nmeaFix;
            long long sent = 0;
            // Counts how much of the closing fix is out. The descriptor is non-blocking, so a
            // write may take part of it and the next one must go on from there.
            qsizetype endSent = 0;
            while (!stopping && endSent < end.size()) {
                // Waits at most 100 ms for room, so the stop flag is looked at again soon even
                // when nobody reads.
                pollfd writable { master, POLLOUT, 0 };
                if (::poll(&writable, 1, 100) <= 0)
                    continue;
                // Two phases share this write: the flood until floodBytes are out, then the line
                // end with the fix. With floodBytes 0 the first phase is skipped.
                const ssize_t n = sent < floodBytes
                    ? ::write(master, chunk.data(),
                              size_t(qMin<long long>(chunk.size(), floodBytes - sent)))
                    : ::write(master, end.constData() + endSent, size_t(end.size() - endSent));
                // The terminal's queue filled up or a signal came in between; neither is an error,
                // so the loop goes back to waiting.
                if (n < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;
                if (n <= 0)
                    return;
                if (sent < floodBytes)
                    sent += n;
                else
                    endSent += n;
            }
        });
    }
    ~FloodingSerialReceiver()
    {
        stopping = true;
        // There is no thread to join if openpty() failed, and joining then would throw.
        if (thread.joinable())
            thread.join();
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
    }
    QString setting() const { return QStringLiteral("nmea:serial:") + device; }

private:
    int master = -1;
    int slave = -1;
    QString device;
    std::atomic<bool> stopping { false };
    std::thread thread;
};

// A recorded log with one line of floodBytes before its fix.
class FloodedLog
{
public:
    // The log is written in full and closed before nmeaFlood() makes its meters, so creating it
    // costs the figures nothing.
    explicit FloodedLog(long long floodBytes)
        : file(QDir::temp().filePath(QStringLiteral("kestrova-bench-flooded.nmea")))
    {
        if (!file.open(QIODevice::WriteOnly))
            return;
        const QByteArray chunk(1024 * 1024, '7');
        // Writes whole chunks and cuts the last to size: 8 MB takes eight writes, and 0 takes
        // none, leaving the fix as the only content.
        for (long long written = 0; written < floodBytes; written += chunk.size())
            file.write(chunk.constData(), qMin<long long>(chunk.size(), floodBytes - written));
        file.write("\r\n" + nmeaFix);
        // Closing flushes QFile's buffer. Without it a reader could miss the end of the file,
        // which is where the fix is.
        file.close();
    }
    ~FloodedLog() { file.remove(); }
    QString setting() const { return QStringLiteral("nmea:") + file.fileName(); }

private:
    QFile file;
};

struct NmeaFigures
{
    double peakMb = 0;
    double gapMs = 0;
    // Stays -1 when no fix came before the timeout, and is printed that way.
    double untilFixMs = -1;
};

// Receiver must be constructible from a byte count and have a setting() that starts with "nmea:".
// It is declared first and so destroyed last: by then the source under test has closed its end,
// which frees a writer still stuck in a send.
template<class Receiver> NmeaFigures nmeaFlood(long long bytes, bool qtPluginAlone)
{
    Receiver receiver(bytes);
    NmeaFigures figures;
    PeakMeter peak;
    GapMeter gaps;
    bool fixed = false;
    QsShopGps gps;
    QGeoPositionInfoSource *plugin = nullptr;
    // A source that reads its input inside the start call blocks the window there.
    QElapsedTimer starting;
    starting.start();
    if (qtPluginAlone) {
        plugin = QGeoPositionInfoSource::createSource(
            QStringLiteral("nmea"),
            { { QStringLiteral("nmea.source"), receiver.setting().mid(5) } }, nullptr);
        QObject::connect(plugin, &QGeoPositionInfoSource::positionUpdated,
                         [&fixed] { fixed = true; });
        plugin->startUpdates();
    } else {
        // The address must be stored before init(), since QsShopGps is told of it in no other way
        // here.
        setSetting("PositionSource", receiver.setting());
        QObject::connect(&gps, &QsShopGps::coordinateUpdated, [&fixed] { fixed = true; });
        gps.init();
        gps.startUpdates();
    }
    const double startMs = starting.nsecsElapsed() / 1e6;
    const double ms = runUntil([&] { return fixed; }, 180000);
    // Counted from the end of the start call, so time spent inside that call appears in the gap
    // and not here.
    figures.untilFixMs = fixed ? ms : -1;
    figures.peakMb = peak.grownMb();
    // If the fix arrives during the start call, runUntil() returns without running the loop and
    // the gap meter never ticks. The separately timed start call covers that case.
    figures.gapMs = qMax(gaps.longestMs(), startMs);
    // The plugin source has no parent, so it is deleted by hand, while the flag its handler writes
    // to still exists. In the other mode the pointer is null and this does nothing.
    delete plugin;
    return figures;
}

// The socket and serial runs are all done before their results are printed, and the log runs
// follow. The plugin gets 8 MB where our reader gets 61 MB; just the socket receiver has an 8 MB
// run of both, so that is the pair to compare directly.
void reportNmea()
{
    const NmeaFigures base = nmeaFlood<FloodingReceiver>(0, false);
    const NmeaFigures flood = nmeaFlood<FloodingReceiver>(61LL * 1024 * 1024, false);
    const NmeaFigures small = nmeaFlood<FloodingReceiver>(8LL * 1024 * 1024, false);
    const NmeaFigures pluginSmall = nmeaFlood<FloodingReceiver>(8LL * 1024 * 1024, true);
    const NmeaFigures serialBase = nmeaFlood<FloodingSerialReceiver>(0, false);
    const NmeaFigures serialFlood = nmeaFlood<FloodingSerialReceiver>(61LL * 1024 * 1024, false);
    const NmeaFigures serialPlugin = nmeaFlood<FloodingSerialReceiver>(8LL * 1024 * 1024, true);
    std::printf("NMEA receiver, a fix only (baseline): peak +%.1f MB, longest gap %.1f ms, "
                "fix after %.0f ms\n",
                base.peakMb, base.gapMs, base.untilFixMs);
    std::printf("NMEA receiver, 61 MB without a line end:  peak +%.1f MB, longest gap %.1f ms, "
                "fix after %.0f ms\n",
                flood.peakMb, flood.gapMs, flood.untilFixMs);
    std::printf("NMEA receiver, 8 MB, our reader:           peak +%.1f MB, longest gap %.1f ms, "
                "fix after %.0f ms\n",
                small.peakMb, small.gapMs, small.untilFixMs);
    std::printf("NMEA receiver, 8 MB, Qt's plugin alone:    peak +%.1f MB, longest gap %.1f ms, "
                "fix after %.0f ms\n",
                pluginSmall.peakMb, pluginSmall.gapMs, pluginSmall.untilFixMs);
    const NmeaFigures logBase = nmeaFlood<FloodedLog>(0, false);
    const NmeaFigures logFlood = nmeaFlood<FloodedLog>(61LL * 1024 * 1024, false);
    const NmeaFigures logPlugin = nmeaFlood<FloodedLog>(8LL * 1024 * 1024, true);
    std::printf("NMEA log, a fix only (baseline):          peak +%.1f MB, longest gap %.1f ms, "
                "fix after %.0f ms\n",
                logBase.peakMb, logBase.gapMs, logBase.untilFixMs);
    std::printf("NMEA log, a 61 MB line, our reader:       peak +%.1f MB, longest gap %.1f ms, "
                "fix after %.0f ms\n",
                logFlood.peakMb, logFlood.gapMs, logFlood.untilFixMs);
    std::printf("NMEA log, an 8 MB line, Qt's plugin alone: peak +%.1f MB, longest gap %.1f ms, "
                "fix after %.0f ms\n",
                logPlugin.peakMb, logPlugin.gapMs, logPlugin.untilFixMs);
    std::printf("Serial receiver, a fix only (baseline):  peak +%.1f MB, longest gap %.1f ms, "
                "fix after %.0f ms\n",
                serialBase.peakMb, serialBase.gapMs, serialBase.untilFixMs);
    std::printf("Serial receiver, 61 MB, our reader:       peak +%.1f MB, longest gap %.1f ms, "
                "fix after %.0f ms\n",
                serialFlood.peakMb, serialFlood.gapMs, serialFlood.untilFixMs);
    std::printf("Serial receiver, 8 MB, Qt's plugin alone: peak +%.1f MB, longest gap %.1f ms, "
                "fix after %.0f ms\n",
                serialPlugin.peakMb, serialPlugin.gapMs, serialPlugin.untilFixMs);
}

struct GpsdFigures
{
    double gapMs = 0;
    double peakMb = 0;
    int positions = 0;
    double sentMb = 0;
};

// Two seconds of a gpsd that floods (pauseMs 0) or reports once a second, through the
// program's own source and QsShopGps, with updates at the shortest interval.
GpsdFigures gpsdRun(int pauseMs)
{
    const QByteArray report = "{\"class\":\"TPV\",\"device\":\"/dev/ttyUSB0\",\"mode\":3,"
                              "\"time\":\"2024-06-01T12:00:00.000Z\",\"lat\":59.9,\"lon\":10.7,"
                              "\"altMSL\":20.0,\"epx\":3.1,\"epy\":4.2,\"epv\":8.5,\"speed\":1.4}";
    GpsdFlood gpsd(report, 1LL << 40, report, pauseMs);
    GpsdFigures figures;
    PeakMeter peak;
    GapMeter gaps;
    {
        auto *source = new GpsdPositionSource(QStringLiteral("127.0.0.1"), gpsd.port());
        QsShopGps gps;
        gps.setSource(source);
        QObject::connect(&gps, &QsShopGps::coordinateUpdated, [&figures] { ++figures.positions; });
        gps.startUpdates();
        // Set after startUpdates(), so that this interval is the last one asked for.
        source->setUpdateInterval(source->minimumUpdateInterval());
        spin(2000);
        // Read while the source and QsShopGps still exist, so that tearing them down does not
        // count.
        figures.gapMs = gaps.longestMs();
        figures.peakMb = peak.grownMb();
    }
    figures.sentMb = gpsd.bytesSent() / 1048576.0;
    return figures;
}

// Takes the list by value because it sorts it. The list must not be empty. Five values 3, 9, 1, 7,
// 5 give at(2) = 5; an even count gives the upper of the two middle values. No line end is
// printed, so callers can join several spreads on one line.
void printSpread(const char *what, QList<double> values, const char *unit)
{
    std::sort(values.begin(), values.end());
    std::printf("%s median %.1f %s (min %.1f, max %.1f)", what, values.at(values.size() / 2), unit,
                values.first(), values.last());
}

void reportGpsd()
{
    QList<double> floodGaps, floodPeaks, calmGaps, calmPeaks;
    int floodPositions = 0;
    double floodSent = 0;
    // A calm run goes right before each flood run, so slow changes in the machine's load touch
    // both sides alike.
    for (int run = 0; run < 5; ++run) {
        const GpsdFigures calm = gpsdRun(1000);
        const GpsdFigures flood = gpsdRun(0);
        calmGaps << calm.gapMs;
        calmPeaks << calm.peakMb;
        floodGaps << flood.gapMs;
        floodPeaks << flood.peakMb;
        floodPositions += flood.positions;
        floodSent += flood.sentMb;
    }
    printSpread("gpsd flooding TPV reports, 2 s: longest gap", floodGaps, "ms");
    printSpread(",", floodPeaks, "MB peak growth");
    printSpread("\n  baseline (gpsd reporting once a second): longest gap", calmGaps, "ms");
    printSpread(",", calmPeaks, "MB peak growth");
    // The divisors repeat the loop's run count and must change with it. 5.0 keeps the fraction of
    // the integer total: 12 positions give 2.4 per run.
    std::printf(
        "\n  (the flood got %.0f MB out per run on average; %.1f positions delivered per run)\n",
        floodSent / 5, floodPositions / 5.0);
}

struct DavFigures
{
    double gapMs = 0;
    double peakMb = 0;
    bool asExpected = false; // refused as too large, or synced
};

// One PROPFIND through the program's own client, to the end of its answer.
DavFigures davRun(const QString &address, DavClient::Failure expected)
{
    DavFigures figures;
    PeakMeter peak;
    GapMeter gaps;
    DavClient client;
    const QUrl home(address + QStringLiteral("/"));
    client.setAccount(home, {}, {});
    bool done = false;
    client.send("PROPFIND", home, DavXml::propfindEtags(), { { "Depth", "1" } },
                [&](const DavClient::Reply &r) {
                    // For the flood the expected result is a failure, TooLarge; any other outcome
                    // counts as unexpected. If no answer comes within the timeout this line never
                    // runs and asExpected stays false.
                    figures.asExpected = r.failure == expected;
                    done = true;
                });
    runUntil([&] { return done; }, 60000);
    figures.gapMs = gaps.longestMs();
    figures.peakMb = peak.grownMb();
    return figures;
}

void reportDavBodies()
{
    QList<double> floodGaps, floodPeaks, calmGaps, calmPeaks;
    int unexpected = 0;
    QByteArray megabyte = "<d:multistatus xmlns:d=\"DAV:\">";
    // Adds whole response elements until the size is reached, then closes the root, so the body is
    // well-formed XML slightly over 1 MB.
    while (megabyte.size() < 1024 * 1024)
        megabyte += "<d:response><d:href>/u/list/task.ics</d:href><d:propstat><d:prop>"
                    "<d:getetag>\"1\"</d:getetag></d:prop><d:status>HTTP/1.1 200 OK</d:status>"
                    "</d:propstat></d:response>";
    megabyte += "</d:multistatus>";
    for (int run = 0; run < 5; ++run) {
        DavFakeServer calm;
        calm.setAnswer("HTTP/1.1 207 Multi-Status",
                       "Content-Type: application/xml; charset=utf-8\r\n", megabyte);
        const DavFigures good = davRun(calm.address(), DavClient::Failure::None);
        // Made after the calm run has been measured, so its thousand megabytes cannot disturb the
        // baseline.
        FloodServer flood(1024LL * 1024 * 1024, FloodServer::Chunked);
        const DavFigures bad = davRun(flood.address(), DavClient::Failure::TooLarge);
        // Each false flag adds 1, so five runs of two answers give at most the 10 named in the
        // printed line.
        unexpected += !good.asExpected + !bad.asExpected;
        calmGaps << good.gapMs;
        calmPeaks << good.peakMb;
        floodGaps << bad.gapMs;
        floodPeaks << bad.peakMb;
    }
    printSpread("CalDAV answer of 1 GB, chunked: longest gap", floodGaps, "ms");
    printSpread(",", floodPeaks, "MB peak growth");
    printSpread("\n  baseline (1 MB with its length): longest gap", calmGaps, "ms");
    printSpread(",", calmPeaks, "MB peak growth");
    std::printf("\n  (%d of 10 answers not taken as expected)\n", unexpected);
}

// One sync of a shared list, from a fresh device, through the program's engine.
DavFigures syncRun(const QByteArray &listing, int tasks, int run)
{
    QTemporaryDir folder;
    DavFigures figures;
    DavFakeServer fake;
    fake.queueSyncOfBigList(listing);
    {
        // The inner block ends the device before the fake server and the temporary folder it works
        // with are destroyed.
        SyncDevice device(QStringLiteral("bench%1").arg(run), folder.path());
        const int list = device.addList(QStringLiteral("Big"));
        SyncLog::ensureTables(device.db());
        // Enters the list as already connected, with the token 'old'. A sync that went through
        // replaces it with 'new', which is checked below.
        device.exec(QStringLiteral("insert into synclist (listid, href, token, name, active) "
                                   "values (?, '/u/big/', 'old', 'Big', 1)"),
                    { list });
        device.engine->setAccount(QUrl(fake.address()), QStringLiteral("u"), QStringLiteral("p"));
        // The meters start after the device, its tables and the account are set up, so the figures
        // cover the sync alone.
        PeakMeter peak;
        GapMeter gaps;
        const bool synced = device.sync() == SyncEngine::Outcome::Synced;
        figures.gapMs = gaps.longestMs();
        figures.peakMb = peak.grownMb();
        // The outcome alone is not enough: the number of stored purchases must match and the new
        // token must be saved. For the listing without tasks the expected count is 0.
        figures.asExpected = synced
            && device.value(QStringLiteral("select count(*) from purchase")).toInt() == tasks
            && device.value(QStringLiteral("select token from synclist")).toString()
                == QStringLiteral("new");
    }
    return figures;
}

void reportSyncListings()
{
    // The listings are built once, before any meter exists, so building them is in no figure and
    // their memory is part of the base.
    const QByteArray calmListing = DavFakeServer::bigListing(50);
    const QByteArray tasksListing = DavFakeServer::bigListing(10000);
    const QByteArray bareListing = DavFakeServer::bigListing(0, 300000);
    QList<double> calmGaps, calmPeaks, taskGaps, taskPeaks, bareGaps, barePeaks;
    int unexpected = 0;
    for (int run = 0; run < 5; ++run) {
        // The three numbers per round keep the device names apart: round 0 uses 0, 1 and 2, and
        // round 4 uses 12, 13 and 14.
        const DavFigures calm = syncRun(calmListing, 50, 3 * run);
        const DavFigures tasks = syncRun(tasksListing, 10000, 3 * run + 1);
        const DavFigures bare = syncRun(bareListing, 0, 3 * run + 2);
        unexpected += !calm.asExpected + !tasks.asExpected + !bare.asExpected;
        calmGaps << calm.gapMs;
        calmPeaks << calm.peakMb;
        taskGaps << tasks.gapMs;
        taskPeaks << tasks.peakMb;
        bareGaps << bare.gapMs;
        barePeaks << bare.peakMb;
    }
    std::printf("sync answers (listing %.1f MB with 10,000 tasks, %.1f MB with 300,000 entries):\n",
                tasksListing.size() / 1048576.0, bareListing.size() / 1048576.0);
    printSpread("  10,000 tasks: longest gap", taskGaps, "ms");
    printSpread(",", taskPeaks, "MB peak growth");
    printSpread("\n  300,000 entries: longest gap", bareGaps, "ms");
    printSpread(",", barePeaks, "MB peak growth");
    printSpread("\n  baseline (50 tasks): longest gap", calmGaps, "ms");
    printSpread(",", calmPeaks, "MB peak growth");
    std::printf("\n  (%d of 15 syncs did not end as synced)\n", unexpected);
}

// Returns the time until the map core is idle. A view that never settles returns after about
// 120,000 ms with nothing to mark it as a timeout. peakMb may be null when the memory is not
// wanted.
double settleView(const QString &server, double *peakMb)
{
    setSetting("TileServer", server);
    // Empties the whole cache directory, so that tiles stored by an earlier view do not stand in
    // for answers from this server.
    QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).removeRecursively();
    PeakMeter peak;
    // Made before the core, so the core's own memory counts as part of the view.
    MapsCore core;
    core.width = 800;
    core.height = 480;
    QElapsedTimer clock;
    clock.start();
    core.invalidate();
    runUntil([&] { return core.isIdle(); }, 120000);
    const double ms = clock.nsecsElapsed() / 1e6;
    if (peakMb)
        *peakMb = peak.grownMb();
    return ms;
}

void reportTiles()
{
    // Loaded before any view is timed, as in a program that has shown a map once.
    QString why;
    if (!StackLibrary::resolve("tiles", "kestrova_tiles_create", &why)) {
        std::fprintf(stderr, "the tiles stack did not load: %s\n", qPrintable(why));
        return;
    }
    TileServerFixture good;
    double goodPeak = 0;
    const double goodMs = settleView(good.address(), &goodPeak);
    double floodPeak = 0;
    {
        // The block stops this server before the silent one is timed.
        FloodServer flood(500LL * 1024 * 1024);
        settleView(flood.address(), &floodPeak);
        std::printf("tiles without a length, 500 MB bodies, 800x480 view: peak +%.1f MB   "
                    "baseline (good server) +%.1f MB; most one tile took %.1f MB\n",
                    floodPeak, goodPeak, flood.mostPerConnection() / 1048576.0);
    }
    FloodServer silent(0, FloodServer::Silent);
    const double silentMs = settleView(silent.address(), nullptr);
    std::printf("silent tile server, 800x480 view settles grey after %.0f ms   baseline (good "
                "server) %.0f ms\n",
                silentMs, goodMs);
}

// Works on the default database connection, so it must run once that is open; reportReminder()
// calls it after the window is up. The inserts name no columns and so depend on the column order
// of the tables.
void seedReminderStore()
{
    QSqlQuery().exec(QStringLiteral("delete from magazin"));
    QSqlQuery().exec(QStringLiteral("delete from gpscoord"));
    QSqlQuery().exec(QStringLiteral("delete from shoplist"));
    QSqlQuery().exec(QStringLiteral("delete from purchase"));
    QSqlQuery().exec(QStringLiteral("insert into magazin values (1, 'Baker', NULL, NULL)"));
    QSqlQuery().exec(QStringLiteral("insert into gpscoord values (1, 59.9, 10.7, 0)"));
    QSqlQuery().exec(QStringLiteral("insert into shoplist values (1, 'Bread', 1, 1)"));
    QSqlQuery().exec(QStringLiteral("insert into purchase values (1, 'Rye', 1, 1, 0)"));
}

// Whether a player process of ours runs: that the reminder really sounded.
bool playerRunning()
{
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    // Non-process directories are listed too; where no stat file can be opened there, the loop
    // skips them, as it does a process that ended in the meantime.
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The process name stands in parentheses and may itself hold spaces or a ')', so the line
        // is split after the last one. "4321 (kestrova-alarm) S 4300 1" leaves "S", "4300", "1":
        // the state, then the parent's process id.
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // Linux cuts this name to 15 characters; "kestrova-alarm" has 14 and so matches whole.
        // State Z is a player that has ended but has not been reaped, which is not a sounding
        // alarm.
        if (line.contains("(kestrova-alarm)") && rest.value(1) == self && rest.value(0) != "Z")
            return true;
    }
    return false;
}

// Does nothing when the button is missing or hidden. In reportReminder() a renamed button would
// therefore show as fewer alarms counted, not as an error.
void click(QWidget *root, const char *name)
{
    auto *b = root->findChild<QAbstractButton *>(QLatin1String(name));
    if (b && b->isVisible())
        QTest::mouseClick(b, Qt::LeftButton);
}

void reportReminder()
{
    // A receiver that is there but silent: tracking needs a source; positions come by hand.
    NmeaFeed receiver;
    // Stored before the window is made, so that the window finds it from the start.
    setSetting("PositionSource", receiver.setting());
    QsSettings::instance().setGpsEnabled(true);
    ShopWindow window;
    window.resize(800, 480);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return;
    seedReminderStore();
    QList<double> remindGaps;
    QList<double> idleGaps;
    int sounded = 0;
    for (int run = 0; run < 5; ++run) {
        {
            // The idle wait lasts 1500 ms, the same as the 1000 and 500 ms around the stop button
            // below, so both sides have equal time to catch a stray delay.
            GapMeter idle;
            spin(1500);
            idleGaps << idle.longestMs();
        }
        click(&window, "mainReminderButton");
        click(&window, "trackStartButton");
        // Started after the two clicks, so opening the page and starting to track are not part of
        // the reminder's figure.
        GapMeter gaps;
        window.gpsAcquired(10.7, 59.9, 0); // at the store: the reminder, with its alarm
        spin(1000);
        sounded += playerRunning() ? 1 : 0;
        click(&window, "reminderStopButton"); // stops tracking and the alarm
        spin(500);
        remindGaps << gaps.longestMs();
        // Clicked after the gap has been read; it leaves the tracking page so that the next round
        // can start from the main one.
        click(&window, "trackingBackButton");
    }
    std::sort(remindGaps.begin(), remindGaps.end());
    std::sort(idleGaps.begin(), idleGaps.end());
    std::printf("reminder with its alarm, longest event-loop gap: median %.1f ms (min %.1f, max "
                "%.1f)   baseline (no reminder) median %.1f ms (min %.1f, max %.1f)\n",
                remindGaps.at(2), remindGaps.first(), remindGaps.last(), idleGaps.at(2),
                idleGaps.first(), idleGaps.last());
    std::printf("  (the alarm's player was running a second after %d of 5 reminders)\n", sounded);

    // What a player inside the program costs: the way the alarm played before.
    QList<double> inProcess;
    const QString sound = QsSettings::instance().soundFileName();
    for (int run = 0; run < 3; ++run) {
        GapMeter gaps;
        auto *player = new QMediaPlayer;
        // The output is a child of the player, so deleting the player deletes it too.
        auto *output = new QAudioOutput(player);
        player->setAudioOutput(output);
        player->setSource(QUrl::fromLocalFile(sound));
        player->play();
        spin(1000);
        player->stop();
        player->setSource(QUrl());
        delete player;
        spin(500);
        // Creating, starting, stopping and deleting the player all happen on the event-loop
        // thread, so time they block is caught by the ticks of the two waits.
        inProcess << gaps.longestMs();
    }
    std::sort(inProcess.begin(), inProcess.end());
    std::printf("for comparison, a media player in the program itself: longest gap median %.1f "
                "ms (min %.1f, max %.1f)\n",
                inProcess.at(1), inProcess.first(), inProcess.last());
}

} // namespace

int main(int argc, char *argv[])
{
    // Made before the application object and destroyed after it, so it is in place for everything
    // that looks up settings or cache paths.
    TestHome home;
    QApplication app(argc, argv);
    // The result is dropped; what matters is that Qt looks up its position plugins here, before
    // any meter runs.
    QGeoPositionInfoSource::availableSources();
    // Registers resources that are linked in from a static library. The macro cannot be used
    // inside a namespace, so it has to stay in main().
    Q_INIT_RESOURCE(kestrova);
    // With no arguments all parts run. "gpsd dav" runs those two, in the order of the tests below
    // and not of the arguments; an unknown name matches nothing.
    const QStringList only = app.arguments().mid(1);
    const auto wanted = [&only](const char *name) {
        return only.isEmpty() || only.contains(QLatin1String(name));
    };
    if (wanted("nmea"))
        reportNmea();
    if (wanted("gpsd"))
        reportGpsd();
    if (wanted("tiles"))
        reportTiles();
    if (wanted("reminder"))
        reportReminder();
    if (wanted("dav"))
        reportDavBodies();
    if (wanted("sync"))
        reportSyncListings();
    return 0;
}
