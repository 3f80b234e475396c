#pragma once

#include <QElapsedTimer>
#include <QList>

#include <algorithm>
#include <functional>

// The median time of runs of work, each after an untimed setup: the median shrugs off the odd
// slow run a busy machine gives.
struct SpreadMs
{
    double median = 0;
    double min = 0;
    double max = 0;
};

// The median with the fastest and the slowest run beside it, so a figure carries its noise.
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
    std::sort(times.begin(), times.end());
    return { times.at(times.size() / 2), times.first(), times.last() };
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
