#include "davclient.h"

#include "davxml.h"

#include <QAuthenticator>
#include <QBuffer>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

DavClient::DavClient(QObject *parent)
    : QObject(parent)
{
    network = newNetwork();
}

DavClient::~DavClient()
{
    // Requests still in flight end without calling back into an owner that is going away.
    for (QNetworkReply *reply : findChildren<QNetworkReply *>()) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
    }
}

QNetworkAccessManager *DavClient::newNetwork()
{
    auto *manager = new QNetworkAccessManager(this);
    // Redirects are ours to judge; a cookie or cache must not outlive the sync.
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager->setCache(nullptr);
    connect(manager, &QNetworkAccessManager::authenticationRequired, this,
            &DavClient::answerChallenge);
    return manager;
}

void DavClient::retireNetwork()
{
    // Qt keeps what answered a challenge per host, and clearing that stalls the requests in
    // flight (Qt 6.4): another account gets a manager of its own, the old one goes once its
    // last request has ended.
    QNetworkAccessManager *old = network;
    network = newNetwork();
    const QList<QNetworkReply *> inFlight = old->findChildren<QNetworkReply *>();
    if (inFlight.isEmpty()) {
        old->deleteLater();
        return;
    }
    auto left = std::make_shared<qsizetype>(inFlight.size());
    for (QNetworkReply *reply : inFlight)
        connect(reply, &QObject::destroyed, old, [old, left] {
            if (--*left == 0)
                old->deleteLater();
        });
}

namespace {

// Marks a request whose challenge was answered: a second one means the password is wrong.
const char answeredProperty[] = "kestrovaChallengeAnswered";

// Why nothing came back, in words a user can act on; Qt's own text for the rest.
QString offlineReason(QNetworkReply::NetworkError error, const QString &host,
                      const QString &otherwise)
{
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        return DavClient::tr("Host not found: %1").arg(host);
    case QNetworkReply::ConnectionRefusedError:
        return DavClient::tr("Connection refused: %1").arg(host);
    case QNetworkReply::RemoteHostClosedError:
        return DavClient::tr("Connection closed by %1").arg(host);
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return DavClient::tr("No answer from %1").arg(host);
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return DavClient::tr("No network");
    default:
        return otherwise;
    }
}

} // namespace

void DavClient::setAccount(const QUrl &server, const QString &userName, const QString &secret)
{
    QUrl next = server;
    // No server stays no server, not a bare "/" that would count as an address.
    if (!next.isEmpty() && !next.path().endsWith(QLatin1Char('/')))
        next.setPath(next.path() + QLatin1Char('/'));
    if (next != base || userName != user || secret != password) {
        retireNetwork();
        challenged = false;
    }
    base = next;
    user = userName;
    password = secret;
    authorization = user.isEmpty()
        ? QByteArray()
        : "Basic " + (user.toUtf8() + ':' + password.toUtf8()).toBase64();
}

void DavClient::answerChallenge(QNetworkReply *reply, QAuthenticator *authenticator)
{
    // Left unanswered, the request ends as a 401, which the caller reports as refused.
    if (user.isEmpty() || reply->property(answeredProperty).toBool() || !sameOrigin(reply->url()))
        return;
    reply->setProperty(answeredProperty, true);
    authenticator->setUser(user);
    authenticator->setPassword(password);
}

QUrl DavClient::resolve(const QString &href) const
{
    return base.resolved(QUrl(href));
}

bool DavClient::isAllowedAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    // Plain HTTP only where nothing leaves the machine.
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool DavClient::sameOrigin(const QUrl &url) const
{
    return url.scheme() == base.scheme()
        && url.host().compare(base.host(), Qt::CaseInsensitive) == 0
        && url.port(url.scheme() == QLatin1String("https") ? 443 : 80)
        == base.port(base.scheme() == QLatin1String("https") ? 443 : 80);
}

void DavClient::send(const QByteArray &verb, const QUrl &url, const QByteArray &body,
                     const Headers &headers, Done done, const QList<int> &accepted)
{
    if (observer) {
        done = [this, verb, url, done = std::move(done)](const Reply &r) {
            if (observer && !observer(verb, url, r))
                return;
            done(r);
        };
    }
    const int allowed = deadlineMs();
    start(verb, url, body, headers, std::move(done), accepted, 0, QDeadlineTimer(allowed), allowed);
}

void DavClient::start(const QByteArray &verb, const QUrl &url, const QByteArray &body,
                      const Headers &headers, Done done, const QList<int> &accepted, int redirects,
                      QDeadlineTimer deadline, int allowedMs)
{
    auto failNow = [this, done](Failure failure, const QString &error) {
        Reply r;
        r.failure = failure;
        r.error = error;
        // Always from the event loop, so callers see one order whatever fails.
        QMetaObject::invokeMethod(
            this, [done, r] { done(r); }, Qt::QueuedConnection);
    };
    if (!isAllowedAddress(url)) {
        // Plain HTTP is what a user types most often; it gets the one word that mends it.
        failNow(Failure::Unsafe,
                url.scheme() == QLatin1String("http")
                    ? tr("Not sent: this address needs https://")
                    : tr("Unsafe address: %1 (HTTPS is required)").arg(url.toDisplayString()));
        return;
    }
    if (!sameOrigin(url)) {
        failNow(Failure::Unsafe, tr("Refused to leave %1").arg(base.host()));
        return;
    }

    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray("Kestrova/" KESTROVA_VERSION));
    if (!authorization.isEmpty() && !challenged)
        request.setRawHeader("Authorization", authorization);
    for (const auto &h : headers)
        request.setRawHeader(h.first, h.second);
    if (!body.isEmpty() && !request.hasRawHeader("Content-Type"))
        request.setRawHeader("Content-Type", "application/xml; charset=utf-8");

    ++requests;
    QNetworkReply *reply = network->sendCustomRequest(request, verb, body);
    reply->setReadBufferSize(readBufferBytes);
    // A request with a body reaches Qt's network thread one turn of the event loop later, and
    // a size set before that is lost (Qt 6.4): the chunked gigabyte then flows in unchecked.
    // Set again once it is there, before any answer can arrive.
    if (!body.isEmpty())
        QMetaObject::invokeMethod(
            reply, [reply] { reply->setReadBufferSize(readBufferBytes); }, Qt::QueuedConnection);
    auto received = std::make_shared<QByteArray>();
    auto tooLarge = std::make_shared<bool>(false);
    auto timedOut = std::make_shared<bool>(false);

    // Checked as the bytes come, whatever the transfer encoding.
    connect(reply, &QNetworkReply::readyRead, reply, [reply, received, tooLarge] {
        if (*tooLarge)
            return;
        received->append(reply->read(maxBodyBytes + 1 - received->size()));
        if (received->size() > maxBodyBytes) {
            *tooLarge = true;
            received->clear();
            reply->abort();
        }
    });

    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    timer->start(std::chrono::milliseconds(qMax<qint64>(0, deadline.remainingTime())));
    // TLS errors are never ignored: the reply then fails and the sync reports it.
    connect(
        reply, &QNetworkReply::finished, this,
        [this, reply, received, tooLarge, timedOut, verb, body, headers, done, accepted, redirects,
         deadline, allowedMs] {
            reply->deleteLater();
            Reply r;
            r.url = reply->url();
            r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (*timedOut) {
                r.failure = Failure::Timeout;
                r.error = tr("Server error: no answer in %1 s").arg((allowedMs + 999) / 1000);
                done(r);
                return;
            }
            if (*tooLarge) {
                r.failure = Failure::TooLarge;
                r.error = tr("Server error: answer too large");
                done(r);
                return;
            }
            if (received->size() <= maxBodyBytes)
                received->append(reply->read(maxBodyBytes + 1 - received->size()));
            if (received->size() > maxBodyBytes) {
                r.failure = Failure::TooLarge;
                r.error = tr("Server error: answer too large");
                done(r);
                return;
            }
            if (r.status / 100 == 2 && reply->property(answeredProperty).toBool())
                challenged = true;
            r.body = *received;
            r.etag = reply->rawHeader("ETag");
            const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
            if (announced.isValid() && announced.toLongLong() > r.body.size()) {
                // Cut off mid-answer: never taken for a whole one.
                r.failure = Failure::Offline;
                r.error = tr("Connection lost");
                done(r);
                return;
            }

            const auto netError = reply->error();
            // A connection that broke mid-answer leaves a status but no whole body.
            const bool broken = netError != QNetworkReply::NoError && netError < 200;
            if (r.status == 0 || broken) {
                switch (netError) {
                case QNetworkReply::SslHandshakeFailedError:
                    r.failure = Failure::Tls;
                    r.error = tr("Secure connection refused: %1").arg(reply->errorString());
                    break;
                case QNetworkReply::ProtocolFailure:
                    r.failure = Failure::Server;
                    r.error = tr("Server error: %1").arg(reply->errorString());
                    break;
                default:
                    r.failure = Failure::Offline;
                    r.error = offlineReason(netError, reply->url().host(), reply->errorString());
                    break;
                }
                done(r);
                return;
            }
            if (r.status == 301 || r.status == 302 || r.status == 303 || r.status == 307
                || r.status == 308) {
                const QUrl target = reply->url().resolved(
                    reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
                if (redirects >= maxRedirects) {
                    r.failure = Failure::Unsafe;
                    r.error = tr("Server error: too many redirects");
                    done(r);
                    return;
                }
                if (!target.isValid() || !sameOrigin(target)) {
                    r.failure = Failure::Unsafe;
                    r.error
                        = tr("Server error: redirected away to %1").arg(target.toDisplayString());
                    done(r);
                    return;
                }
                start(verb, target, body, headers, done, accepted, redirects + 1, deadline,
                      allowedMs);
                return;
            }
            // A dropped sync token is no refusal: the caller asked for it and lists afresh.
            const bool tokenDropped = r.status == 403 && accepted.contains(403)
                && DavXml::errorConditions(r.body).contains(QLatin1String("valid-sync-token"));
            if ((r.status == 401 || r.status == 403) && !tokenDropped) {
                r.failure = Failure::Refused;
                r.error = tr("Sign-in refused (%1)").arg(r.status);
            } else if (r.status / 100 != 2 && !accepted.contains(r.status)) {
                r.failure = Failure::Server;
                r.error = tr("Server error: %1 %2")
                              .arg(r.status)
                              .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute)
                                       .toString());
            }
            done(r);
        });
}

int &DavClient::deadlineMs()
{
    static int ms = 60000;
    return ms;
}
