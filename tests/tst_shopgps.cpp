/*
 * Drives QsShopGps and the free functions that read its position setting, using sources the tests
 * control: an NmeaFeed speaking to a receiver, a recorded log, or a QGeoPositionInfo handed
 * straight to positionUpdated(). The helpers at the top build NMEA text and compare the
 * coordinateUpdated arguments that signal spies collect. A feed test follows a fixed order:
 * listen, store the setting, init(), wait for the receiver, ask for a position, and only then send
 * a fix. The position setting is shared state outside the wrapper and is read by init(), so init()
 * of the test class resets it first.
 */
#include "nmeafeed.h"
#include "qsshopgps.h"
#include "testhome.h"

#include <QFile>
#include <QGeoPositionInfoSource>
#include <QLoggingCategory>
#include <QNmeaPositionInfoSource>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTime>
#include <QTimer>

#include <memory>

namespace {

// NMEA packs degrees and minutes into one number, with two digits of degrees for latitude and
// three for longitude. 5954.0000 is 59 + 54/60 = 59.9, and 01042.0000 is 10 + 42/60 = 10.7. The
// leading zero of the longitude must stay, or the digits shift.
const QByteArray osloLatitude = "5954.0000"; // 59.9 N
const QByteArray osloLongitude = "01042.0000"; // 10.7 E
const QByteArray munichLatitude = "4807.0000";
const QByteArray munichLongitude = "01131.0000";

// Counts from noon, so 0 gives "120000.00" and 75 gives "120115.00". Larger numbers give later
// fixes, which is how a test tells one fix from the next.
QByteArray timeOfDay(int second)
{
    return QTime(12, 0).addSecs(second).toString(QStringLiteral("hhmmss")).toLatin1() + ".00";
}

// Gives the bare sentence body, without the leading dollar sign and the checksum, so a test can
// wrap it properly, spoil the checksum or leave it out. The first A marks the data as valid, and
// 010624 is the date as day, month, year: 1 June 2024.
QByteArray rmcBody(int second, const QByteArray &latitude, const QByteArray &longitude)
{
    return "GPRMC," + timeOfDay(second) + ",A," + latitude + ",N," + longitude
        + ",E,0.0,0.0,010624,,,A";
}

// GGA has a time but no date, so it needs the RMC of the same second beside it to make a full
// timestamp. The altitude is passed as text and goes into the sentence unchanged; the 1 after the
// longitude says that there is a fix.
QByteArray ggaBody(int second, const QByteArray &latitude, const QByteArray &longitude,
                   const QByteArray &altitude)
{
    return "GPGGA," + timeOfDay(second) + ',' + latitude + ",N," + longitude + ",E,1,08,0.9,"
        + altitude + ",M,40.0,M,,";
}

// One fix as a receiver reports it: RMC (position, date) then GGA (altitude).
QByteArray fix(int second, const QByteArray &latitude, const QByteArray &longitude,
               const QByteArray &altitude)
{
    // Both sentences get the same second, so they describe one moment and not two fixes.
    return Nmea::sentence(rmcBody(second, latitude, longitude))
        + Nmea::sentence(ggaBody(second, latitude, longitude, altitude));
}

// The signal's arguments come as longitude, latitude, altitude, the reverse of the usual spoken
// order. The size is checked first because at() must not go past the end. A NaN altitude fails the
// last comparison, so a fix that lost its GGA is not taken as near.
bool isNear(const QList<QVariant> &signal, double longitude, double latitude, double altitude)
{
    // NMEA carries minutes to four decimals (under 2e-6 degrees) and altitude to 0.1 m.
    return signal.size() == 3 && qAbs(signal.at(0).toDouble() - longitude) < 1e-5
        && qAbs(signal.at(1).toDouble() - latitude) < 1e-5
        && qAbs(signal.at(2).toDouble() - altitude) < 0.05;
}

// Formats the received arguments for a failure message.
QByteArray describe(const QList<QVariant> &signal)
{
    // Twelve significant digits keep differences visible that isNear() rejects: 10.70002 would
    // print as 10.7 with the default six.
    QStringList values;
    for (const QVariant &value : signal)
        values << QString::number(value.toDouble(), 'g', 12);
    return "coordinateUpdated(" + values.join(QStringLiteral(", ")).toLatin1() + ')';
}

// KESTROVA_TEST_DATA has to be a string literal, because the compiler joins it with the text that
// follows it.
QString recording(const char *name)
{
    return QStringLiteral(KESTROVA_TEST_DATA "/nmea/") + QLatin1String(name);
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order of
// declaration. A slot ending in _data fills the table for the slot of the same name, which then
// runs once per row and picks up its values with QFETCH. The names of the two must therefore match
// exactly, and so must the column names.
class TestShopGps : public QObject
{
    Q_OBJECT

public:
    explicit TestShopGps(TestHome &home)
        : home(home)
    {
    }

private slots:
    // Called once, before the first test.
    void initTestCase();
    // Called before each test function and again before each row of its table, so a setting made
    // by one row does not reach the next.
    void init();

    // The PositionSource setting
    void parsePositionSource_data();
    void parsePositionSource();

    // Making the source
    void unmakeableSourceFails_data();
    void unmakeableSourceFails();
    void laterInitWorksButStaysUnavailable();
    void initTwiceKeepsOneSource();
    void handedSourceIsKept();

    // Positions
    void fixFromReceiverArrives();
    void fixFromRecordingArrives();
    void garbageLineIsSkipped_data();
    void garbageLineIsSkipped();
    void requestBeforeInitIsDropped();
    void startThenStopUpdates();
    void requestTimeoutIsPassedOn();
    void unusablePositionEmitsNothing_data();
    void unusablePositionEmitsNothing();
    void lastPositionCarriesTheFix_data();
    void lastPositionCarriesTheFix();
    void positionLogIsOffUnlessAskedFor();

    // Distance
    void distance_data();
    void distance();

    // Source in words, satellite positioning, silence
    void describePositionSource_data();
    void describePositionSource();
    void everySourceIsAskedForSatellites_data();
    void everySourceIsAskedForSatellites();
    void silenceIsToldOncePerWait_data();
    void silenceIsToldOncePerWait();
    void reconfigureMakesTheNewSource();

private:
    // Borrowed, not owned: the object given to the constructor must outlive the test class.
    TestHome &home;
};

void TestShopGps::initTestCase()
{
    // The test main looks the plugins up before Qt Test hides the nmea one.
    const QStringList sources = QGeoPositionInfoSource::availableSources();
    // A failure here stops Qt Test from running the test functions at all, so a missing plugin
    // shows as one clear message with the list of those found, and not as a row of unrelated
    // time-outs.
    QVERIFY2(sources.contains(QStringLiteral("nmea")), qPrintable(sources.join(u',')));
}

void TestShopGps::init()
{
    // A test that forgets to choose a source must never reach the platform's positioning daemon.
    Nmea::setPositionSource(QStringLiteral("no-source-chosen-by-this-test"));
}

// Each row gives a raw setting and the three parts expected from it. The text before the first
// colon names the plugin, and for nmea the rest becomes the nmea.source parameter.
void TestShopGps::parsePositionSource_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("platformDefault");
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<QVariantMap>("parameters");

    // Rows with this empty map expect no parameters at all, which differs from a key with an empty
    // value.
    const QVariantMap none;
    // Only an empty or blank setting selects the platform's default source, and then no plugin is
    // named.
    QTest::newRow("empty") << QString() << true << QString() << none;
    QTest::newRow("blanks only") << QStringLiteral("  \t") << true << QString() << none;
    QTest::newRow("socket") << QStringLiteral("nmea:socket://127.0.0.1:2947") << false
                            << QStringLiteral("nmea")
                            << QVariantMap { { QStringLiteral("nmea.source"),
                                               QStringLiteral("socket://127.0.0.1:2947") } };
    QTest::newRow("file") << QStringLiteral("nmea:/path/to/log.nmea") << false
                          << QStringLiteral("nmea")
                          << QVariantMap { { QStringLiteral("nmea.source"),
                                             QStringLiteral("/path/to/log.nmea") } };
    // The parameter holds a colon of its own. A split at the last one would give the plugin
    // "nmea:serial" and the source "/dev/ttyUSB0".
    QTest::newRow("serial splits at first colon")
        << QStringLiteral("nmea:serial:/dev/ttyUSB0") << false << QStringLiteral("nmea")
        << QVariantMap { { QStringLiteral("nmea.source"), QStringLiteral("serial:/dev/ttyUSB0") } };
    QTest::newRow("plugin alone") << QStringLiteral("geoclue2") << false
                                  << QStringLiteral("geoclue2") << none;
    QTest::newRow("nmea alone") << QStringLiteral("nmea") << false << QStringLiteral("nmea")
                                << none;
    // A colon with nothing after it gives the same result as the plugin name alone.
    QTest::newRow("empty parameter")
        << QStringLiteral("nmea:") << false << QStringLiteral("nmea") << none;
    // Blanks go from both ends and from both sides of the colon, so "  nmea : /tmp/walk.nmea \n"
    // yields "nmea" and "/tmp/walk.nmea".
    QTest::newRow("surrounding blanks")
        << QStringLiteral("  nmea : /tmp/walk.nmea \n") << false << QStringLiteral("nmea")
        << QVariantMap { { QStringLiteral("nmea.source"), QStringLiteral("/tmp/walk.nmea") } };
    // gpsd without an address still gets explicit parameters, the local host and port 2947. The
    // port is expected as a number, the host as text.
    const QVariantMap localGpsd { { QStringLiteral("gpsd.host"), QStringLiteral("127.0.0.1") },
                                  { QStringLiteral("gpsd.port"), 2947 } };
    QTest::newRow("gpsd") << QStringLiteral("gpsd") << false << QStringLiteral("gpsd") << localGpsd;
    QTest::newRow("gpsd address") << QStringLiteral("gpsd://gps.example:3000") << false
                                  << QStringLiteral("gpsd")
                                  << QVariantMap { { QStringLiteral("gpsd.host"),
                                                     QStringLiteral("gps.example") },
                                                   { QStringLiteral("gpsd.port"), 3000 } };
    // 99999 is above 65535, the highest TCP port. The plugin name is kept but the parameters stay
    // empty, which sets a broken address apart from plain gpsd with its filled-in defaults.
    QTest::newRow("gpsd unusable address")
        << QStringLiteral("gpsd://gps.example:99999") << false << QStringLiteral("gpsd") << none;
    // Not the default: a broken setting must fail, not quietly use another source.
    QTest::newRow("no plugin name")
        << QStringLiteral(":/tmp/walk.nmea") << false << QString() << none;
}

void TestShopGps::parsePositionSource()
{
    QFETCH(QString, setting);
    QFETCH(bool, platformDefault);
    QFETCH(QString, plugin);
    QFETCH(QVariantMap, parameters);

    // The leading :: is needed because the slot of the same name hides the free function inside
    // the class.
    const PositionSourceChoice choice = ::parsePositionSource(setting);
    QCOMPARE(choice.platformDefault, platformDefault);
    QCOMPARE(choice.plugin, plugin);
    QCOMPARE(choice.parameters, parameters);
}

// Settings that parse in different ways but must all end without a source: a plugin nobody
// provides, a file that is not there, no plugin name, and an address that cannot be used.
void TestShopGps::unmakeableSourceFails_data()
{
    QTest::addColumn<QString>("setting");

    QTest::newRow("unknown plugin") << QStringLiteral("nosuchplugin");
    QTest::newRow("unknown plugin with parameter")
        << QStringLiteral("nosuchplugin:socket://127.0.0.1:2947");
    QTest::newRow("missing recording")
        << QStringLiteral("nmea:") + home.path() + QStringLiteral("/no-such-walk.nmea");
    // The recording named here is the one other tests read with success, so the missing plugin
    // name is the only reason left to fail.
    QTest::newRow("no plugin name") << QStringLiteral(":") + recording("oslo-walk.nmea");
    QTest::newRow("gpsd unusable address") << QStringLiteral("gpsd://127.0.0.1:0");
}

void TestShopGps::unmakeableSourceFails()
{
    QFETCH(QString, setting);
    Nmea::setPositionSource(setting);

    QsShopGps gps;
    // A wrapper counts as available until an attempt has failed; before init() nothing has been
    // tried.
    QVERIFY(gps.isAvailable());
    QSignalSpy failed(&gps, &QsShopGps::startGpsFailed);

    // The count is compared right after the call without running the event loop, so init() has to
    // report the failure before it returns.
    gps.init();
    QCOMPARE(failed.count(), 1);
    QVERIFY(!gps.isAvailable());
    // A source belongs to the wrapper as a QObject child. Finding none shows that a failed attempt
    // leaves nothing half made behind, and so the next init() can try again.
    QVERIFY(!gps.findChild<QGeoPositionInfoSource *>());

    // Each attempt is reported, so the user hears about it again after changing the options.
    gps.init();
    QCOMPARE(failed.count(), 2);
    QVERIFY(!gps.isAvailable());
}

// A failure followed by a working setting: the second init() makes a source and positions flow,
// yet isAvailable() keeps its answer from the first attempt. reconfigure() is the call that resets
// it, as reconfigureMakesTheNewSource() shows.
void TestShopGps::laterInitWorksButStaysUnavailable()
{
    NmeaFeed feed;
    QVERIFY(feed.isListening());
    QsShopGps gps;
    QSignalSpy failed(&gps, &QsShopGps::startGpsFailed);
    QSignalSpy positions(&gps, &QsShopGps::coordinateUpdated);

    Nmea::setPositionSource(QStringLiteral("nosuchplugin"));
    gps.init();
    QCOMPARE(failed.count(), 1);

    // The setting is read anew by each init() that has no source yet, so changing it between the
    // two calls is enough.
    Nmea::setPositionSource(feed.setting());
    gps.init();
    QVERIFY(feed.waitForReceiver());
    QCOMPARE(failed.count(), 1);
    // The request has to come before the fix, because a fix that arrives while nobody has asked is
    // not reported.
    gps.requestUpdate();
    feed.send(fix(0, osloLatitude, osloLongitude, "20.0"));
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), 3000);
    QVERIFY(!gps.isAvailable());
}

void TestShopGps::initTwiceKeepsOneSource()
{
    NmeaFeed feed;
    QVERIFY(feed.isListening());
    Nmea::setPositionSource(feed.setting());
    QsShopGps gps;
    QSignalSpy positions(&gps, &QsShopGps::coordinateUpdated);

    gps.init();
    QVERIFY(feed.waitForReceiver());
    // With a source in place a further init() must neither add one nor connect its signals again;
    // a second connection would report the same fix twice.
    gps.init();
    QCOMPARE(gps.findChildren<QGeoPositionInfoSource *>().size(), 1);

    gps.requestUpdate();
    feed.send(fix(0, osloLatitude, osloLongitude, "20.0"));
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), 3000);
    // The first signal ends the wait above at once. These 200 ms give a duplicate time to turn up
    // before the count is taken.
    QTest::qWait(200);
    QCOMPARE(positions.count(), 1);
}

void TestShopGps::handedSourceIsKept()
{
    // Qt's parser on its own, replaying the recording, instead of the plugin the setting names.
    auto *nmea = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode);
    // The file is a child of the source, so it stays open as long as the source reads it and goes
    // away with it.
    auto *file = new QFile(recording("oslo-walk.nmea"), nmea);
    QVERIFY(file->open(QIODevice::ReadOnly));
    nmea->setDevice(file);
    QPointer<QNmeaPositionInfoSource> guard(nmea);

    // If init() ignored the handed source and made its own, this setting would make it fail, and
    // the failure count below would not be 0.
    Nmea::setPositionSource(QStringLiteral("nosuchplugin"));
    // Held by pointer so that the test can destroy the wrapper before its own end and look at what
    // happens to the source.
    auto gps = std::make_unique<QsShopGps>();
    QSignalSpy failed(gps.get(), &QsShopGps::startGpsFailed);
    QSignalSpy positions(gps.get(), &QsShopGps::coordinateUpdated);
    gps->setSource(nmea);
    // setSource() takes ownership: the source had no parent before and now belongs to the wrapper.
    QCOMPARE(nmea->parent(), gps.get());

    gps->init();
    QCOMPARE(failed.count(), 0);
    QVERIFY(gps->isAvailable());
    QCOMPARE(gps->findChildren<QGeoPositionInfoSource *>().size(), 1);

    gps->requestUpdate();
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), 3000);
    QVERIFY2(isNear(positions.at(0), 10.7, 59.9, 20.0), describe(positions.at(0)));
    QTest::qWait(200);
    QCOMPARE(positions.count(), 1);

    gps.reset();
    // QPointer turns null when its object is deleted, so this proves that the source died with the
    // wrapper.
    QVERIFY(guard.isNull());
}

// The plain path from a live receiver to the signal: one request, one fix of two sentences, one
// position with its altitude.
void TestShopGps::fixFromReceiverArrives()
{
    NmeaFeed feed;
    QVERIFY(feed.isListening());
    Nmea::setPositionSource(feed.setting());
    QsShopGps gps;
    QSignalSpy positions(&gps, &QsShopGps::coordinateUpdated);

    gps.init();
    QVERIFY(feed.waitForReceiver());
    gps.requestUpdate();
    feed.send(fix(0, osloLatitude, osloLongitude, "20.0"));
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), 3000);
    QVERIFY2(isNear(positions.at(0), 10.7, 59.9, 20.0), describe(positions.at(0)));
    QVERIFY(gps.isAvailable());
}

void TestShopGps::fixFromRecordingArrives()
{
    // The recording starts with comment lines and has noise inside its first fix.
    Nmea::setPositionSource(QStringLiteral("nmea:") + recording("oslo-walk.nmea"));
    QsShopGps gps;
    QSignalSpy positions(&gps, &QsShopGps::coordinateUpdated);

    gps.init();
    // A log file has no receiver to wait for, so the check is that init() has made the source by
    // the time it returns.
    QVERIFY(gps.findChild<QGeoPositionInfoSource *>());
    gps.requestUpdate();
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), 3000);
    QVERIFY2(isNear(positions.at(0), 10.7, 59.9, 20.0), describe(positions.at(0)));
}

// Each row is one line placed between the two sentences of a good fix. The rows carry no line
// ending, since the test adds it; that is why built sentences are trimmed.
void TestShopGps::garbageLineIsSkipped_data()
{
    QTest::addColumn<QByteArray>("garbage");

    QTest::newRow("text") << QByteArray("receiver says hello");
    QTest::newRow("binary noise") << QByteArray::fromHex("00ff13a5c37e");
    QTest::newRow("cut-off sentence") << QByteArray("$GPGGA,120000.00,4807.0");
    // Both carry another city: accepted, they would move the fix.
    QTest::newRow("bad checksum")
        << Nmea::sentence(rmcBody(0, munichLatitude, munichLongitude), 0x11).trimmed();
    // Only the dollar sign is added by hand, so the sentence is well formed except that it ends
    // without a checksum.
    QTest::newRow("no checksum") << '$' + rmcBody(0, munichLatitude, munichLongitude);
    QTest::newRow("unknown sentence") << Nmea::sentence("GPXYZ,1,2,3").trimmed();
}

void TestShopGps::garbageLineIsSkipped()
{
    QFETCH(QByteArray, garbage);
    NmeaFeed feed;
    QVERIFY(feed.isListening());
    Nmea::setPositionSource(feed.setting());
    QsShopGps gps;
    QSignalSpy positions(&gps, &QsShopGps::coordinateUpdated);

    gps.init();
    QVERIFY(feed.waitForReceiver());
    gps.requestUpdate();
    // The altitude only comes with the GGA after the garbage.
    feed.send(Nmea::sentence(rmcBody(0, osloLatitude, osloLongitude)) + garbage + "\r\n"
              + Nmea::sentence(ggaBody(0, osloLatitude, osloLongitude, "20.0")));
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), 3000);
    // Three things are checked at once: the position is still Oslo, so no sentence from the
    // garbage was taken; the altitude is 20, so the GGA after it was read; and the fix came
    // through at all.
    QVERIFY2(isNear(positions.at(0), 10.7, 59.9, 20.0), describe(positions.at(0)));
}

void TestShopGps::requestBeforeInitIsDropped()
{
    NmeaFeed feed;
    QVERIFY(feed.isListening());
    Nmea::setPositionSource(feed.setting());
    QsShopGps gps;
    QSignalSpy positions(&gps, &QsShopGps::coordinateUpdated);

    gps.requestUpdate();
    // Runs the event loop, so that a source wrongly made by the early request would have had time
    // to connect to the feed.
    QTest::qWait(300);
    QVERIFY(!feed.hasReceiver());

    // The early request was not kept for later: a fix after init() still goes unreported.
    gps.init();
    QVERIFY(feed.waitForReceiver());
    feed.send(fix(0, osloLatitude, osloLongitude, "20.0"));
    // A negative result needs a real wait: the fix has to travel through the socket and the parser
    // before zero signals means anything.
    QTest::qWait(800);
    QCOMPARE(positions.count(), 0);

    // The same feed does deliver once asked.
    gps.requestUpdate();
    // One second later than the first fix, so it is a new one and not a repeat of what the source
    // has already read.
    feed.send(fix(1, osloLatitude, osloLongitude, "20.0"));
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), 3000);
}

void TestShopGps::startThenStopUpdates()
{
    NmeaFeed feed;
    QVERIFY(feed.isListening());
    Nmea::setPositionSource(feed.setting());
    QsShopGps gps;
    QSignalSpy positions(&gps, &QsShopGps::coordinateUpdated);

    gps.init();
    QVERIFY(feed.waitForReceiver());
    // The tests reach the source through the object tree, since it is a child of the wrapper.
    auto *source = gps.findChild<QGeoPositionInfoSource *>();
    QVERIFY(source);

    // A receiver talks all the time, whether anybody listens or not.
    int second = 0;
    QTimer receiver;
    // The lambda holds references to locals of this function. The timer is declared after them and
    // is destroyed first, so it cannot fire once they are gone.
    connect(&receiver, &QTimer::timeout, this,
            [&] { feed.send(fix(second++, osloLatitude, osloLongitude, "20.0")); });
    // A fix each 200 ms is about 15 per update interval, so the rate of reports is set by the
    // source and not by the feed.
    receiver.start(200);

    gps.startUpdates();
    QCOMPARE(source->updateInterval(), 3000);
    // One and a half intervals: the first report may take up to 3000 ms after the start.
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), 4500);
    QVERIFY2(isNear(positions.at(0), 10.7, 59.9, 20.0), describe(positions.at(0)));

    gps.stopUpdates();
    // Counted after stopping, since more than one report may have come in by then.
    const int delivered = positions.count();
    // Longer than one interval: a source still running would have reported again.
    QTest::qWait(3500);
    QCOMPARE(positions.count(), delivered);
}

void TestShopGps::requestTimeoutIsPassedOn()
{
    NmeaFeed feed;
    QVERIFY(feed.isListening());
    Nmea::setPositionSource(feed.setting());
    QsShopGps gps;
    QSignalSpy timeouts(&gps, &QsShopGps::coordinateRequestTimeout);
    QSignalSpy positions(&gps, &QsShopGps::coordinateUpdated);

    gps.init();
    QVERIFY(feed.waitForReceiver());
    auto *source = gps.findChild<QGeoPositionInfoSource *>();
    QVERIFY(source);
    // Listens to the source itself, because the wrapper forwards only part of what is reported
    // here.
    QSignalSpy errors(source, &QGeoPositionInfoSource::errorOccurred);

    // The wrapper asks with the source's own, long time-out; a short one keeps the test fast.
    source->requestUpdate(300);
    QTRY_VERIFY_WITH_TIMEOUT(!timeouts.isEmpty(), 2000);
    QCOMPARE(timeouts.count(), 1);
    QCOMPARE(positions.count(), 0);

    // Losing the receiver is an error, but not a time-out the window should retry on.
    errors.clear();
    feed.close();
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 2000);
    // The list was emptied after the time-out, so its first entry belongs to the lost connection.
    // The first at(0) picks the emission, the second its argument.
    QVERIFY(errors.at(0).at(0).value<QGeoPositionInfoSource::Error>()
            != QGeoPositionInfoSource::UpdateTimeoutError);
    QCOMPARE(timeouts.count(), 1);
}

// The limits themselves are valid: 90 and 180 are emitted, 90.0001 is not. A missing altitude does
// not stop a position, whereas a NaN in either coordinate or a missing timestamp does.
void TestShopGps::unusablePositionEmitsNothing_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("altitude");
    QTest::addColumn<bool>("timestamped");
    QTest::addColumn<bool>("emitted");

    const double nan = qQNaN();
    QTest::newRow("north-east corner") << 90.0 << 180.0 << 5.0 << true << true;
    QTest::newRow("south-west corner") << -90.0 << -180.0 << 5.0 << true << true;
    QTest::newRow("no altitude") << 59.9 << 10.7 << nan << true << true;
    QTest::newRow("beyond north pole") << 90.0001 << 10.7 << 5.0 << true << false;
    QTest::newRow("beyond south pole") << -91.0 << 10.7 << 5.0 << true << false;
    QTest::newRow("longitude above 180") << 59.9 << 180.5 << 5.0 << true << false;
    QTest::newRow("longitude below -180") << 59.9 << -181.0 << 5.0 << true << false;
    QTest::newRow("latitude NaN") << nan << 10.7 << 5.0 << true << false;
    QTest::newRow("longitude NaN") << 59.9 << nan << 5.0 << true << false;
    QTest::newRow("no timestamp") << 59.9 << 10.7 << 5.0 << false << false;
}

void TestShopGps::unusablePositionEmitsNothing()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, altitude);
    QFETCH(bool, timestamped);
    QFETCH(bool, emitted);

    // The setters keep out-of-range values, as a careless plugin might hand them over.
    QGeoCoordinate coordinate;
    coordinate.setLatitude(latitude);
    coordinate.setLongitude(longitude);
    // NaN in the table means not given, so the altitude is left unset and the coordinate has two
    // dimensions only.
    if (!qIsNaN(altitude))
        coordinate.setAltitude(altitude);
    QGeoPositionInfo info;
    info.setCoordinate(coordinate);
    if (timestamped)
        info.setTimestamp(QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC));

    // No init() and no source: positionUpdated() is called directly, and the signal has been sent
    // by the time it returns, so the test needs no waiting.
    QsShopGps gps;
    QSignalSpy positions(&gps, &QsShopGps::coordinateUpdated);
    gps.positionUpdated(info);

    QCOMPARE(positions.count(), emitted ? 1 : 0);
    if (emitted) {
        QCOMPARE(positions.at(0).at(0).toDouble(), longitude);
        QCOMPARE(positions.at(0).at(1).toDouble(), latitude);
        // In the row without altitude both sides are NaN. QCOMPARE takes these as equal, which ==
        // would not.
        QCOMPARE(positions.at(0).at(2).toDouble(), altitude);
    }
}

// The first three columns are what the source tells, the last three what must be left of it. A bad
// value is replaced by NaN on its own and does not cost the whole fix.
void TestShopGps::lastPositionCarriesTheFix_data()
{
    QTest::addColumn<double>("accuracy");
    QTest::addColumn<double>("speed");
    QTest::addColumn<double>("altitude");
    QTest::addColumn<double>("keptAccuracy");
    QTest::addColumn<double>("keptSpeed");
    QTest::addColumn<double>("keptAltitude");
    const double none = qQNaN();
    QTest::newRow("all told") << 12.5 << 4.25 << 80.0 << 12.5 << 4.25 << 80.0;
    QTest::newRow("nothing told") << none << none << none << none << none << none;
    QTest::newRow("past their bounds") << 3e7 << 2000.0 << 2e5 << none << none << none;
    // Below zero, accuracy and speed mean nothing and become NaN, but an altitude of -20 m is a
    // real place below sea level and is kept.
    QTest::newRow("negative for not known") << -1.0 << -1.0 << -20.0 << none << none << -20.0;
}

// What the window gets of a position: the values the source told, within their bounds, and
// NaN for the rest.
void TestShopGps::lastPositionCarriesTheFix()
{
    QFETCH(double, accuracy);
    QFETCH(double, speed);
    QFETCH(double, altitude);
    QFETCH(double, keptAccuracy);
    QFETCH(double, keptSpeed);
    QFETCH(double, keptAltitude);
    // NaN is not equal to itself, so the expected value decides which check applies. Otherwise the
    // comparison is exact, because a kept value has to pass through unchanged.
    const auto same = [](double got, double expected) {
        return qIsNaN(expected) ? qIsNaN(got) : got == expected;
    };

    QsShopGps gps;
    // Reads through the interface, as its users do, and not through the concrete class. Before the
    // first position it answers with an invalid fix.
    const PositionService &service = gps;
    QVERIFY(!service.lastPosition().isValid());

    const QDateTime time(QDate(2024, 6, 1), QTime(12, 0, 5), Qt::UTC);
    QGeoCoordinate coordinate(59.91, 10.75);
    if (!qIsNaN(altitude))
        coordinate.setAltitude(altitude);
    QGeoPositionInfo info(coordinate, time);
    // An attribute that is not set differs from one set to NaN; leaving it out is how a source
    // says it does not know.
    if (!qIsNaN(accuracy))
        info.setAttribute(QGeoPositionInfo::HorizontalAccuracy, accuracy);
    if (!qIsNaN(speed))
        info.setAttribute(QGeoPositionInfo::GroundSpeed, speed);
    gps.positionUpdated(info);

    const PositionFix fix = service.lastPosition();
    QVERIFY(fix.isValid());
    QCOMPARE(fix.latitude, 59.91);
    QCOMPARE(fix.longitude, 10.75);
    QCOMPARE(fix.timestamp, time);
    QVERIFY2(same(fix.altitude, keptAltitude), qPrintable(QString::number(fix.altitude)));
    QVERIFY2(same(fix.horizontalAccuracy, keptAccuracy),
             qPrintable(QString::number(fix.horizontalAccuracy)));
    QVERIFY2(same(fix.groundSpeed, keptSpeed), qPrintable(QString::number(fix.groundSpeed)));
    // The separate accessor has to agree with the field in the fix.
    QVERIFY(same(service.lastHorizontalAccuracy(), keptAccuracy));

    // A position off the globe changes nothing of the last one.
    QGeoCoordinate broken;
    broken.setLatitude(91);
    broken.setLongitude(10.75);
    gps.positionUpdated(QGeoPositionInfo(broken, time.addSecs(1)));
    // The refused position was one second later, so an unchanged time shows that the earlier fix
    // is still held.
    QCOMPARE(service.lastPosition().timestamp, time);
}
// Great-circle distances on a sphere where one degree is about 111195 m. A hundredth of that is
// 1111.95 m. At 60 N a degree of longitude shrinks by cos 60 = 0.5 to about 55597.5 m along the
// parallel, and the great circle is half a metre shorter, hence 55597.0.
void TestShopGps::distance_data()
{
    QTest::addColumn<double>("lat1");
    QTest::addColumn<double>("lon1");
    QTest::addColumn<double>("lat2");
    QTest::addColumn<double>("lon2");
    QTest::addColumn<double>("metres");

    QTest::newRow("same point") << 59.9 << 10.7 << 59.9 << 10.7 << 0.0;
    QTest::newRow("0.01 degree of latitude") << 59.9 << 10.7 << 59.91 << 10.7 << 1111.95;
    // Swapped latitude and longitude would give 111195 m here.
    QTest::newRow("1 degree of longitude at 60 N") << 60.0 << 0.0 << 60.0 << 1.0 << 55597.0;
}

void TestShopGps::distance()
{
    QFETCH(double, lat1);
    QFETCH(double, lon1);
    QFETCH(double, lat2);
    QFETCH(double, lon2);
    QFETCH(double, metres);

    // Works on a wrapper that never made a source.
    const QsShopGps gps;
    const qreal got = gps.distance(lat1, lon1, lat2, lon2);
    // The tolerance of 0.1 m is tight enough to tell the great circle from the path along the
    // parallel in the last row.
    QVERIFY2(qAbs(got - metres) < 0.1, QByteArray::number(got, 'f', 3));
    QVERIFY(!gps.findChild<QGeoPositionInfoSource *>());
}

void TestShopGps::describePositionSource_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("words");

    QTest::newRow("system") << QString() << QStringLiteral("the system location service");
    QTest::newRow("gpsd") << QStringLiteral("gpsd") << QStringLiteral("gpsd at 127.0.0.1:2947");
    QTest::newRow("gpsd address") << QStringLiteral("gpsd://10.1.2.3:3000")
                                  << QStringLiteral("gpsd at 10.1.2.3:3000");
    // The host is empty and the port is not a number. The text still names gpsd but shows no
    // address, so the user is not told of one that is not in use.
    QTest::newRow("gpsd broken") << QStringLiteral("gpsd://:x")
                                 << QStringLiteral("gpsd at an unusable address");
    QTest::newRow("serial") << QStringLiteral("nmea:serial:/dev/ttyUSB0")
                            << QStringLiteral("the NMEA receiver at /dev/ttyUSB0");
    QTest::newRow("socket") << QStringLiteral("nmea:socket://127.0.0.1:2947")
                            << QStringLiteral("the NMEA stream at 127.0.0.1:2947");
    QTest::newRow("log") << QStringLiteral("nmea:/home/u/walk.nmea")
                         << QStringLiteral("the NMEA log file /home/u/walk.nmea");
    QTest::newRow("other plugin") << QStringLiteral("geoclue2")
                                  << QStringLiteral("the position source geoclue2");
}

void TestShopGps::describePositionSource()
{
    QFETCH(QString, setting);
    QFETCH(QString, words);
    // As with parsePositionSource(), the :: reaches past the slot to the free function.
    QCOMPARE(::describePositionSource(setting), words);
}

void TestShopGps::everySourceIsAskedForSatellites_data()
{
    QTest::addColumn<QString>("setting");

    QTest::newRow("nmea log") << QStringLiteral("nmea:") + recording("oslo-walk.nmea");
    // No daemon is expected on this port. The test looks only at how the source is set up, and
    // making it does not need a connection.
    QTest::newRow("gpsd") << QStringLiteral("gpsd://127.0.0.1:1");
    // The system service itself needs a system bus, which a test machine may lack; making
    // the source does not.
    QTest::newRow("geoclue2") << QStringLiteral("geoclue2");
}

void TestShopGps::everySourceIsAskedForSatellites()
{
    QFETCH(QString, setting);
    // Only geoclue2 may be skipped, here when the plugin is not installed and below when it makes
    // no source. For the other rows a missing source is a failure.
    if (setting == QLatin1String("geoclue2")
        && !QGeoPositionInfoSource::availableSources().contains(setting))
        QSKIP("the geoclue2 positioning plugin is not installed");
    Nmea::setPositionSource(setting);
    QsShopGps gps;
    gps.init();
    auto *source = gps.findChild<QGeoPositionInfoSource *>();
    if (!source && setting == QLatin1String("geoclue2"))
        QSKIP("geoclue2 makes no source on this machine (no system bus)");
    QVERIFY(source);
    // The methods are bit flags, so both halves are tested: a satellite bit must be set and no
    // other kind may be. AllPositioningMethods would pass this check and fail the next one.
    QVERIFY2(source->preferredPositioningMethods()
                 & QGeoPositionInfoSource::SatellitePositioningMethods,
             qPrintable(QString::number(int(source->preferredPositioningMethods()))));
    QVERIFY(!(source->preferredPositioningMethods()
              & QGeoPositionInfoSource::NonSatellitePositioningMethods));
}

void TestShopGps::silenceIsToldOncePerWait_data()
{
    QTest::addColumn<bool>("continuous");
    QTest::newRow("updates") << true;
    QTest::newRow("one request") << false;
}

// Follows the warning through one silence, one fix and a second silence, once with running updates
// and once with a single request.
void TestShopGps::silenceIsToldOncePerWait()
{
    QFETCH(bool, continuous);
    NmeaFeed feed;
    QVERIFY(feed.isListening());
    Nmea::setPositionSource(feed.setting());
    QsShopGps gps;
    // The default is one minute. It is cut to 300 ms before anything is asked for, so the first
    // wait already uses the short time.
    QCOMPARE(gps.noPositionWarningInterval(), 60000);
    gps.setNoPositionWarningInterval(300);
    QSignalSpy silences(&gps, &QsShopGps::noPositionForAWhile);
    QSignalSpy positions(&gps, &QsShopGps::coordinateUpdated);
    gps.init();
    QVERIFY(feed.waitForReceiver());
    if (continuous)
        gps.startUpdates();
    else
        gps.requestUpdate();

    QTRY_COMPARE(silences.count(), 1);
    // Once, however long it stays silent.
    QTest::qWait(700);
    // The 700 ms before this are more than two warning intervals, so a timer that repeats would
    // have counted up to 3.
    QCOMPARE(silences.count(), 1);

    feed.send(fix(0, osloLatitude, osloLongitude, "20.0"));
    // Running updates report at intervals of 3000 ms, so the fix may be held back that long; 4000
    // ms leaves some room.
    QTRY_COMPARE_WITH_TIMEOUT(positions.count(), 1, 4000);
    QTest::qWait(700);
    // Running updates wait again and say so again; a served request waits for nothing.
    QCOMPARE(silences.count(), continuous ? 2 : 1);

    gps.stopUpdates();
    const int told = silences.count();
    QTest::qWait(700);
    QCOMPARE(silences.count(), told);
}

void TestShopGps::reconfigureMakesTheNewSource()
{
    Nmea::setPositionSource(QStringLiteral("nosuchplugin"));
    QsShopGps gps;
    gps.init();
    QVERIFY(!gps.isAvailable());

    // A source chosen on the options page counts as a fresh start.
    Nmea::setPositionSource(QStringLiteral("nmea:") + recording("oslo-walk.nmea"));
    // Clears the earlier failure but makes no source itself, as the two checks after it show. The
    // new source comes with the next init().
    gps.reconfigure();
    QVERIFY(gps.isAvailable());
    QVERIFY(!gps.findChild<QGeoPositionInfoSource *>());
    QSignalSpy positions(&gps, &QsShopGps::coordinateUpdated);
    gps.init();
    QVERIFY(gps.isAvailable());
    gps.requestUpdate();
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), 3000);
}

namespace {
// Shared through a global because a Qt message handler is a plain function pointer and cannot
// carry state of its own.
QStringList loggedPositions;
// Keeps the lines about positions and drops all other messages while it is installed, so it must
// not stay in place longer than needed.
void catchPositionLines(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.startsWith(QLatin1String("Position updated:")))
        loggedPositions << message;
}
} // namespace

// A release build writes nothing per fix; the category turns it on for debugging a receiver.
void TestShopGps::positionLogIsOffUnlessAskedFor()
{
    QGeoPositionInfo info(QGeoCoordinate(59.9, 10.7), QDateTime::currentDateTimeUtc());
    QsShopGps gps;
    loggedPositions.clear();
    // No check stands between this line and the restoring of the handler: a failing QCOMPARE
    // returns from the function at once and would leave handler and filter rule in force for what
    // runs next.
    const QtMessageHandler previous = qInstallMessageHandler(catchPositionLines);
    gps.positionUpdated(info);
    // The count is stored here and compared later, once the normal handler is back and a failure
    // can be printed.
    const int byDefault = int(loggedPositions.size());
    QLoggingCategory::setFilterRules(QStringLiteral("kestrova.position.debug=true"));
    gps.positionUpdated(info);
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    QCOMPARE(byDefault, 0);
    // The list was not cleared in between, so 1 in total means that only the second call wrote a
    // line.
    QCOMPARE(loggedPositions.size(), 1);
}

KESTROVA_TEST_MAIN(TestShopGps)

#include "tst_shopgps.moc"
