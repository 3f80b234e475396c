#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrl>

#include <functional>

class QAuthenticator;
class QNetworkReply;

// The one way the sync talks to a CalDAV server. It holds the safety rules: HTTPS except on a
// loopback address, TLS errors refused, redirects followed only within the same origin and at
// most three times, every body bounded, every request timed out.
class DavClient : public QObject
{
    Q_OBJECT

public:
    enum class Failure {
        None,
        Refused, // 401 or 403: the user name or password is wrong
        Offline, // no connection, reset, time-out, name not found
        Tls, // certificate or handshake refused
        Unsafe, // plain HTTP to a remote host, a redirect elsewhere, too many redirects
        TooLarge,
        Timeout, // no whole answer before the deadline
        Server // any other HTTP error status
    };

    struct Reply
    {
        int status = 0;
        QByteArray body;
        QByteArray etag;
        QUrl url; // where the answer came from, after redirects
        Failure failure = Failure::None;
        QString error; // for a status line
        bool ok() const { return failure == Failure::None; }
    };
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    using Done = std::function<void(const Reply &)>;

    static constexpr qint64 maxBodyBytes = 4 * 1024 * 1024;
    // What Qt's network thread may hold unread per reply; without it a body with no length
    // (chunked) is read as fast as the server sends, whatever we make of it.
    static constexpr qint64 readBufferBytes = 256 * 1024;
    static constexpr int maxRedirects = 3;

    explicit DavClient(QObject *parent = nullptr);
    ~DavClient() override;

    void setAccount(const QUrl &server, const QString &user, const QString &password);
    QUrl server() const { return base; }
    // Within the account's origin only; anything else is refused before it is sent.
    QUrl resolve(const QString &href) const;
    const QUrl &baseUrl() const { return base; }
    static bool isAllowedAddress(const QUrl &url);
    bool sameOrigin(const QUrl &url) const;

    // Sends one request; done is called exactly once, from the event loop. Statuses the caller
    // expects (207, 404, 412, ...) come back as replies with failure None; 401/403 and 5xx
    // come back as failures. The one 403 that is no refusal, a DAV:valid-sync-token error (the
    // server dropped the token), comes back as a reply when the caller accepts 403.
    void send(const QByteArray &verb, const QUrl &url, const QByteArray &body,
              const Headers &headers, Done done, const QList<int> &accepted = {});

    int requestCount() const { return requests; }
    // Sees every answer before the caller does; returning false swallows it, as a program
    // killed at that moment would never see it. For tests of what happens in between.
    using Observer = std::function<bool(const QByteArray &verb, const QUrl &url, const Reply &)>;
    void setObserver(Observer o) { observer = std::move(o); }
    void setTimeout(int ms) { timeoutMs = ms; }
    // The most a request may take from send to its last byte, redirects included: the
    // time-out above is reset by every byte, so a server that drips its answer would hold
    // the sync forever. Read when a request is sent, so a test can shorten it.
    static int &deadlineMs();

private:
    void start(const QByteArray &verb, const QUrl &url, const QByteArray &body,
               const Headers &headers, Done done, const QList<int> &accepted, int redirects,
               QDeadlineTimer deadline, int allowedMs);

    QNetworkAccessManager *newNetwork();
    void retireNetwork();
    void answerChallenge(QNetworkReply *reply, QAuthenticator *authenticator);

    QNetworkAccessManager *network = nullptr;
    QUrl base;
    QString user;
    QString password;
    QByteArray authorization;
    // The server refused Basic but took the answer to its challenge (Digest): Qt then signs
    // each request itself, and a Basic header first would only cost a round trip.
    bool challenged = false;
    int requests = 0;
    int timeoutMs = 30000;
    Observer observer;
};
