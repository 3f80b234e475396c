#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <cstdio>

// Inside a started program: waits for the first paint of the widget named target, then prints
// one line "painted <peak resident KiB> <shared libraries> <media libraries>" and ends the
// program. bench_start times the line's arrival from the moment it started the process.
class StartProbe : public QObject
{
public:
    explicit StartProbe(const QString &target)
        : target(target)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!seen && event->type() == QEvent::Paint && watched->objectName() == target) {
            seen = true;
            // Queued: reported once this paint has been done, not when it is about to begin.
            QTimer::singleShot(0, qApp, [] { report(); });
        }
        return false;
    }

private:
    static void report()
    {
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
        std::printf("painted %lld %lld %d\n", static_cast<long long>(peakKiB),
                    static_cast<long long>(libraries.size()), media);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    QString target;
    bool seen = false;
};
