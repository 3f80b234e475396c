#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

// Fetches tile bodies for the map engine. The network stack behind it lives in a library of its
// own (libkestrova-tiles.so), loaded by create() the first time a map wants a tile, so a program
// that never shows a map never loads it.
class TileFetcher : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QUrl url;
        QByteArray userAgent;
        // Redirects are followed only within the server asked, and at most this many.
        int maxRedirects = 0;
        // Milliseconds until the answer must have begun.
        int firstByteTimeout = 0;
        // Milliseconds the whole fetch may take.
        int fetchTimeout = 0;
        // A longer body is cut off as soon as it shows, and the fetch fails.
        qint64 maxBytes = 0;
    };

    // Loads the tiles stack and makes its fetcher, with a disk cache in the cache directory;
    // nullptr with the reason in *why when the stack cannot be loaded.
    static TileFetcher *create(QObject *parent, QString *why = nullptr);

    // Starts a fetch; finished() reports it under the returned number, never 0 and never from
    // within this call.
    virtual quint64 fetch(const Request &request) = 0;
    // Takes url out of the disk cache, so a body found broken is not served from there again.
    virtual void forget(const QUrl &url) = 0;

signals:
    // ok: the server answered without error and the body is within the size cap. finalUrl is
    // where the body came from after redirects. A handler may start further fetches.
    void finished(quint64 fetch, bool ok, const QByteArray &body, const QUrl &finalUrl);

protected:
    using QObject::QObject;
};

// What the tiles stack exports: makes its fetcher.
using TileFetcherFactory = TileFetcher *(*)(QObject *parent);
