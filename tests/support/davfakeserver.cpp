#include "davfakeserver.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>

namespace {

// A 207 far over any body limit, sent as fast as it goes.
void writeHuge(QTcpSocket *socket)
{
    const qsizetype size = 6 * 1024 * 1024;
    socket->write("HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\n"
                  "Content-Length: "
                  + QByteArray::number(size) + "\r\n\r\n");
    const QByteArray chunk(64 * 1024, ' ');
    for (qsizetype sent = 0; sent < size; sent += chunk.size())
        socket->write(chunk);
    socket->disconnectFromHost();
}

const QByteArray digestRealm = "Kestrova test";

QByteArray md5Hex(const QByteArray &text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

// The name="value" and name=token pairs after "Digest ".
QHash<QByteArray, QByteArray> digestFields(const QByteArray &credentials)
{
    QHash<QByteArray, QByteArray> fields;
    static const QRegularExpression pair(
        QStringLiteral("([A-Za-z0-9-]+)\\s*=\\s*(?:\"([^\"]*)\"|([^,\\s]*))"));
    auto it = pair.globalMatch(QString::fromLatin1(credentials));
    while (it.hasNext()) {
        const auto m = it.next();
        fields.insert(m.captured(1).toLower().toLatin1(),
                      (m.capturedLength(2) > 0 ? m.captured(2) : m.captured(3)).toLatin1());
    }
    return fields;
}

} // namespace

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

void DavFakeServer::requireDigest(const QByteArray &user, const QByteArray &password)
{
    digestUser = user;
    digestPassword = password;
}

bool DavFakeServer::digestSigned(const QByteArray &head) const
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() < 2)
        return false;
    QByteArray credentials;
    for (const QByteArray &line : lines)
        if (line.toLower().startsWith("authorization:"))
            credentials = line.mid(14).trimmed();
    if (!credentials.startsWith("Digest "))
        return false;
    const auto f = digestFields(credentials.mid(7));
    if (f.value("username") != digestUser || f.value("realm") != digestRealm
        || !nonces.contains(f.value("nonce")) || f.value("uri") != requestLine[1]
        || f.value("qop") != "auth" || f.value("nc").isEmpty() || f.value("cnonce").isEmpty()
        || (f.contains("algorithm") && f.value("algorithm").toUpper() != "MD5"))
        return false;
    const QByteArray ha1 = md5Hex(digestUser + ':' + digestRealm + ':' + digestPassword);
    const QByteArray ha2 = md5Hex(requestLine[0] + ':' + requestLine[1]);
    const QByteArray expected = md5Hex(ha1 + ':' + f.value("nonce") + ':' + f.value("nc") + ':'
                                       + f.value("cnonce") + ":auth:" + ha2);
    return f.value("response").toLower() == expected;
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
            case Mode::Huge:
                writeHuge(socket);
                return;
            case Mode::ForwardWithHugeChangeData:
            case Mode::ForwardWithoutSyncCollection: {
                const bool changes = head.startsWith("REPORT") && whole.contains("sync-collection");
                if (changes && mode == Mode::ForwardWithoutSyncCollection) {
                    socket->write("HTTP/1.1 501 Not Implemented\r\nContent-Length: 0\r\n"
                                  "Connection: close\r\n\r\n");
                    socket->disconnectFromHost();
                    return;
                }
                if (changes && whole.contains("calendar-data")) {
                    writeHuge(socket);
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
                if (!digestUser.isEmpty() && !digestSigned(head)) {
                    const QByteArray nonce
                        = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
                    nonces.append(nonce);
                    socket->write("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\""
                                  + digestRealm + "\", qop=\"auth\", algorithm=MD5, nonce=\""
                                  + nonce
                                  + "\", opaque=\"k\"\r\nContent-Length: 0\r\n"
                                    "Connection: close\r\n\r\n");
                    socket->disconnectFromHost();
                    return;
                }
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
