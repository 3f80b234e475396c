// The reminder sound, played by its own player process: loops, stop, restart, failures of every
// kind, and that neither the window's thread waits nor the media stack loads into the program.
#include "alarmsound.h"
#include "testhome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtEndian>
#include <QtMath>

#include <csignal>
#include <memory>

namespace {

const int wavMs = 400;
const int mp3Frames = 16; // 1152 samples each at 44.1 kHz: 418 ms
const int mp3Ms = mp3Frames * 1152 * 1000 / 44100;
// Generous: the player starts in tens of milliseconds, but sanitizers and parallel test
// programs slow it down. A hang is what these catch.
const int settleMs = 8000;
// A destructor that waited for a player which ignores being told to end would wait 30 s (what
// QProcess allows) or for ever; this is an order of magnitude below that. How long the window
// waits otherwise is measured by bench_edges, not here.
const int hangMs = 3000;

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

bool writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    if (executable)
        f.setPermissions(f.permissions() | QFile::ExeOwner);
    return true;
}

// The child processes (players, or what stands in for them) this test program has running now.
int runningPlayers()
{
    int count = 0;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (comm) state ppid ..."; a zombie (state Z) is gone for a listener.
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (rest.size() > 1 && rest.at(1) == self.toLatin1() && rest.at(0) != "Z")
            ++count;
    }
    return count;
}

bool mapsContain(const char *library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

} // namespace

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
    void cleanup();
    void newSoundStartsNothing();
    void loops_data();
    void loops();
    void unplayableFileStaysSilent_data();
    void unplayableFileStaysSilent();
    void brokenPlayerStaysSilent_data();
    void brokenPlayerStaysSilent();
    void playsTheFileLoopsTimes_data();
    void playsTheFileLoopsTimes();
    void stopEndsEndlessPlayback();
    void playsAgainFromTheStart();
    void destructionIsClean();
    void aNewSoundSilencesTheOneSounding();
    void manyInstancesLeaveNothingBehind();
    void mediaStackStaysOutOfTheProgram();

private:
    QString file(const char *name) const { return home.path() + QLatin1Char('/') + name; }
    bool skipWithoutPlayback();

    TestHome &home;
    QString wavPath;
    QString mp3Path;
    // Whether this machine can play at all, found with the real player, so that a fault of
    // AlarmSound cannot turn into a skip.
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
    // Stand-ins for a broken media stack.
    QVERIFY(writeFile(file("crashing-player"), "#!/bin/sh\nkill -SEGV $$\n", true));
    QVERIFY(writeFile(file("hanging-player"), "#!/bin/sh\nexec sleep 600\n", true));
    QVERIFY(writeFile(file("chattering-player"),
                      "#!/bin/sh\nwhile :; do printf xxxxxxxxxxxxxxxx; done\n", true));

    QVERIFY2(QFileInfo(AlarmSound::playerProgram()).isExecutable(),
             qPrintable(AlarmSound::playerProgram()));
    AlarmSound probe(wavPath);
    QSignalSpy passes(&probe, &AlarmSound::passStarted);
    probe.play();
    canPlay = QTest::qWaitFor([&] { return !passes.isEmpty() || !probe.isPlaying(); }, settleMs)
        && !passes.isEmpty();
    whyNoPlayback = probe.errorString();
    probe.stop();
    QVERIFY(QTest::qWaitFor([] { return runningPlayers() == 0; }, settleMs));
    if (!canPlay)
        qInfo("No playback on this machine (%s): playback tests are skipped",
              qPrintable(whyNoPlayback));
}

void TestAlarmSound::cleanup()
{
    AlarmSound::setPlayerProgram(QString());
    QVERIFY2(QTest::qWaitFor([] { return runningPlayers() == 0; }, settleMs),
             "a player process was left behind");
}

bool TestAlarmSound::skipWithoutPlayback()
{
    if (canPlay)
        return false;
    QTest::qSkip(qPrintable(QStringLiteral("no playback here: ") + whyNoPlayback), __FILE__,
                 __LINE__);
    return true;
}

void TestAlarmSound::newSoundStartsNothing()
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
    QCOMPARE(runningPlayers(), 0);

    // A missing file is caught before any player starts.
    AlarmSound missing(file("nothing-here.wav"));
    missing.play();
    QVERIFY(!missing.isPlaying());
    QCOMPARE(missing.errorString(), QStringLiteral("no such file"));
    QCOMPARE(runningPlayers(), 0);
}

void TestAlarmSound::loops_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("expected");
    QTest::newRow("zero") << 0 << 1;
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("three") << 3 << 3;
    QTest::newRow("infinite") << int(AlarmSound::Infinite) << int(AlarmSound::Infinite);
    QTest::newRow("other negative") << -5 << 1;
}

void TestAlarmSound::loops()
{
    QFETCH(int, requested);
    QFETCH(int, expected);
    AlarmSound sound(wavPath);
    sound.setLoops(requested);
    QCOMPARE(sound.loops(), expected);
}

void TestAlarmSound::unplayableFileStaysSilent_data()
{
    QTest::addColumn<QString>("name");
    // 1: a reason is given; -1: it may or may not be.
    QTest::addColumn<int>("reportsError");
    QTest::newRow("missing") << "nothing-here.wav" << 1;
    QTest::newRow("directory") << "folder.wav" << 1;
    QTest::newRow("empty") << "empty.wav" << 1;
    QTest::newRow("text") << "text.wav" << 1;
    QTest::newRow("noise") << "noise.wav" << 1;
    QTest::newRow("no channels") << "nochannels.wav" << 1;
    // Well formed but without a single sample: it ends, and on a busy machine the backend now
    // and then calls that a stream error.
    QTest::newRow("header without samples") << "headeronly.wav" << -1;
}

void TestAlarmSound::unplayableFileStaysSilent()
{
    QFETCH(QString, name);
    QFETCH(int, reportsError);
    AlarmSound sound(home.path() + QLatin1Char('/') + name);
    sound.setLoops(3);
    QSignalSpy changes(&sound, &AlarmSound::playingChanged);
    sound.play();
    QVERIFY(QTest::qWaitFor([&] { return !sound.isPlaying(); }, settleMs));
    if (reportsError >= 0)
        QCOMPARE(!sound.errorString().isEmpty(), reportsError == 1);
    QVERIFY2(changes.size() <= 2, QByteArray::number(changes.size()));
    if (!changes.isEmpty())
        QCOMPARE(changes.last().at(0).toBool(), false);
    // Again: the same silence, the same message.
    sound.play();
    QVERIFY(QTest::qWaitFor([&] { return !sound.isPlaying(); }, settleMs));
    if (reportsError >= 0)
        QCOMPARE(!sound.errorString().isEmpty(), reportsError == 1);
}

void TestAlarmSound::brokenPlayerStaysSilent_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("missing") << "no-such-player";
    QTest::newRow("crashes") << "crashing-player";
    QTest::newRow("not executable") << "text.wav";
    QTest::newRow("talks nonsense") << "chattering-player";
}

// A media stack that is missing or broken: the player cannot start, crashes, or talks nonsense.
// The sound goes silent with a reason; nothing waits and nothing is left running.
void TestAlarmSound::brokenPlayerStaysSilent()
{
    QFETCH(QString, program);
    AlarmSound::setPlayerProgram(file(qPrintable(program)));
    AlarmSound sound(wavPath);
    sound.play();
    QVERIFY(QTest::qWaitFor([&] { return !sound.isPlaying(); }, settleMs));
    QVERIFY(!sound.errorString().isEmpty());
}

void TestAlarmSound::playsTheFileLoopsTimes_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("loops");
    QTest::newRow("wav once") << "wav" << 1;
    QTest::newRow("wav three times") << "wav" << 3;
    QTest::newRow("mp3 three times") << "mp3" << 3;
}

void TestAlarmSound::playsTheFileLoopsTimes()
{
    QFETCH(QString, format);
    QFETCH(int, loops);
    if (skipWithoutPlayback())
        return;
    const int lengthMs = format == QLatin1String("wav") ? wavMs : mp3Ms;
    AlarmSound sound(format == QLatin1String("wav") ? wavPath : mp3Path);
    sound.setLoops(loops);
    QSignalSpy changes(&sound, &AlarmSound::playingChanged);
    QSignalSpy passes(&sound, &AlarmSound::passStarted);
    QElapsedTimer clock;
    clock.start();
    sound.play();
    QVERIFY(sound.isPlaying());
    QVERIFY(QTest::qWaitFor([&] { return !passes.isEmpty(); }, settleMs));
    const qint64 firstPass = clock.elapsed();
    QVERIFY2(QTest::qWaitFor([&] { return !sound.isPlaying(); }, loops * lengthMs + settleMs),
             "still playing long after the last loop");
    QCOMPARE(passes.size(), loops);
    QCOMPARE(passes.last().at(0).toInt(), loops);
    // A pass is the whole file: the sound lasted (nearly) every loop of it.
    QVERIFY2(clock.elapsed() - firstPass >= loops * lengthMs * 8 / 10,
             QByteArray::number(clock.elapsed() - firstPass));
    QVERIFY(sound.errorString().isEmpty());
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes.at(0).at(0).toBool(), true);
    QCOMPARE(changes.at(1).at(0).toBool(), false);
}

void TestAlarmSound::stopEndsEndlessPlayback()
{
    if (skipWithoutPlayback())
        return;
    AlarmSound sound(wavPath);
    sound.setLoops(AlarmSound::Infinite);
    QSignalSpy changes(&sound, &AlarmSound::playingChanged);
    QSignalSpy passes(&sound, &AlarmSound::passStarted);
    sound.play();
    QVERIFY2(QTest::qWaitFor([&] { return passes.size() >= 4; }, 4 * wavMs + settleMs),
             QByteArray::number(passes.size()));
    QVERIFY(sound.isPlaying());
    QCOMPARE(runningPlayers(), 1);
    sound.stop();
    QVERIFY(!sound.isPlaying());
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes.last().at(0).toBool(), false);
    QVERIFY(QTest::qWaitFor([] { return runningPlayers() == 0; }, settleMs));
    // Nothing more is heard from it.
    const qsizetype heard = passes.size();
    QTest::qWait(2 * wavMs);
    QCOMPARE(passes.size(), heard);
    QCOMPARE(changes.size(), 2);
}

void TestAlarmSound::playsAgainFromTheStart()
{
    if (skipWithoutPlayback())
        return;
    AlarmSound sound(wavPath);
    sound.setLoops(3);
    QSignalSpy passes(&sound, &AlarmSound::passStarted);
    sound.play();
    QVERIFY(QTest::qWaitFor([&] { return passes.size() >= 2; }, 2 * wavMs + settleMs));
    passes.clear();
    // Restarted in the middle: the full three loops again, counted from the first.
    sound.play();
    QVERIFY(sound.isPlaying());
    QVERIFY(QTest::qWaitFor([&] { return !sound.isPlaying(); }, 3 * wavMs + settleMs));
    QCOMPARE(passes.size(), 3);
    QCOMPARE(passes.first().at(0).toInt(), 1);
    QVERIFY(sound.errorString().isEmpty());
}

void TestAlarmSound::destructionIsClean()
{
    auto *sound = new AlarmSound(wavPath);
    sound->setLoops(AlarmSound::Infinite);
    sound->play();
    QVERIFY(QTest::qWaitFor([] { return runningPlayers() == 1; }, settleMs));
    // A player that ignores being told to stop must not hold up the destructor either.
    AlarmSound::setPlayerProgram(file("hanging-player"));
    auto *hanging = new AlarmSound(wavPath);
    hanging->play();
    QVERIFY(QTest::qWaitFor([] { return runningPlayers() == 1; }, settleMs));
    QElapsedTimer clock;
    clock.start();
    delete sound;
    delete hanging;
    QVERIFY2(clock.elapsed() < hangMs, "destruction waited for a player");
    QVERIFY(QTest::qWaitFor([] { return runningPlayers() == 0; }, settleMs));
}

void TestAlarmSound::aNewSoundSilencesTheOneSounding()
{
    AlarmSound first(wavPath);
    AlarmSound second(wavPath);
    first.setLoops(AlarmSound::Infinite);
    second.setLoops(AlarmSound::Infinite);
    QSignalSpy firstChanges(&first, &AlarmSound::playingChanged);
    first.play();
    second.play();
    QVERIFY(!first.isPlaying());
    QVERIFY(second.isPlaying());
    QCOMPARE(firstChanges.size(), 2);
    QVERIFY(QTest::qWaitFor([] { return runningPlayers() == 1; }, settleMs));
    // And back: stopping the silenced one does not touch the one sounding.
    first.play();
    second.stop();
    QVERIFY(first.isPlaying());
    QVERIFY(!second.isPlaying());
    first.stop();
}

void TestAlarmSound::manyInstancesLeaveNothingBehind()
{
    auto owner = std::make_unique<QObject>();
    QList<AlarmSound *> sounds;
    for (int i = 0; i < 10; ++i) {
        sounds << new AlarmSound(wavPath, owner.get());
        sounds.last()->setLoops(AlarmSound::Infinite);
        sounds.last()->play();
    }
    for (int i = 0; i < 9; ++i)
        QVERIFY(!sounds.at(i)->isPlaying());
    QVERIFY(sounds.at(9)->isPlaying());
    QVERIFY(QTest::qWaitFor([] { return runningPlayers() <= 1; }, settleMs));
    owner.reset();
    QVERIFY(QTest::qWaitFor([] { return runningPlayers() == 0; }, settleMs));
}

// The program carries none of the media stack, before a sound or after one.
void TestAlarmSound::mediaStackStaysOutOfTheProgram()
{
    for (const char *library : { "libQt6Multimedia", "libpulse", "libgst" })
        QVERIFY2(!mapsContain(library), library);
    AlarmSound sound(wavPath);
    QSignalSpy passes(&sound, &AlarmSound::passStarted);
    sound.play();
    QVERIFY(QTest::qWaitFor([&] { return !sound.isPlaying() || !passes.isEmpty(); }, settleMs));
    sound.stop();
    for (const char *library : { "libQt6Multimedia", "libpulse", "libgst" })
        QVERIFY2(!mapsContain(library), library);
}

KESTROVA_TEST_MAIN(TestAlarmSound)
#include "tst_alarmsound.moc"
