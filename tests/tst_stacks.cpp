// Which stacks a started program has loaded. This program links the window and nothing of the
// stacks (no test support, which links them all), and runs every case in a child process of
// its own, started in a fresh home: a library once loaded stays, so each case needs a clean
// process to show what its own first use loads.
#include "qssettings.h"
#include "shopwindow.h"
#include "stacklibrary.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

const char scenarioVariable[] = "KESTROVA_STACKS_SCENARIO";

// File name prefixes of what each stack brings, as /proc/self/maps shows them.
const QList<QPair<QString, QString>> watched = {
    { QStringLiteral("sharing"), QStringLiteral("libkestrova-sharing.so") },
    { QStringLiteral("positions"), QStringLiteral("libkestrova-positions.so") },
    { QStringLiteral("tiles"), QStringLiteral("libkestrova-tiles.so") },
    { QStringLiteral("network"), QStringLiteral("libQt6Network.so") },
    { QStringLiteral("positioning"), QStringLiteral("libQt6Positioning.so") },
    { QStringLiteral("serialport"), QStringLiteral("libQt6SerialPort.so") },
    { QStringLiteral("libical"), QStringLiteral("libical.so") },
    { QStringLiteral("keychain"), QStringLiteral("libqt6keychain.so") },
};

QStringList loadedNow()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return { QStringLiteral("unreadable-maps") };
    const QString text = QString::fromLocal8Bit(maps.readAll());
    QStringList found;
    for (const auto &[name, file] : watched) {
        if (text.contains(QLatin1Char('/') + file))
            found << name;
    }
    // The loader's own view must agree with the mappings.
    for (const char *stack : { "sharing", "positions", "tiles" }) {
        if (StackLibrary::isLoaded(stack) != found.contains(QLatin1String(stack)))
            found << QStringLiteral("disagrees:") + QLatin1String(stack);
    }
    return found;
}

void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The child: sets the case up, starts the window as the program does, does the case's first
// use, then prints what is loaded.
int runScenario(const QByteArray &scenario, int argc, char *argv[])
{
    QApplication app(argc, argv);
    QsSettings &settings = QsSettings::instance();
    // A map shown here must never reach a real tile server: nothing listens on this port.
    QSettings(QLatin1String(QsSettings::organizationName()),
              QLatin1String(QsSettings::applicationName()))
        .setValue(QStringLiteral("TileServer"), QStringLiteral("http://127.0.0.1:9"));
    if (scenario.endsWith("-missing")) {
        // An installation without the stack: the library directory holds none.
        const QString empty = QDir::homePath() + QStringLiteral("/no-stacks");
        QDir().mkpath(empty);
        StackLibrary::setDirectory(empty);
    }
    if (scenario == "sharing-at-start" || scenario == "sharing-missing") {
        // Nothing answers there: the account alone is first use of sharing.
        settings.setSyncServer(QStringLiteral("http://127.0.0.1:9/dav/"));
        settings.setSyncUser(QStringLiteral("kari"));
    } else if (scenario == "gps-at-start" || scenario == "positions-missing") {
        settings.setGpsEnabled(true);
        settings.setGpsAutoStart(true);
        // A log that does not exist: the source is made, and fails, without any device.
        settings.setPositionSource(QStringLiteral("nmea:file:///nonexistent/kestrova.nmea"));
    }
    int result = 0;
    {
        ShopWindow window;
        window.show();
        settle(300);
        const QStringList before = loadedNow();
        if (scenario == "map-shown") {
            // A store with a place and an unfinished list, so there is something to track.
            QSqlQuery seed;
            for (const char *statement : { "insert into magazin values (1, 'Baker', 0, NULL)",
                                           "insert into gpscoord values (1, 59.9, 10.7, 0)",
                                           "insert into shoplist values (1, 'Bread', 1, 1)" }) {
                if (!seed.exec(QLatin1String(statement)))
                    result = 4;
            }
            // The tracked stores' page, then its map, as their buttons show them.
            if (!QMetaObject::invokeMethod(&window, "viewFilteredTracking")
                || !QMetaObject::invokeMethod(&window, "trackingMapShow"))
                result = 3;
            settle(300);
        }
        if (scenario == "sharing-missing") {
            // Where sharing's state shows.
            if (!QMetaObject::invokeMethod(&window, "optionsClicked"))
                result = 3;
            settle(100);
            if (auto *status = window.findChild<QLabel *>(QStringLiteral("syncStatusLabel")))
                std::printf("status: %s\n", qPrintable(status->text()));
        }
        if (scenario == "positions-missing") {
            // GPS cannot start: said on the message page, as for a source that cannot be made.
            if (auto *text = window.findChild<QLabel *>(QStringLiteral("messageTextLabel")))
                std::printf("status: %s\n", qPrintable(text->text()));
        }
        std::printf("start: %s\n", qPrintable(before.join(QLatin1Char(' '))));
        std::printf("after: %s\n", qPrintable(loadedNow().join(QLatin1Char(' '))));
        std::fflush(stdout);
    }
    return result;
}

} // namespace

class TstStacks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadedOnFirstUse_data();
    void loadedOnFirstUse();
    void unknownStackIsRefused();
};

void TstStacks::initTestCase()
{
    // The program under test is this one; it must not bring a stack of its own.
    const QStringList own = loadedNow();
    QVERIFY2(own.isEmpty(), qPrintable(own.join(QLatin1Char(' '))));
}

void TstStacks::loadedOnFirstUse_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QStringList>("atStart");
    QTest::addColumn<QStringList>("afterUse");
    // Where the case shows sharing's state, what it says.
    QTest::addColumn<QString>("status");
    const QStringList none;
    const QStringList sharing { "sharing", "network", "libical", "keychain" };
    const QStringList positions { "positions", "positioning", "serialport", "network" };
    QTest::newRow("nothing configured") << "nothing" << none << none << QString();
    QTest::newRow("a sharing account") << "sharing-at-start" << sharing << sharing << QString();
    QTest::newRow("GPS on at start") << "gps-at-start" << positions << positions << QString();
    QTest::newRow("a map shown") << "map-shown" << none << QStringList { "tiles", "network" }
                                 << QString();
    QTest::newRow("GPS on, the positions stack missing")
        << "positions-missing" << none << none << "Failed to start GPS system";
    QTest::newRow("an account, the sharing stack missing")
        << "sharing-missing" << none << none
        << "Sharing is not available: this installation lacks a part of it.";
}

void TstStacks::loadedOnFirstUse()
{
    QFETCH(QString, scenario);
    QFETCH(QStringList, atStart);
    QFETCH(QStringList, afterUse);
    QFETCH(QString, status);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/.run")));
    QFile::setPermissions(home.path() + QStringLiteral("/.run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(scenarioVariable), scenario);
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/.run"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // No desktop bus: the keychain and notifications answer "none" at once.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QStringList lines
        = QString::fromLocal8Bit(child.readAllStandardOutput()).split(QLatin1Char('\n'));
    const auto field = [&lines](const QString &label) {
        for (const QString &line : lines) {
            if (line.startsWith(label))
                return line.mid(label.size()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        }
        return QStringList { QStringLiteral("no line ") + label };
    };
    QStringList started = field(QStringLiteral("start: "));
    QStringList after = field(QStringLiteral("after: "));
    std::sort(started.begin(), started.end());
    std::sort(after.begin(), after.end());
    std::sort(atStart.begin(), atStart.end());
    std::sort(afterUse.begin(), afterUse.end());
    QCOMPARE(started, atStart);
    QCOMPARE(after, afterUse);
    if (!status.isEmpty())
        QCOMPARE(field(QStringLiteral("status: ")).join(QLatin1Char(' ')), status);
}

void TstStacks::unknownStackIsRefused()
{
    QString why;
    QCOMPARE(StackLibrary::resolve("nonexistent", "kestrova_nonexistent_create", &why), nullptr);
    QVERIFY2(why.contains(QStringLiteral("libkestrova-nonexistent.so")), qPrintable(why));
    QVERIFY(!StackLibrary::isLoaded("nonexistent"));
    // The directory is the core library's own.
    QVERIFY(QFileInfo::exists(StackLibrary::directory() + QStringLiteral("/libkestrova-core.so")));
}

int main(int argc, char *argv[])
{
    const QByteArray scenario = qgetenv(scenarioVariable);
    if (!scenario.isEmpty())
        return runScenario(scenario, argc, argv);
    QApplication app(argc, argv);
    TstStacks tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_stacks.moc"
