/*
 * Builds NMEA sentences and serves them over a local TCP socket. Nmea::fix() composes two
 * sentences through sentence(), and NmeaFeed passes such bytes to the one receiver it accepts.
 * waitForReceiver() has to succeed before send() or close(), which use the connection it stores.
 */
#include "nmeafeed.h"

#include <QSettings>
#include <QTcpSocket>
#include <QTest>
#include <QTime>

namespace Nmea {

// The checksum is the XOR of the body's bytes as two hex digits: "AB" gives 0x41 ^ 0x42 = 0x03, so
// "$AB*03". A damage of 1 turns it into 02.
QByteArray sentence(const QByteArray &body, quint8 damage)
{
    quint8 sum = 0;
    for (const char c : body)
        sum ^= quint8(c);
    sum ^= damage;
    return '$' + body + '*' + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0') + "\r\n";
}

namespace {

// ddmm.mmmm (or dddmm.mmmm) and the hemisphere letter.
QByteArray angle(double value, int degreeDigits, char positive, char negative)
{
    // The sign is read before qAbs() drops it. For a longitude of -7.05 the degrees are 007 and
    // the minutes 03.0000, giving "00703.0000,W".
    const char hemisphere = value < 0 ? negative : positive;
    value = qAbs(value);
    const int degrees = int(value);
    const double minutes = (value - degrees) * 60.0;
    return QByteArray::number(degrees).rightJustified(degreeDigits, '0')
        + QByteArray::number(minutes, 'f', 4).rightJustified(7, '0') + ',' + hemisphere;
}

} // namespace

QByteArray fix(int second, double latitude, double longitude, double altitude)
{
    const QByteArray time = QTime(12, 0).addSecs(second).toString("hhmmss").toLatin1() + ".00";
    const QByteArray lat = angle(latitude, 2, 'N', 'S');
    const QByteArray lon = angle(longitude, 3, 'E', 'W');
    return sentence("GPRMC," + time + ",A," + lat + ',' + lon + ",0.0,0.0,010624,,,A")
        + sentence("GPGGA," + time + ',' + lat + ',' + lon + ",1,08,0.9,"
                   + QByteArray::number(altitude, 'f', 1) + ",M,40.0,M,,");
}

void setPositionSource(const QString &value)
{
    QSettings(QStringLiteral("Orvell"), QStringLiteral("Kestrova"))
        .setValue(QStringLiteral("PositionSource"), value);
}

} // namespace Nmea

NmeaFeed::NmeaFeed()
{
    server.listen(QHostAddress::LocalHost);
}

QString NmeaFeed::setting() const
{
    return QStringLiteral("nmea:socket://127.0.0.1:%1").arg(server.serverPort());
}

bool NmeaFeed::waitForReceiver(int timeoutMs)
{
    // qWaitFor() runs the event loop, which the server needs to take in the connection. The first
    // receiver is kept, and later calls return at once.
    if (!receiver && QTest::qWaitFor([this] { return server.hasPendingConnections(); }, timeoutMs))
        receiver = server.nextPendingConnection();
    return receiver;
}

void NmeaFeed::send(const QByteArray &data)
{
    receiver->write(data);
    // Pushes the bytes towards the socket now instead of waiting for the event loop to run.
    receiver->flush();
}

void NmeaFeed::close()
{
    receiver->close();
}
