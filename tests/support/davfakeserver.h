#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

// A broken or hostile WebDAV server on 127.0.0.1: every request gets the same canned answer
// (or a reset), so a test sees what the client makes of it. One request per connection.
class DavFakeServer : public QObject
{
    Q_OBJECT

public:
    enum class Mode {
        Canned, // status line, headers and body as set
        Reset, // reads the request, then resets the connection
        Huge, // 207 with a body far over any limit, sent as fast as it goes
        Drip, // the canned answer, its head at once and then one body byte a second
        // Passes every request to a real server, but answers sync-collection reports with 501,
        // as a server that only has ETags would.
        ForwardWithoutSyncCollection,
        // Passes every request to a real server, but answers a sync-collection report that asks
        // for calendar data with a body over the limit, as a list with very many changes would.
        ForwardWithHugeChangeData,
        // Passes every request to a real server, but refuses every sync token it is given with
        // 403 and the DAV:valid-sync-token precondition, as a server that dropped old tokens.
        ForwardForgettingTokens,
        // Passes every request to a real server, but cuts a full sync-collection listing (one
        // from no token) after its first task and says so with a 507 for the collection.
        ForwardCuttingListings,
    };
    explicit DavFakeServer(QObject *parent = nullptr);

    QString address() const;
    void setMode(Mode m) { mode = m; }
    void setUpstreamPort(quint16 port) { upstreamPort = port; }
    // "HTTP/1.1 207 Multi-Status" and so on; body sent with its length.
    void setAnswer(const QByteArray &statusLine, const QByteArray &headers, const QByteArray &body);
    // Answers for the next requests, in order, before the one set above.
    void queueAnswer(const QByteArray &statusLine, const QByteArray &headers,
                     const QByteArray &body);
    // Canned answers only to requests signed with HTTP Digest (RFC 7616: MD5, qop=auth) for this
    // user and password; anything else is answered 401 with a fresh challenge.
    void requireDigest(const QByteArray &user, const QByteArray &password);
    // The answers to one sync of list "Big" at /u/big/ from a device that has not found the
    // account's home yet: the principal and home, the list's state with the sync token "new",
    // then listing (see bigListing) as its changes.
    void queueSyncOfBigList(const QByteArray &listing);
    // A sync-collection answer of that many new tasks with their data, then as many bare
    // entries (nothing to take from them, all still to be read), with the token "new".
    static QByteArray bigListing(int tasks, int bare = 0);
    int requestCount() const { return requests.size(); }
    const QList<QByteArray> &requestHeads() const { return requests; }

private:
    void answer();
    bool digestSigned(const QByteArray &head) const;

    QTcpServer server;
    Mode mode = Mode::Canned;
    quint16 upstreamPort = 0;
    QByteArray status = "HTTP/1.1 500 Internal Server Error";
    QByteArray extraHeaders;
    QByteArray body;
    QList<QByteArray> requests;
    struct Answer
    {
        QByteArray status, headers, body;
    };
    QList<Answer> queued;
    QByteArray digestUser;
    QByteArray digestPassword;
    QList<QByteArray> nonces; // every challenge's, so a reply to an invented one fails
};
