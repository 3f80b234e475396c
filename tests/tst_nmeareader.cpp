// The bounded reader in front of Qt's NMEA parser: which sentences pass, how long lines and a
// flood are dropped, and the same through the program's own source over a local socket.
#include "nmeafeed.h"
#include "nmeareader.h"
#include "qsshopgps.h"
#include "testhome.h"

#include <QSignalSpy>
#include <QTcpSocket>

namespace {

QByteArray body(QByteArray sentence)
{
    // Nmea::sentence() adds '$', the checksum and CR LF; the check sees it without the line end.
    return Nmea::sentence(sentence).chopped(2);
}

} // namespace

class TstNmeaReader : public QObject
{
    Q_OBJECT

public:
    explicit TstNmeaReader(TestHome &) { }

private slots:
    void init();
    void sentenceForms_data();
    void sentenceForms();
    void linesPassWholeAndInOrder();
    void overlongLineIsDroppedAsItArrives();
    void unreadLinesStayBounded();
    void endlessLineFromReceiverCostsNothing();
    void malformedAnglesNeverReachTracking_data();
    void malformedAnglesNeverReachTracking();
};

void TstNmeaReader::init()
{
    Nmea::setPositionSource(QStringLiteral("no-source-chosen-by-this-test"));
}

void TstNmeaReader::sentenceForms_data()
{
    QTest::addColumn<QByteArray>("sentence");
    QTest::addColumn<bool>("acceptable");
    const QByteArray time = "120000.00";
    const auto rmc = [&](const QByteArray &lat, const QByteArray &lon) {
        return body("GPRMC," + time + ",A," + lat + ',' + lon + ",0.0,0.0,010624,,,A");
    };
    const auto gga = [&](const QByteArray &lat, const QByteArray &lon) {
        return body("GPGGA," + time + ',' + lat + ',' + lon + ",1,08,0.9,20.0,M,40.0,M,,");
    };
    QTest::newRow("rmc") << rmc("5954.0000,N", "01042.0000,E") << true;
    QTest::newRow("gga south west") << gga("3352.1280,S", "15112.5580,W") << true;
    QTest::newRow("gga without fix") << gga(",", ",") << true;
    QTest::newRow("no checksum") << QByteArray("$GPGLL,5954.00,N,01042.00,E,120000,A") << true;
    QTest::newRow("other sentence") << body("GPGSV,3,1,11,03,03,111,00") << true;
    QTest::newRow("pole") << rmc("9000.0000,N", "00000.0000,E") << true;
    QTest::newRow("date line") << gga("0000.0000,N", "18000.0000,W") << true;
    QTest::newRow("whole minutes only") << rmc("5954,N", "01042,E") << true;

    QTest::newRow("90 minutes of longitude") << rmc("5954.0000,N", "00990.0000,E") << false;
    QTest::newRow("60 minutes of latitude") << gga("5960.0000,N", "01042.0000,E") << false;
    QTest::newRow("past the pole") << rmc("9000.0100,N", "01042.0000,E") << false;
    QTest::newRow("past the date line") << gga("5954.0000,N", "18100.0000,E") << false;
    QTest::newRow("latitude with three degree digits")
        << rmc("05954.000,N", "01042.0000,E") << false;
    QTest::newRow("longitude with two degree digits") << rmc("5954.0000,N", "1042.0000,E") << false;
    QTest::newRow("letters in an angle") << gga("59x4.0000,N", "01042.0000,E") << false;
    QTest::newRow("sign in an angle") << gga("-5954.000,N", "01042.0000,E") << false;
    QTest::newRow("two points") << rmc("5954.00.0,N", "01042.0000,E") << false;
    QTest::newRow("hemisphere missing") << rmc("5954.0000,", "01042.0000,E") << false;
    QTest::newRow("wrong hemisphere") << rmc("5954.0000,E", "01042.0000,N") << false;
    QTest::newRow("angle missing") << gga(",N", "01042.0000,E") << false;
    QTest::newRow("hour 25") << body(
        "GPRMC,250000.00,A,5954.0000,N,01042.0000,E,0.0,0.0,010624,,,A")
                             << false;
    QTest::newRow("month 13") << body(
        "GPRMC,120000.00,A,5954.0000,N,01042.0000,E,0.0,0.0,011324,,,A")
                              << false;
    QTest::newRow("altitude not a number")
        << body("GPGGA,120000.00,5954.0000,N,01042.0000,E,1,08,0.9,2e5,M,40.0,M,,") << false;
    QByteArray damaged = rmc("5954.0000,N", "01042.0000,E");
    damaged[damaged.size() - 1] = damaged.back() == '0' ? '1' : '0';
    QTest::newRow("wrong checksum") << damaged << false;
    QTest::newRow("text after checksum") << rmc("5954.0000,N", "01042.0000,E") + "x" << false;
    QTest::newRow("control byte") << QByteArray("$GPGLL,5954.00,N,01042.00,E,12\x01"
                                                "0000,A")
                                  << false;
    QTest::newRow("high byte") << QByteArray("$GPGLL,5954.00,N,01042.00,E,1200\xff,A") << false;
    QTest::newRow("no dollar") << QByteArray("GPGLL,5954.00,N,01042.00,E,120000,A") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("lower-case address")
        << QByteArray("$gpgll,5954.00,N,01042.00,E,120000,A") << false;
}

void TstNmeaReader::sentenceForms()
{
    QFETCH(QByteArray, sentence);
    QFETCH(bool, acceptable);
    QCOMPARE(Nmea::isAcceptableSentence(sentence), acceptable);
}

void TstNmeaReader::linesPassWholeAndInOrder()
{
    NmeaLineReader reader(nullptr);
    QSignalSpy ready(&reader, &QIODevice::readyRead);
    const QByteArray first = Nmea::sentence("GPGLL,5954.00,N,01042.00,E,120000,A");
    const QByteArray second = Nmea::sentence("GPGLL,4807.00,N,01131.00,E,120001,A");
    // Split anywhere, a line is handed on only once it is whole; LF alone ends one too.
    reader.feed(first.left(10));
    QVERIFY(!reader.canReadLine());
    QCOMPARE(reader.bytesAvailable(), 0);
    reader.feed(first.mid(10) + "garbage line\r\n" + second.chopped(2));
    QCOMPARE(ready.count(), 1);
    reader.feed("\n");
    QCOMPARE(ready.count(), 2);
    QVERIFY(reader.canReadLine());
    QCOMPARE(reader.readLine(), first);
    QCOMPARE(reader.readLine(), second);
    QVERIFY(!reader.canReadLine());
    QCOMPARE(reader.droppedLines(), quint64(1));
}

void TstNmeaReader::overlongLineIsDroppedAsItArrives()
{
    NmeaLineReader reader(nullptr);
    const QByteArray good = Nmea::sentence("GPGLL,5954.00,N,01042.00,E,120000,A");
    // A valid sentence of exactly the limit passes (padded by a proprietary sentence's field).
    QByteArray atLimit = "PKST," + QByteArray(NmeaLineReader::maxLineLength - 9, 'a');
    atLimit = Nmea::sentence(atLimit);
    QCOMPARE(atLimit.size() - 2, NmeaLineReader::maxLineLength);
    reader.feed(atLimit);
    QCOMPARE(reader.readLine(), atLimit);
    // One byte more is dropped, and so is a line of 20 MB arriving in pieces, with the line
    // that starts after it kept.
    QByteArray over = "PKST," + QByteArray(NmeaLineReader::maxLineLength - 8, 'a');
    reader.feed(Nmea::sentence(over));
    QVERIFY(!reader.canReadLine());
    const QByteArray piece(64 * 1024, 'x');
    for (int i = 0; i < 320; ++i)
        reader.feed(piece);
    QCOMPARE(reader.bytesAvailable(), 0);
    reader.feed("\r\n" + good);
    QCOMPARE(reader.readLine(), good);
    QCOMPARE(reader.droppedLines(), quint64(2));
}

void TstNmeaReader::unreadLinesStayBounded()
{
    // Nobody reads: the parser stalled or was never started.
    NmeaLineReader reader(nullptr);
    const QByteArray line = Nmea::sentence("GPGLL,5954.00,N,01042.00,E,120000,A");
    const int lines = 10000;
    for (int i = 0; i < lines; ++i)
        reader.feed(line);
    QVERIFY(reader.bytesAvailable() <= NmeaLineReader::maxPending);
    QVERIFY(reader.bytesAvailable() > NmeaLineReader::maxPending - line.size() * 2);
    QVERIFY(reader.droppedLines() > 0);
    // What is kept are whole lines, readable as before.
    qint64 read = 0;
    while (reader.canReadLine()) {
        QCOMPARE(reader.readLine(), line);
        ++read;
    }
    QCOMPARE(read + qint64(reader.droppedLines()), qint64(lines));
}

// The feed writes 20 MB without a line end, then a fix: the fix arrives, and the reader never
// holds more than its bound.
void TstNmeaReader::endlessLineFromReceiverCostsNothing()
{
    NmeaFeed feed;
    QVERIFY(feed.isListening());
    Nmea::setPositionSource(feed.setting());
    QsShopGps gps;
    QSignalSpy positions(&gps, &QsShopGps::coordinateUpdated);
    gps.init();
    QVERIFY(feed.waitForReceiver());
    auto *reader = gps.findChild<NmeaLineReader *>();
    QVERIFY(reader);
    auto *socket = gps.findChild<QTcpSocket *>();
    QVERIFY(socket);
    gps.startUpdates();

    const QByteArray piece(1024 * 1024, '7');
    qint64 largestHeld = 0;
    for (int i = 0; i < 20; ++i) {
        feed.send(piece);
        QTest::qWait(1);
        largestHeld = qMax(largestHeld, reader->bytesAvailable() + socket->bytesAvailable());
    }
    feed.send("\r\n" + Nmea::fix(0, 59.9, 10.7, 20.0));
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), 20000);
    QVERIFY(qAbs(positions.at(0).at(1).toDouble() - 59.9) < 1e-5);
    QVERIFY2(largestHeld <= 2 * 64 * 1024, QByteArray::number(largestHeld));
    QCOMPARE(reader->droppedLines(), quint64(1));
}

void TstNmeaReader::malformedAnglesNeverReachTracking_data()
{
    QTest::addColumn<QByteArray>("latitude");
    QTest::addColumn<QByteArray>("longitude");
    QTest::newRow("9 degrees 90 minutes east")
        << QByteArray("5954.0000,N") << QByteArray("00990.0000,E");
    QTest::newRow("60 minutes north") << QByteArray("5960.0000,N") << QByteArray("01042.0000,E");
    QTest::newRow("letters") << QByteArray("59AB.0000,N") << QByteArray("01042.0000,E");
    QTest::newRow("beyond the pole") << QByteArray("9130.0000,N") << QByteArray("01042.0000,E");
}

// Through the program's source: a malformed fix gives no position at all, and the good fix after
// it is the first to arrive.
void TstNmeaReader::malformedAnglesNeverReachTracking()
{
    QFETCH(QByteArray, latitude);
    QFETCH(QByteArray, longitude);
    NmeaFeed feed;
    QVERIFY(feed.isListening());
    Nmea::setPositionSource(feed.setting());
    QsShopGps gps;
    QSignalSpy positions(&gps, &QsShopGps::coordinateUpdated);
    gps.init();
    QVERIFY(feed.waitForReceiver());
    gps.requestUpdate();
    const QByteArray time = "120000.00";
    feed.send(
        Nmea::sentence("GPRMC," + time + ",A," + latitude + ',' + longitude + ",0.0,0.0,010624,,,A")
        + Nmea::sentence("GPGGA," + time + ',' + latitude + ',' + longitude
                         + ",1,08,0.9,20.0,M,40.0,M,,"));
    QTest::qWait(300);
    QCOMPARE(positions.count(), 0);
    feed.send(Nmea::fix(5, 59.9, 10.7, 20.0));
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), 5000);
    QVERIFY(qAbs(positions.at(0).at(0).toDouble() - 10.7) < 1e-5);
    QVERIFY(qAbs(positions.at(0).at(1).toDouble() - 59.9) < 1e-5);
}

KESTROVA_TEST_MAIN(TstNmeaReader)
#include "tst_nmeareader.moc"
