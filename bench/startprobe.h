#pragma once

#include "benchclock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <cstdio>

// Inside a started program, made as soon as the application object stands: waits for the
// first paint of the widget named target, then prints one line "painted <peak resident KiB>
// <shared libraries> <media libraries> <application> <shown> <paint> <painted>" and ends the
// program. The last four are CLOCK_MONOTONIC nanoseconds: the probe's making, the first window
// shown, the first paint event of any widget, and the report once that frame is done.
// bench_start times the line's arrival from the moment it started the process.
class StartProbe : public QObject
{
public:
    explicit StartProbe(const QString &target)
        : target(target)
        , madeNs(monotonicNs())
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!shownNs && event->type() == QEvent::Show && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow())
            shownNs = monotonicNs();
        if (event->type() == QEvent::Paint) {
            if (!paintNs)
                paintNs = monotonicNs();
            if (!seen && watched->objectName() == target) {
                seen = true;
                // Queued: reported once this frame has been painted, not when it begins.
                QTimer::singleShot(0, qApp, [this] { report(); });
            }
        }
        return false;
    }

private:
    void report()
    {
        const qint64 doneNs = monotonicNs();
        // For profiling memory by mapping: a copy of this moment's smaps, where asked for.
        const QByteArray smapsCopy = qgetenv("KESTROVA_PROBE_SMAPS");
        if (!smapsCopy.isEmpty()) {
            QFile smaps(QStringLiteral("/proc/self/smaps"));
            QFile copy(QString::fromLocal8Bit(smapsCopy));
            if (smaps.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly))
                copy.write(smaps.readAll());
        }
        qint64 peakKiB = 0;
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("VmHWM:"))
                    peakKiB = line.mid(6).trimmed().split(' ').value(0).toLongLong();
            }
        }
        QSet<QByteArray> libraries;
        int media = 0;
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (maps.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : maps.readAll().split('\n')) {
                const int slash = line.indexOf('/');
                if (slash < 0 || !line.contains(".so"))
                    continue;
                const QByteArray path = line.mid(slash);
                if (libraries.contains(path))
                    continue;
                libraries.insert(path);
                for (const char *name : { "Multimedia", "pulse", "gst", "sndfile", "FLAC", "vorbis",
                                          "opus", "mp3lame", "mpg123", "asound" }) {
                    if (path.contains(name)) {
                        ++media;
                        break;
                    }
                }
            }
        }
        std::printf("painted %lld %lld %d %lld %lld %lld %lld\n", static_cast<long long>(peakKiB),
                    static_cast<long long>(libraries.size()), media, static_cast<long long>(madeNs),
                    static_cast<long long>(shownNs), static_cast<long long>(paintNs),
                    static_cast<long long>(doneNs));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    QString target;
    bool seen = false;
    qint64 madeNs = 0;
    qint64 shownNs = 0;
    qint64 paintNs = 0;
};
