// The program's place in the desktop session: the signals a logout, Ctrl+C or a closed
// terminal send, first caught in this process, then sent to the real program while its reminder
// shows as a notification on a private bus.
#include "database.h"
#include "nmeafeed.h"
#include "qssettings.h"
#include "quitsignals.h"
#include "sessionbus.h"
#include "testhome.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <csignal>
#include <memory>

namespace {

// A store with an open list, and the walk that stops 111 m short of it.
const double bakerLatitude = 59.9000;
const double longitude = 10.7000;
const double nearBakerLatitude = 59.8990;

// The signal's disposition, as a number QCOMPARE can print.
quintptr handlerOf(int number)
{
    struct sigaction now = {};
    sigaction(number, nullptr, &now);
    return quintptr(now.sa_handler);
}

const quintptr ignored = quintptr(SIG_IGN);

} // namespace

class TstSession : public QObject
{
    Q_OBJECT

public:
    explicit TstSession(TestHome &home)
        : home(home)
    {
    }

private slots:
    void initTestCase();
    void signalArrivesThroughTheLoop_data();
    void signalArrivesThroughTheLoop();
    void ignoredSignalStaysIgnored();
    void signalEndsTheProgramLikeClosingIt_data();
    void signalEndsTheProgramLikeClosingIt();

private:
    void seed();
    TestHome &home;
    SessionBusFixture bus;
    QString busProblem;
};

void TstSession::initTestCase()
{
    if (!bus.start(&busProblem))
        qWarning("No private session bus, the program cases skip: %s", qPrintable(busProblem));
}

void TstSession::signalArrivesThroughTheLoop_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TstSession::signalArrivesThroughTheLoop()
{
    QFETCH(int, number);
    const auto before = handlerOf(number);
    {
        QuitSignals quitSignals;
        QVERIFY(quitSignals.isWatching());
        QVERIFY(handlerOf(number) != before);
        QSignalSpy spy(&quitSignals, &QuitSignals::received);
        QCOMPARE(raise(number), 0);
        // The handler itself did nothing but note it: the signal comes from the loop.
        QCOMPARE(spy.count(), 0);
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), number);
        // A second one would have its old effect again.
        QCOMPARE(handlerOf(number), before);
        QTest::qWait(50);
        QCOMPARE(spy.count(), 1);
    }
    QCOMPARE(handlerOf(number), before);

    // Gone, it leaves the handlers as it found them, and a new one watches again.
    for (const int other : QuitSignals::watchedSignals()) {
        const auto otherBefore = handlerOf(other);
        {
            QuitSignals watchedAndGone;
        }
        QCOMPARE(handlerOf(other), otherBefore);
    }
    QuitSignals again;
    QSignalSpy spy(&again, &QuitSignals::received);
    QCOMPARE(raise(number), 0);
    QTRY_COMPARE(spy.count(), 1);
}

// Under nohup a closed terminal must not end the program.
void TstSession::ignoredSignalStaysIgnored()
{
    struct sigaction ignore = {}, old = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    QCOMPARE(sigaction(SIGHUP, &ignore, &old), 0);
    {
        QuitSignals quitSignals;
        QVERIFY(quitSignals.isWatching());
        QCOMPARE(handlerOf(SIGHUP), ignored);
        QVERIFY(handlerOf(SIGTERM) != ignored);
        QSignalSpy spy(&quitSignals, &QuitSignals::received);
        QCOMPARE(raise(SIGHUP), 0);
        QTest::qWait(100);
        QCOMPARE(spy.count(), 0);
    }
    sigaction(SIGHUP, &old, nullptr);
}

void TstSession::seed()
{
    QDir().mkpath(home.path() + "/.kestrova");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "seed");
        db.setDatabaseName(home.databasePath());
        QVERIFY(db.open());
        KestrovaDb::createTables(db);
        QSqlQuery query(db);
        const QStringList statements = {
            "insert into magazin values (1, 'Baker', NULL, NULL)",
            QStringLiteral("insert into gpscoord values (1, %1, %2, 0)")
                .arg(bakerLatitude)
                .arg(longitude),
            "insert into shoplist values (1, 'Bread', 1, 1)",
            "insert into purchase values (1, 'Rye loaf', 1, 1, 0)",
        };
        for (const QString &statement : statements)
            QVERIFY2(query.exec(statement), qPrintable(statement));
    }
    QSqlDatabase::removeDatabase("seed");
}

void TstSession::signalEndsTheProgramLikeClosingIt_data()
{
    signalArrivesThroughTheLoop_data();
}

void TstSession::signalEndsTheProgramLikeClosingIt()
{
    QFETCH(int, number);
    if (bus.address().isEmpty())
        QSKIP(qPrintable(busProblem));
    NotificationServerFixture server(bus.address(), { "actions", "body" });
    QVERIFY(server.isRegistered());
    home.wipe();
    seed();
    if (QTest::currentTestFailed())
        return;
    NmeaFeed feed;
    QVERIFY(feed.isListening());
    // Tracking starts with the program; the reminder comes with the first fix.
    QsSettings &settings = QsSettings::instance();
    settings.setGpsEnabled(true);
    settings.setTrackAutoStart(true);
    settings.setPositionSource(feed.setting());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(KESTROVA_PROGRAM, {});
    QVERIFY(program.waitForStarted(10000));
    const auto stopProgram = qScopeGuard([&program] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    });
    QVERIFY2(feed.waitForReceiver(30000), "the program never read the position feed");
    // The source reports at most one fix per interval; a few are sent until one lands.
    for (int second = 0; server.notifications.isEmpty() && second < 30; second += 3) {
        feed.send(Nmea::fix(second, nearBakerLatitude, longitude, 10));
        if (QTest::qWaitFor([&server] { return !server.notifications.isEmpty(); }, 3000))
            break;
    }
    QCOMPARE(server.notifications.size(), 1);
    const uint id = server.notifications.first().id;
    QVERIFY(server.closeRequests.isEmpty());

    QCOMPARE(::kill(pid_t(program.processId()), number), 0);
    // The loop keeps running here, so the server answers the program's last calls.
    QTRY_COMPARE_WITH_TIMEOUT(program.state(), QProcess::NotRunning, 20000);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QTRY_COMPARE(server.closeRequests, QList<uint> { id });
    // It was the only one, and a sanitizer build saw nothing wrong on the way out.
    QCOMPARE(server.notifications.size(), 1);
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(!errors.contains("Sanitizer") && !errors.contains("runtime error"),
             qPrintable(errors));
}

KESTROVA_TEST_MAIN(TstSession)
#include "tst_session.moc"
