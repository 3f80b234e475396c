/*
 * A tile server for tests that answers each path with the reply set for it, from a proper tile to
 * a range of broken ones. A connection carries one request: it is read up to the blank line,
 * logged, perhaps delayed, then answered, and the socket is deleted once it disconnects. Endless
 * bodies are refilled as the socket drains. The log, the bytes pumped per path and the in-flight
 * counts are shared by all connections.
 */
#include "tileserver.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

#include <algorithm>

// Owned by its socket and used as the context of the handlers and timers, so none of them can run
// once the socket is deleted.
struct TileServerFixture::Connection : QObject
{
    explicit Connection(QTcpSocket *s)
        : QObject(s)
        , socket(s)
    {
    }
    QTcpSocket *socket;
    QByteArray buffer;
    QString path;
    Reply reply = Reply::Tile;
    bool waiting = false; // counted in flight
    bool parsed = false;
};

namespace {

constexpr qint64 pumpChunk = 64 * 1024;
// The endless bodies end here at the latest, so a client that never hangs up cannot keep a
// test running.
constexpr qint64 pumpLimit = 256 * 1024 * 1024;

// The CRC-32 that PNG chunks carry, worked out bit by bit with the reflected polynomial.
quint32 crc32(const char *data, int size)
{
    quint32 crc = 0xffffffffu;
    for (int i = 0; i < size; ++i) {
        crc ^= static_cast<quint8>(data[i]);
        // The bracket is all ones when the lowest bit is set and zero otherwise, so the polynomial
        // is mixed in only for a set bit.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Writes four bytes from the given index, highest first: 20000 is 0x4e20 and becomes 00 00 4e 20.
// The array must already reach that far.
void putBigEndian(QByteArray &bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
}

// A negative length leaves Content-Length out, so the body lasts until the connection closes.
// Extra header lines must bring their own line ends.
QByteArray head(const char *status, const QByteArray &type, qint64 length,
                const QByteArray &extra = QByteArray())
{
    QByteArray h = QByteArray("HTTP/1.1 ") + status + "\r\nConnection: close\r\n";
    if (!type.isEmpty())
        h += "Content-Type: " + type + "\r\n";
    if (length >= 0)
        h += "Content-Length: " + QByteArray::number(length) + "\r\n";
    return h + extra + "\r\n";
}

const QByteArray htmlPage = QByteArrayLiteral("<html><body><h1>Nothing here</h1></body></html>");

} // namespace

TileServerFixture::TileServerFixture(QObject *parent)
    : QObject(parent)
{
    // Request times are milliseconds since this moment, not since the log was last cleared.
    clock.start();
    connect(&server, &QTcpServer::newConnection, this, &TileServerFixture::accept);
    server.listen(QHostAddress::LocalHost);
}

TileServerFixture::~TileServerFixture()
{
    // Sockets are children of the server and hang up as it goes; no signal of theirs may
    // reach a half-destroyed fixture.
    const QList<QTcpSocket *> sockets = server.findChildren<QTcpSocket *>();
    for (QTcpSocket *socket : sockets)
        socket->disconnect();
}

QString TileServerFixture::address() const
{
    if (!server.isListening())
        return QString();
    return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
}

QStringList TileServerFixture::paths() const
{
    QStringList result;
    for (const Request &r : log)
        result << r.path;
    return result;
}

int TileServerFixture::count(const QString &path) const
{
    return static_cast<int>(
        std::count_if(log.cbegin(), log.cend(), [&](const Request &r) { return r.path == path; }));
}

void TileServerFixture::clearLog()
{
    log.clear();
    sent.clear();
    // Requests still being answered stay counted, so the new peak starts from them rather than
    // from zero. Clearing the sent bytes also gives the endless bodies their full allowance again.
    mostInFlight = inFlight;
}

QString TileServerFixture::tilePath(int zoom, const QPoint &tile)
{
    return QStringLiteral("/%1/%2/%3.png").arg(zoom).arg(tile.x()).arg(tile.y());
}

QColor TileServerFixture::tileColour(const QPoint &tile)
{
    // The second modulo brings negative tiles into range: x = -1 gives 15, so red is 32 + 180 =
    // 212. Colours repeat every 16 tiles in each direction.
    const int cx = ((tile.x() % 16) + 16) % 16;
    const int cy = ((tile.y() % 16) + 16) % 16;
    return QColor(32 + cx * 12, 32 + cy * 12, 255);
}

QByteArray TileServerFixture::tilePng(const QPoint &tile)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(tileColour(tile));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray TileServerFixture::pngClaiming(int side)
{
    QByteArray png = tilePng(QPoint(0, 0));
    // Signature (8), IHDR length (4), "IHDR" (4), width (4), height (4), ... CRC after 13 bytes.
    putBigEndian(png, 16, static_cast<quint32>(side));
    putBigEndian(png, 20, static_cast<quint32>(side));
    // The checksum covers the chunk type and its 13 data bytes, 17 in all from offset 12, and is
    // stored right behind them at 29. It must come after both sizes are written, or a decoder
    // would reject the header as corrupt before looking at the size.
    putBigEndian(png, 29, crc32(png.constData() + 12, 17));
    return png;
}

void TileServerFixture::accept()
{
    while (QTcpSocket *socket = server.nextPendingConnection()) {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto *c = new Connection(socket);
        connect(socket, &QTcpSocket::readyRead, c, [this, c] { readRequest(c); });
        connect(socket, &QTcpSocket::disconnected, c, [this, c] { finish(c); });
        // Each time the socket has sent something, the pump gets a chance to top it up.
        connect(socket, &QTcpSocket::bytesWritten, c, [this, c] { pump(c); });
    }
}

void TileServerFixture::readRequest(Connection *c)
{
    c->buffer += c->socket->readAll();
    // The head may arrive in pieces, so nothing is done until its blank line is there. Once
    // parsed, further bytes are kept but start no second answer.
    if (c->parsed || !c->buffer.contains("\r\n\r\n"))
        return;
    c->parsed = true;

    const QList<QByteArray> lines = c->buffer.left(c->buffer.indexOf("\r\n\r\n")).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    Request request;
    request.receivedMs = clock.elapsed();
    // A malformed request line gives an empty path, which the default reply answers with 404.
    request.path = QString::fromLatin1(requestLine.value(1));
    for (const QByteArray &line : lines.mid(1)) {
        const int colon = line.indexOf(':');
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "user-agent")
            request.userAgent = value;
        else if (name == "host")
            request.host = value;
        else if (name == "cache-control" || name == "pragma")
            request.cacheControl += value;
    }
    log << request;
    c->path = request.path;
    // A path with no reply set gets a proper tile.
    c->reply = replies.value(c->path, Reply::Tile);
    c->waiting = true;
    mostInFlight = qMax(mostInFlight, ++inFlight);

    // With the connection as context, a client that hangs up during the delay takes the pending
    // answer with it.
    if (delayMs > 0)
        QTimer::singleShot(delayMs, c, [this, c] { answer(c); });
    else
        answer(c);
}

void TileServerFixture::answer(Connection *c)
{
    QTcpSocket *s = c->socket;
    // Ends the request once its reply is queued; disconnectFromHost still sends what is waiting.
    // Clearing the flag keeps finish from counting the same request down twice. Replies that skip
    // this stay in flight until the socket disconnects.
    const auto done = [this, c, s] {
        if (c->waiting) {
            c->waiting = false;
            --inFlight;
        }
        s->disconnectFromHost();
    };

    switch (c->reply) {
    case Reply::Tile: {
        // Paths moved on purpose by a redirect are served as the tile they name.
        QString path = c->path;
        // Cuts "/home" but keeps the next slash: /home/3/4/5.png becomes /3/4/5.png.
        if (path.startsWith(QLatin1String("/home/")))
            path = path.mid(5);
        static const QRegularExpression tilePattern(
            QStringLiteral("^/(\\d+)/(-?\\d+)/(-?\\d+)\\.png$"));
        const QRegularExpressionMatch m = tilePattern.match(path);
        if (!m.hasMatch()) {
            s->write(head("404 Not Found", "text/html", htmlPage.size()) + htmlPage);
        } else {
            // Only x and y choose the picture, so the same pair looks alike at every zoom.
            const QByteArray png = tilePng(QPoint(m.captured(2).toInt(), m.captured(3).toInt()));
            s->write(head("200 OK", "image/png", png.size(), "Cache-Control: max-age=86400\r\n")
                     + png);
        }
        done();
        break;
    }
    case Reply::NotFound:
        s->write(head("404 Not Found", "text/html", htmlPage.size()) + htmlPage);
        done();
        break;
    case Reply::RandomBytes: {
        // The fixed seed makes the noise the same on every run.
        QRandomGenerator random(4711);
        QByteArray noise(3000, Qt::Uninitialized);
        for (char &b : noise)
            b = static_cast<char>(random.bounded(256));
        // Cacheable, as a broken server would send it: it must not stick in our cache.
        s->write(head("200 OK", "image/png", noise.size(), "Cache-Control: max-age=86400\r\n")
                 + noise);
        done();
        break;
    }
    case Reply::Html:
        s->write(head("200 OK", "text/html", htmlPage.size()) + htmlPage);
        done();
        break;
    case Reply::HugeImage: {
        // The header claims 20000 by 20000 pixels while the data holds only 256 by 256.
        const QByteArray png = pngClaiming(20000);
        s->write(head("200 OK", "image/png", png.size()) + png);
        done();
        break;
    }
    case Reply::HugeLength:
        // Promises 1 GiB, but the pump stops at 256 MiB for the path, so this body never reaches
        // its stated length.
        s->write(head("200 OK", "image/png", qint64(1) << 30));
        pump(c);
        break;
    case Reply::EndlessBody:
        s->write(head("200 OK", "image/png", -1));
        pump(c);
        break;
    case Reply::Reset: {
        s->write(head("200 OK", "image/png", 10000) + QByteArray(100, 'x'));
        s->flush();
        // Let the head arrive first, so the client sees a reply cut off, then hang up hard.
        QTimer::singleShot(50, c, [s] {
            // Lingering for zero seconds makes the close send a reset instead of an orderly end.
            // It has to be set before the abort, while the descriptor is still open.
            const linger hard { 1, 0 };
            ::setsockopt(static_cast<int>(s->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard,
                         sizeof hard);
            s->abort();
        });
        break;
    }
    // Nothing is sent and the socket stays open, so it is up to the client to give up.
    case Reply::Silent:
        break;
    case Reply::Trickle: {
        s->write(head("200 OK", "image/png", 20000));
        auto *drip = new QTimer(c);
        connect(drip, &QTimer::timeout, c, [s] {
            if (s->state() == QAbstractSocket::ConnectedState)
                s->write("x", 1);
        });
        // One byte every 50 ms would need about 1000 seconds for the promised 20000, so the client
        // keeps seeing progress but hardly gets anywhere.
        drip->start(50);
        break;
    }
    case Reply::RedirectAway:
        // The same server under another host name. A path below /away does not match the tile
        // pattern, so following it ends in 404 unless a reply was set for it.
        s->write(head("302 Found", "", 0,
                      "Location: http://localhost:" + QByteArray::number(port()) + "/away"
                          + c->path.toLatin1() + "\r\n"));
        done();
        break;
    case Reply::RedirectHome:
        s->write(head("302 Found", "", 0, "Location: /home" + c->path.toLatin1() + "\r\n"));
        done();
        break;
    case Reply::RedirectLoop:
        // Points back at the path just asked for; each round is a new connection and another entry
        // in the log.
        s->write(head("302 Found", "", 0, "Location: " + c->path.toLatin1() + "\r\n"));
        done();
        break;
    }
}

void TileServerFixture::pump(Connection *c)
{
    // Every connection reports its written bytes here, so replies that have no endless body must
    // be turned away.
    if (c->reply != Reply::HugeLength && c->reply != Reply::EndlessBody)
        return;
    QTcpSocket *s = c->socket;
    if (s->state() != QAbstractSocket::ConnectedState)
        return;
    static const QByteArray chunk(pumpChunk, 'z');
    // Keeps at most 256 KiB queued, so a slow client does not fill memory. The limit counts per
    // path, not per connection: two clients on one path share its 4096 chunks.
    while (s->bytesToWrite() < 4 * pumpChunk && sent.value(c->path) < pumpLimit) {
        s->write(chunk);
        sent[c->path] += pumpChunk;
    }
}

void TileServerFixture::finish(Connection *c)
{
    // Still set when the client left before an answer was finished, or when the reply never
    // finishes by itself.
    if (c->waiting) {
        c->waiting = false;
        --inFlight;
    }
    // Deleted later because this runs inside the socket's own signal; the connection goes with it
    // as its child.
    c->socket->deleteLater();
}
