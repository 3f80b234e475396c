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
