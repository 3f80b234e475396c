/*
 * Pairs each accepted client with an upstream socket of its own and copies bytes both ways. The
 * verbs seen going up are queued per pair and taken off again as answers come down, so each answer
 * can be counted and shown to the hook with the verb it belongs to. A pair ends when either side
 * disconnects or fails, when the relay goes offline, or when the relay is destroyed.
 */
#include "tcprelay.h"

#include <algorithm>

TcpRelay::TcpRelay(quint16 upstream, QObject *parent)
    : QObject(parent)
    , upstreamPort(upstream)
{
    connect(&server, &QTcpServer::newConnection, this, &TcpRelay::accept);
}

TcpRelay::~TcpRelay()
{
    // Each close takes its pair off the list, which is what ends this loop.
    while (!pairs.isEmpty())
        close(pairs.first(), true);
}

bool TcpRelay::listen()
{
    return server.listen(QHostAddress::LocalHost, 0);
}

void TcpRelay::setOnline(bool on)
{
    online = on;
    if (!on) {
        while (!pairs.isEmpty())
            close(pairs.first(), true);
    }
}

void TcpRelay::close(Pair *pair, bool cut)
{
    // The pair leaves the list and its sockets lose their handlers before either is hung up, so
    // the signals that hanging up raises cannot close the same pair twice.
    pairs.removeOne(pair);
    for (QTcpSocket *socket : { pair->client.data(), pair->upstream.data() }) {
        if (!socket)
            continue;
        socket->disconnect(this);
        if (cut || socket->state() != QAbstractSocket::ConnectedState) {
            // A client that goes offline sees a reset, not a tidy end.
            socket->abort();
            socket->deleteLater();
        } else {
            // What one side said last still reaches the other before the close.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromHost();
        }
    }
    delete pair;
}

void TcpRelay::accept()
{
    while (QTcpSocket *client = server.nextPendingConnection()) {
        // The port keeps listening while offline, so a client does connect for a moment and is
        // then cut.
        if (!online) {
            client->abort();
            client->deleteLater();
            continue;
        }
        auto *pair = new Pair;
        pair->client = client;
        pair->upstream = new QTcpSocket(this);
        pairs.append(pair);
        QTcpSocket *up = pair->upstream;
        connect(client, &QTcpSocket::readyRead, this, [pair, client, up] {
            const QByteArray bytes = client->readAll();
            // A request's first bytes start a read too: its verb, then a space and the path.
            const int space = bytes.indexOf(' ');
            // "PUT /cal/x" has its space at 3 and a slash at 4, so PUT is queued; body bytes
            // rarely have that shape.
            if (space > 0 && space < 16 && bytes.size() > space + 1 && bytes[space + 1] == '/') {
                const QByteArray verb = bytes.left(space);
                if (std::all_of(verb.begin(), verb.end(),
                                [](char c) { return c >= 'A' && c <= 'Z'; }))
                    pair->verbs.append(verb);
            }
            if (up->state() == QAbstractSocket::ConnectedState)
                up->write(bytes);
            else
                pair->pending += bytes;
        });
        connect(up, &QTcpSocket::connected, this, [pair, up] {
            if (!pair->pending.isEmpty())
                up->write(pair->pending);
            pair->pending.clear();
        });
        connect(up, &QTcpSocket::readyRead, this,
                [this, pair, up] { forward(pair, up->readAll()); });
        // Both sockets lead here, and one failure can raise several signals; the first closes the
        // pair and later ones find it gone. Bytes the upstream left unread are passed on first, so
        // the end of an answer is not lost.
        auto gone = [this, pair] {
            if (!pairs.contains(pair))
                return;
            if (pair->upstream)
                forward(pair, pair->upstream->readAll());
            close(pair, false);
        };
        connect(client, &QTcpSocket::disconnected, this, gone);
        connect(up, &QTcpSocket::disconnected, this, gone);
        connect(up, &QTcpSocket::errorOccurred, this, gone);
        up->connectToHost(QHostAddress::LocalHost, upstreamPort);
    }
}

void TcpRelay::forward(Pair *pair, const QByteArray &bytes)
{
    if (pair->dropping || !pair->client || bytes.isEmpty())
        return;
    // Answers are never pipelined here, so an answer's first bytes start a read.
    if (bytes.startsWith("HTTP/1.")) {
        ++answerCount;
        // Answers come back in the order of the requests, so the oldest verb is the one answered.
        // It is empty when none was recognised, and that counts as a read.
        const QByteArray verb = pair->verbs.isEmpty() ? QByteArray() : pair->verbs.takeFirst();
        const int write = isWrite(verb) ? ++writeCount : 0;
        // Both counts already include this answer when the hook sees it: a GET and then a PUT give
        // (1, 0, GET) and (2, 1, PUT). Without a hook everything passes.
        if (answerHook && !answerHook(answerCount, write, verb)) {
            pair->dropping = true;
            return;
        }
    }
    pair->client->write(bytes);
}

bool TcpRelay::isWrite(const QByteArray &verb)
{
    return verb == "PUT" || verb == "DELETE" || verb == "PROPPATCH" || verb == "MKCALENDAR";
}
