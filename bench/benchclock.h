#pragma once

#include <QElapsedTimer>
#include <QList>

#include <algorithm>
#include <ctime>
#include <functional>

// CLOCK_MONOTONIC in nanoseconds: the one clock a started program and the benchmark that
// started it both read.
inline qint64 monotonicNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The median time of runs of work, each after an untimed setup: the median shrugs off the odd
// slow run a busy machine gives.
struct SpreadMs
{
    double median = 0;
    double min = 0;
    double max = 0;
};

// The median with the smallest and the largest value beside it, so a figure carries its noise.
inline SpreadMs spreadOf(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return { values.at(values.size() / 2), values.first(), values.last() };
}

// The same for runs of work, each timed after its untimed setup.
inline SpreadMs spreadMs(int runs, const std::function<void()> &setup,
                         const std::function<void()> &work)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        setup();
        QElapsedTimer timer;
        timer.start();
        work();
        times << timer.nsecsElapsed() / 1e6;
    }
    return spreadOf(times);
}

// One side of a pair: untimed setup, then the timed work.
struct TimedSide
{
    std::function<void()> setup;
    std::function<void()> work;
};

inline double timedMs(const TimedSide &side)
{
    if (side.setup)
        side.setup();
    QElapsedTimer timer;
    timer.start();
    side.work();
    return timer.nsecsElapsed() / 1e6;
}

// The program's side and its baseline, run in pairs whose order alternates, so a slow spell of
// a busy machine falls on both; the ratio is taken per pair.
struct PairedMs
{
    SpreadMs program;
    SpreadMs baseline;
    SpreadMs ratio;
};

inline PairedMs pairedMs(int pairs, const TimedSide &program, const TimedSide &baseline)
{
    QList<double> a, b, ratio;
    for (int i = 0; i < pairs; ++i) {
        double t[2];
        for (int k = 0; k < 2; ++k) {
            const int which = (i + k) % 2;
            t[which] = timedMs(which == 0 ? program : baseline);
        }
        a << t[0];
        b << t[1];
        ratio << t[0] / t[1];
    }
    return { spreadOf(a), spreadOf(b), spreadOf(ratio) };
}

inline double medianMs(int runs, const std::function<void()> &setup,
                       const std::function<void()> &work)
{
    return spreadMs(runs, setup, work).median;
}

inline double medianMs(int runs, const std::function<void()> &work)
{
    return medianMs(
        runs, [] {}, work);
}
