#include "alarmsound.h"

#include <QAudioOutput>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMediaPlayer>
#include <QUrl>

#include <utility>

Q_LOGGING_CATEGORY(lcAlarmSound, "kestrova.alarmsound")

namespace {

AlarmSound *soundingNow = nullptr;

// Qt 6.4's GStreamer backend can crash deleting a player whose decoder is still attached, so the
// source goes first.
void release(QMediaPlayer *player)
{
    player->stop();
    player->setSource(QUrl());
    delete player;
}

} // namespace

// A player exists only while the sound plays. The window makes a new sound every time the
// settings are applied and most never sound, and each idle player would keep a media pipeline
// with its threads; a few live pipelines at once are also what makes that backend deadlock.
AlarmSound::AlarmSound(const QString &fileName, QObject *parent)
    : QObject(parent)
    , file(fileName)
{
}

AlarmSound::~AlarmSound()
{
    if (soundingNow == this)
        soundingNow = nullptr;
    // Also the players still waiting for their queued release.
    const auto players = findChildren<QMediaPlayer *>(Qt::FindDirectChildrenOnly);
    for (QMediaPlayer *p : players)
        release(p);
}

void AlarmSound::setLoops(int count)
{
    loopCount = (count == Infinite || count > 1) ? count : 1;
    if (player)
        player->setLoops(loopCount);
}

void AlarmSound::play()
{
    lastError.clear();
    if (soundingNow && soundingNow != this)
        soundingNow->stop();
    // A fresh player each time: restarting one would need a seek, which keeps its loop count.
    discardPlayer();
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable()) {
        // Caught here, so a missing file never reaches the media framework and its burst of
        // pipeline errors.
        fail(info.exists() ? QStringLiteral("not a readable file")
                           : QStringLiteral("no such file"));
        return;
    }
    setPlaying(true);
    startPlayer();
}

void AlarmSound::stop()
{
    discardPlayer();
    setPlaying(false);
}

void AlarmSound::startPlayer()
{
    player = new QMediaPlayer(this);
    player->setAudioOutput(new QAudioOutput(player));
    player->setLoops(loopCount);
    connect(player, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState state) {
                if (state == QMediaPlayer::StoppedState) {
                    discardPlayer();
                    setPlaying(false);
                }
            });
    connect(player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString &message) { fail(message); });
    connect(player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::InvalidMedia)
            fail(player->errorString());
    });

    // Fed through a device rather than a file URL: the backend then reads the file only from the
    // event loop, and not while setSource() itself seeks, which with a URL deadlocks now and then.
    auto *source = new QFile(file, player);
    if (!source->open(QIODevice::ReadOnly)) {
        fail(source->errorString());
        return;
    }
    player->setSourceDevice(source, QUrl::fromLocalFile(file));
    if (player)
        player->play();
}

void AlarmSound::discardPlayer()
{
    if (!player)
        return;
    QMediaPlayer *old = std::exchange(player, nullptr);
    old->disconnect(this);
    old->stop();
    // Often inside one of the player's own signals here; the rest waits for the event loop.
    QMetaObject::invokeMethod(
        old, [old] { release(old); }, Qt::QueuedConnection);
}

void AlarmSound::fail(const QString &message)
{
    lastError = message.isEmpty() ? QStringLiteral("the file cannot be played") : message;
    discardPlayer();
    // One line per sound is enough: the same file fails the same way at every reminder.
    if (!warned) {
        warned = true;
        qCWarning(lcAlarmSound).noquote()
            << "Alarm sound" << file << "cannot be played:" << lastError;
    }
    setPlaying(false);
}

void AlarmSound::setPlaying(bool on)
{
    if (playing == on)
        return;
    playing = on;
    if (on)
        soundingNow = this;
    else if (soundingNow == this)
        soundingNow = nullptr;
    emit playingChanged(on);
}
