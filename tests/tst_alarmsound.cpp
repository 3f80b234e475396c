#include "alarmsound.h"
#include "testhome.h"

#include <QAudioOutput>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMediaPlayer>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QtEndian>
#include <QtMath>

#include <algorithm>
#include <memory>

namespace {

const int wavMs = 400;
const int mp3Frames = 16; // 1152 samples each at 44.1 kHz: 418 ms
const int mp3Ms = mp3Frames * 1152 * 1000 / 44100;
// Generous: the media framework starts in tens of milliseconds, but sanitizers and parallel
// test programs slow it down. A hang is what these catch.
const int settleMs = 5000;

// Runs the event loop the way the program does. QTest's own waits nap between passes, and the
// player is fed its file from this thread, so under them it loads many times slower.
template<typename Predicate> bool waitUntil(Predicate done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (done() || clock.elapsed() >= timeoutMs)
            loop.quit();
    });
    poll.start(5);
    if (!done())
        loop.exec();
    return done();
}

void spin(int ms)
{
    waitUntil([] { return false; }, ms);
}

void putLe16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void putLe32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// A canonical RIFF/WAVE header for mono 16-bit PCM followed by dataBytes of samples.
QByteArray wavHeader(int rate, quint32 dataBytes)
{
    QByteArray out("RIFF");
    putLe32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    putLe32(out, 16);
    putLe16(out, 1); // PCM
    putLe16(out, 1); // mono
    putLe32(out, rate);
    putLe32(out, rate * 2);
    putLe16(out, 2);
    putLe16(out, 16);
    out += "data";
    putLe32(out, dataBytes);
    return out;
}

QByteArray sineWav(int milliseconds)
{
    const int rate = 22050;
    const int frames = rate * milliseconds / 1000;
    QByteArray out = wavHeader(rate, quint32(frames) * 2);
    for (int i = 0; i < frames; ++i)
        putLe16(out, quint16(qint16(8000 * qSin(2 * M_PI * 880 * i / rate))));
    return out;
}

// MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz, mono, no CRC) whose side information is all
// zero: every granule decodes to silence, which is all a player needs to run through them.
QByteArray silentMp3(int frames)
{
    QByteArray frame(417, '\0');
    frame[0] = char(0xff);
    frame[1] = char(0xfb);
    frame[2] = char(0x90);
    frame[3] = char(0xc0);
    return frame.repeated(frames);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The player of the latest play(); earlier ones may still wait for their release.
QMediaPlayer *currentPlayer(const AlarmSound &sound)
{
    const auto players = sound.findChildren<QMediaPlayer *>(Qt::FindDirectChildrenOnly);
    return players.isEmpty() ? nullptr : players.last();
}

enum class Moment { AtOnce, Sounding, WithParent, AfterFailure, AfterRestart };

int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task"))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
        .size();
}

// What a listener would have heard from one play(): how many times the file started over and
// how long the sound lasted. Counted from the player's position, which the backend advances in
// real time even when it renders into no device.
struct Listening
{
    int passes = 0;
    qint64 furthest = 0;
    qint64 lastedMs = 0;
    bool endedByItself = false;
};

class Listener
{
public:
    explicit Listener(AlarmSound &sound)
        : sound(sound)
    {
    }

    // Call right after play(): the player exists from then on.
    bool attach()
    {
        QMediaPlayer *player = currentPlayer(sound);
        if (!player)
            return false;
        clock.start();
        connection = QObject::connect(player, &QMediaPlayer::positionChanged, [this](qint64 p) {
            if (p > 0 && heard.passes == 0)
                heard.passes = 1;
            else if (p < last && heard.passes > 0)
                ++heard.passes;
            last = p;
            heard.furthest = qMax(heard.furthest, p);
        });
        return true;
    }

    bool waitForPasses(int passes, int timeoutMs)
    {
        return waitUntil([&] { return heard.passes >= passes; }, timeoutMs);
    }

    Listening waitForEnd(int timeoutMs)
    {
        heard.endedByItself = waitUntil([&] { return !sound.isPlaying(); }, timeoutMs);
        heard.lastedMs = clock.elapsed();
        QObject::disconnect(connection);
        return heard;
    }

    Listening sofar() const { return heard; }

private:
    AlarmSound &sound;
    QElapsedTimer clock;
    QMetaObject::Connection connection;
    Listening heard;
    qint64 last = 0;
};

} // namespace

Q_DECLARE_METATYPE(Moment)

class TestAlarmSound : public QObject
{
    Q_OBJECT

public:
    explicit TestAlarmSound(TestHome &home)
        : home(home)
    {
    }

private slots:
    void initTestCase();

    void newSoundTouchesNoMediaFramework();
    void loops_data();
    void loops();
    void unplayableFileStaysSilent_data();
    void unplayableFileStaysSilent();
    void playsTheFileLoopsTimes_data();
    void playsTheFileLoopsTimes();
    void stopEndsEndlessPlayback();
    void playsAgainFromTheStart_data();
    void playsAgainFromTheStart();
    void destructionIsClean_data();
    void destructionIsClean();
    void aNewSoundSilencesTheOneSounding();
    void manyInstancesLeaveNothingBehind();

private:
    QString file(const char *name) const { return home.path() + QLatin1Char('/') + name; }
    bool skipWithoutPlayback();

    TestHome &home;
    QString wavPath;
    QString mp3Path;
    // Whether this machine's media framework plays a valid file at all; found with a bare
    // player, so that a fault of AlarmSound cannot turn into a skip.
    bool canPlay = false;
    QString whyNoPlayback;
};

void TestAlarmSound::initTestCase()
{
    wavPath = file("chime.wav");
    mp3Path = file("chime.mp3");
    QVERIFY(writeFile(wavPath, sineWav(wavMs)));
    QVERIFY(writeFile(mp3Path, silentMp3(mp3Frames)));
    QVERIFY(writeFile(file("empty.wav"), QByteArray()));
    QVERIFY(writeFile(file("text.wav"), QByteArray("Milk, bread, eggs\n").repeated(40)));
    QRandomGenerator random(7);
    QByteArray noise;
    for (int i = 0; i < 4096; ++i)
        noise += char(random.bounded(256));
    QVERIFY(writeFile(file("noise.wav"), noise));
    QVERIFY(writeFile(file("headeronly.wav"), wavHeader(22050, 0).chopped(8)));
    QByteArray noChannels = sineWav(50);
    qToLittleEndian(quint16(0), noChannels.data() + 22);
    QVERIFY(writeFile(file("nochannels.wav"), noChannels));
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("folder.wav")));

    // Fed and torn down the way AlarmSound does it, which this backend needs to stay safe; the
    // player is declared last so that it goes first.
    QFile source(wavPath);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QAudioOutput output;
    QMediaPlayer probe;
    probe.setAudioOutput(&output);
    output.setMuted(true);
    probe.setSourceDevice(&source, QUrl::fromLocalFile(wavPath));
    probe.play();
    canPlay = waitUntil([&] { return probe.position() >= wavMs / 4 || probe.error(); }, settleMs)
        && !probe.error();
    if (probe.mediaStatus() != QMediaPlayer::InvalidMedia
        && probe.mediaStatus() != QMediaPlayer::LoadingMedia) {
        probe.stop();
        probe.setSource(QUrl());
    }
    if (!canPlay) {
        whyNoPlayback = probe.error() ? probe.errorString()
                                      : QStringLiteral("the playback position never advanced");
        qInfo("No playback on this machine (%s): playback tests are skipped",
              qPrintable(whyNoPlayback));
    }
}

bool TestAlarmSound::skipWithoutPlayback()
{
    if (canPlay)
        return false;
    QTest::qSkip(qPrintable(QStringLiteral("no playback here: ") + whyNoPlayback), __FILE__,
                 __LINE__);
    return true;
}

void TestAlarmSound::newSoundTouchesNoMediaFramework()
{
    QObject owner;
    auto *sound = new AlarmSound(wavPath, &owner);
    QCOMPARE(sound->parent(), &owner);
    QCOMPARE(sound->fileName(), wavPath);
    QCOMPARE(sound->loops(), 1);
    QVERIFY(!sound->isPlaying());
    sound->setLoops(3);
    sound->stop();
    QVERIFY(!sound->isPlaying());
    QVERIFY(!owner.findChild<QMediaPlayer *>());
    QVERIFY(!owner.findChild<QAudioOutput *>());

    // A missing file is refused before any player is made.
    AlarmSound missing(file("nothing-here.wav"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Alarm sound .* cannot be played"));
    missing.play();
    QVERIFY(!missing.isPlaying());
    QVERIFY(!missing.findChild<QMediaPlayer *>());
}

void TestAlarmSound::loops_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("expected");
    QTest::newRow("three") << 3 << 3;
    QTest::newRow("once") << 1 << 1;
    QTest::newRow("zero is once") << 0 << 1;
    QTest::newRow("endless") << int(AlarmSound::Infinite) << int(AlarmSound::Infinite);
    QTest::newRow("other negative is once") << -7 << 1;
}

void TestAlarmSound::loops()
{
    QFETCH(int, count);
    QFETCH(int, expected);
    AlarmSound sound(wavPath);
    sound.setLoops(count);
    QCOMPARE(sound.loops(), expected);
    sound.play();
    QMediaPlayer *player = currentPlayer(sound);
    QVERIFY(player);
    QCOMPARE(player->loops(), expected);
    // A change while playing reaches the player too.
    sound.setLoops(2);
    QCOMPARE(player->loops(), 2);
}

void TestAlarmSound::unplayableFileStaysSilent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("reportsError");
    QTest::newRow("missing") << "nothing-here.wav" << true;
    QTest::newRow("directory") << "folder.wav" << true;
    QTest::newRow("empty") << "empty.wav" << true;
    QTest::newRow("text") << "text.wav" << true;
    QTest::newRow("noise") << "noise.wav" << true;
    QTest::newRow("no channels") << "nochannels.wav" << true;
    // Well formed but without a single sample: it simply ends.
    QTest::newRow("header without samples") << "headeronly.wav" << false;
}

void TestAlarmSound::unplayableFileStaysSilent()
{
    QFETCH(QString, name);
    QFETCH(bool, reportsError);
    AlarmSound sound(home.path() + QLatin1Char('/') + name);
    sound.setLoops(3);
    QSignalSpy changes(&sound, &AlarmSound::playingChanged);
    if (reportsError)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Alarm sound .*" + QRegularExpression::escape(name)
                                                + " cannot be played: .+"));
    QTest::failOnWarning(QRegularExpression("^Alarm sound"));

    QElapsedTimer clock;
    clock.start();
    sound.play();
    QVERIFY2(clock.elapsed() < settleMs, "play() blocked");
    QVERIFY(waitUntil([&] { return !sound.isPlaying(); }, settleMs));
    QCOMPARE(!sound.errorString().isEmpty(), reportsError);
    // At most one start and one end: no retrying behind the window's back.
    QVERIFY2(changes.size() <= 2, QByteArray::number(changes.size()));
    if (!changes.isEmpty())
        QCOMPARE(changes.last().at(0).toBool(), false);

    // The next reminder fails the same way without another log line, and is not stuck.
    sound.play();
    QVERIFY(waitUntil([&] { return !sound.isPlaying(); }, settleMs));
    QCOMPARE(!sound.errorString().isEmpty(), reportsError);
    // Late messages of the failed pipeline change nothing, and it does not linger.
    QVERIFY(waitUntil([&] { return !sound.findChild<QMediaPlayer *>(); }, settleMs));
    spin(100);
    QVERIFY(!sound.isPlaying());
}

void TestAlarmSound::playsTheFileLoopsTimes_data()
{
    QTest::addColumn<bool>("mp3");
    QTest::addColumn<int>("loops");
    QTest::newRow("wav once") << false << 1;
    QTest::newRow("wav three times") << false << 3;
    QTest::newRow("mp3 three times") << true << 3;
}

void TestAlarmSound::playsTheFileLoopsTimes()
{
    QFETCH(bool, mp3);
    QFETCH(int, loops);
    if (skipWithoutPlayback())
        return;
    const int lengthMs = mp3 ? mp3Ms : wavMs;
    AlarmSound sound(mp3 ? mp3Path : wavPath);
    sound.setLoops(loops);
    QSignalSpy changes(&sound, &AlarmSound::playingChanged);
    Listener listener(sound);
    QElapsedTimer clock;
    clock.start();
    sound.play();
    QVERIFY2(clock.elapsed() < settleMs, "play() blocked");
    QVERIFY(sound.isPlaying());
    QVERIFY(listener.attach());

    const Listening heard = listener.waitForEnd(loops * lengthMs + settleMs);
    QVERIFY2(heard.endedByItself, "still playing long after the last loop");
    QCOMPARE(heard.passes, loops);
    QVERIFY2(heard.furthest >= lengthMs / 2, QByteArray::number(heard.furthest));
    // The sink keeps real time, so three loops cannot be over in the time of one.
    QVERIFY2(heard.lastedMs >= loops * lengthMs * 8 / 10, QByteArray::number(heard.lastedMs));
    QVERIFY(sound.errorString().isEmpty());
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes.at(0).at(0).toBool(), true);
    QCOMPARE(changes.at(1).at(0).toBool(), false);
    QVERIFY(waitUntil([&] { return !sound.findChild<QMediaPlayer *>(); }, settleMs));
}

void TestAlarmSound::stopEndsEndlessPlayback()
{
    AlarmSound sound(wavPath);
    sound.setLoops(AlarmSound::Infinite);
    QSignalSpy changes(&sound, &AlarmSound::playingChanged);
    Listener listener(sound);
    sound.play();
    QVERIFY(sound.isPlaying());
    QVERIFY(listener.attach());
    if (canPlay) {
        // Past the three loops a reminder uses: endless really is endless.
        QVERIFY2(listener.waitForPasses(4, 4 * wavMs + settleMs),
                 QByteArray::number(listener.sofar().passes));
        QVERIFY(sound.isPlaying());
    }

    QPointer<QMediaPlayer> player = currentPlayer(sound);
    QVERIFY(player);
    sound.stop();
    QVERIFY(!sound.isPlaying());
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes.last().at(0).toBool(), false);
    // Silent at once; the pipeline goes once the event loop gets to it.
    QVERIFY(player && player->audioOutput()->isMuted());
    QVERIFY(waitUntil([&] { return !player; }, settleMs));
    spin(300);
    QVERIFY(!sound.isPlaying());
    QVERIFY(!sound.findChild<QMediaPlayer *>());

    sound.stop(); // the answers of the reminder page may all stop it again
    QCOMPARE(changes.size(), 2);
}

void TestAlarmSound::playsAgainFromTheStart_data()
{
    QTest::addColumn<QString>("firstEnds");
    QTest::newRow("after the last loop") << "finished";
    QTest::newRow("after stop") << "stopped";
    QTest::newRow("while playing") << "restarted";
}

void TestAlarmSound::playsAgainFromTheStart()
{
    QFETCH(QString, firstEnds);
    if (skipWithoutPlayback())
        return;
    AlarmSound sound(wavPath);
    sound.setLoops(3);
    Listener first(sound);
    sound.play();
    QVERIFY(first.attach());
    if (firstEnds == QLatin1String("finished")) {
        QVERIFY(first.waitForEnd(3 * wavMs + settleMs).endedByItself);
    } else {
        // Into the second loop, so a restart that kept the loop count would come up short.
        QVERIFY(first.waitForPasses(2, 2 * wavMs + settleMs));
        if (firstEnds == QLatin1String("stopped"))
            sound.stop();
    }

    QSignalSpy changes(&sound, &AlarmSound::playingChanged);
    Listener second(sound);
    sound.play();
    QVERIFY(sound.isPlaying());
    QVERIFY(second.attach());
    const Listening heard = second.waitForEnd(3 * wavMs + settleMs);
    QVERIFY(heard.endedByItself);
    QCOMPARE(heard.passes, 3);
    QVERIFY2(heard.lastedMs >= 3 * wavMs * 8 / 10, QByteArray::number(heard.lastedMs));
    // A restart is one sound to the window: it never reads as "stopped" in between.
    QCOMPARE(changes.last().at(0).toBool(), false);
    QCOMPARE(changes.size(), firstEnds == QLatin1String("restarted") ? 1 : 2);
}

void TestAlarmSound::destructionIsClean_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Moment>("when");
    QTest::newRow("right after play") << "chime.wav" << Moment::AtOnce;
    QTest::newRow("while sounding") << "chime.wav" << Moment::Sounding;
    QTest::newRow("mp3 while sounding") << "chime.mp3" << Moment::Sounding;
    QTest::newRow("with its parent, while sounding") << "chime.wav" << Moment::WithParent;
    QTest::newRow("right after a failure") << "noise.wav" << Moment::AfterFailure;
    QTest::newRow("right after a restart") << "chime.wav" << Moment::AfterRestart;
}

void TestAlarmSound::destructionIsClean()
{
    QFETCH(QString, name);
    QFETCH(Moment, when);
    auto owner = std::make_unique<QObject>();
    QPointer<AlarmSound> sound = new AlarmSound(home.path() + QLatin1Char('/') + name, owner.get());
    sound->setLoops(AlarmSound::Infinite);
    if (when == Moment::AfterFailure)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Alarm sound .* cannot be played"));
    sound->play();
    QPointer<QMediaPlayer> player = currentPlayer(*sound);
    QVERIFY(player);
    if (when == Moment::AfterRestart)
        sound->play(); // the first player now waits for its release
    QPointer<QMediaPlayer> latest = currentPlayer(*sound);
    if (when == Moment::AfterFailure) {
        QVERIFY(waitUntil([&] { return !sound->isPlaying(); }, settleMs));
    } else if ((when == Moment::Sounding || when == Moment::WithParent) && canPlay) {
        QVERIFY(waitUntil([&] { return player && player->position() >= wavMs / 4; }, settleMs));
        QVERIFY(sound->isPlaying());
    }

    QElapsedTimer clock;
    clock.start();
    if (when == Moment::WithParent)
        owner.reset();
    else
        delete sound;
    QVERIFY2(clock.elapsed() < settleMs, "destruction blocked");
    QVERIFY(!sound);
    // A player still loading outlives it briefly: tearing that one down now would block.
    QVERIFY(waitUntil([&] { return !player && !latest; }, settleMs));
    // Whatever the backend still had in flight arrives now, for objects that are gone.
    spin(300);
}

void TestAlarmSound::aNewSoundSilencesTheOneSounding()
{
    AlarmSound first(wavPath);
    AlarmSound second(mp3Path);
    first.setLoops(AlarmSound::Infinite);
    second.setLoops(AlarmSound::Infinite);
    QSignalSpy firstChanges(&first, &AlarmSound::playingChanged);
    first.play();
    second.play();
    QVERIFY(!first.isPlaying());
    QVERIFY(second.isPlaying());
    QCOMPARE(firstChanges.size(), 2);
    QVERIFY(waitUntil([&] { return !first.findChild<QMediaPlayer *>(); }, settleMs));

    first.play();
    QVERIFY(first.isPlaying());
    QVERIFY(!second.isPlaying());
    if (canPlay) {
        QMediaPlayer *player = currentPlayer(first);
        QVERIFY(waitUntil([&] { return player->position() > 0; }, settleMs));
    }

    // A sound destroyed while sounding leaves nothing for the next one to trip over.
    {
        AlarmSound gone(wavPath);
        gone.play();
        QVERIFY(!first.isPlaying());
    }
    second.play();
    QVERIFY(second.isPlaying());
    second.stop();
    first.play();
    QVERIFY(first.isPlaying());
}

void TestAlarmSound::manyInstancesLeaveNothingBehind()
{
    // Warm up so the framework's own long-lived threads are in the baseline.
    {
        AlarmSound warm(wavPath);
        warm.play();
        spin(100);
    }
    spin(200);
    const int baseline = threadCount();

    // A window makes a new sound every time the settings are applied; tests make many windows.
    auto owner = std::make_unique<QObject>();
    QList<AlarmSound *> sounds;
    for (int i = 0; i < 300; ++i)
        sounds << new AlarmSound(i % 2 ? wavPath : mp3Path, owner.get());
    QVERIFY(owner->findChildren<QMediaPlayer *>().isEmpty());

    // Played in quick succession, each new one silences the one before.
    for (int i = 0; i < 10; ++i) {
        sounds.at(i)->setLoops(AlarmSound::Infinite);
        sounds.at(i)->play();
    }
    for (int i = 0; i < 9; ++i)
        QVERIFY(!sounds.at(i)->isPlaying());
    QVERIFY(sounds.at(9)->isPlaying());
    QVERIFY(waitUntil([&] { return owner->findChildren<QMediaPlayer *>().size() == 1; }, settleMs));
    if (canPlay) {
        QMediaPlayer *last = currentPlayer(*sounds.at(9));
        QVERIFY(waitUntil([&] { return last->position() > 0; }, settleMs));
    }

    owner.reset();
    // Every pipeline takes its streaming threads with it.
    QVERIFY2(waitUntil([&] { return threadCount() <= baseline; }, settleMs),
             qPrintable(QStringLiteral("%1 threads, %2 before").arg(threadCount()).arg(baseline)));
}

KESTROVA_TEST_MAIN(TestAlarmSound)
#include "tst_alarmsound.moc"
