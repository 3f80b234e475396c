#include "alarmsound.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMediaPlayer>
#include <QScopedValueRollback>
#include <QUrl>

Q_LOGGING_CATEGORY(lcAlarmSound, "kestrova.alarmsound")

AlarmSound::AlarmSound(const QString &fileName, QObject *parent)
    : QObject(parent)
    , file(fileName)
{
    // No player yet: the window makes a new sound every time the settings are applied, and most
    // of them never sound. A player starts the media framework and probes the audio devices
    // (tens of milliseconds and a few log lines each), so that waits for the first play().
}

AlarmSound::~AlarmSound()
{
    // The player goes before its output, so it never renders into a deleted one.
    delete player;
    delete output;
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
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable()) {
        // Checked here so that a missing file never reaches the media framework, which would
        // answer with a burst of pipeline errors.
        stop();
        fail(info.exists() ? QStringLiteral("not a readable file")
                           : QStringLiteral("no such file"));
        return;
    }
    if (!player) {
        createPlayer();
        if (!player) // failed at once
            return;
    }
    if (player->playbackState() != QMediaPlayer::StoppedState) {
        // Stopping resets the loop counter; seeking back alone would not.
        const QScopedValueRollback<bool> guard(restarting, true);
        player->stop();
    }
    setPlaying(true);
    player->play();
}

void AlarmSound::stop()
{
    if (player)
        player->stop();
    setPlaying(false);
}

void AlarmSound::createPlayer()
{
    player = new QMediaPlayer(this);
    output = new QAudioOutput(this);
    player->setAudioOutput(output);
    player->setLoops(loopCount);
    connect(player, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState state) {
                if (state == QMediaPlayer::StoppedState && !restarting)
                    setPlaying(false);
            });
    connect(player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString &message) { fail(message); });
    connect(player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::InvalidMedia)
            fail(player->errorString());
    });
    player->setSource(QUrl::fromLocalFile(file));
}

void AlarmSound::discardPlayer()
{
    if (!player)
        return;
    // A player that failed keeps reporting "playing" and may not recover, so the next play()
    // starts over with a new one. It is inside one of its own signals here, and its later
    // errors of the same burst must not reach us.
    player->disconnect(this);
    player->deleteLater();
    output->deleteLater();
    player = nullptr;
    output = nullptr;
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
    emit playingChanged(on);
}
