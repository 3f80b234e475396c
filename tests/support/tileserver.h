#pragma once

#include <QByteArray>
#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// A small HTTP/1.1 tile server on 127.0.0.1. Every "/zoom/x/y.png" is answered with a
// 256 x 256 PNG of one colour that tells the tile apart; single paths can be made to misbehave
// in the ways a broken or hostile server does. One request per connection.
class TileServerFixture : public QObject
{
    Q_OBJECT

public:
    enum class Reply {
        Tile, // the tile, cacheable for a day
        NotFound, // 404 with an HTML page
        RandomBytes, // 200, image/png, cacheable for a day, but noise
        Html, // 200 with an HTML page in place of the picture
        HugeImage, // a PNG that claims to be 20000 x 20000
        HugeLength, // announces a body of a gigabyte and sends it as fast as it can
        EndlessBody, // no length, bytes as fast as they go until we hang up
        Reset, // starts a reply, then resets the connection
        Silent, // reads the request and never answers
        Trickle, // announces a tile and sends one byte every 50 ms
        RedirectAway, // sends the client to another host name for the same server
        RedirectHome, // sends the client to another path on this server
        RedirectLoop, // sends the client back to the same address
    };

    struct Request
    {
        QString path;
        QByteArray userAgent;
        QByteArray host;
        QByteArray cacheControl; // Cache-Control and Pragma, as sent
        qint64 receivedMs; // since the fixture was made
    };

    explicit TileServerFixture(QObject *parent = nullptr);
    ~TileServerFixture() override;

    // "http://127.0.0.1:port", or empty when it could not listen.
    QString address() const;
    quint16 port() const { return server.serverPort(); }

    void setReply(const QString &path, Reply reply) { replies.insert(path, reply); }
    // Holds back every answer for ms, so overlapping requests would be seen in flight together.
    void setDelay(int ms) { delayMs = ms; }

    const QList<Request> &requests() const { return log; }
    QStringList paths() const;
    int count(const QString &path) const;
    // The most requests that were ever waiting for their answer at the same time.
    int maxInFlight() const { return mostInFlight; }
    // Body bytes handed to the connection for path.
    qint64 bytesSent(const QString &path) const { return sent.value(path); }
    void clearLog();

    static QString tilePath(int zoom, const QPoint &tile);
    // Never light grey, never near black: the empty tile and the map's text stay distinct.
    static QColor tileColour(const QPoint &tile);
    static QByteArray tilePng(const QPoint &tile);
    // A real tile PNG whose header claims a picture of side x side pixels.
    static QByteArray pngClaiming(int side);

private:
    struct Connection;

    void accept();
    void readRequest(Connection *c);
    void answer(Connection *c);
    void finish(Connection *c);
    void pump(Connection *c);

    QTcpServer server;
    QElapsedTimer clock;
    QHash<QString, Reply> replies;
    QList<Request> log;
    QHash<QString, qint64> sent;
    int delayMs = 0;
    int inFlight = 0;
    int mostInFlight = 0;
};
