#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QProcess;

// The reminder sound: a file played a given number of times in a row. A sound that cannot be
// played (no such file, a file no decoder accepts, no audio device, no working media stack)
// stays silent; the reminder page carries the message, so a failure here must never stop or
// delay it.
//
// The playing itself happens in a small player process (kestrova-alarm): the media framework
// takes a second or more to start without an audio server, can hang or crash, and pulls in two
// dozen libraries, none of which the window should wait for or carry. Starting, stopping and
// failing are signals from that process; nothing here ever waits for it.
//
// One sound plays at a time in the program: play() silences any other AlarmSound first. GUI
// thread only.
class AlarmSound : public QObject
{
    Q_OBJECT

public:
    static constexpr int Infinite = -1;

    explicit AlarmSound(const QString &fileName, QObject *parent = nullptr);
    ~AlarmSound() override;

    QString fileName() const { return file; }
    // 0, 1 and any negative count but Infinite all mean once.
    void setLoops(int count);
    int loops() const { return loopCount; }
    // True from play() until stop(), the end of the last loop, or a failure.
    bool isPlaying() const { return playing; }
    // Why the last play() went silent; empty when it did not fail.
    QString errorString() const { return lastError; }

    // The player program in use: next to the running program, else the installed one.
    static QString playerProgram();
    // Replaces the player program (a test's seam); empty restores the default.
    static void setPlayerProgram(const QString &path);

public slots:
    // Starts from the beginning, also when the sound is already playing.
    void play();
    void stop();

signals:
    void playingChanged(bool playing);
    // The file started from its beginning, pass 1 first; heard from the player itself.
    void passStarted(int pass);

private:
    void startPlayer();
    void discardPlayer();
    void readPlayer();
    void playerFinished(int exitCode, bool crashed);
    void fail(const QString &message);
    void setPlaying(bool on);

    QString file;
    int loopCount = 1;
    bool playing = false;
    bool warned = false;
    QString lastError;
    QPointer<QProcess> player;
};
