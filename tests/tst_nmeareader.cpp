// The bounded reader in front of Qt's NMEA parser: which sentences pass, how long lines and a
// flood are dropped, and the same through the program's own sources: a local socket, a serial
// receiver on a pseudo-terminal, and a recorded log.
#include "nmeafeed.h"
#include "nmeareader.h"
#include "pseudoterminal.h"
#include "qsshopgps.h"
#include "testhome.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

QByteArray body(QByteArray sentence)
{
    // Nmea::sentence() adds '$', the checksum and CR LF; the check sees it without the line end.
    return Nmea::sentence(sentence).chopped(2);
}

// A fix whose longitude is 9 degrees 90 minutes; Qt's parser alone would read it as 10.5 E.
QByteArray ninetyMinutesFix(int second)
{
    const QByteArray time = "1200" + QByteArray::number(second).rightJustified(2, '0') + ".00";
    const QByteArray position = "4807.0000,N,00990.0000,E";
    return Nmea::sentence("GPRMC," + time + ",A," + position + ",0.0,0.0,010624,,,A")
        + Nmea::sentence("GPGGA," + time + ',' + position + ",1,08,0.9,20.0,M,40.0,M,,");
}

bool isAt(const QList<QVariant> &signal, double latitude, double longitude)
{
    return signal.size() == 3 && qAbs(signal.at(1).toDouble() - latitude) < 1e-5
        && qAbs(signal.at(0).toDouble() - longitude) < 1e-5;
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

    // A receiver on a serial port, and a recorded log
    void endlessLineFromSerialReceiverCostsNothing();
    void serialReceiverFailureIsTold_data();
    void serialReceiverFailureIsTold();
    void recordedLogReplaysOnlyGoodFixes();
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

// 20 MB without a line end from a receiver on a serial port, then a fix with 90 minutes of
// longitude and a good one: only the good one arrives, and what is held stays within the bounds.
void TstNmeaReader::endlessLineFromSerialReceiverCostsNothing()
{
    PseudoTerminal port;
    QVERIFY(port.isOpen());
    Nmea::setPositionSource("nmea:serial:" + port.devicePath());
    QsShopGps gps;
    QSignalSpy positions(&gps, &QsShopGps::coordinateUpdated);
    QSignalSpy failures(&gps, &QsShopGps::sourceFailed);
    gps.init();
    auto *reader = gps.findChild<NmeaLineReader *>();
    QVERIFY(reader);
    auto *serial = gps.findChild<QSerialPort *>();
    QVERIFY(serial);
    QVERIFY(serial->isOpen());
    gps.requestUpdate();

    // The terminal holds only a few kilobytes: the flood is written while this thread reads.
    std::atomic<bool> written { false };
    std::atomic<bool> writeOk { true };
    std::thread flood([&] {
        const QByteArray piece(64 * 1024, '7');
        for (int i = 0; i < 320 && writeOk; ++i)
            writeOk = port.write(piece);
        written = true;
    });
    qint64 largestHeld = 0;
    QElapsedTimer waited;
    waited.start();
    while (!written && waited.elapsed() < 60000) {
        QTest::qWait(1);
        largestHeld = qMax(largestHeld, reader->bytesAvailable() + serial->bytesAvailable());
    }
    if (!written)
        port.closeReceiver(); // unblocks the writer, so the test fails rather than hangs
    flood.join();
    QVERIFY(written);
    QVERIFY(writeOk);
    QCOMPARE(positions.count(), 0);

    QVERIFY(port.write("\r\n" + ninetyMinutesFix(0) + Nmea::fix(1, 59.9, 10.7, 20.0)));
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), 10000);
    QVERIFY(isAt(positions.at(0), 59.9, 10.7));
    QVERIFY2(largestHeld <= 2 * NmeaLineReader::maxPending, QByteArray::number(largestHeld));
    // The 20 MB line, and the RMC and GGA of the bad fix.
    QCOMPARE(reader->droppedLines(), quint64(3));
    QCOMPARE(failures.count(), 0);
}

void TstNmeaReader::serialReceiverFailureIsTold_data()
{
    QTest::addColumn<bool>("deviceExists");
    // Empty: the port's own words for why it cannot be opened.
    QTest::addColumn<QString>("reason");
    QTest::newRow("no such device") << false << QString();
    QTest::newRow("receiver unplugged") << true << QStringLiteral("the receiver was disconnected");
}

// A port that cannot be opened, or goes away, is a failure of the source in words, with the
// port's own reason, as for a receiver on the network.
void TstNmeaReader::serialReceiverFailureIsTold()
{
    QFETCH(bool, deviceExists);
    QFETCH(QString, reason);
    PseudoTerminal port;
    QVERIFY(port.isOpen());
    QTemporaryDir dir;
    const QString device = deviceExists ? port.devicePath() : dir.filePath("ttyUSB9");
    Nmea::setPositionSource("nmea:serial:" + device);
    QsShopGps gps;
    QSignalSpy positions(&gps, &QsShopGps::coordinateUpdated);
    QSignalSpy failures(&gps, &QsShopGps::sourceFailed);
    gps.init();
    // A source exists either way: the device may come back after the options are applied again.
    QVERIFY(gps.isAvailable());
    auto *serial = gps.findChild<QSerialPort *>();
    QVERIFY(serial);
    gps.startUpdates();
    if (deviceExists) {
        QVERIFY(port.write(Nmea::fix(0, 59.9, 10.7, 20.0)));
        QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), 5000);
        QCOMPARE(failures.count(), 0);
        port.closeReceiver();
    }
    QTRY_COMPARE_WITH_TIMEOUT(failures.count(), 1, 5000);
    if (reason.isEmpty())
        reason = serial->errorString();
    QVERIFY(!reason.isEmpty());
    QCOMPARE(
        failures.at(0).at(0).toString(),
        QStringLiteral("Positions from the NMEA receiver at %1 failed: %2.").arg(device, reason));
    // Told once, not once per failed read.
    QTest::qWait(300);
    QCOMPARE(failures.count(), 1);
}

// A log with a 3 MB line and a fix with 90 minutes of longitude replays its good fixes only, in
// order; the thousands of lines after them are read as the parser goes, none dropped for room.
void TstNmeaReader::recordedLogReplaysOnlyGoodFixes()
{
    QTemporaryDir dir;
    QFile log(dir.filePath("walk.nmea"));
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.write(Nmea::fix(0, 59.9, 10.7, 20.0));
    log.write("$GPTXT," + QByteArray(3 * 1024 * 1024, 'x') + "\r\n");
    log.write(ninetyMinutesFix(1));
    log.write(Nmea::fix(2, 59.95, 10.75, 20.0));
    for (int second = 3; second < 3000; ++second)
        log.write(Nmea::fix(second, 59.96, 10.76, 20.0));
    log.close();
    QVERIFY(log.size() > 3 * 1024 * 1024 + NmeaLineReader::maxPending * 4);

    Nmea::setPositionSource("nmea:" + log.fileName());
    QsShopGps gps;
    QSignalSpy positions(&gps, &QsShopGps::coordinateUpdated);
    // One request per fix, as the window's requests go; updates would wait 3 s between fixes.
    connect(&gps, &QsShopGps::coordinateUpdated, &gps,
            [&gps] { QTimer::singleShot(0, &gps, &QsShopGps::requestUpdate); });
    gps.init();
    auto *reader = gps.findChild<NmeaLineReader *>();
    QVERIFY(reader);
    gps.requestUpdate();
    QTRY_VERIFY_WITH_TIMEOUT(positions.count() >= 2, 10000);
    QVERIFY(isAt(positions.at(0), 59.9, 10.7));
    QVERIFY(isAt(positions.at(1), 59.95, 10.75));
    QVERIFY(reader->bytesAvailable() <= NmeaLineReader::maxPending);
    QCOMPARE(reader->droppedLines(), quint64(3));
}

KESTROVA_TEST_MAIN(TstNmeaReader)
#include "tst_nmeareader.moc"
