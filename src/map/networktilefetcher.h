#pragma once

#include "tilefetcher.h"

#include <QHash>

class QNetworkAccessManager;
class QNetworkReply;

// Tiles over HTTP through one network manager and a disk cache in the cache directory, both
// made with the fetcher.
class NetworkTileFetcher : public TileFetcher
{
    Q_OBJECT

public:
    explicit NetworkTileFetcher(QObject *parent = nullptr);
    ~NetworkTileFetcher() override;

    quint64 fetch(const Request &request) override;
    void forget(const QUrl &url) override;

private:
    struct Fetch
    {
        quint64 id = 0;
        qint64 maxBytes = 0;
        QByteArray body; // what has arrived so far, never more than the size cap plus one
    };

    void replyFinished(QNetworkReply *reply);
    void takeBody(QNetworkReply *reply);

    QNetworkAccessManager *manager;
    QHash<QNetworkReply *, Fetch> fetches;
    quint64 lastId = 0;
};
