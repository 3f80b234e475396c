/*
 * Listens on the loopback interface and answers each request by the current mode: canned text, a
 * broken or endless body, or the reply of a real server on upstreamPort, altered on the way. A
 * request is gathered in a buffer per connection until its head and body are whole, logged in
 * requests, and then handed to one switch that writes the reply and ends the connection. The mode
 * and the canned fields are read at that moment, so a test must set them before the client sends.
 * Queued answers are used up in order, whatever was asked.
 */
#include "davfakeserver.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

// A 207 far over any body limit, sent as fast as it goes.
void writeHuge(QTcpSocket *socket)
{
    // The size is 96 chunks of 64 KiB exactly, so the bytes sent match the Content-Length
    // announced. A change to either number must keep size a multiple of the chunk, or the loop
    // sends more than it promised.
    const qsizetype size = 6 * 1024 * 1024;
    socket->write("HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\n"
                  "Content-Length: "
                  + QByteArray::number(size) + "\r\n\r\n");
    const QByteArray chunk(64 * 1024, ' ');
    for (qsizetype sent = 0; sent < size; sent += chunk.size())
        socket->write(chunk);
    // This closes only after the queued bytes have gone out; abort() here would throw them away.
    socket->disconnectFromHost();
}

// Goes into the 401 challenge and into the hash that digestSigned() expects, so both must use this
// one value.
const QByteArray digestRealm = "Kestrova test";

// Gives lower-case hex, which is why digestSigned() lowers the client's response before comparing.
QByteArray md5Hex(const QByteArray &text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

// The name="value" and name=token pairs after "Digest ".
QHash<QByteArray, QByteArray> digestFields(const QByteArray &credentials)
{
    QHash<QByteArray, QByteArray> fields;
    // Group 2 takes a quoted value, which may hold commas, and group 3 a bare token, which ends at
    // a comma or blank. So nc=00000001 and qop="auth" both give their value without quotes.
    static const QRegularExpression pair(
        QStringLiteral("([A-Za-z0-9-]+)\\s*=\\s*(?:\"([^\"]*)\"|([^,\\s]*))"));
    auto it = pair.globalMatch(QString::fromLatin1(credentials));
    while (it.hasNext()) {
        const auto m = it.next();
        // Names are stored in lower case, so lookups must use lower case too. A name given twice
        // keeps its last value. An empty quoted value falls through to group 3, which is empty as
        // well.
        fields.insert(m.captured(1).toLower().toLatin1(),
                      (m.capturedLength(2) > 0 ? m.captured(2) : m.captured(3)).toLatin1());
    }
    return fields;
}

} // namespace

DavFakeServer::DavFakeServer(QObject *parent)
    : QObject(parent)
{
    // Port 0 lets the system pick a free one, so several servers can run side by side; address()
    // reads back which it was.
    server.listen(QHostAddress::LocalHost, 0);
    connect(&server, &QTcpServer::newConnection, this, &DavFakeServer::answer);
}

QString DavFakeServer::address() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
}

namespace {

// The upstream answer with only its first task and a 507 for the collection in place of the
// rest.
QByteArray cutListing(const QByteArray &answer, const QByteArray &collection)
{
    // An answer without a complete head goes back unchanged, as there is no body to cut.
    const qsizetype headEnd = answer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return answer;
    QString body = QString::fromUtf8(answer.mid(headEnd + 4));
    // The back reference makes the closing tag carry the same namespace prefix as the opening one,
    // and the lazy match ends each entry at its own closing tag. The prefix is captured with its
    // colon, so it can be put straight before a name, and may be empty.
    static const QRegularExpression response(
        QStringLiteral("<((?:[A-Za-z0-9]+:)?)response[ >].*?</\\1response>"),
        QRegularExpression::DotMatchesEverythingOption);
    QList<QRegularExpressionMatch> found;
    for (auto it = response.globalMatch(body); it.hasNext();)
        found.append(it.next());
    // With one task or none there is nothing to leave out, so such a listing passes whole.
    if (found.size() < 2)
        return answer;
    const QString prefix = found.first().captured(1);
    const QString limit = QStringLiteral("<%1response><%1href>%2</%1href><%1status>HTTP/1.1 507 "
                                         "Insufficient Storage</%1status></%1response>")
                              .arg(prefix, QString::fromUtf8(collection));
    // Everything from the second entry to the end of the last is replaced: of entries A, B and C,
    // A stays and the 507 stands for B and C. Text after the last entry, such as a sync token, is
    // kept.
    const qsizetype from = found[1].capturedStart();
    const qsizetype to = found.last().capturedEnd();
    body = body.left(from) + limit + body.mid(to);
    const QByteArray bytes = body.toUtf8();
    QByteArray head;
    // The old length no longer fits the shortened body, so both framing headers are dropped and a
    // new Content-Length is written, counted in UTF-8 bytes and not in characters.
    for (const QByteArray &line : answer.left(headEnd).split('\n')) {
        const QByteArray lower = line.toLower();
        if (!lower.startsWith("content-length:") && !lower.startsWith("transfer-encoding:"))
            head += line.trimmed() + "\r\n";
    }
    return head + "Content-Length: " + QByteArray::number(bytes.size()) + "\r\n\r\n" + bytes;
}

} // namespace

// The status line comes without a line end, but each header must bring its own CRLF, because
// Content-Length is appended directly after them. The answer is used again for each request once
// the queue is empty.
void DavFakeServer::setAnswer(const QByteArray &statusLine, const QByteArray &headers,
                              const QByteArray &text)
{
    status = statusLine;
    extraHeaders = headers;
    body = text;
}

// Only Canned mode takes from this queue; Drip sends the answer from setAnswer() and leaves the
// queue alone.
void DavFakeServer::queueAnswer(const QByteArray &statusLine, const QByteArray &headers,
                                const QByteArray &text)
{
    queued.append({ statusLine, headers, text });
}

void DavFakeServer::queueSyncOfBigList(const QByteArray &listing)
{
    const QByteArray head = "Content-Type: application/xml; charset=utf-8\r\n";
    const QByteArray account
        = "<d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
          "<d:response><d:href>/u/</d:href><d:propstat><d:prop><d:current-user-principal>"
          "<d:href>/u/</d:href></d:current-user-principal><c:calendar-home-set><d:href>/u/"
          "</d:href></c:calendar-home-set></d:prop><d:status>HTTP/1.1 200 OK</d:status>"
          "</d:propstat></d:response></d:multistatus>";
    // The same account answer goes out twice because it holds both the principal and the calendar
    // home, so it fits either lookup. Answers are matched by position alone: a client that sends
    // one request more or fewer gets the wrong one.
    queueAnswer("HTTP/1.1 207 Multi-Status", head, account);
    queueAnswer("HTTP/1.1 207 Multi-Status", head, account);
    queueAnswer("HTTP/1.1 207 Multi-Status", head,
                "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/u/big/</d:href>"
                "<d:propstat><d:prop><d:displayname>Big</d:displayname><d:sync-token>new"
                "</d:sync-token></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>"
                "</d:response></d:multistatus>");
    queueAnswer("HTTP/1.1 207 Multi-Status", head, listing);
}

// Path, ETag, UID and summary of a task all come from its index, so no two tasks clash:
// bigListing(2) gives /u/big/0.ics and /u/big/1.ics. The paths must stay below the /u/big/ that
// queueSyncOfBigList() announces.
QByteArray DavFakeServer::bigListing(int tasks, int bare)
{
    QByteArray listing = "<d:multistatus xmlns:d=\"DAV:\" "
                         "xmlns:c=\"urn:ietf:params:xml:ns:caldav\">";
    for (int i = 0; i < tasks; ++i) {
        const QByteArray n = QByteArray::number(i);
        listing += "<d:response><d:href>/u/big/" + n
            + ".ics</d:href><d:propstat><d:prop><d:getetag>\"" + n
            + "\"</d:getetag><c:calendar-data>BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:" + n
            + "\r\nSUMMARY:Item " + n
            + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n</c:calendar-data></d:prop><d:status>HTTP/1.1 "
              "200 OK</d:status></d:propstat></d:response>";
    }
    for (int i = 0; i < bare; ++i)
        listing += "<d:response/>";
    return listing + "<d:sync-token>new</d:sync-token></d:multistatus>";
}

// An empty user, the initial state, turns the check off.
void DavFakeServer::requireDigest(const QByteArray &user, const QByteArray &password)
{
    digestUser = user;
    digestPassword = password;
}

// Recomputes the response from the request's own method and path and compares it with the one
// sent. Fields that are missing read as empty and so fail the checks, except algorithm, which may
// be left out and then means MD5.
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
    // The nonce must be one handed out in a 401. Nonces stay in the list after use, so a client
    // may sign several requests with one challenge.
    if (f.value("username") != digestUser || f.value("realm") != digestRealm
        || !nonces.contains(f.value("nonce")) || f.value("uri") != requestLine[1]
        || f.value("qop") != "auth" || f.value("nc").isEmpty() || f.value("cnonce").isEmpty()
        || (f.contains("algorithm") && f.value("algorithm").toUpper() != "MD5"))
        return false;
    // ha1 covers who asks and ha2 what is asked, for example "PROPFIND:/u/", so a signature made
    // for another method or path does not match.
    const QByteArray ha1 = md5Hex(digestUser + ':' + digestRealm + ':' + digestPassword);
    const QByteArray ha2 = md5Hex(requestLine[0] + ':' + requestLine[1]);
    const QByteArray expected = md5Hex(ha1 + ':' + f.value("nonce") + ':' + f.value("nc") + ':'
                                       + f.value("cnonce") + ":auth:" + ha2);
    return f.value("response").toLower() == expected;
}

void DavFakeServer::answer()
{
    while (QTcpSocket *socket = server.nextPendingConnection()) {
        // The buffer outlives this call because a request may arrive in several pieces. It is
        // freed with its socket, which deletes itself once disconnected.
        auto *buffer = new QByteArray;
        connect(socket, &QObject::destroyed, this, [buffer] { delete buffer; });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const int headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const QByteArray head = buffer->left(headEnd);
            // Stays 0 for a request without Content-Length, which is then complete as soon as its
            // head is.
            qsizetype length = 0;
            for (const QByteArray &line : head.split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (buffer->size() < headEnd + 4 + length)
                return;
            // Logged before the mode is looked at, so refused and reset requests count too: a
            // digest login shows up as two requests, the challenged one and the signed one.
            requests.append(head);
            const QByteArray whole = buffer->left(headEnd + 4 + length);
            buffer->clear();
            switch (mode) {
            case Mode::Reset:
                socket->write("HTTP/1.1 207 Multi-Status\r\nContent-Length: 1000\r\n\r\n<?xml");
                // Pushes the partial answer out first, since abort() discards what is still
                // buffered. The client sees 5 of the 1000 bytes promised and then a lost
                // connection.
                socket->flush();
                socket->abort();
                return;
            case Mode::Huge:
                writeHuge(socket);
                return;
            case Mode::Drip: {
                socket->write(status + "\r\n" + extraHeaders + "Content-Length: "
                              + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
                // The timer belongs to the socket, so it ends with the connection if the client
                // gives up early. The bytes still to send are a copy, which a later setAnswer()
                // does not touch.
                auto *drip = new QTimer(socket);
                auto left = std::make_shared<QByteArray>(body);
                connect(drip, &QTimer::timeout, socket, [socket, drip, left] {
                    if (left->isEmpty()) {
                        drip->stop();
                        socket->disconnectFromHost();
                        return;
                    }
                    socket->write(left->left(1));
                    left->remove(0, 1);
                });
                // A body of 5 bytes is out after about 5 seconds, and the tick after that closes
                // the connection.
                drip->start(1000);
                return;
            }
            case Mode::ForwardForgettingTokens:
            case Mode::ForwardCuttingListings:
            case Mode::ForwardWithHugeChangeData:
            case Mode::ForwardWithoutSyncCollection: {
                const bool changes = head.startsWith("REPORT") && whole.contains("sync-collection");
                // A token counts as given when text follows the opening tag directly, so an empty
                // element with another tag right behind it is a request for the full list.
                static const QRegularExpression givenToken(QStringLiteral("sync-token>[^<]"));
                const bool withToken
                    = changes && givenToken.match(QString::fromUtf8(whole)).hasMatch();
                if (withToken && mode == Mode::ForwardForgettingTokens) {
                    const QByteArray refusal = "<?xml version=\"1.0\"?>\n<D:error "
                                               "xmlns:D=\"DAV:\"><D:valid-sync-token/></D:error>";
                    socket->write("HTTP/1.1 403 Forbidden\r\nContent-Type: application/xml\r\n"
                                  "Content-Length: "
                                  + QByteArray::number(refusal.size())
                                  + "\r\nConnection: close\r\n\r\n" + refusal);
                    socket->disconnectFromHost();
                    return;
                }
                // Only a listing from no token is cut; a report that carries a token is not.
                const bool cut = changes && !withToken && mode == Mode::ForwardCuttingListings;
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
                for (const QByteArray &line : head.split('\n')) {
                    const QByteArray lower = line.toLower();
                    // An answer to be cut must come as plain text.
                    if (!lower.startsWith("connection:")
                        && !(cut && lower.startsWith("accept-encoding:")))
                        request += line + '\n';
                }
                request += "Connection: close\r\n\r\n" + whole.mid(headEnd + 4);
                // A child of the client's socket, so a client that hangs up takes the upstream
                // connection with it.
                auto *upstream = new QTcpSocket(socket);
                connect(upstream, &QTcpSocket::connected, upstream,
                        [upstream, request] { upstream->write(request); });
                auto *answer = new QByteArray;
                connect(upstream, &QObject::destroyed, this, [answer] { delete answer; });
                // Bytes pass through as they come unless the answer is to be cut, which needs the
                // whole text first.
                connect(upstream, &QTcpSocket::readyRead, socket, [socket, upstream, cut, answer] {
                    if (cut)
                        answer->append(upstream->readAll());
                    else
                        socket->write(upstream->readAll());
                });
                // The request's path names the collection in the 507 entry.
                const QByteArray path = head.split(' ').value(1);
                connect(upstream, &QTcpSocket::disconnected, socket,
                        [socket, upstream, cut, answer, path] {
                            // Picks up what arrived with the hang-up. When nothing is cut, answer
                            // holds just this remainder, as the rest has already been passed on.
                            answer->append(upstream->readAll());
                            socket->write(cut ? cutListing(*answer, path) : *answer);
                            socket->disconnectFromHost();
                        });
                upstream->connectToHost(QHostAddress::LocalHost, upstreamPort);
                return;
            }
            case Mode::Canned: {
                if (!digestUser.isEmpty() && !digestSigned(head)) {
                    const QByteArray nonce
                        = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
                    // Must be remembered before the client replies, or digestSigned() would refuse
                    // the signed request. The challenged request takes nothing from the queue, so
                    // the next queued answer is still there for the retry.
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
