// Painting an 800 x 480 map from tiles held in memory, and a pan-and-repaint frame, beside a
// bare QPainter loop drawing the same pixmaps; filling a view from a local tile server and
// from the disk cache, beside a bare QNetworkAccessManager fetching the same tiles. Every fill
// starts with a fresh network manager on both sides (no connection kept from the last fill),
// with a disk cache emptied for the server fills and kept for the disk fills, two requests in
// flight as the view has, each tile decoded and made a pixmap. Runs alternate between the two
// sides; the ratio is taken per pair; the requests that reached the server are counted per side.
// Run: build with -DKESTROVA_BUILD_BENCH=ON, then
//   QT_QPA_PLATFORM=offscreen build/bench/bench_map
#include "benchclock.h"
#include "mapscore.h"
#include "mapswidget.h"
#include "qssettings.h"
#include "testhome.h"
#include "tilemath.h"
#include "tileserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPainter>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int paintRuns = 301;
constexpr int fillRuns = 21;
const QSize viewSize(800, 480);

void report(const char *what, const PairedMs &m)
{
    std::printf("%-36s %8.3f (%.3f-%.3f)   baseline %8.3f (%.3f-%.3f)   ratio %.2f (%.2f-%.2f)\n",
                what, m.program.median, m.program.min, m.program.max, m.baseline.median,
                m.baseline.min, m.baseline.max, m.ratio.median, m.ratio.min, m.ratio.max);
    std::fflush(stdout);
}

// Runs the event loop until the engine has nothing left to fetch.
bool waitIdle(MapsCore &core)
{
    if (core.isIdle())
        return true;
    QEventLoop loop;
    // Checked after each reply has been taken in completely.
    QObject::connect(&core, &MapsCore::updated, &loop, [&] {
        QMetaObject::invokeMethod(
            &loop,
            [&] {
                if (core.isIdle())
                    loop.quit();
            },
            Qt::QueuedConnection);
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    return core.isIdle();
}

// The same tiles with nothing but a manager and its disk cache, as many in flight as the view
// lets fly: what fetching costs by itself.
void fetchBare(QNetworkAccessManager &manager, const QList<QUrl> &urls)
{
    QEventLoop loop;
    int next = 0, done = 0;
    std::function<void()> fetch = [&] {
        if (next == urls.size())
            return;
        QNetworkRequest request(urls.at(next++));
        request.setRawHeader("User-Agent", "Kestrova-bench");
        QNetworkReply *reply = manager.get(request);
        QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
            const QPixmap tile = QPixmap::fromImage(QImage::fromData(reply->readAll()));
            reply->deleteLater();
            if (tile.isNull())
                std::fprintf(stderr, "bare fetch got no picture\n");
            if (++done == urls.size())
                loop.quit();
            else
                fetch();
        });
    };
    for (int i = 0; i < MapsCore::maxParallelFetches; ++i)
        fetch();
    loop.exec();
}

void removeDir(const QString &path)
{
    QDir(path).removeRecursively();
}

} // namespace

int main(int argc, char *argv[])
{
    TestHome home;
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(kestrova);

    TileServerFixture server;
    if (server.address().isEmpty()) {
        std::fprintf(stderr, "the tile server could not listen\n");
        return 1;
    }
    QSettings(QString::fromLatin1(QsSettings::organizationName()),
              QString::fromLatin1(QsSettings::applicationName()))
        .setValue(QStringLiteral("TileServer"), server.address());
    const QString cacheDir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);

    MapsWidget view;
    view.resize(viewSize);
    view.show();
    MapsCore &core = *view.core();
    if (!waitIdle(core)) {
        std::fprintf(stderr, "the view was not filled\n");
        return 1;
    }

    // The tiles the view walks, with what they look like and where they go.
    const QRect tiles = core.coveredTiles();
    QList<QPoint> walk;
    for (int x = tiles.left(); x <= tiles.right() + 1; ++x)
        for (int y = tiles.top(); y <= tiles.bottom() + 1; ++y)
            walk << QPoint(x, y);
    QList<QPixmap> pixmaps;
    QList<QUrl> urls;
    for (const QPoint &tp : walk) {
        pixmaps << QPixmap::fromImage(TileMath::decodeTile(TileServerFixture::tilePng(tp)));
        urls << TileMath::tileUrl(core.tileServer(), core.zoom, tp);
    }

    QImage frame(viewSize, QImage::Format_ARGB32_Premultiplied);
    const auto bareLoop = [&](const QPoint &shift) {
        QPainter p(&frame);
        const QRect target(QPoint(0, 0), viewSize);
        for (int i = 0; i < walk.size(); ++i) {
            const QRect box = core.tileRect(walk.at(i)).translated(shift);
            if (target.intersects(box))
                p.drawPixmap(box, pixmaps.at(i));
        }
    };

    // A full frame.
    const PairedMs full
        = pairedMs(paintRuns, { {}, [&] { view.render(&frame); } }, { {}, [&] { bareLoop({}); } });
    const PairedMs repaint
        = pairedMs(paintRuns, { {}, [&] { view.repaint(); } }, { {}, [&] { bareLoop({}); } });

    // A frame while dragging: a few pixels of pan, then the whole view again. Back and forth,
    // so every tile stays in memory and nothing is fetched. Each side keeps its own count.
    int viewStep = 0, bareStep = 0;
    const PairedMs pan
        = pairedMs(paintRuns,
                   { {},
                     [&] {
                         core.pan(viewStep++ % 2 ? QPoint(7, 3) : QPoint(-7, -3));
                         view.render(&frame);
                     } },
                   { {}, [&] { bareLoop(bareStep++ % 2 ? QPoint(7, 3) : QPoint()); } });
    if (!core.isIdle()) {
        std::fprintf(stderr, "panning fetched tiles; the figure would include the network\n");
        return 1;
    }

    // Filling a fresh view from the server, with the disk cache empty, and then from disk. The
    // bare side asks for the tiles the view asked for.
    std::unique_ptr<MapsCore> fresh;
    const auto makeFresh = [&] {
        fresh = std::make_unique<MapsCore>();
        fresh->width = viewSize.width();
        fresh->height = viewSize.height();
    };
    const auto fillFresh = [&] {
        fresh->invalidate();
        waitIdle(*fresh);
    };
    removeDir(cacheDir);
    makeFresh();
    qsizetype before = server.requests().size();
    fillFresh();
    QList<QUrl> fetched;
    for (qsizetype i = before; i < server.requests().size(); ++i)
        fetched << QUrl(server.address() + server.requests().at(i).path);
    const QString bareCacheDir = home.path() + QStringLiteral("/bare-cache");
    std::unique_ptr<QNetworkAccessManager> bare;
    const auto makeBare = [&] {
        bare = std::make_unique<QNetworkAccessManager>();
        auto *cache = new QNetworkDiskCache;
        cache->setCacheDirectory(bareCacheDir);
        bare->setCache(cache);
    };
    int viewRequests = 0, bareRequests = 0;
    const auto counted = [&](int &requests, const std::function<void()> &work) {
        return [&requests, work, &server] {
            const qsizetype from = server.requests().size();
            work();
            requests = int(server.requests().size() - from);
        };
    };
    const PairedMs fromServer
        = pairedMs(fillRuns,
                   { [&] {
                        removeDir(cacheDir);
                        makeFresh();
                    },
                     counted(viewRequests, fillFresh) },
                   { [&] {
                        bare.reset();
                        removeDir(bareCacheDir);
                        makeBare();
                    },
                     counted(bareRequests, [&] { fetchBare(*bare, fetched); }) });
    const int serverRequests[2] = { viewRequests, bareRequests };
    const PairedMs fromDisk
        = pairedMs(fillRuns, { makeFresh, counted(viewRequests, fillFresh) },
                   { [&] {
                        bare.reset();
                        makeBare();
                    },
                     counted(bareRequests, [&] { fetchBare(*bare, fetched); }) });

    std::printf("ms, median (min-max) of interleaved pairs: %d frames, %d fills of %lld tiles\n",
                paintRuns, fillRuns, static_cast<long long>(fetched.size()));
    report("paint a full 800x480 view (render)", full);
    report("paint a full 800x480 view (repaint)", repaint);
    report("pan 7,3 and paint the view", pan);
    report("fill a view from the local server", fromServer);
    std::printf("  requests in the last fill: view %d, baseline %d\n", serverRequests[0],
                serverRequests[1]);
    report("fill a view from the disk cache", fromDisk);
    std::printf("  requests in the last fill: view %d, baseline %d\n", viewRequests, bareRequests);
    return 0;
}
