// Positions from gpsd: what its reports may contain, the bounded line reader in front of the
// JSON parser, our client against a local peer speaking gpsd's protocol, and Debian's own gpsd
// fed over a pseudo-terminal, through to a reminder in the real window.
#include "database.h"
#include "gpsddaemon.h"
#include "gpsdflood.h"
#include "gpsdprotocol.h"
#include "gpsdsource.h"
#include "nmeafeed.h"
#include "qssettings.h"
#include "qsshopgps.h"
#include "shopwindowprobe.h"
#include "testhome.h"
#include "uidriver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGeoCoordinate>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cmath>
#include <memory>

namespace {

// Builds one position report without a line end: positionFromReport() takes it bare, and tests
// that send it over a socket add "\n" or "\r\n" themselves. The fields are joined as given after a
// comma, so they must be a non-empty list of "name":value pairs with no comma at either end, or
// the text is no JSON.
QByteArray tpv(const QByteArray &fields)
{
    return "{\"class\":\"TPV\",\"device\":\"/dev/ttyUSB0\"," + fields + "}";
}

// A peer that speaks gpsd's side of the protocol as far as a test needs: it greets, records
// what the client writes and sends what the test gives it.
class FakeGpsd : public QObject
{
public:
    // Port 0 lets the system pick a free port, which port() then tells. A fixed port lets a test
    // put a peer where a client is already trying to connect. Whether listening worked is not told
    // here; isListening() tells it.
    explicit FakeGpsd(quint16 port = 0)
    {
        server.listen(QHostAddress::LocalHost, port);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One newConnection may stand for several waiting sockets, so they are taken until
            // none is left. The newest becomes the client; older ones stay with the server.
            while (QTcpSocket *next = server.nextPendingConnection()) {
                client = next;
                client->write("{\"class\":\"VERSION\",\"release\":\"3.22\",\"proto_major\":3,"
                              "\"proto_minor\":14}\r\n");
                // The socket is captured as next, not read through client: by the time bytes
                // arrive, client may already point to a later connection, and the bytes must be
                // read from the socket they came on.
                connect(client, &QTcpSocket::readyRead, this,
                        [this, next] { received += next->readAll(); });
            }
        });
    }
    quint16 port() const { return server.serverPort(); }
    bool isListening() const { return server.isListening(); }
    // True as soon as there has been a client, even if it has hung up since, because the pointer
    // is not cleared on disconnection. To see a second connection, compare client with a copy
    // taken earlier or look at its state.
    bool waitForClient()
    {
        return QTest::qWaitFor([this] { return !client.isNull(); }, 3000);
    }
    // Needs a client, so waitForClient() comes first. The flush hands the bytes to the system now,
    // before the event loop turns again.
    void send(const QByteArray &data)
    {
        client->write(data);
        client->flush();
    }
    // Plays a gpsd that goes away: abort() drops the connection without waiting for unsent data,
    // and closing the server frees the port, so further attempts are refused until another peer
    // listens there.
    void close()
    {
        if (client)
            client->abort();
        server.close();
    }

    // Gathers what was written over every connection of this peer. A test that waits for the same
    // message a second time must clear it first or count the occurrences.
    QByteArray received;
    // The sockets are children of the server, so this turns null when the server deletes them
    // instead of dangling. Copies of it let a test tell a new connection from the old one.
    QPointer<QTcpSocket> client;

private:
    // Declared last and so destroyed first: its sockets go with it while the members their
    // handlers write to still exist.
    QTcpServer server;
};

// Two NaNs count as equal and a NaN never equals a number, so the tables can write NaN for a value
// that must be absent. For degrees of latitude the default tolerance is about 1 cm on the ground.
bool near(double a, double b, double tolerance = 1e-7)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::abs(a - b) <= tolerance;
}

} // namespace

// Qt Test runs init() and cleanup() around each test and around each row of a data table, so no
// row sees the settings or the window of another. Some tests drive QsShopGps alone; others make
// the whole window and reach into it through the probe.
class TstGpsd : public QObject
{
    Q_OBJECT

public:
    explicit TstGpsd(TestHome &home)
        : home(home)
    {
    }

private slots:
    void init();
    void cleanup();

    // gpsd's reports
    void reportToPosition_data();
    void reportToPosition();
    void reportTimeIsKeptOrSupplied();
    void valuesPastBoundsAreLeftOut_data();
    void valuesPastBoundsAreLeftOut();
    void lineReader_data();
    void lineReader();
    void address_data();
    void address();

    // Our client against a local peer
    void watchIsAskedAndBrokenReportsAreDropped();
    void requestTimesOutAndIsPassedOn();
    void refusedIsToldThenReconnects();
    void updatesKeepToTheInterval();
    void floodKeepsTheLoopTurningAndTheNewestWins();
    void absurdAccuracyIsNotShown();
    void watchRestsPastThirtySeconds_data();
    void watchRestsPastThirtySeconds();
    void trackingRestsGpsdFarFromStores();

    // Debian's gpsd
    void walkWithGpsdEndsInReminder();
    void restartedGpsdResumes();
    void restedWatchIsServedAgain();

private:
    bool startDaemon(GpsdDaemon &daemon);
    void seedOneStore();

    TestHome &home;
    // Owned by the test and deleted in cleanup(). Both pointers stay null in tests that need no
    // window.
    ShopWindow *window = nullptr;
    ShopWindowProbe *probe = nullptr;
};

// The wiped home and the made-up source name keep a test from inheriting the source of the one
// before. A test that goes by the setting must put its own in before it calls QsShopGps::init() or
// shows the window.
void TstGpsd::init()
{
    home.wipe();
    Nmea::setPositionSource(QStringLiteral("no-source-chosen-by-this-test"));
}

// Runs after a failed test too, where a QVERIFY has returned early, so it must cope with a window
// and no probe, or neither; deleting null does nothing. The probe goes first because it was made
// on the window. The pointers are set back to null, or the next cleanup() would delete them again.
void TstGpsd::cleanup()
{
    delete probe;
    probe = nullptr;
    delete window;
    window = nullptr;
}

// Each row holds one report and what must come of it. Where usable is false the numbers are
// fillers: reportToPosition() returns before it compares them.
void TstGpsd::reportToPosition_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("altitude"); // NaN: none
    QTest::addColumn<double>("accuracy"); // NaN: unknown

    const double none = qQNaN();
    // The two heights differ, 60 above the ellipsoid and 20 above the sea, so the expected 20
    // shows which of them is taken.
    QTest::newRow("3D fix") << tpv("\"mode\":3,\"time\":\"2024-06-01T12:00:00.000Z\","
                                   "\"lat\":59.9,\"lon\":10.7,\"altHAE\":60.0,\"altMSL\":20.0,"
                                   "\"alt\":20.0,\"eph\":17.1")
                            << true << 59.9 << 10.7 << 20.0 << 17.1;
    QTest::newRow("older gpsd: alt only")
        << tpv("\"mode\":3,\"lat\":-33.9,\"lon\":-70.6,\"alt\":550.5") << true << -33.9 << -70.6
        << 550.5 << none;
    // Mode 2 means the height is not to be relied on, so the 500 m are ignored although they are
    // there. With no eph the accuracy is put together from its east and north parts: the root of
    // 3² + 4² is 5.
    QTest::newRow("2D fix has no height")
        << tpv("\"mode\":2,\"lat\":48.1,\"lon\":11.5,\"alt\":500.0,\"epx\":3.0,\"epy\":4.0") << true
        << 48.1 << 11.5 << none << 5.0;
    // A bad side value costs only itself: the place is good, so the fix stands and just the height
    // is missing.
    QTest::newRow("absurd height left out")
        << tpv("\"mode\":3,\"lat\":48.1,\"lon\":11.5,\"altMSL\":9e9") << true << 48.1 << 11.5
        << none << none;
    QTest::newRow("negative error left out")
        << tpv("\"mode\":3,\"lat\":48.1,\"lon\":11.5,\"eph\":-1") << true << 48.1 << 11.5 << none
        << none;
    QTest::newRow("error past the Earth left out")
        << tpv("\"mode\":3,\"lat\":48.1,\"lon\":11.5,\"eph\":1e308") << true << 48.1 << 11.5 << none
        << none;
    // An eph out of bounds counts as a missing one, so the parts 3 and 4 are used in its place and
    // give 5.
    QTest::newRow("error past the Earth, its parts kept")
        << tpv("\"mode\":3,\"lat\":48.1,\"lon\":11.5,\"eph\":1e308,\"epx\":3,\"epy\":4") << true
        << 48.1 << 11.5 << none << 5.0;
    // Joined exactly, the two parts make about 1.4e308, which still fits a double. Looking for
    // infinity alone would therefore not be enough; the result needs a bound.
    QTest::newRow("parts past the Earth left out")
        << tpv("\"mode\":3,\"lat\":48.1,\"lon\":11.5,\"epx\":1e308,\"epy\":1e308") << true << 48.1
        << 11.5 << none << none;
    QTest::newRow("height of 1e308 left out")
        << tpv("\"mode\":3,\"lat\":48.1,\"lon\":11.5,\"altMSL\":1e308,\"eph\":20") << true << 48.1
        << 11.5 << none << 20.0;
    // The limits themselves are valid places: -90 and 180 pass, while 91 and -181 further down do
    // not.
    QTest::newRow("edges of the globe")
        << tpv("\"mode\":2,\"lat\":-90,\"lon\":180") << true << -90.0 << 180.0 << none << none;

    QTest::newRow("garbage") << QByteArray("$GPGGA,not json at all") << false << 0.0 << 0.0 << none
                             << none;
    QTest::newRow("truncated json") << QByteArray("{\"class\":\"TPV\",\"mode\":3,\"lat\":59.")
                                    << false << 0.0 << 0.0 << none << none;
    QTest::newRow("json array") << QByteArray("[1,2,3]") << false << 0.0 << 0.0 << none << none;
    // The mode decides, not whether coordinates are there: a report without a fix may still carry
    // numbers.
    QTest::newRow("no fix") << tpv("\"mode\":1,\"lat\":59.9,\"lon\":10.7") << false << 0.0 << 0.0
                            << none << none;
    QTest::newRow("mode unknown") << tpv("\"mode\":0") << false << 0.0 << 0.0 << none << none;
    // A missing mode is treated like no fix, even with a good latitude and longitude beside it.
    QTest::newRow("mode missing") << tpv("\"lat\":59.9,\"lon\":10.7") << false << 0.0 << 0.0 << none
                                  << none;
    QTest::newRow("latitude 91") << tpv("\"mode\":3,\"lat\":91,\"lon\":10.7") << false << 0.0 << 0.0
                                 << none << none;
    QTest::newRow("longitude -181")
        << tpv("\"mode\":2,\"lat\":1,\"lon\":-181") << false << 0.0 << 0.0 << none << none;
    // A number written as JSON text is not converted; the report is refused.
    QTest::newRow("latitude as text")
        << tpv("\"mode\":2,\"lat\":\"59.9\",\"lon\":10.7") << false << 0.0 << 0.0 << none << none;
    // Read as 0, the missing longitude would give a believable place on the Greenwich meridian, so
    // missing has to be told from zero.
    QTest::newRow("longitude missing")
        << tpv("\"mode\":3,\"lat\":59.9") << false << 0.0 << 0.0 << none << none;
    // Sound JSON of another class, which gpsd sends in between; it must be passed over without
    // giving a position.
    QTest::newRow("sky report") << QByteArray(
        "{\"class\":\"SKY\",\"satellites\":[{\"PRN\":1,\"used\":true}]}")
                                << false << 0.0 << 0.0 << none << none;
}

// Parses the row's line directly, with no socket and no event loop. Absent values are turned into
// NaN so that near() can compare them with the table.
void TstGpsd::reportToPosition()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, usable);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, altitude);
    QFETCH(double, accuracy);

    const std::optional<QGeoPositionInfo> info = Gpsd::positionFromReport(line);
    QCOMPARE(info.has_value(), usable);
    if (!usable)
        return;
    QVERIFY(info->isValid());
    QVERIFY(near(info->coordinate().latitude(), latitude));
    QVERIFY(near(info->coordinate().longitude(), longitude));
    QVERIFY2(near(info->coordinate().altitude(), altitude),
             qPrintable(QString::number(info->coordinate().altitude())));
    // A missing accuracy is an absent attribute, not a zero, which would claim a perfect fix. It
    // becomes NaN here for the comparison.
    const double gotAccuracy = info->hasAttribute(QGeoPositionInfo::HorizontalAccuracy)
        ? info->attribute(QGeoPositionInfo::HorizontalAccuracy)
        : qQNaN();
    QVERIFY2(near(gotAccuracy, accuracy), qPrintable(QString::number(gotAccuracy)));
}

void TstGpsd::reportTimeIsKeptOrSupplied()
{
    // A replayed log keeps its own old time: nothing may judge a fix by it.
    const auto replayed = Gpsd::positionFromReport(
        tpv("\"mode\":2,\"time\":\"2024-06-01T12:00:05.250Z\",\"lat\":1,\"lon\":2"));
    QVERIFY(replayed);
    // The fraction has to survive as well: .250 is 250 ms, and the Z makes the time UTC.
    QCOMPARE(replayed->timestamp(), QDateTime(QDate(2024, 6, 1), QTime(12, 0, 5, 250), Qt::UTC));

    const QDateTime before = QDateTime::currentDateTimeUtc();
    const auto untimed = Gpsd::positionFromReport(tpv("\"mode\":2,\"lat\":1,\"lon\":2"));
    QVERIFY(untimed);
    // QGeoPositionInfo is valid only with a valid time, so a report without one needs a time
    // supplied or the fix would be lost further on.
    QVERIFY(untimed->isValid());
    // The supplied time must lie between the two readings of the clock, with a second of slack on
    // either side.
    QVERIFY(untimed->timestamp() >= before.addSecs(-1));
    QVERIFY(untimed->timestamp() <= QDateTime::currentDateTimeUtc().addSecs(1));
}

// The attribute travels as an int and is cast back in the test. The rows pair believable values
// with ones past the bounds; in both cases the fix itself must survive.
void TstGpsd::valuesPastBoundsAreLeftOut_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<int>("attribute");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("kept");

    const int speed = QGeoPositionInfo::GroundSpeed;
    const int vertical = QGeoPositionInfo::VerticalAccuracy;
    const int direction = QGeoPositionInfo::Direction;
    QTest::newRow("walking speed") << QByteArray("speed") << speed << 1.4 << true;
    QTest::newRow("airliner speed") << QByteArray("speed") << speed << 250.0 << true;
    QTest::newRow("speed of 1e308") << QByteArray("speed") << speed << 1e308 << false;
    // Not a broken number like 1e308 but a plain finite one: the limit for speed lies somewhere
    // between 250 and 5000 m/s.
    QTest::newRow("faster than receivers report")
        << QByteArray("speed") << speed << 5000.0 << false;
    QTest::newRow("height error") << QByteArray("epv") << vertical << 12.0 << true;
    QTest::newRow("height error of 1e308") << QByteArray("epv") << vertical << 1e308 << false;
    QTest::newRow("heading") << QByteArray("track") << direction << 359.5 << true;
    QTest::newRow("heading past a turn") << QByteArray("track") << direction << 1e300 << false;
}

void TstGpsd::valuesPastBoundsAreLeftOut()
{
    QFETCH(QByteArray, field);
    QFETCH(int, attribute);
    QFETCH(double, value);
    QFETCH(bool, kept);

    const auto key = QGeoPositionInfo::Attribute(attribute);
    // Seventeen significant digits carry a double through text unchanged, so the parser judges
    // exactly the table's value.
    const auto fromGpsd
        = Gpsd::positionFromReport(tpv("\"mode\":3,\"lat\":48.1,\"lon\":11.5,\"" + field
                                       + "\":" + QByteArray::number(value, 'g', 17)));
    QVERIFY(fromGpsd);
    QCOMPARE(fromGpsd->hasAttribute(key), kept);

    // The same from any other source, through the slot every source reaches; its height of
    // 1e308 m goes too.
    QGeoPositionInfo fix(QGeoCoordinate(48.1, 11.5, 1e308), QDateTime::currentDateTimeUtc());
    fix.setAttribute(key, value);
    QsShopGps gps;
    QSignalSpy positions(&gps, &QsShopGps::coordinateUpdated);
    // The slot is called directly, so the signal has already been counted on the next line without
    // the event loop turning.
    gps.positionUpdated(fix);
    QCOMPARE(positions.count(), 1);
    QCOMPARE(gps.lastPositionInfo().hasAttribute(key), kept);
    // coordinateUpdated carries longitude, latitude and height in that order; argument 2 is the
    // height, NaN when there is none.
    QVERIFY(std::isnan(positions.first().at(2).toDouble()));
}

// The chunks are fed one by one, as a socket might deliver them. The lines are those expected from
// all chunks together, and dropped counts the overlong ones.
void TstGpsd::lineReader_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<int>("dropped");

    using Lines = QList<QByteArray>;
    // One byte over the limit and exactly at it, so that a limit off by one shows in one of the
    // rows below.
    const QByteArray big(Gpsd::maxLineLength + 1, 'x');
    const QByteArray fits(Gpsd::maxLineLength, 'y');
    QTest::newRow("two lines, CR LF") << Lines { "a\r\nb\r\n" } << Lines { "a", "b" } << 0;
    QTest::newRow("line in pieces")
        << Lines { "{\"cla", "ss\":", "1}\n" } << Lines { "{\"class\":1}" } << 0;
    // The "b" has no line end yet. It is neither given out nor counted as dropped, since the rest
    // may still come.
    QTest::newRow("unfinished line waits") << Lines { "a\nb" } << Lines { "a" } << 0;
    // Blank lines, with or without a CR, vanish without adding to the dropped count.
    QTest::newRow("empty lines skipped") << Lines { "\n\r\n\na\n" } << Lines { "a" } << 0;
    QTest::newRow("longest line kept") << Lines { fits + "\n" } << Lines { fits } << 0;
    // Dropping ends at the line end: the next line is read normally although it came in the same
    // chunk.
    QTest::newRow("overlong line dropped, next kept")
        << Lines { big + "\nnext\n" } << Lines { "next" } << 1;
    // The limit holds also when the flood comes in small pieces and never ends its line.
    QTest::newRow("overlong line in pieces")
        << Lines { big.left(5000), big.mid(5000), "tail", "\nafter\n" } << Lines { "after" } << 1;
}

void TstGpsd::lineReader()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(int, dropped);

    // One reader serves all chunks of a row because it keeps the unfinished line between calls.
    // feed() returns just the lines that this chunk completed, so they are added up.
    Gpsd::LineReader reader;
    QList<QByteArray> got;
    for (const QByteArray &chunk : chunks)
        got += reader.feed(chunk);
    QCOMPARE(got, lines);
    QCOMPARE(int(reader.droppedLines()), dropped);
}

// An empty host with port 0 stands for a setting that must be refused.
void TstGpsd::address_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");

    QTest::newRow("default") << "gpsd"
                             << "127.0.0.1" << 2947;
    QTest::newRow("host and port") << "gpsd://10.0.0.5:3000"
                                   << "10.0.0.5" << 3000;
    QTest::newRow("host only") << "gpsd://gps.local"
                               << "gps.local" << 2947;
    // The brackets only keep the colons of the address apart from the one before the port, so the
    // host comes out without them.
    QTest::newRow("IPv6") << "gpsd://[::1]:2948"
                          << "::1" << 2948;
    QTest::newRow("blanks around") << "  gpsd://localhost:2947 "
                                   << "localhost" << 2947;
    // Ports end at 65535. Cut down to 16 bits, 70000 would quietly become 4464, another port
    // altogether, so the range has to be checked first.
    QTest::newRow("port too large") << "gpsd://localhost:70000"
                                    << "" << 0;
    QTest::newRow("port zero") << "gpsd://localhost:0"
                               << "" << 0;
    QTest::newRow("no host") << "gpsd://:2947"
                             << "" << 0;
    // A path is refused rather than ignored, so a setting that means more than host and port is
    // not half obeyed.
    QTest::newRow("a path") << "gpsd://localhost:2947/dev/ttyUSB0"
                            << "" << 0;
    QTest::newRow("other scheme") << "http://localhost:2947"
                                  << "" << 0;
}

void TstGpsd::address()
{
    QFETCH(QString, setting);
    QFETCH(QString, host);
    QFETCH(int, port);

    const Gpsd::Address address = Gpsd::addressFromSetting(setting);
    QCOMPARE(address.host, host);
    QCOMPARE(int(address.port), port);
    QCOMPARE(address.isValid(), port != 0);
    // The wrapper makes no source from an unusable address.
    const PositionSourceChoice choice = parsePositionSource(setting);
    // Only settings that parsePositionSource() gives to the gpsd plugin are checked here. For
    // those, empty parameters and an unusable address must go together.
    if (choice.plugin == QLatin1String("gpsd"))
        QCOMPARE(choice.parameters.isEmpty(), !address.isValid());
}

// Sends four broken or useless reports and then a good one over the same connection. Exactly one
// position and no failure shows that bad input is dropped quietly and does not end the connection.
void TstGpsd::watchIsAskedAndBrokenReportsAreDropped()
{
    FakeGpsd peer;
    QVERIFY(peer.isListening());
    Nmea::setPositionSource(QStringLiteral("gpsd://127.0.0.1:%1").arg(peer.port()));
    QsShopGps gps;
    QSignalSpy positions(&gps, &QsShopGps::coordinateUpdated);
    QSignalSpy failures(&gps, &QsShopGps::sourceFailed);
    gps.init();
    QVERIFY(gps.isAvailable());
    gps.startUpdates();
    QVERIFY(peer.waitForClient());
    // Until this arrives gpsd says nothing but its version.
    QTRY_COMPARE(peer.received, QByteArray("?WATCH={\"enable\":true,\"json\":true}\n"));

    // Neither JSON nor valid UTF-8.
    peer.send("garbage \xff\xfe that no gpsd sends\r\n");
    peer.send(tpv("\"mode\":1,\"lat\":59.9,\"lon\":10.7") + "\r\n");
    peer.send(tpv("\"mode\":3,\"lat\":91,\"lon\":10.7") + "\r\n");
    // Twice the longest line allowed: the line reader must throw it away and still find the start
    // of the good report after it.
    peer.send(QByteArray(Gpsd::maxLineLength * 2, '{') + "\r\n");
    peer.send(tpv("\"mode\":3,\"lat\":59.91,\"lon\":10.71,\"altMSL\":12.5,\"eph\":8") + "\r\n");
    QTRY_COMPARE(positions.count(), 1);
    const QList<QVariant> fix = positions.takeFirst();
    QVERIFY(near(fix.at(0).toDouble(), 10.71));
    QVERIFY(near(fix.at(1).toDouble(), 59.91));
    QVERIFY(near(fix.at(2).toDouble(), 12.5));
    QCOMPARE(gps.lastPosition().horizontalAccuracy, 8.0);
    QVERIFY(gps.lastPositionAge() >= 0);
    // A bad report is not a failed source: sourceFailed is kept for the connection itself, as in
    // refusedIsToldThenReconnects().
    QVERIFY(failures.isEmpty());

    // Stopping lets gpsd know, and leaves.
    peer.received.clear();
    gps.stopUpdates();
    QTRY_VERIFY(peer.received.contains("?WATCH={\"enable\":false}"));
    // The peer never hangs up here, so its socket becomes unconnected only because the client
    // left.
    QTRY_COMPARE(peer.client->state(), QAbstractSocket::UnconnectedState);
}

// A silent peer lets the first request run out; the second is then answered. The timeout is cut to
// 300 ms to keep the test short.
void TstGpsd::requestTimesOutAndIsPassedOn()
{
    FakeGpsd peer;
    auto *source = new GpsdPositionSource(QStringLiteral("127.0.0.1"), peer.port());
    source->setDefaultRequestTimeout(300);
    QsShopGps gps;
    gps.setSource(source);
    QSignalSpy timeouts(&gps, &QsShopGps::coordinateRequestTimeout);
    QSignalSpy positions(&gps, &QsShopGps::coordinateUpdated);

    gps.requestUpdate();
    QVERIFY(peer.waitForClient());
    QTRY_COMPARE(timeouts.count(), 1);
    QVERIFY(positions.isEmpty());

    // The next request is answered by the next fix, and only one position comes of it.
    gps.requestUpdate();
    // The socket kept from the first request may have closed by now, and reports written to it
    // would be lost, so this waits for a live one.
    QTRY_VERIFY(peer.client && peer.client->state() == QAbstractSocket::ConnectedState);
    QTRY_VERIFY(peer.received.contains("?WATCH"));
    peer.send(tpv("\"mode\":2,\"lat\":1.5,\"lon\":2.5") + "\n"
              + tpv("\"mode\":2,\"lat\":1.6,\"lon\":2.6") + "\n");
    QTRY_COMPARE(positions.count(), 1);
    // Longer than the 300 ms timeout, so a late timeout from the answered request or a second
    // position would show up in the counts below.
    QTest::qWait(400);
    QCOMPARE(positions.count(), 1);
    QCOMPARE(timeouts.count(), 1);
    // Both came in one piece: the newer one answers.
    QVERIFY(near(positions.first().at(1).toDouble(), 1.6));
}

// Walks through three states of the connection: nobody listening, a peer that turns up later, and
// one that goes away and is replaced. The client is never told to try again; it must do so by
// itself.
void TstGpsd::refusedIsToldThenReconnects()
{
    // The probe server is given a free port and lets it go at the end of the block. That leaves a
    // port number on which nobody listens, so connecting is refused.
    quint16 port = 0;
    {
        QTcpServer probePort;
        QVERIFY(probePort.listen(QHostAddress::LocalHost));
        port = probePort.serverPort();
    }
    Nmea::setPositionSource(QStringLiteral("gpsd://127.0.0.1:%1").arg(port));
    QsShopGps gps;
    QSignalSpy failures(&gps, &QsShopGps::sourceFailed);
    QSignalSpy positions(&gps, &QsShopGps::coordinateUpdated);
    gps.init();
    auto *source = gps.findChild<GpsdPositionSource *>();
    QVERIFY(source);
    source->setReconnectDelays(50, 200);
    // startUpdates() sets an interval on the source, 3000 ms unless another is wanted, so the 0
    // below has to come after it.
    gps.startUpdates();
    // Every report counts here, not one per interval.
    source->setUpdateInterval(0);
    QTRY_VERIFY(!failures.isEmpty());
    QCOMPARE(failures.first().first().toString(),
             QStringLiteral("Positions from gpsd at 127.0.0.1:%1 failed: Connection refused.")
                 .arg(port));
    // Refused gives AccessError; a connection that was open and then lost gives ClosedError
    // further down.
    QCOMPARE(source->error(), QGeoPositionInfoSource::AccessError);

    // gpsd comes up later on its port: the client finds it by itself.
    FakeGpsd peer(port);
    QVERIFY(peer.isListening());
    QVERIFY(peer.waitForClient());
    QTRY_VERIFY(peer.received.contains("?WATCH"));
    peer.send(tpv("\"mode\":2,\"lat\":3.5,\"lon\":4.5") + "\n");
    QTRY_COMPARE(positions.count(), 1);

    // And once more when it goes away and comes back.
    failures.clear();
    // Also frees the port, which the next peer needs.
    peer.close();
    QTRY_VERIFY(!failures.isEmpty());
    QCOMPARE(source->error(), QGeoPositionInfoSource::ClosedError);
    FakeGpsd again(port);
    QVERIFY(again.isListening());
    QVERIFY(again.waitForClient());
    QTRY_VERIFY(again.received.contains("?WATCH"));
    again.send(tpv("\"mode\":2,\"lat\":3.6,\"lon\":4.6") + "\n");
    // The first peer's position is still in the list, so the second peer's makes two.
    QTRY_VERIFY(positions.count() >= 2);
}

void TstGpsd::updatesKeepToTheInterval()
{
    FakeGpsd peer;
    auto *source = new GpsdPositionSource(QStringLiteral("127.0.0.1"), peer.port());
    QsShopGps gps;
    gps.setSource(source);
    QSignalSpy positions(&gps, &QsShopGps::coordinateUpdated);
    gps.startUpdates();
    // The interval QsShopGps sets when none is wanted; the waits below are reckoned from it.
    QCOMPARE(source->updateInterval(), 3000);
    QVERIFY(peer.waitForClient());
    QTRY_VERIFY(peer.received.contains("?WATCH"));
    // gpsd reports every second; three in a row give one position per interval, and the newest
    // of them is not lost: it comes when the interval is up, if it did not come first.
    for (int i = 0; i < 3; ++i)
        peer.send(tpv("\"mode\":2,\"lat\":5." + QByteArray::number(i) + ",\"lon\":6") + "\n");
    // Latitudes 5.0, 5.1 and 5.2 were sent. If they arrive together, 5.2 comes at once; if 5.0
    // comes first, 5.2 must follow when the 3 s are up. Both ways one position is there soon and
    // no second within 300 ms.
    QTRY_COMPARE(positions.count(), 1);
    QTest::qWait(300);
    QCOMPARE(positions.count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(near(positions.last().at(1).toDouble(), 5.2), 4000);
    QTest::qWait(300);
    // Two at most: 5.1 must not come out on its own between the others.
    QVERIFY(positions.count() <= 2);
}

// Two things have to hold under 200 MiB of reports: the event loop keeps turning, and the last
// report is neither lost nor stuck behind the old ones. Its place is far from the repeated one, so
// the two cannot be mistaken for each other.
void TstGpsd::floodKeepsTheLoopTurningAndTheNewestWins()
{
    // Far more reports than anyone uses, then a last one that differs.
    GpsdFlood flood(tpv("\"mode\":2,\"lat\":10.0,\"lon\":20.0,\"eph\":5"), 200LL * 1024 * 1024,
                    tpv("\"mode\":2,\"lat\":45.5,\"lon\":-3.25,\"eph\":7"));
    QVERIFY(flood.port() != 0);
    auto *source = new GpsdPositionSource(QStringLiteral("127.0.0.1"), flood.port());
    QsShopGps gps;
    gps.setSource(source);
    QSignalSpy positions(&gps, &QsShopGps::coordinateUpdated);
    gps.startUpdates();
    source->setUpdateInterval(1000);
    QTRY_VERIFY(flood.bytesSent() > 0);

    // A timer due while the flood is on keeps firing while it is on: the loop is never held
    // for long. (Reading the whole flood in one go held it for a second at a time.)
    QElapsedTimer flooding;
    flooding.start();
    int firedDuringFlood = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&] {
        // Firings after the end are not counted, since they would hide a loop that stood still
        // during the flood.
        if (!flood.finished())
            ++firedDuringFlood;
    });
    tick.start(20);
    QTRY_VERIFY_WITH_TIMEOUT(flood.finished(), 120000);
    const qint64 floodMs = flooding.elapsed();
    tick.stop();
    // Asks for about one firing in 250 ms, far fewer than the 20 ms timer could give, so a busy
    // machine does not fail it. A flood of 2000 ms needs 1 + 8 = 9 firings out of some 100
    // possible.
    QVERIFY2(firedDuringFlood >= 1 + floodMs / 250,
             qPrintable(QStringLiteral("a 20 ms timer fired %1 times in a %2 ms flood")
                            .arg(firedDuringFlood)
                            .arg(floodMs)));
    // The last report is the newest fix: it is the one delivered, within an interval.
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty() && near(positions.last().at(1).toDouble(), 45.5),
                             3000);
    QVERIFY(near(positions.last().at(0).toDouble(), -3.25));
}

void TstGpsd::absurdAccuracyIsNotShown()
{
    FakeGpsd peer;
    QVERIFY(peer.isListening());
    // The settings go in before the window is shown, because with GPS on it makes its source at
    // the start.
    QsSettings::instance().setPositionSource(
        QStringLiteral("gpsd://127.0.0.1:%1").arg(peer.port()));
    QsSettings::instance().setGpsEnabled(true);
    window = UiDriver::showWindow();
    QVERIFY(window);
    probe = new ShopWindowProbe(*window);
    CLICK(window, "mainOptionsButton");
    probe->gps()->requestUpdate();
    QVERIFY(peer.waitForClient());
    QTRY_VERIFY(peer.received.contains("?WATCH"));

    // A broken receiver's error of 1e308 m is no accuracy at all.
    peer.send(tpv("\"mode\":3,\"lat\":59.9,\"lon\":10.7,\"epx\":1e308,\"epy\":1e308,"
                  "\"eph\":1e308,\"speed\":1e308")
              + "\r\n");
    // The age is negative until a position has arrived, so this waits for the first one.
    QTRY_VERIFY(probe->gps()->lastPositionAge() >= 0);
    QCOMPARE(probe->labelText("lastPositionLabel"),
             QStringLiteral("Last position: 0 s ago, accuracy unknown."));

    probe->gps()->requestUpdate();
    QTRY_VERIFY(peer.client && peer.client->state() == QAbstractSocket::ConnectedState);
    // The text is still there from the first request, so finding it once proves nothing; the
    // second occurrence belongs to this request.
    QTRY_VERIFY(peer.received.count("?WATCH={\"enable\":true") >= 2);
    peer.send(tpv("\"mode\":3,\"lat\":59.9,\"lon\":10.7,\"eph\":12.4") + "\r\n");
    QTRY_COMPARE(probe->labelText("lastPositionLabel"),
                 QStringLiteral("Last position: 0 s ago, accurate to ±12 m."));
}

// The two rows stand on either side of the limit: at exactly 30 s the watch is kept open, and
// above that it is closed between fixes.
void TstGpsd::watchRestsPastThirtySeconds_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("rests");
    QTest::newRow("30 s: the watch stays") << 30000 << false;
    QTest::newRow("31 s: closed between fixes") << 31000 << true;
}

void TstGpsd::watchRestsPastThirtySeconds()
{
    QFETCH(int, interval);
    QFETCH(bool, rests);
    FakeGpsd peer;
    auto *source = new GpsdPositionSource(QStringLiteral("127.0.0.1"), peer.port());
    QsShopGps gps;
    gps.setSource(source);
    QSignalSpy positions(&gps, &QsShopGps::coordinateUpdated);
    // Given before startUpdates(), so the source starts with this interval and not with the usual
    // 3000 ms.
    gps.setWantedInterval(interval);
    gps.startUpdates();
    QCOMPARE(source->updateInterval(), interval);
    QVERIFY(peer.waitForClient());
    QTRY_VERIFY(peer.received.contains("?WATCH={\"enable\":true"));
    peer.send(tpv("\"mode\":2,\"lat\":5.0,\"lon\":6") + "\n");
    QTRY_COMPARE(positions.count(), 1);
    if (!rests) {
        // Closing follows right after a fix when it happens at all, so half a second without it is
        // enough to tell.
        QTest::qWait(500);
        QVERIFY(!source->isResting());
        QVERIFY(!peer.received.contains("\"enable\":false"));
        QCOMPARE(peer.client->state(), QAbstractSocket::ConnectedState);
        return;
    }

    // Right after the fix gpsd is told and left, so it may let the receiver sleep.
    QTRY_VERIFY(peer.received.contains("?WATCH={\"enable\":false}"));
    QTRY_COMPARE(peer.client->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(source->isResting());
    // The watch opens again the lead before the next fix is due: here 0.3 s from now.
    const QPointer<QTcpSocket> rested = peer.client;
    // Makes the wait for a new watch below see the second connection's request, not the one left
    // from the first.
    peer.received.clear();
    source->setWakeLead(interval - 300);
    // The peer keeps its old socket, so a different pointer can only be a new connection.
    QTRY_VERIFY(peer.client != rested);
    QTRY_VERIFY(peer.received.contains("?WATCH={\"enable\":true"));
    QVERIFY(!source->isResting());
    // A fix before its time waits for it; a shorter interval lets it out sooner.
    peer.send(tpv("\"mode\":2,\"lat\":5.1,\"lon\":6") + "\n");
    QTest::qWait(300);
    QCOMPARE(positions.count(), 1);
    gps.setWantedInterval(3000);
    // The shorter interval is counted from the last fix, so what remains is at most 3 s and 4 s is
    // time enough. With the old interval the fix would have been held for some 30 s.
    QTRY_COMPARE_WITH_TIMEOUT(positions.count(), 2, 4000);
    QVERIFY(near(positions.last().at(1).toDouble(), 5.1));
    // At 3 s the watch stays open after the fix.
    QTest::qWait(300);
    QVERIFY(!peer.received.contains("\"enable\":false"));
    QCOMPARE(peer.client->state(), QAbstractSocket::ConnectedState);
}

// The window's tracking: 5 km from the only store the watch rests for 2 min, and opens at once
// when the user looks at the tracked stores.
void TstGpsd::trackingRestsGpsdFarFromStores()
{
    FakeGpsd peer;
    QVERIFY(peer.isListening());
    // The store has to be in the database before the window opens it.
    seedOneStore();
    QsSettings::instance().setPositionSource(
        QStringLiteral("gpsd://127.0.0.1:%1").arg(peer.port()));
    QsSettings::instance().setGpsEnabled(true);
    window = UiDriver::showWindow();
    QVERIFY(window);
    probe = new ShopWindowProbe(*window);
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStartButton");
    QVERIFY(peer.waitForClient());
    QTRY_VERIFY(peer.received.contains("?WATCH={\"enable\":true"));
    // The receiver's times: the speed between fixes is reckoned by them.
    peer.send(tpv("\"mode\":3,\"time\":\"2026-06-01T12:00:00.000Z\",\"lat\":59.855,"
                  "\"lon\":10.7,\"eph\":6")
              + "\r\n");
    // 59.855 is 0.045 degrees south of the store at 59.9, which is about 5 km.
    QTRY_VERIFY(qAbs(probe->currentLatitude() - 59.855) < 1e-9);
    QCOMPARE(probe->gps()->updateInterval(), 120000);
    QTRY_VERIFY(peer.received.contains("?WATCH={\"enable\":false}"));
    QTRY_COMPARE(peer.client->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(probe->labelText("trackingStatusLabel").split(u'\n').last(),
             QStringLiteral("Next position in 120 s."));

    // Kept to tell the connection that looking at the stores opens from the one that has just been
    // closed.
    const QPointer<QTcpSocket> rested = peer.client;
    peer.received.clear();
    CLICK(window, "trackingViewButton");
    QCOMPARE(probe->page(), int(ShopWindow::TrackedStoresPage));
    QTRY_VERIFY(peer.client != rested);
    QTRY_VERIFY(peer.received.contains("?WATCH={\"enable\":true"));
    // By the receiver's clock this is 30 s after the first fix and 0.001 degrees, some 111 m,
    // further north: about 3.7 m/s, a believable speed.
    peer.send(tpv("\"mode\":3,\"time\":\"2026-06-01T12:00:30.000Z\",\"lat\":59.856,"
                  "\"lon\":10.7,\"eph\":6")
              + "\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(probe->currentLatitude() - 59.856) < 1e-9, 5000);
    // Time for a rest to begin after the fix, as it did on the tracking page; here it must not.
    QTest::qWait(200);
    QVERIFY(!peer.received.contains("\"enable\":false"));

    // Back on the tracking page, the distance decides again.
    CLICK(window, "trackedOkButton");
    // The store is still some 4.9 km away, so the watch is closed again without a new fix being
    // sent.
    QTRY_VERIFY(peer.received.contains("?WATCH={\"enable\":false}"));
    QTRY_COMPARE(peer.client->state(), QAbstractSocket::UnconnectedState);
}

// Returns a bool for the caller to check with QVERIFY, since a QVERIFY in a helper ends the helper
// and not the test. What the daemon said is put in the log, as the reason would otherwise be lost.
bool TstGpsd::startDaemon(GpsdDaemon &daemon)
{
    if (!daemon.start()) {
        qWarning("gpsd did not start: %s", qPrintable(daemon.output()));
        return false;
    }
    return true;
}

// Writes the database file directly, before there is a window. The baker stands at 59.9, 10.7, and
// the tests reckon their distances from there.
void TstGpsd::seedOneStore()
{
    // SQLite creates a missing file but not a missing directory.
    QDir().mkpath(home.path() + "/.kestrova");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "seed");
        db.setDatabaseName(home.databasePath());
        QVERIFY(db.open());
        KestrovaDb::createTables(db);
        QSqlQuery query(db);
        QVERIFY(query.exec("insert into magazin values (1, 'Baker', NULL, NULL)"));
        QVERIFY(query.exec("insert into gpscoord values (1, 59.9, 10.7, 0)"));
        QVERIFY(query.exec("insert into shoplist values (1, 'Bread', 1, 1)"));
        QVERIFY(query.exec("insert into purchase values (1, 'Rye loaf', 1, 1, 0)"));
    }
    // Must stay outside the block above: the database and the query have to be gone first, or Qt
    // warns that the connection is still in use.
    QSqlDatabase::removeDatabase("seed");
}

void TstGpsd::walkWithGpsdEndsInReminder()
{
    if (GpsdDaemon::program().isEmpty())
        QSKIP("gpsd is not installed (Debian package gpsd); scripts/test installs it");
    GpsdDaemon daemon;
    QVERIFY(startDaemon(daemon));
    seedOneStore();
    QsSettings::instance().setPositionSource(daemon.setting());
    QsSettings::instance().setGpsEnabled(true);
    window = UiDriver::showWindow();
    QVERIFY(window);
    probe = new ShopWindowProbe(*window);

    // The receiver reports once a second of its own time, faster here; the walk goes from
    // 278 m south of the baker, just outside its reminder distance, to 111 m south of it.
    double latitude = 59.8975;
    int second = 0;
    QTimer receiver;
    // The position is captured by reference, so a test moves the receiver by assigning to
    // latitude. Each fix gets the next second of the receiver's clock but is fed after 200 ms,
    // five times as fast as real time.
    connect(&receiver, &QTimer::timeout, this,
            [&] { daemon.feed(Nmea::fix(second++, latitude, 10.7, 20)); });
    receiver.start(200);

    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStartButton");
    QVERIFY(probe->trackingActive());
    // The tolerance is wider than elsewhere because NMEA writes degrees and minutes with a limited
    // number of decimals.
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(probe->currentLatitude() - 59.8975) < 1e-6, 10000);
    // At 278 m the walk has been seen by the window but must not have brought up the reminder yet.
    QCOMPARE(probe->page(), int(ShopWindow::TrackingPage));
    latitude = 59.899;
    QTRY_COMPARE_WITH_TIMEOUT(probe->page(), int(ShopWindow::ReminderPage), 15000);
    // Reckoned here with Qt's own distance instead of a fixed number, since the label shows two
    // decimals.
    const double metres = QGeoCoordinate(59.899, 10.7).distanceTo(QGeoCoordinate(59.9, 10.7));
    QCOMPARE(probe->labelText("reminderStoreLabel"),
             QStringLiteral("Baker (at %1 meters)").arg(metres, 0, 'f', 2));
}

// The same as refusedIsToldThenReconnects(), but with the real daemon: it is stopped and started
// again while the client goes on running.
void TstGpsd::restartedGpsdResumes()
{
    if (GpsdDaemon::program().isEmpty())
        QSKIP("gpsd is not installed (Debian package gpsd); scripts/test installs it");
    GpsdDaemon daemon;
    QVERIFY(startDaemon(daemon));
    // Remembered because the client goes on trying this port, and the daemon has to come back on
    // it.
    const quint16 port = daemon.port();
    Nmea::setPositionSource(daemon.setting());
    QsShopGps gps;
    QSignalSpy positions(&gps, &QsShopGps::coordinateUpdated);
    QSignalSpy failures(&gps, &QsShopGps::sourceFailed);
    gps.init();
    auto *source = gps.findChild<GpsdPositionSource *>();
    QVERIFY(source);
    source->setReconnectDelays(100, 400);
    gps.startUpdates();
    source->setUpdateInterval(0);

    double latitude = 59.9;
    int second = 0;
    QTimer receiver;
    connect(&receiver, &QTimer::timeout, this,
            [&] { daemon.feed(Nmea::fix(second++, latitude, 10.7, 20)); });
    receiver.start(200);
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), 10000);

    // The receiver stops first, so nothing is fed to a daemon that is gone.
    receiver.stop();
    daemon.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!failures.isEmpty(), 5000);
    // Cleared once the loss was reported and before the daemon is back, so whatever comes next is
    // from the restarted one.
    positions.clear();

    // Back on the same port, with the receiver somewhere else now.
    latitude = 60.1;
    QVERIFY2(daemon.start(port), qPrintable(daemon.output()));
    receiver.start(200);
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), 10000);
    // About 1 m of tolerance, for the rounding in NMEA. The old place is 0.2 degrees, some 22 km,
    // away, so an old fix would not pass.
    QVERIFY(near(positions.last().at(1).toDouble(), 60.1, 1e-5));
}

// Debian's gpsd takes our watch back after a rest and serves the receiver again.
void TstGpsd::restedWatchIsServedAgain()
{
    if (GpsdDaemon::program().isEmpty())
        QSKIP("gpsd is not installed (Debian package gpsd); scripts/test installs it");
    GpsdDaemon daemon;
    QVERIFY(startDaemon(daemon));
    Nmea::setPositionSource(daemon.setting());
    QsShopGps gps;
    QSignalSpy positions(&gps, &QsShopGps::coordinateUpdated);
    gps.init();
    auto *source = gps.findChild<GpsdPositionSource *>();
    QVERIFY(source);
    // Just past the 30 s up to which the watch is kept open, so the source rests after its first
    // fix.
    gps.setWantedInterval(31000);
    gps.startUpdates();

    double latitude = 59.9;
    int second = 0;
    QTimer receiver;
    connect(&receiver, &QTimer::timeout, this,
            [&] { daemon.feed(Nmea::fix(second++, latitude, 10.7, 20)); });
    receiver.start(200);
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), 10000);
    QTRY_VERIFY(source->isResting());
    // The receiver goes on reporting every 200 ms, so several more fixes reach gpsd during this
    // wait; none may come through while the watch is closed.
    QTest::qWait(500);
    QCOMPARE(positions.count(), 1);

    // Woken soon, with the receiver somewhere else by now.
    latitude = 60.1;
    positions.clear();
    // A lead of 30 s in an interval of 31 s puts the waking 1 s after the last fix, instead of
    // near the end of the interval.
    source->setWakeLead(30000);
    QTRY_VERIFY(!source->isResting());
    // Without the shorter interval the new fix would be held until the 31 s are up, longer than
    // the wait below.
    gps.setWantedInterval(1000);
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), 10000);
    QVERIFY(near(positions.last().at(1).toDouble(), 60.1, 1e-5));
}

KESTROVA_TEST_MAIN(TstGpsd)
#include "tst_gpsd.moc"
