#include "alarmsound.h"

#include <QAudioOutput>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

#include <utility>

Q_LOGGING_CATEGORY(lcAlarmSound, "kestrova.alarmsound")

namespace {

AlarmSound *soundingNow = nullptr;
const int loadingPatienceMs = 3000;
const int settleMs = 100;

// Qt 6.4's GStreamer backend blocks this thread for a second when a player is stopped or cleared
// before it has buffered or after it failed, and can crash deleting one whose decoder is still
// attached. So a failed player is deleted as it is, a buffered one loses its source first, and one
// still loading waits, muted, until it is one or the other.
bool settled(const QMediaPlayer *player)
{
    switch (player->mediaStatus()) {
    case QMediaPlayer::LoadingMedia:
    case QMediaPlayer::LoadedMedia:
        return false;
    default:
        return true;
    }
}

void detachSource(QMediaPlayer *player)
{
    if (player->mediaStatus() != QMediaPlayer::InvalidMedia) {
        player->stop();
        player->setSource(QUrl());
    }
}

void retire(QMediaPlayer *player)
{
    player->audioOutput()->setMuted(true);
    player->setLoops(1); // no new loop, so no new seek to run into
    const auto finish = [player] {
        QObject::disconnect(player, &QMediaPlayer::mediaStatusChanged, player, nullptr);
        detachSource(player);
        player->deleteLater();
    };
    // A buffered player may be in the middle of a seek (each loop starts with one), which needs
    // the event loop to feed it; a moment later, stopping it is instant.
    const auto finishSoon = [player, finish] { QTimer::singleShot(settleMs, player, finish); };
    switch (player->mediaStatus()) {
    case QMediaPlayer::InvalidMedia:
    case QMediaPlayer::EndOfMedia:
    case QMediaPlayer::NoMedia:
        QMetaObject::invokeMethod(player, finish, Qt::QueuedConnection);
        return;
    case QMediaPlayer::LoadingMedia:
    case QMediaPlayer::LoadedMedia:
        break;
    default:
        finishSoon();
        return;
    }
    QObject::connect(
        player, &QMediaPlayer::mediaStatusChanged, player,
        [player, finishSoon] {
            if (settled(player)) {
                QObject::disconnect(player, &QMediaPlayer::mediaStatusChanged, player, nullptr);
                finishSoon();
            }
        },
        Qt::QueuedConnection);
    // Should loading never end, a second's wait is better than a player left behind.
    QTimer::singleShot(loadingPatienceMs, player, finish);
}

} // namespace

// A player exists only while the sound plays: the window makes a new sound every time the
// settings are applied, most never sound, and an idle player would still hold a media pipeline
// and its threads.
AlarmSound::AlarmSound(const QString &fileName, QObject *parent)
    : QObject(parent)
    , file(fileName)
{
}

AlarmSound::~AlarmSound()
{
    if (soundingNow == this)
        soundingNow = nullptr;
    discardPlayer();
    const auto players = findChildren<QMediaPlayer *>(Qt::FindDirectChildrenOnly);
    for (QMediaPlayer *p : players) {
        if (!settled(p)) {
            // Loading takes milliseconds; it goes on alone until it can be released.
            p->setParent(nullptr);
        } else {
            detachSource(p);
            delete p;
        }
    }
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
    // Often inside one of its own signals here; later ones of the same burst must not reach us.
    old->disconnect(this);
    retire(old);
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
