#include "floodserver.h"
#include "mapscore.h"
#include "qssettings.h"
#include "testhome.h"
#include "tilefetcher.h"
#include "tilemath.h"
#include "tileserver.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

Q_DECLARE_METATYPE(TileServerFixture::Reply)

namespace {

constexpr int zoom = 16;
const QByteArray ourAgent = QByteArrayLiteral("Kestrova/1.2.0");
// The default engine's centre tile, under the middle of its 400 x 300 view.
const QPoint centreTile(34722, 19062);
// Long enough for a loaded machine, short enough that a stuck queue fails quickly.
constexpr int loadTimeout = 15000;

QString path(const QPoint &tile)
{
    return TileServerFixture::tilePath(zoom, tile);
}

void setTileServer(const QString &address)
{
    QSettings(QString::fromLatin1(QsSettings::organizationName()),
              QString::fromLatin1(QsSettings::applicationName()))
        .setValue(QStringLiteral("TileServer"), address);
}

QImage paint(MapsCore &core)
{
    QImage image(core.width, core.height, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    core.render(&p, image.rect());
    return image;
}

QColor lightGrey()
{
    return QColor(Qt::lightGray);
}

// The box around every pixel that is not the empty tile's grey.
QRect markBox(const QImage &image)
{
    const QRgb grey = lightGrey().rgb();
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != grey)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Every tile the engine walks for its current view, in the order it asks for them while the
// map stands still: columns from right to left, each from top to bottom.
QStringList standingStillOrder(const QRect &tiles)
{
    QStringList order;
    for (int x = tiles.right() + 1; x >= tiles.left(); --x)
        for (int y = tiles.top(); y <= tiles.bottom() + 1; ++y)
            order << path(QPoint(x, y));
    return order;
}

// Two fetches go out together, and the k-th is asked for only once all but one of those before
// it are done; so the server may see a path late (its connection was slow) but never more than
// one place early.
bool inFetchOrder(const QStringList &seen, const QStringList &expected)
{
    if (seen.size() != expected.size())
        return false;
    QStringList a = seen;
    QStringList b = expected;
    a.sort();
    b.sort();
    if (a != b)
        return false;
    for (qsizetype i = 0; i < seen.size(); ++i) {
        if (expected.indexOf(seen[i]) > i + 1)
            return false;
    }
    return true;
}

// Resident memory now and its peak since the last reset, in bytes, from /proc/self/status.
qint64 statusBytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

} // namespace

class TstMapsCore : public QObject
{
    Q_OBJECT

public:
    explicit TstMapsCore(TestHome &home)
        : home(home)
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void defaultEngineFetchesRightColumnFirstTwoAtATime();
    void originIsTheCornerOfTile32768();
    void failedTileTurnsGreyAndQueueGoesOn_data();
    void failedTileTurnsGreyAndQueueGoesOn();
    void bodiesWithoutLengthStayBounded();
    void silentServerSettlesTwoAtATime();
    void begunReplyOutlivesTheFirstByteDeadline();
    void redirectWithinTheServerIsFollowed();
    void secondEngineIsServedFromDisk();
    void nextFetchFollowsTheMovedMap();
    void nearTilesStayFarTilesGo_data();
    void nearTilesStayFarTilesGo();
    void pan_data();
    void pan();
    void setMarkAtPutsThePinTipOnThePixel_data();
    void setMarkAtPutsThePinTipOnThePixel();
    void positionMarkIsCentredAndOnTop();
    void emptyViewportDoesNothing_data();
    void emptyViewportDoesNothing();
    void brokenSettingFallsBackToDefault_data();
    void brokenSettingFallsBackToDefault();
    void fetcherIsMadeAtTheFirstTileWanted();
    void stackLoadsAtTheFirstTileWanted();
    void missingStackLeavesTheMapGrey();

private:
    std::unique_ptr<MapsCore> makeCore() const;
    bool loadAll(MapsCore &core) const;
    // Runs the map child, with its core library taken from libraryDir when one is given;
    // its output lines, and its warnings in *err.
    QStringList runMapChild(const QString &libraryDir, QStringList *err) const;

    TestHome &home;
    std::unique_ptr<TileServerFixture> server;
};

void TstMapsCore::initTestCase()
{
    Q_INIT_RESOURCE(kestrova);
}

void TstMapsCore::init()
{
    // An empty disk cache and settings for every case.
    home.wipe();
    server = std::make_unique<TileServerFixture>();
    QVERIFY(!server->address().isEmpty());
    setTileServer(server->address());
}

void TstMapsCore::cleanup()
{
    server.reset();
}

std::unique_ptr<MapsCore> TstMapsCore::makeCore() const
{
    auto core = std::make_unique<MapsCore>();
    core->fetchTimeout = 1000;
    return core;
}

bool TstMapsCore::loadAll(MapsCore &core) const
{
    core.invalidate();
    return QTest::qWaitFor([&] { return core.isIdle(); }, loadTimeout);
}

void TstMapsCore::defaultEngineFetchesRightColumnFirstTwoAtATime()
{
    // Held back a little, so two fetches in flight together would be seen.
    server->setDelay(20);
    auto core = makeCore();
    QVERIFY(loadAll(*core));

    const QStringList paths = server->paths();
    QVERIFY(!paths.isEmpty());
    QCOMPARE(paths.first(), QStringLiteral("/16/34724/19062.png"));
    QVERIFY2(inFetchOrder(paths, standingStillOrder(QRect(34722, 19062, 2, 2))),
             qPrintable(paths.join(' ')));
    // The tile usage policy's limit.
    QCOMPARE(server->maxInFlight(), 2);
    for (const TileServerFixture::Request &r : server->requests()) {
        QCOMPARE(r.userAgent, ourAgent);
        // The server decides how long tiles keep; we never ask it to skip its caches.
        QCOMPARE(r.cacheControl, QByteArray());
    }

    const QImage view = paint(*core);
    QCOMPARE(view.pixelColor(200, 150), TileServerFixture::tileColour(centreTile));
    QCOMPARE(view.pixelColor(10, 10), TileServerFixture::tileColour(centreTile));
    QCOMPARE(view.pixelColor(230, 10), TileServerFixture::tileColour({ 34723, 19062 }));
    QCOMPARE(view.pixelColor(10, 170), TileServerFixture::tileColour({ 34722, 19063 }));
    QCOMPARE(view.pixelColor(399, 299), TileServerFixture::tileColour({ 34723, 19063 }));

    // Everything is held: nothing more to ask for.
    core->invalidate();
    QVERIFY(core->isIdle());
    QCOMPARE(server->requests().size(), paths.size());
}

void TstMapsCore::originIsTheCornerOfTile32768()
{
    auto core = makeCore();
    core->latitude = 0;
    core->longitude = 0;
    QVERIFY(loadAll(*core));

    QCOMPARE(server->paths().value(0), QStringLiteral("/16/32769/32767.png"));
    const QImage view = paint(*core);
    // The centre pixel is the first of tile (32768, 32768); its neighbours up and left
    // belong to the tiles before.
    QCOMPARE(view.pixelColor(200, 150), TileServerFixture::tileColour({ 32768, 32768 }));
    QCOMPARE(view.pixelColor(199, 150), TileServerFixture::tileColour({ 32767, 32768 }));
    QCOMPARE(view.pixelColor(200, 149), TileServerFixture::tileColour({ 32768, 32767 }));
    QCOMPARE(view.pixelColor(199, 149), TileServerFixture::tileColour({ 32767, 32767 }));
}

void TstMapsCore::failedTileTurnsGreyAndQueueGoesOn_data()
{
    QTest::addColumn<TileServerFixture::Reply>("reply");
    QTest::addColumn<int>("fetchTimeout");
    QTest::addColumn<int>("requests");

    using R = TileServerFixture::Reply;
    QTest::newRow("404") << R::NotFound << 1000 << 1;
    QTest::newRow("random bytes") << R::RandomBytes << 1000 << 1;
    QTest::newRow("HTML in place of the tile") << R::Html << 1000 << 1;
    QTest::newRow("huge picture") << R::HugeImage << 1000 << 1;
    QTest::newRow("connection reset") << R::Reset << 1000 << 1;
    QTest::newRow("never answers") << R::Silent << 1000 << 1;
    QTest::newRow("endless slow body") << R::Trickle << 1000 << 1;
    QTest::newRow("redirect to another host") << R::RedirectAway << 1000 << 1;
    // The first request and three redirects, then we stop following.
    QTest::newRow("redirect loop") << R::RedirectLoop << 1000 << 4;
    // The time-out is far beyond the test's wait: only the size limit can end these.
    QTest::newRow("gigabyte announced") << R::HugeLength << 600000 << 1;
    QTest::newRow("endless fast body") << R::EndlessBody << 600000 << 1;
}

void TstMapsCore::failedTileTurnsGreyAndQueueGoesOn()
{
    QFETCH(TileServerFixture::Reply, reply);
    QFETCH(int, fetchTimeout);
    QFETCH(int, requests);

    const QString broken = path(centreTile);
    server->setReply(broken, reply);
    auto core = makeCore();
    core->fetchTimeout = fetchTimeout;
    QVERIFY(loadAll(*core));

    // Every other tile of the view came after it.
    const QStringList expected = standingStillOrder(QRect(34722, 19062, 2, 2));
    QStringList seen = server->paths();
    seen.removeDuplicates();
    seen.removeIf([](const QString &p) { return p.startsWith(QLatin1String("/away")); });
    QVERIFY2(inFetchOrder(seen, expected), qPrintable(seen.join(' ')));
    QCOMPARE(server->count(broken), requests);
    for (const QString &p : server->paths())
        QVERIFY2(!p.startsWith(QLatin1String("/away")), "followed a redirect to another host");
    QVERIFY2(server->bytesSent(broken) < 16 * 1024 * 1024,
             qPrintable(QString::number(server->bytesSent(broken))));

    const QImage view = paint(*core);
    QCOMPARE(view.pixelColor(200, 150), lightGrey());
    QCOMPARE(view.pixelColor(230, 10), TileServerFixture::tileColour({ 34723, 19062 }));

    // Nearby the grey tile is kept, not fetched again.
    core->pan(QPoint(30, 10));
    core->pan(QPoint(-60, 0));
    QTRY_VERIFY_WITH_TIMEOUT(core->isIdle(), loadTimeout);
    core->invalidate();
    QTRY_VERIFY_WITH_TIMEOUT(core->isIdle(), loadTimeout);
    QCOMPARE(server->count(broken), requests);
}

// Every tile of the view is an endless body without a length, sent from another thread as fast
// as the machine goes: each is cut at the size cap as it arrives, and memory never holds more
// than a few of them.
void TstMapsCore::bodiesWithoutLengthStayBounded()
{
    const long long bodyLimit = 500LL * 1024 * 1024;
    FloodServer flood(bodyLimit);
    QVERIFY(!flood.address().isEmpty());
    setTileServer(flood.address());
    auto core = makeCore();
    core->fetchTimeout = 600000; // only the size cap can end these
    const qint64 before = statusBytes("VmRSS:");
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    const bool peakReset = reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
    reset.close();
    QVERIFY(loadAll(*core));
    const qint64 peak = statusBytes("VmHWM:");
    QCOMPARE(core->heldTiles().size(), 9);
    QCOMPARE(paint(*core).pixelColor(200, 150), lightGrey());
    // The cap plus what the socket buffers on both sides and our read buffer hold.
    QVERIFY2(flood.mostPerConnection() < 16 * 1024 * 1024,
             qPrintable(QString::number(flood.mostPerConnection())));
    if (!peakReset)
        QSKIP("this kernel cannot reset the memory peak; the per-tile bound above still held");
    QVERIFY(before > 0 && peak > 0);
    QVERIFY2(peak - before < 100 * 1024 * 1024,
             qPrintable(QStringLiteral("peak grew by %1 MB").arg((peak - before) >> 20)));
}

// A server that accepts and never answers: each tile gives up at the first-byte deadline, two
// at a time, and the view settles grey.
void TstMapsCore::silentServerSettlesTwoAtATime()
{
    const QStringList tiles = standingStillOrder(QRect(34722, 19062, 2, 2));
    for (const QString &p : tiles)
        server->setReply(p, TileServerFixture::Reply::Silent);
    auto core = makeCore();
    core->firstByteTimeout = 300;
    core->fetchTimeout = 600000; // only the first-byte deadline can end these
    core->invalidate();
    QTRY_COMPARE_WITH_TIMEOUT(core->fetchesInFlight(), 2, 2000);
    QVERIFY(QTest::qWaitFor([&] { return core->isIdle(); }, loadTimeout));
    QCOMPARE(server->maxInFlight(), 2);
    QCOMPARE(server->paths().size(), tiles.size());
    QCOMPARE(core->heldTiles().size(), tiles.size());
    QCOMPARE(paint(*core).pixelColor(200, 150), lightGrey());
}

// A reply that has begun is not cut by the first-byte deadline, only by the whole one.
void TstMapsCore::begunReplyOutlivesTheFirstByteDeadline()
{
    server->setReply(path(centreTile), TileServerFixture::Reply::Trickle);
    auto core = makeCore();
    // Long enough for the fixture, which answers from this busy thread, to send the head.
    core->firstByteTimeout = 1000;
    core->fetchTimeout = 600000;
    core->invalidate();
    QTRY_VERIFY_WITH_TIMEOUT(core->heldTiles().size() == 8, loadTimeout);
    QCOMPARE(core->fetchesInFlight(), 1);
    QTest::qWait(2000);
    QCOMPARE(core->fetchesInFlight(), 1);
    QVERIFY(!core->heldTiles().contains(centreTile));
}

void TstMapsCore::redirectWithinTheServerIsFollowed()
{
    server->setReply(path(centreTile), TileServerFixture::Reply::RedirectHome);
    auto core = makeCore();
    QVERIFY(loadAll(*core));

    const QString moved = QStringLiteral("/home") + path(centreTile);
    QCOMPARE(server->count(moved), 1);
    QCOMPARE(paint(*core).pixelColor(200, 150), TileServerFixture::tileColour(centreTile));
    for (const TileServerFixture::Request &r : server->requests())
        QCOMPARE(r.userAgent, ourAgent);
}

void TstMapsCore::secondEngineIsServedFromDisk()
{
    // One tile is noise the server says to keep for a day; it must not come back from disk.
    const QString broken = path(QPoint(34723, 19063));
    server->setReply(broken, TileServerFixture::Reply::RandomBytes);
    auto first = makeCore();
    QVERIFY(loadAll(*first));
    const int fetched = static_cast<int>(server->requests().size());
    QCOMPARE(fetched, 9);

    auto second = makeCore();
    QVERIFY(loadAll(*second));
    QCOMPARE(server->paths().mid(fetched), QStringList { broken });
    const QImage view = paint(*second);
    QCOMPARE(view.pixelColor(200, 150), TileServerFixture::tileColour(centreTile));
    QCOMPARE(view.pixelColor(230, 10), TileServerFixture::tileColour({ 34723, 19062 }));
    QCOMPARE(view.pixelColor(300, 200), lightGrey());
}

void TstMapsCore::nextFetchFollowsTheMovedMap()
{
    server->setDelay(300);
    auto core = makeCore();
    core->invalidate();
    QVERIFY(!core->isIdle());
    // While the first tile is on its way the map moves ten tiles east.
    core->pan(QPoint(-2560, 0));
    QVERIFY(!core->isIdle());
    server->setDelay(0);
    QTRY_VERIFY_WITH_TIMEOUT(core->isIdle(), loadTimeout);

    // The two fetches already out belong to the old view; everything after to the new one.
    const QStringList paths = server->paths();
    QVERIFY2(inFetchOrder(paths.first(2), standingStillOrder(QRect(34722, 19062, 2, 2)).first(2)),
             qPrintable(paths.join(' ')));
    QVERIFY2(inFetchOrder(paths.mid(2), standingStillOrder(core->coveredTiles())),
             qPrintable(paths.join(' ')));
}

void TstMapsCore::nearTilesStayFarTilesGo_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("leftColumnKept");

    QTest::newRow("two tiles away") << 2 << true;
    QTest::newRow("three tiles away") << 3 << false;
}

void TstMapsCore::nearTilesStayFarTilesGo()
{
    QFETCH(int, columns);
    QFETCH(bool, leftColumnKept);

    auto core = makeCore();
    QVERIFY(loadAll(*core));
    // The map moves east; the view's first column was 34722.
    core->pan(QPoint(-256 * columns, 0));
    QTRY_VERIFY_WITH_TIMEOUT(core->isIdle(), loadTimeout);

    const QList<QPoint> held = core->heldTiles();
    for (int y = 19062; y <= 19064; ++y)
        QCOMPARE(held.contains(QPoint(34722, y)), leftColumnKept);
    QVERIFY(held.contains(QPoint(34724, 19062)));
    for (const QPoint &tp : held)
        QVERIFY(TileMath::keepsTile(core->coveredTiles(), tp));

    // Back again, a dropped tile is fetched again (from disk) and the view is whole.
    core->pan(QPoint(256 * columns, 0));
    QTRY_VERIFY_WITH_TIMEOUT(core->isIdle(), loadTimeout);
    QVERIFY(core->heldTiles().contains(centreTile));
    QCOMPARE(paint(*core).pixelColor(10, 10), TileServerFixture::tileColour(centreTile));
}

void TstMapsCore::pan_data()
{
    QTest::addColumn<QPoint>("delta");
    QTest::newRow("no move") << QPoint(0, 0);
    QTest::newRow("one tile right: centre one tile west") << QPoint(256, 0);
    QTest::newRow("one tile down: centre one tile north") << QPoint(0, 256);
    QTest::newRow("a finger's drag") << QPoint(-37, 21);
}

void TstMapsCore::pan()
{
    QFETCH(QPoint, delta);

    auto core = makeCore();
    const QPointF before = MapsCore::tileForCoordinate(core->latitude, core->longitude, zoom);
    const qreal latitude = core->latitude;
    const qreal longitude = core->longitude;
    core->pan(delta);
    const QPointF after = MapsCore::tileForCoordinate(core->latitude, core->longitude, zoom);

    // The content follows the finger, so the centre moves the other way; single precision
    // puts it within a pixel.
    const QPointF moved = (after - before) * 256.0;
    QVERIFY2(qAbs(moved.x() + delta.x()) <= 1.0 && qAbs(moved.y() + delta.y()) <= 1.0,
             qPrintable(QStringLiteral("%1, %2").arg(moved.x()).arg(moved.y())));
    // A tile at zoom 16 spans 360 / 65536 degrees of longitude; again within a pixel.
    const qreal pixelDegrees = 360.0 / 65536 / 256;
    QVERIFY(qAbs(core->longitude - (longitude - delta.x() * pixelDegrees)) <= pixelDegrees);
    if (delta.y() != 0)
        QCOMPARE(core->latitude > latitude, delta.y() > 0);
}

void TstMapsCore::setMarkAtPutsThePinTipOnThePixel_data()
{
    QTest::addColumn<QPoint>("pixel");
    QTest::newRow("centre") << QPoint(200, 150);
    QTest::newRow("lower left") << QPoint(37, 260);
    QTest::newRow("top edge") << QPoint(380, 20);
}

void TstMapsCore::setMarkAtPutsThePinTipOnThePixel()
{
    QFETCH(QPoint, pixel);

    // No event loop runs here, so no tile has arrived: only the pin is not grey.
    auto core = makeCore();
    core->invalidate();
    QSignalSpy updated(core.get(), &MapsCore::updated);
    core->setMarkAt(pixel.x(), pixel.y());

    QVERIFY(core->storeMarkVisible);
    QCOMPARE(updated.size(), 1);
    const QPointF at
        = core->pixelOffset(core->storeMarkLatitude, core->storeMarkLongitude) + QPointF(200, 150);
    QVERIFY2(qAbs(at.x() - pixel.x()) <= 1 && qAbs(at.y() - pixel.y()) <= 1,
             qPrintable(QStringLiteral("%1, %2").arg(at.x()).arg(at.y())));

    const QRect pin = markBox(paint(*core));
    QVERIFY(!pin.isNull());
    QVERIFY2(qAbs(pin.bottom() - pixel.y()) <= 2 && qAbs(pin.center().x() - pixel.x()) <= 2,
             qPrintable(QStringLiteral("pin drawn at %1,%2 %3x%4")
                            .arg(pin.x())
                            .arg(pin.y())
                            .arg(pin.width())
                            .arg(pin.height())));
}

void TstMapsCore::positionMarkIsCentredAndOnTop()
{
    // No event loop runs here, so no tile has arrived: only the marks are not grey.
    auto core = makeCore();
    core->invalidate();
    const QPoint pixel(250, 100);
    core->setMarkAt(pixel.x(), pixel.y());
    core->storeMarkVisible = false;
    core->gpsMarkLatitude = core->storeMarkLatitude;
    core->gpsMarkLongitude = core->storeMarkLongitude;
    core->gpsMarkVisible = true;

    const QImage alone = paint(*core);
    const QRect face = markBox(alone);
    QVERIFY(!face.isNull());
    QVERIFY2(
        (face.center() - pixel).manhattanLength() <= 3,
        qPrintable(
            QStringLiteral("face centred at %1,%2").arg(face.center().x()).arg(face.center().y())));

    // Five pixels above the point both pictures are opaque; the face wins.
    const QPoint overlap = pixel - QPoint(0, 5);
    core->gpsMarkVisible = false;
    core->storeMarkVisible = true;
    const QImage pin = paint(*core);
    QVERIFY(pin.pixel(overlap) != alone.pixel(overlap));
    core->gpsMarkVisible = true;
    QCOMPARE(paint(*core).pixel(overlap), alone.pixel(overlap));
}

void TstMapsCore::emptyViewportDoesNothing_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("no width") << QSize(0, 300);
    QTest::newRow("no height") << QSize(400, 0);
}

void TstMapsCore::emptyViewportDoesNothing()
{
    QFETCH(QSize, size);

    auto core = makeCore();
    core->width = size.width();
    core->height = size.height();
    QSignalSpy updated(core.get(), &MapsCore::updated);
    core->invalidate();
    QVERIFY(core->isIdle());
    QVERIFY(updated.isEmpty());
    QVERIFY(core->coveredTiles().isNull());
}

void TstMapsCore::brokenSettingFallsBackToDefault_data()
{
    QTest::addColumn<QString>("setting");
    QTest::newRow("empty") << QString();
    QTest::newRow("not an address") << QStringLiteral("tiles, please");
    QTest::newRow("other scheme") << QStringLiteral("ftp://127.0.0.1/");
}

void TstMapsCore::brokenSettingFallsBackToDefault()
{
    QFETCH(QString, setting);

    setTileServer(setting);
    // Made but never invalidated: a test must not reach the real tile server.
    const auto core = makeCore();
    QCOMPARE(core->tileServer(), QUrl(QStringLiteral("https://tile.openstreetmap.org")));
}

// The network stack is made once, at the first tile a shown map wants, and serves every tile.
void TstMapsCore::fetcherIsMadeAtTheFirstTileWanted()
{
    auto core = makeCore();
    const auto fetchers = [&] { return core->findChildren<TileFetcher *>().size(); };
    QCOMPARE(fetchers(), 0);
    core->setFetching(false);
    core->invalidate();
    QCOMPARE(fetchers(), 0);
    core->setFetching(true);
    QCOMPARE(fetchers(), 1);
    QVERIFY(QTest::qWaitFor([&] { return core->isIdle(); }, loadTimeout));
    QCOMPARE(server->requests().size(), 9);
    QCOMPARE(fetchers(), 1);
    QCOMPARE(core->findChildren<QNetworkAccessManager *>().size(), 1);
}

QStringList TstMapsCore::runMapChild(const QString &libraryDir, QStringList *err) const
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!libraryDir.isEmpty())
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), libraryDir);
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(KESTROVA_MAPCHILD), {});
    if (!child.waitForStarted())
        return {};
    // The fixture answers from this thread, so its loop must run while the child fetches.
    if (!QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 2 * loadTimeout))
        child.kill();
    child.waitForFinished();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return {};
    *err = QString::fromLocal8Bit(child.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    return QString::fromLocal8Bit(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// In a process linked as the program is, the tiles stack comes only with the first tile.
void TstMapsCore::stackLoadsAtTheFirstTileWanted()
{
    QStringList err;
    const QStringList out = runMapChild(QString(), &err);
    const QString colour = TileServerFixture::tileColour(centreTile).name();
    QCOMPARE(
        out,
        QStringList(
            { QStringLiteral("engine 1 loaded-before 0 held 9 centre %1 loaded 1").arg(colour),
              QStringLiteral("engine 2 loaded-before 1 held 9 centre %1 loaded 1").arg(colour) }));
    // The second engine was served from disk.
    QCOMPARE(server->requests().size(), 9);
    for (const QString &line : std::as_const(err))
        QVERIFY2(!line.contains(QLatin1String("tiles")), qPrintable(line));
}

// A core with no tiles stack beside it: every map stays grey as for an unreachable server,
// nothing is asked of the server, and the reason is said once.
void TstMapsCore::missingStackLeavesTheMapGrey()
{
    QTemporaryDir alone;
    QVERIFY(alone.isValid());
    const QString core = QStringLiteral(KESTROVA_CORE_LIBRARY);
    QVERIFY(QFile::copy(core, alone.filePath(QFileInfo(core).fileName())));

    QStringList err;
    const QStringList out = runMapChild(alone.path(), &err);
    const QString grey = lightGrey().name();
    QCOMPARE(
        out,
        QStringList(
            { QStringLiteral("engine 1 loaded-before 0 held 9 centre %1 loaded 0").arg(grey),
              QStringLiteral("engine 2 loaded-before 0 held 9 centre %1 loaded 0").arg(grey) }));
    QCOMPARE(server->requests().size(), 0);
    QStringList said;
    for (const QString &line : std::as_const(err)) {
        if (line.contains(QLatin1String("Map tiles")))
            said << line;
    }
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.first().contains(QLatin1String("libkestrova-tiles.so")),
             qPrintable(said.first()));
}

KESTROVA_TEST_MAIN(TstMapsCore)
#include "tst_mapscore.moc"
