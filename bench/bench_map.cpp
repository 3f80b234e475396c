// Painting an 800 x 480 map from tiles held in memory, and a pan-and-repaint frame, beside a
// bare QPainter loop drawing the same pixmaps; filling a view from a local tile server and
// from the disk cache, beside a bare QNetworkAccessManager fetching the same tiles.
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

void report(const char *what, double ms, double baselineMs)
{
    std::printf("%-44s %8.3f ms   baseline %8.3f ms   ratio %.2f\n", what, ms, baselineMs,
                ms / baselineMs);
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

// The same tiles, one after another, with nothing but the manager: what fetching costs by
// itself.
void fetchBare(QNetworkAccessManager &manager, const QList<QUrl> &urls)
{
    QEventLoop loop;
    int next = 0;
    std::function<void()> fetch = [&] {
        if (next == urls.size()) {
            loop.quit();
            return;
        }
        QNetworkReply *reply = manager.get(QNetworkRequest(urls.at(next++)));
        QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
            const QImage image = QImage::fromData(reply->readAll());
            reply->deleteLater();
            if (image.isNull())
                std::fprintf(stderr, "bare fetch got no picture\n");
            fetch();
        });
    };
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
    const double bareFull = medianMs(
        paintRuns, [] {}, [&] { bareLoop(QPoint()); });
    const double viewFull = medianMs(
        paintRuns, [] {}, [&] { view.render(&frame); });
    const double repaintFull = medianMs(
        paintRuns, [] {}, [&] { view.repaint(); });

    // A frame while dragging: a few pixels of pan, then the whole view again. Back and forth,
    // so every tile stays in memory and nothing is fetched.
    int step = 0;
    const double barePan = medianMs(
        paintRuns, [] {}, [&] { bareLoop(step++ % 2 ? QPoint(7, 3) : QPoint()); });
    step = 0;
    const double viewPan = medianMs(
        paintRuns, [] {},
        [&] {
            core.pan(step++ % 2 ? QPoint(7, 3) : QPoint(-7, -3));
            view.render(&frame);
        });
    if (!core.isIdle()) {
        std::fprintf(stderr, "panning fetched tiles; the figure would include the network\n");
        return 1;
    }

    // Filling a fresh view from the server, with the disk cache empty, and then from disk.
    QNetworkAccessManager bare;
    const double bareServer = medianMs(
        fillRuns, [] {}, [&] { fetchBare(bare, urls); });
    const QString bareCacheDir = home.path() + QStringLiteral("/bare-cache");
    auto *bareCache = new QNetworkDiskCache;
    bareCache->setCacheDirectory(bareCacheDir);
    bare.setCache(bareCache);
    fetchBare(bare, urls);
    const int beforeDisk = static_cast<int>(server.requests().size());
    const double bareDisk = medianMs(
        fillRuns, [] {}, [&] { fetchBare(bare, urls); });

    std::unique_ptr<MapsCore> fresh;
    const auto makeFresh = [&] {
        fresh = std::make_unique<MapsCore>();
        fresh->width = viewSize.width();
        fresh->height = viewSize.height();
    };
    const double viewDisk = medianMs(fillRuns, makeFresh, [&] {
        fresh->invalidate();
        waitIdle(*fresh);
    });
    const bool diskOnly = server.requests().size() == beforeDisk;
    const double viewServer = medianMs(
        fillRuns,
        [&] {
            removeDir(cacheDir);
            makeFresh();
        },
        [&] {
            fresh->invalidate();
            waitIdle(*fresh);
        });

    std::printf("median of %d frames, %d fills of %lld tiles\n", paintRuns, fillRuns,
                static_cast<long long>(walk.size()));
    report("paint a full 800x480 view (render)", viewFull, bareFull);
    report("paint a full 800x480 view (repaint)", repaintFull, bareFull);
    report("pan 7,3 and paint the view", viewPan, barePan);
    report("fill a view from the local server", viewServer, bareServer);
    report("fill a view from the disk cache", viewDisk, bareDisk);
    if (!diskOnly)
        std::printf("note: the disk-cache fills reached the server\n");
    return 0;
}
