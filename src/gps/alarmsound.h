#pragma once

#include <QObject>
#include <QString>

class QMediaPlayer;

// The reminder sound: a file played a given number of times in a row. A sound that cannot be
// played (no such file, a file no decoder accepts, no audio device) stays silent; the reminder
// page carries the message, so a failure here must never stop or delay it.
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

public slots:
    // Starts from the beginning, also when the sound is already playing.
    void play();
    void stop();

signals:
    void playingChanged(bool playing);

private:
    void startPlayer();
    void discardPlayer();
    void fail(const QString &message);
    void setPlaying(bool on);

    QString file;
    int loopCount = 1;
    bool playing = false;
    bool warned = false;
    QString lastError;
    QMediaPlayer *player = nullptr;
};
