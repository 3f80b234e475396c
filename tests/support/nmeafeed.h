#pragma once

#include <QByteArray>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// Recorded-style NMEA for tests, fed to Qt's own nmea plugin over a local socket, the way gpsd
// offers a receiver's stream.
namespace Nmea {

// '$', body, '*', checksum, CR LF; a non-zero damage spoils the checksum.
QByteArray sentence(const QByteArray &body, quint8 damage = 0);

// One fix as a receiver reports it: RMC (position, date) then GGA (altitude), at 12:00:00 plus
// second, from decimal degrees.
QByteArray fix(int second, double latitude, double longitude, double altitude);

// Points the program's PositionSource setting at a value.
void setPositionSource(const QString &value);

} // namespace Nmea

class NmeaFeed
{
public:
    NmeaFeed();

    // The PositionSource setting that makes the program read this feed.
    QString setting() const;
    bool isListening() const { return server.isListening(); }
    bool hasReceiver() const { return receiver || server.hasPendingConnections(); }
    bool waitForReceiver(int timeoutMs = 3000);
    void send(const QByteArray &data);
    void close();

private:
    QTcpServer server;
    QTcpSocket *receiver = nullptr; // owned by the server
};
