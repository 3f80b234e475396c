#include "networktilefetcher.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTimer>

NetworkTileFetcher::NetworkTileFetcher(QObject *parent)
    : TileFetcher(parent)
    , manager(new QNetworkAccessManager(this))
{
    const QString cacheDir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!cacheDir.isEmpty()) {
        auto *cache = new QNetworkDiskCache;
        cache->setCacheDirectory(cacheDir);
        manager->setCache(cache);
    }
    connect(manager, &QNetworkAccessManager::finished, this, &NetworkTileFetcher::replyFinished);
}

NetworkTileFetcher::~NetworkTileFetcher()
{
    // The manager goes with its replies; none may report into a half-destroyed fetcher.
    disconnect(manager, nullptr, this, nullptr);
    delete manager;
}

quint64 NetworkTileFetcher::fetch(const Request &r)
{
    QNetworkRequest request(r.url);
    request.setRawHeader("User-Agent", r.userAgent);
    // A server may move its tiles within itself, but must not send us to somebody else.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    request.setMaximumRedirectsAllowed(r.maxRedirects);
    QNetworkReply *reply = manager->get(request);
    const quint64 id = ++lastId;
    fetches.insert(reply, Fetch { id, r.maxBytes, QByteArray() });

    // The network thread stops reading once this much waits for us, so a body without a length
    // is bounded in memory while takeBody() applies the cap to what has arrived.
    reply->setReadBufferSize(64 * 1024);
    // Give up on a body that is too big as soon as it shows, rather than buffering it.
    const qint64 maxBytes = r.maxBytes;
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, maxBytes] {
        bool known = false;
        const qint64 length
            = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > maxBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { takeBody(reply); });

    // Both deadlines die with the reply.
    auto *firstByte = new QTimer(reply);
    firstByte->setSingleShot(true);
    connect(firstByte, &QTimer::timeout, reply, &QNetworkReply::abort);
    connect(reply, &QNetworkReply::metaDataChanged, firstByte, &QTimer::stop);
    connect(reply, &QNetworkReply::readyRead, firstByte, &QTimer::stop);
    firstByte->start(r.firstByteTimeout);
    auto *whole = new QTimer(reply);
    whole->setSingleShot(true);
    connect(whole, &QTimer::timeout, reply, &QNetworkReply::abort);
    whole->start(r.fetchTimeout);
    return id;
}

void NetworkTileFetcher::forget(const QUrl &url)
{
    if (QAbstractNetworkCache *cache = manager->cache())
        cache->remove(url);
}

void NetworkTileFetcher::takeBody(QNetworkReply *reply)
{
    const auto f = fetches.find(reply);
    if (f == fetches.end() || !reply->isOpen())
        return;
    f->body += reply->read(f->maxBytes + 1 - f->body.size());
    // Last: abort() may finish the reply, and with it the fetch, at once.
    if (f->body.size() > f->maxBytes)
        reply->abort();
}

void NetworkTileFetcher::replyFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    takeBody(reply);
    const auto f = fetches.constFind(reply);
    if (f == fetches.constEnd())
        return;
    const Fetch fetch = *f;
    fetches.erase(f);
    const bool ok = reply->error() == QNetworkReply::NoError && fetch.body.size() <= fetch.maxBytes;
    emit finished(fetch.id, ok, fetch.body, reply->url());
}

// The entry point the core looks up when the first tile is wanted.
extern "C" Q_DECL_EXPORT TileFetcher *kestrova_tiles_create(QObject *parent)
{
    return new NetworkTileFetcher(parent);
}
