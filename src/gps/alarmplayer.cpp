// kestrova-alarm: plays the reminder sound in a process of its own, so that the media framework
// (and whatever audio server it waits for) never loads into the program, never holds up its
// window, and can crash without taking anything with it.
//
//   kestrova-alarm FILE LOOPS     LOOPS: a count, or -1 for endless
//
// Tells its caller on standard output: "playing" once the sound runs, "pass N" whenever the file
// starts from its beginning, "error TEXT" when it cannot be played (exit status 1). Ends with
// status 0 after the last loop. Stopping it is ending it (SIGTERM, SIGKILL).
#include <QAudioOutput>
#include <QCoreApplication>
#include <QFile>
#include <QMediaPlayer>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

void tell(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        tell("error usage: kestrova-alarm FILE LOOPS");
        return 2;
    }
    bool numeric = false;
    const int loops = args.at(2).toInt(&numeric);
    if (!numeric) {
        tell("error the loop count is not a number");
        return 2;
    }

    QMediaPlayer player;
    QAudioOutput output;
    player.setAudioOutput(&output);
    player.setLoops(loops == QMediaPlayer::Infinite || loops > 1 ? loops : 1);

    int passes = 0;
    qint64 furthest = -1;
    bool failed = false;
    const auto fail = [&](const QString &message) {
        if (failed)
            return;
        failed = true;
        tell("error "
             + (message.isEmpty() ? QByteArray("the file cannot be played")
                                  : message.simplified().toUtf8()));
        QTimer::singleShot(0, &app, [] { QCoreApplication::exit(1); });
    };
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &app,
                     [&](QMediaPlayer::Error, const QString &message) { fail(message); });
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &app,
                     [&](QMediaPlayer::MediaStatus status) {
                         if (status == QMediaPlayer::InvalidMedia)
                             fail(player.errorString());
                         else if (status == QMediaPlayer::EndOfMedia && !failed)
                             QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
                     });
    QObject::connect(&player, &QMediaPlayer::playbackStateChanged, &app,
                     [&](QMediaPlayer::PlaybackState state) {
                         if (state == QMediaPlayer::PlayingState && passes == 0) {
                             tell("playing");
                         } else if (state == QMediaPlayer::StoppedState && !failed) {
                             QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
                         }
                     });
    // Each loop starts over at the beginning; the position going back is a new pass.
    QObject::connect(&player, &QMediaPlayer::positionChanged, &app, [&](qint64 position) {
        if (position < furthest || furthest < 0) {
            ++passes;
            tell("pass " + QByteArray::number(passes));
        }
        furthest = position;
    });

    // Fed through a device rather than a file URL: the backend then reads the file only from the
    // event loop, and not while setSource() itself seeks, which with a URL deadlocks now and then.
    QFile source(args.at(1));
    if (!source.open(QIODevice::ReadOnly)) {
        tell("error " + source.errorString().toUtf8());
        return 1;
    }
    player.setSourceDevice(&source, QUrl::fromLocalFile(args.at(1)));
    player.play();
    return app.exec();
}
