#include "davfakeserver.h"

#include <QTcpSocket>

DavFakeServer::DavFakeServer(QObject *parent)
    : QObject(parent)
{
    server.listen(QHostAddress::LocalHost, 0);
    connect(&server, &QTcpServer::newConnection, this, &DavFakeServer::answer);
}

QString DavFakeServer::address() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
}

void DavFakeServer::setAnswer(const QByteArray &statusLine, const QByteArray &headers,
                              const QByteArray &text)
{
    status = statusLine;
    extraHeaders = headers;
    body = text;
}

void DavFakeServer::queueAnswer(const QByteArray &statusLine, const QByteArray &headers,
                                const QByteArray &text)
{
    queued.append({ statusLine, headers, text });
}

void DavFakeServer::answer()
{
    while (QTcpSocket *socket = server.nextPendingConnection()) {
        auto *buffer = new QByteArray;
        connect(socket, &QObject::destroyed, this, [buffer] { delete buffer; });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const int headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const QByteArray head = buffer->left(headEnd);
            qsizetype length = 0;
            for (const QByteArray &line : head.split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (buffer->size() < headEnd + 4 + length)
                return;
            requests.append(head);
            const QByteArray whole = buffer->left(headEnd + 4 + length);
            buffer->clear();
            switch (mode) {
            case Mode::Reset:
                socket->write("HTTP/1.1 207 Multi-Status\r\nContent-Length: 1000\r\n\r\n<?xml");
                socket->flush();
                socket->abort();
                return;
            case Mode::Huge: {
                const qsizetype size = 6 * 1024 * 1024;
                socket->write("HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\n"
                              "Content-Length: "
                              + QByteArray::number(size) + "\r\n\r\n");
                const QByteArray chunk(64 * 1024, ' ');
                for (qsizetype sent = 0; sent < size; sent += chunk.size())
                    socket->write(chunk);
                socket->disconnectFromHost();
                return;
            }
            case Mode::ForwardWithoutSyncCollection: {
                if (head.startsWith("REPORT") && whole.contains("sync-collection")) {
                    socket->write("HTTP/1.1 501 Not Implemented\r\nContent-Length: 0\r\n"
                                  "Connection: close\r\n\r\n");
                    socket->disconnectFromHost();
                    return;
                }
                // One request per connection, so the answer ends when the server hangs up.
                QByteArray request;
                for (const QByteArray &line : head.split('\n'))
                    if (!line.toLower().startsWith("connection:"))
                        request += line + '\n';
                request += "Connection: close\r\n\r\n" + whole.mid(headEnd + 4);
                auto *upstream = new QTcpSocket(socket);
                connect(upstream, &QTcpSocket::connected, upstream,
                        [upstream, request] { upstream->write(request); });
                connect(upstream, &QTcpSocket::readyRead, socket,
                        [socket, upstream] { socket->write(upstream->readAll()); });
                connect(upstream, &QTcpSocket::disconnected, socket, [socket, upstream] {
                    socket->write(upstream->readAll());
                    socket->disconnectFromHost();
                });
                upstream->connectToHost(QHostAddress::LocalHost, upstreamPort);
                return;
            }
            case Mode::Canned: {
                const Answer a
                    = queued.isEmpty() ? Answer { status, extraHeaders, body } : queued.takeFirst();
                socket->write(a.status + "\r\n" + a.headers
                              + "Content-Length: " + QByteArray::number(a.body.size())
                              + "\r\nConnection: close\r\n\r\n" + a.body);
                socket->disconnectFromHost();
                return;
            }
            }
        });
    }
}
