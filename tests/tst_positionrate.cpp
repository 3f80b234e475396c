// How often tracking asks for a position: the planner's rule, and what the window asks of each
// kind of source with it: geoclue's time threshold (on a stand-in geoclue), NMEA streams and
// logs left at their pace; the tracking page's word on the next position; and the silence that
// is only told once a position is late.
#include "commandline.h"
#include "database.h"
#include "datadir.h"
#include "geocluestandin.h"
#include "nmeafeed.h"
#include "positionrate.h"
#include "qssettings.h"
#include "qsshopgps.h"
#include "sessionbus.h"
#include "shopwindowprobe.h"
#include "testhome.h"
#include "uidriver.h"

#include <QDir>
#include <QFile>
#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

namespace {

// The bakery; the hardware store is 400 m north of it.
const QGeoCoordinate bakery(59.9, 10.7);

// A point this many metres south of the bakery, farther from the hardware store.
QGeoCoordinate southOfBakery(double metres)
{
    return bakery.atDistanceAndAzimuth(metres, 180.0);
}

QGeoPositionInfo fixAt(const QGeoCoordinate &where, const QDateTime &time, double speed = qQNaN())
{
    QGeoPositionInfo info(where, time);
    if (!qIsNaN(speed))
        info.setAttribute(QGeoPositionInfo::GroundSpeed, speed);
    return info;
}

} // namespace

// Skips the case where there is no geoclue to stand in for, and ends it when setting up failed.
#define TRACK_WITH_GEOCLUE()                                                                       \
    do {                                                                                           \
        if (const QString why = geoclueMissing(); !why.isEmpty())                                  \
            QSKIP(qPrintable(why));                                                                \
        trackWithGeoclue();                                                                        \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

class TstPositionRate : public QObject
{
    Q_OBJECT

public:
    explicit TstPositionRate(TestHome &home)
        : home(home)
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // The planner
    void interval_data();
    void interval();
    void observedSpeed_data();
    void observedSpeed();

    // What the window asks of its source
    void geoclueIsAskedForTheTimeThreshold_data();
    void geoclueIsAskedForTheTimeThreshold();
    void trackedStoresOnScreenKeepTheUsualPace();
    void nmeaSourcesKeepTheirPace_data();
    void nmeaSourcesKeepTheirPace();
    void stopKeepsGpsAtTheUsualPace();

    // The tracking page
    void nextPositionCountsDown();
    void nextPositionInRussian();
    void silenceIsToldOnceAPositionIsLate();

private:
    void exec(const QString &statement);
    void seedStores();
    // Why the geoclue cases cannot run here, or empty.
    QString geoclueMissing() const;
    // A window whose positions come from the stand-in geoclue, tracking every store.
    void trackWithGeoclue();
    QStringList statusLines() const;

    TestHome &home;
    SessionBusFixture bus;
    QString busProblem;
    std::unique_ptr<GeoclueStandIn> geoclue;
    std::unique_ptr<NmeaFeed> feed;
    ShopWindow *window = nullptr;
    ShopWindowProbe *probe = nullptr;
};

void TstPositionRate::initTestCase()
{
    // Qt's geoclue source talks to the system bus; here that is a private one of the test's.
    if (bus.start(&busProblem))
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().toUtf8());
    else
        qWarning("No private bus, the geoclue cases skip: %s", qPrintable(busProblem));
    // geoclue knows the program by its desktop id, as the program's own start-up sets it.
    CommandLine::identifyApplication();
}

void TstPositionRate::init()
{
    home.wipe();
    QsSettings::instance().setGpsEnabled(true);
    QsSettings::instance().setGpsAutoStart(false);
    QsSettings::instance().setLanguageId(1);
    QsSettings::instance().setNotifications(false);
}

void TstPositionRate::cleanup()
{
    delete probe;
    probe = nullptr;
    delete window;
    window = nullptr;
    geoclue.reset();
    feed.reset();
}

void TstPositionRate::interval_data()
{
    QTest::addColumn<double>("distance"); // NaN: no position yet
    QTest::addColumn<double>("speed"); // NaN: none shown
    QTest::addColumn<double>("accuracy"); // NaN: none claimed
    QTest::addColumn<bool>("onScreen");
    QTest::addColumn<int>("interval");

    const double none = qQNaN();
    QTest::newRow("no position yet") << none << none << none << false << 3000;
    QTest::newRow("at the store") << 0.0 << none << none << false << 3000;
    QTest::newRow("at the reminder distance") << 250.0 << none << none << false << 3000;
    QTest::newRow("just outside it: sooner than the usual pace")
        << 260.0 << none << none << false << 1000;
    QTest::newRow("300 m: 3 s at 15 m/s") << 300.0 << none << none << false << 3000;
    QTest::newRow("850 m: 40 s at 15 m/s") << 850.0 << none << none << false << 40000;
    QTest::newRow("whole seconds, rounded down") << 864.9 << none << none << false << 40000;
    QTest::newRow("slower than brisk counts as brisk") << 850.0 << 1.4 << none << false << 40000;
    QTest::newRow("faster than brisk: 30 m/s") << 850.0 << 30.0 << none << false << 20000;
    QTest::newRow("driving at the edge: 1 s") << 280.0 << 25.0 << none << false << 1000;
    QTest::newRow("as near as the accuracy allows") << 850.0 << none << 150.0 << false << 30000;
    QTest::newRow("accuracy reaching into the distance") << 400.0 << none << 160.0 << false << 1000;
    QTest::newRow("inside the distance, inaccurate") << 200.0 << none << 300.0 << false << 3000;
    QTest::newRow("no accuracy claimed") << 850.0 << none << 0.0 << false << 40000;
    QTest::newRow("2.05 km: exactly 2 min") << 2050.0 << none << none << false << 120000;
    QTest::newRow("farther: capped at 2 min") << 50000.0 << none << none << false << 120000;
    QTest::newRow("far but very fast") << 50000.0 << 500.0 << none << false << 99000;
    QTest::newRow("far, list or map on screen") << 50000.0 << none << none << true << 3000;
    QTest::newRow("no position, on screen") << none << none << none << true << 3000;
    QTest::newRow("endless distance") << qInf() << none << none << false << 120000;
    QTest::newRow("endless speed") << 50000.0 << qInf() << none << false << 1000;
}

void TstPositionRate::interval()
{
    QFETCH(double, distance);
    QFETCH(double, speed);
    QFETCH(double, accuracy);
    QFETCH(bool, onScreen);
    QFETCH(int, interval);
    PositionRate::Situation situation;
    situation.nearestDistance = distance;
    situation.speed = speed;
    situation.accuracy = accuracy;
    situation.storesOnScreen = onScreen;
    QCOMPARE(PositionRate::interval(situation), interval);
}

void TstPositionRate::observedSpeed_data()
{
    QTest::addColumn<QGeoPositionInfo>("earlier");
    QTest::addColumn<QGeoPositionInfo>("later");
    QTest::addColumn<double>("speed"); // NaN: none

    const QDateTime t0(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
    const QGeoCoordinate here(59.9, 10.7);
    const QGeoCoordinate ahead = here.atDistanceAndAzimuth(300, 90);
    const double none = qQNaN();
    QTest::newRow("first fix, no speed") << QGeoPositionInfo() << fixAt(here, t0) << none;
    QTest::newRow("first fix, receiver's speed")
        << QGeoPositionInfo() << fixAt(here, t0, 4.5) << 4.5;
    QTest::newRow("300 m in 20 s") << fixAt(here, t0) << fixAt(ahead, t0.addSecs(20)) << 15.0;
    QTest::newRow("receiver says faster than the way")
        << fixAt(here, t0) << fixAt(ahead, t0.addSecs(20), 22.0) << 22.0;
    QTest::newRow("way faster than the receiver says")
        << fixAt(here, t0) << fixAt(ahead, t0.addSecs(20), 1.0) << 15.0;
    QTest::newRow("standing still") << fixAt(here, t0) << fixAt(here, t0.addSecs(60), 0.0) << 0.0;
    QTest::newRow("same time: no way to tell") << fixAt(here, t0) << fixAt(ahead, t0) << none;
    QTest::newRow("times run backwards") << fixAt(here, t0.addSecs(20)) << fixAt(ahead, t0) << none;
    QTest::newRow("no times") << fixAt(here, QDateTime()) << fixAt(ahead, QDateTime()) << none;
    QTest::newRow("unknown speed written as negative")
        << QGeoPositionInfo() << fixAt(here, t0, -1.0) << none;
}

void TstPositionRate::observedSpeed()
{
    QFETCH(QGeoPositionInfo, earlier);
    QFETCH(QGeoPositionInfo, later);
    QFETCH(double, speed);
    // As the window gets them from the service.
    const double got
        = PositionRate::observedSpeed(QsShopGps::fixOf(earlier), QsShopGps::fixOf(later));
    if (qIsNaN(speed))
        QVERIFY2(qIsNaN(got), qPrintable(QString::number(got)));
    else
        QVERIFY2(qAbs(got - speed) < 0.01, qPrintable(QString::number(got)));
}

void TstPositionRate::exec(const QString &statement)
{
    const QString error = home.execInDatabase(statement);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TstPositionRate::seedStores()
{
    exec("insert into magazin values (1, 'Bakery', NULL, NULL)");
    exec(QStringLiteral("insert into gpscoord values (1, %1, %2, 0)")
             .arg(bakery.latitude(), 0, 'f', 6)
             .arg(bakery.longitude(), 0, 'f', 6));
    exec("insert into shoplist values (1, 'Bread', 1, 1)");
    const QGeoCoordinate hardware = bakery.atDistanceAndAzimuth(400, 0);
    exec("insert into magazin values (2, 'Hardware', NULL, NULL)");
    exec(QStringLiteral("insert into gpscoord values (2, %1, %2, 0)")
             .arg(hardware.latitude(), 0, 'f', 6)
             .arg(hardware.longitude(), 0, 'f', 6));
    exec("insert into shoplist values (2, 'Nails', 2, 1)");
}

QString TstPositionRate::geoclueMissing() const
{
    if (bus.address().isEmpty())
        return busProblem;
    if (!QGeoPositionInfoSource::availableSources().contains(QStringLiteral("geoclue2")))
        return QStringLiteral("the geoclue2 positioning plugin is not installed");
    return QString();
}

void TstPositionRate::trackWithGeoclue()
{
    geoclue = std::make_unique<GeoclueStandIn>(bus.address());
    QVERIFY(geoclue->isRegistered());
    seedStores();
    QsSettings::instance().setPositionSource(QStringLiteral("geoclue2"));
    window = UiDriver::showWindow();
    QVERIFY(window);
    probe = new ShopWindowProbe(*window);
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStartButton");
    QVERIFY(probe->trackingActive());
    // Qt's source asks geoclue for its client, sets it up and starts it.
    QTRY_VERIFY(geoclue->isStarted());
    QCOMPARE(geoclue->desktopId(), CommandLine::applicationId());
    QCOMPARE(geoclue->timeThresholds().value(0), 3u);
}

QStringList TstPositionRate::statusLines() const
{
    return probe->labelText("trackingStatusLabel").split(u'\n');
}

void TstPositionRate::geoclueIsAskedForTheTimeThreshold_data()
{
    QTest::addColumn<double>("distance"); // from the bakery, the nearer store
    QTest::addColumn<double>("speed"); // what geoclue says, negative: not known
    QTest::addColumn<uint>("threshold"); // seconds

    QTest::newRow("860 m: 40 s to the reminder distance at 15 m/s") << 860.0 << -1.0 << 40u;
    QTest::newRow("860 m at 30 m/s: 20 s") << 860.0 << 30.0 << 20u;
    QTest::newRow("5 km: the longest, 2 min") << 5000.0 << 0.5 << 120u;
    QTest::newRow("310 m: the usual 3 s") << 310.0 << 1.2 << 3u;
    QTest::newRow("driving near: 1 s") << 270.0 << 25.0 << 1u;
}

void TstPositionRate::geoclueIsAskedForTheTimeThreshold()
{
    QFETCH(double, distance);
    QFETCH(double, speed);
    QFETCH(uint, threshold);
    TRACK_WITH_GEOCLUE();

    const QGeoCoordinate where = southOfBakery(distance);
    geoclue->moveTo(where.latitude(), where.longitude(), 8.0, speed);
    QTRY_VERIFY(qAbs(probe->currentLatitude() - where.latitude()) < 1e-7);
    QTRY_COMPARE(geoclue->timeThresholds().last(), threshold);
    QCOMPARE(probe->gps()->updateInterval(), int(threshold) * 1000);
    QCOMPARE(statusLines().last(), QStringLiteral("Next position in %1 s.").arg(threshold));

    // Re-planned at every position: 255 m, within the reminder distance by the accuracy, as
    // soon as may be.
    const QGeoCoordinate near = southOfBakery(255);
    geoclue->moveTo(near.latitude(), near.longitude(), 8.0, speed);
    QTRY_COMPARE(geoclue->timeThresholds().last(), 1u);
    QCOMPARE(statusLines().last(), QStringLiteral("Next position in 1 s."));
}

void TstPositionRate::trackedStoresOnScreenKeepTheUsualPace()
{
    TRACK_WITH_GEOCLUE();
    const QGeoCoordinate far = southOfBakery(5000);
    geoclue->moveTo(far.latitude(), far.longitude(), 8.0);
    QTRY_COMPARE(geoclue->timeThresholds().last(), 120u);

    // The user watches the list move: a position every 3 s, at once, not after the next one.
    CLICK(window, "trackingViewButton");
    QCOMPARE(probe->page(), int(ShopWindow::TrackedStoresPage));
    QTRY_COMPARE(geoclue->timeThresholds().last(), 3u);
    CLICK(window, "trackedMapButton");
    QCOMPARE(geoclue->timeThresholds().last(), 3u);

    // Hidden, nobody watches; shown again, the map wants its pace back.
    window->hide();
    QTRY_COMPARE(geoclue->timeThresholds().last(), 120u);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_COMPARE(geoclue->timeThresholds().last(), 3u);

    // Back on the tracking page, the distance decides again.
    CLICK(window, "trackedOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::TrackingPage));
    QTRY_COMPARE(geoclue->timeThresholds().last(), 120u);
}

void TstPositionRate::nmeaSourcesKeepTheirPace_data()
{
    QTest::addColumn<bool>("log");
    QTest::newRow("receiver stream") << false;
    QTest::newRow("recorded log") << true;
}

// A receiver's sentences and a log's lines are only read: reading fewer saves nothing, and
// Qt's NMEA source would merely drop the rest. They keep the usual 3 s.
void TstPositionRate::nmeaSourcesKeepTheirPace()
{
    QFETCH(bool, log);
    seedStores();
    const QGeoCoordinate far = southOfBakery(5000);
    QTemporaryDir logDir;
    if (log) {
        QFile file(logDir.filePath("far.nmea"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int second = 0; second < 30; ++second)
            file.write(Nmea::fix(second, far.latitude(), far.longitude(), 20));
        file.close();
        QsSettings::instance().setPositionSource("nmea:" + file.fileName());
    } else {
        feed = std::make_unique<NmeaFeed>();
        QsSettings::instance().setPositionSource(feed->setting());
    }
    window = UiDriver::showWindow();
    QVERIFY(window);
    probe = new ShopWindowProbe(*window);
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStartButton");
    if (!log) {
        QVERIFY(feed->waitForReceiver());
        feed->send(Nmea::fix(0, far.latitude(), far.longitude(), 20));
    }
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(probe->currentLatitude() - far.latitude()) < 1e-5, 10000);

    // The plan is made, and not passed on.
    QCOMPARE(probe->gps()->wantedInterval(), 120000);
    QCOMPARE(probe->gps()->updateInterval(), 3000);
    auto *source = probe->gps()->findChild<QGeoPositionInfoSource *>();
    QVERIFY(source);
    QCOMPARE(source->updateInterval(), 3000);
    QCOMPARE(statusLines().last(), QStringLiteral("Next position in 3 s."));
}

// With GPS kept active, the positions that go on after tracking come at the usual pace again.
void TstPositionRate::stopKeepsGpsAtTheUsualPace()
{
    QsSettings::instance().setGpsAutoStart(true);
    TRACK_WITH_GEOCLUE();
    const QGeoCoordinate far = southOfBakery(5000);
    geoclue->moveTo(far.latitude(), far.longitude(), 8.0);
    QTRY_COMPARE(geoclue->timeThresholds().last(), 120u);
    CLICK(window, "trackStopButton");
    QVERIFY(!probe->trackingActive());
    QVERIFY(probe->gps()->updatesActive());
    QTRY_COMPARE(geoclue->timeThresholds().last(), 3u);
    QCOMPARE(probe->gps()->updateInterval(), 3000);
}

void TstPositionRate::nextPositionCountsDown()
{
    TRACK_WITH_GEOCLUE();
    QCOMPARE(statusLines(),
             QStringList({ "Tracking 2 stores.", "Waiting for the first position." }));
    const QGeoCoordinate where = southOfBakery(860);
    geoclue->moveTo(where.latitude(), where.longitude(), 8.0);
    QTRY_COMPARE(statusLines().last(), QStringLiteral("Next position in 40 s."));
    probe->ageTrackingStatus(15000);
    QCOMPARE(statusLines().last(), QStringLiteral("Next position in 25 s."));
    probe->ageTrackingStatus(24500);
    QCOMPARE(statusLines().last(), QStringLiteral("Next position in 1 s."));
    // Due: the page no longer promises one, and says how old the last is.
    probe->ageTrackingStatus(1000);
    QVERIFY2(statusLines().last().startsWith(QStringLiteral("Last position 40 s ago")),
             qPrintable(statusLines().join(u'|')));
}

void TstPositionRate::nextPositionInRussian()
{
    if (!QFile::exists(KestrovaData::directory() + "kestrova_ru.qm"))
        QSKIP("this build reads its translation from a data directory that has none");
    QsSettings::instance().setLanguageId(2);
    TRACK_WITH_GEOCLUE();
    const QGeoCoordinate where = southOfBakery(860);
    geoclue->moveTo(where.latitude(), where.longitude(), 8.0);
    QTRY_COMPARE(statusLines().last(), QStringLiteral("Следующие координаты через 40 с."));
}

// Positions due only every 2 min are not missing after one: the silence is told when a
// position is a minute late, on the page and by the source.
void TstPositionRate::silenceIsToldOnceAPositionIsLate()
{
    TRACK_WITH_GEOCLUE();
    const QGeoCoordinate far = southOfBakery(5000);
    geoclue->moveTo(far.latitude(), far.longitude(), 8.0);
    QTRY_COMPARE(geoclue->timeThresholds().last(), 120u);

    // The page: 60 s past the last position is not late yet.
    probe->ageTrackingStatus(61000);
    QVERIFY2(!probe->labelText("trackingStatusLabel").contains("No position"),
             qPrintable(statusLines().join(u'|')));
    QCOMPARE(statusLines().last(), QStringLiteral("Next position in 59 s."));
    // A minute after it was due, it is.
    probe->ageTrackingStatus(117000);
    QCOMPARE(statusLines().at(1),
             QStringLiteral("Nearest: Bakery, 5000 m. No position from the position source "
                            "geoclue2 for 178\u00a0s."));

    // The source counts the same way; at the usual pace this would be told in 0.4 s.
    probe->gps()->setNoPositionWarningInterval(400);
    QSignalSpy silences(probe->gps(), &QsShopGps::noPositionForAWhile);
    QTest::qWait(1000);
    QCOMPARE(silences.count(), 0);
    // Within the reminder distance by the accuracy positions come as soon as may be, and the
    // usual warning returns.
    const QGeoCoordinate near = southOfBakery(255);
    geoclue->moveTo(near.latitude(), near.longitude(), 8.0);
    QTRY_COMPARE(geoclue->timeThresholds().last(), 1u);
    QTRY_COMPARE(silences.count(), 1);
}

KESTROVA_TEST_MAIN(TstPositionRate)
#include "tst_positionrate.moc"
