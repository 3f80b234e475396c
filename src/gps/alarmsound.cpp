#include "alarmsound.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QSet>

#include <utility>

#ifndef KESTROVA_LIBEXEC_DIR
#define KESTROVA_LIBEXEC_DIR "/usr/libexec/kestrova/"
#endif

Q_LOGGING_CATEGORY(lcAlarmSound, "kestrova.alarmsound")

namespace {

AlarmSound *soundingNow = nullptr;
QString chosenProgram;
const QLatin1String programName("kestrova-alarm");

// Players that were told to end and have not yet; each goes once its process is gone.
QSet<QProcess *> &endingPlayers()
{
    static QSet<QProcess *> players;
    return players;
}

// Those still there when the application object goes: their processes were killed already, so
// waiting for them now takes no time.
void deleteEndingPlayers()
{
    const QSet<QProcess *> players = std::exchange(endingPlayers(), {});
    for (QProcess *process : players) {
        process->waitForFinished(1000);
        delete process;
    }
}

// Ends a player without waiting for it. A QProcess destroyed while its process runs would wait
// for it, so the object lives on, owned by nobody but the list above, until the process is gone.
void retire(QProcess *process)
{
    process->disconnect();
    process->setParent(nullptr);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    static bool cleanupAdded = false;
    if (!std::exchange(cleanupAdded, true))
        qAddPostRoutine(deleteEndingPlayers);
    endingPlayers().insert(process);
    QObject::connect(process, &QProcess::finished, process, [process] {
        endingPlayers().remove(process);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process] {
        if (process->state() == QProcess::NotRunning) {
            endingPlayers().remove(process);
            process->deleteLater();
        }
    });
    // Nothing of a sound is worth keeping: no grace period to wait through.
    process->kill();
}

} // namespace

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
}

QString AlarmSound::playerProgram()
{
    if (!chosenProgram.isEmpty())
        return chosenProgram;
    // Next to the program in a build tree or a bundle; otherwise where it is installed.
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + programName;
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QLatin1String(KESTROVA_LIBEXEC_DIR) + programName;
}

void AlarmSound::setPlayerProgram(const QString &path)
{
    chosenProgram = path;
}

void AlarmSound::setLoops(int count)
{
    loopCount = (count == Infinite || count > 1) ? count : 1;
}

void AlarmSound::play()
{
    lastError.clear();
    if (soundingNow && soundingNow != this)
        soundingNow->stop();
    // A fresh player each time, so it starts from the beginning with the full count of loops.
    discardPlayer();
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable()) {
        // Caught here, so a missing file never costs a player process.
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
    player = new QProcess(this);
    player->setProcessChannelMode(QProcess::SeparateChannels);
    // The player's own complaints (no audio server, ...) are not ours to show.
    player->setStandardErrorFile(QProcess::nullDevice());
    connect(player, &QProcess::readyReadStandardOutput, this, &AlarmSound::readPlayer);
    connect(player, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        playerFinished(exitCode, status == QProcess::CrashExit);
    });
    connect(player, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(QStringLiteral("the sound player %1 cannot be started").arg(playerProgram()));
    });
    player->start(playerProgram(), { file, QString::number(loopCount) }, QIODevice::ReadOnly);
}

void AlarmSound::readPlayer()
{
    if (!player)
        return;
    while (player && player->canReadLine()) {
        const QByteArray line = player->readLine(4096).trimmed();
        if (line.startsWith("pass ")) {
            emit passStarted(line.mid(5).toInt());
        } else if (line.startsWith("error ")) {
            fail(QString::fromUtf8(line.mid(6)));
            return;
        }
    }
    // A player that talks without line ends is not one of ours.
    if (player && player->bytesAvailable() > 4096)
        fail(QStringLiteral("the sound player does not answer in its own form"));
}

void AlarmSound::playerFinished(int exitCode, bool crashed)
{
    readPlayer();
    if (!player)
        return; // a failure it reported has already been handled
    if (crashed)
        fail(QStringLiteral("the sound player crashed"));
    else if (exitCode != 0)
        fail(QStringLiteral("the sound player failed (status %1)").arg(exitCode));
    else
        stop();
}

void AlarmSound::discardPlayer()
{
    if (!player)
        return;
    // Often inside one of its own signals here; later ones of the same burst must not reach us.
    retire(std::exchange(player, nullptr));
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
