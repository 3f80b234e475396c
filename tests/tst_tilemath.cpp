/*
 * Checks the arithmetic that turns a coordinate and a zoom level into tiles on a view, the order
 * in which those tiles are fetched and dropped, and what is accepted as a tile server or a tile
 * picture. Most tests come in pairs: the _data function fills a table and its partner compares one
 * row at a time. One point in Oslo runs through several tables: its tile number fixes the
 * rectangle and offset that cover a view, and tilePlacement puts single tiles into that same
 * rectangle. The tests share no members, but decodeTile_data reads a built-in resource, so
 * initTestCase has to run first.
 */
#include "testhome.h"
#include "tilemath.h"
#include "tileserver.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>

#include <optional>

using namespace TileMath;

// Lets an optional point travel as a test data value. nextTileToFetch_data uses it for the
// expected result, where an empty optional stands for nothing left to fetch.
Q_DECLARE_METATYPE(std::optional<QPoint>)

namespace {

// Writes the picture through an in-memory device, so decodeTile gets the bytes a server would send
// as a body. A format Qt cannot write leaves the array empty, and a row that expects a valid tile
// then fails.
QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A new QImage holds undefined pixels until it is filled. RGB32 has no alpha, so PNG and JPEG both
// start from the same opaque colour.
QImage solid(int w, int h, const QColor &colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Three clearly different channel values, so a decoder that swapped red and blue would miss the
// tolerance in decodeTile by far (40 against 230).
const QColor tileBlue(40, 120, 230);

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared
// here. A slot named like another plus _data is not a test itself; it supplies the rows for that
// other slot.
class TstTileMath : public QObject
{
    Q_OBJECT

public:
    // The parameter stays unnamed because nothing here touches the test's home directory; the
    // signature matches that of the other test classes given to KESTROVA_TEST_MAIN.
    explicit TstTileMath(TestHome &) { }

private slots:
    void initTestCase();

    void zoomForScale_data();
    void zoomForScale();

    void tileForCoordinate_data();
    void tileForCoordinate();
    void inverse_data();
    void inverse();

    void coverViewport_data();
    void coverViewport();
    void emptyViewportIsNotCovered_data();
    void emptyViewportIsNotCovered();
    void tilePlacement();

    void nextTileToFetch_data();
    void nextTileToFetch();
    void standingStillFillsRightToLeftTopToBottom();
    void keepsTilesWithinTwo_data();
    void keepsTilesWithinTwo();

    void tileServerBase_data();
    void tileServerBase();
    void tileUrl_data();
    void tileUrl();
    void attribution_data();
    void attribution();

    void decodeTile_data();
    void decodeTile();
};

void TstTileMath::initTestCase()
{
    // Registers the resource collection by hand, which Qt requires when the resources are linked
    // in from a static library. decodeTile_data opens its pin drawing from there and stops at its
    // QVERIFY without it.
    Q_INIT_RESOURCE(kestrova);
}

// Expected values were worked out by hand with the fractions rounded to single precision; the
// same sums in double land a fraction of a pixel elsewhere and fail these comparisons.
void TstTileMath::tileForCoordinate_data()
{
    QTest::addColumn<qreal>("lat");
    QTest::addColumn<qreal>("lon");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<qreal>("tx");
    QTest::addColumn<qreal>("ty");

    // At zoom 16 the world is 65536 tiles wide: (10.738741 + 180) / 360 * 65536 is about
    // 34722.928. Between 32768 and 65536 single precision moves in steps of 1/256, so the result
    // lands on 34722.9296875, which is 34722 + 238/256.
    QTest::newRow("Oslo, zoom 16")
        << 59.913822 << 10.738741 << 16 << 34722.9296875 << 19062.966796875;
    // Two levels up there are a quarter as many tiles along each axis, and both numbers are
    // exactly those of zoom 16 divided by 4.
    QTest::newRow("Oslo, zoom 14")
        << 59.913822 << 10.738741 << 14 << 8680.732421875 << 4765.74169921875;
    QTest::newRow("Sydney, zoom 16") << -33.8688 << 151.2093 << 16 << 60294.8125 << 39327.64453125;
    QTest::newRow("null island, zoom 16") << 0.0 << 0.0 << 16 << 32768.0 << 32768.0;
    // Longitude -180 is the left edge of the map, hence 0, and the equator is halfway down the 8
    // rows of zoom 3, hence 4.
    QTest::newRow("date line, zoom 3") << 0.0 << -180.0 << 3 << 0.0 << 4.0;
}

void TstTileMath::tileForCoordinate()
{
    QFETCH(qreal, lat);
    QFETCH(qreal, lon);
    QFETCH(int, zoom);
    QFETCH(qreal, tx);
    QFETCH(qreal, ty);

    const QPointF t = TileMath::tileForCoordinate(lat, lon, zoom);
    // QCOMPARE on qreal allows a relative difference of about one part in 10^12, far less than the
    // 1/256 step of the rounded values. An expected 0, as on the date line, has to be met exactly.
    QCOMPARE(t.x(), tx);
    QCOMPARE(t.y(), ty);
}

void TstTileMath::inverse_data()
{
    QTest::addColumn<qreal>("tx");
    QTest::addColumn<qreal>("ty");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<qreal>("lon");
    QTest::addColumn<qreal>("lat");

    // Going back does not return the 10.738741 that went in: 34722.9296875 / 65536 * 360 - 180 is
    // 10.7387495. The tile number had already been rounded, and the expected value carries that
    // difference.
    QTest::newRow("Oslo's tile, zoom 16")
        << 34722.9296875 << 19062.966796875 << 16 << 10.738749504089355 << 59.91382229772116;
    // Not a float: the division by n rounds it.
    QTest::newRow("double tile number")
        << 34722.92813937778 << 19050.75 << 16 << 10.738749504089355 << 59.9474459329798;
    QTest::newRow("Oslo's tile, zoom 14")
        << 8680.732421875 << 4765.74169921875 << 14 << 10.738749504089355 << 59.91382229772116;
    // Tile 0, 0 is the top left corner of the square map, which ends near 85.05 degrees north and
    // not at the pole.
    QTest::newRow("north-west corner") << 0.0 << 0.0 << 16 << -180.0 << 85.05112921191291;
    QTest::newRow("centre of the world") << 32768.0 << 32768.0 << 16 << 0.0 << 0.0;
}

void TstTileMath::inverse()
{
    QFETCH(qreal, tx);
    QFETCH(qreal, ty);
    QFETCH(int, zoom);
    QFETCH(qreal, lon);
    QFETCH(qreal, lat);

    QCOMPARE(longitudeFromTile(tx, zoom), lon);
    // A relative comparison has no room around zero, so a latitude of 1e-14 would fail against 0.
    // The equator gets an absolute limit instead.
    if (lat == 0.0)
        QVERIFY(qAbs(latitudeFromTile(ty, zoom)) < 1e-9);
    else
        QCOMPARE(latitudeFromTile(ty, zoom), lat);
}

void TstTileMath::coverViewport_data()
{
    QTest::addColumn<qreal>("lat");
    QTest::addColumn<qreal>("lon");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("tiles");
    QTest::addColumn<QPoint>("offset");

    // The centre is 0.9296875 * 256 = 238 pixels into its tile and 247.5 down it. The view's
    // middle is (200, 150), so that tile starts at x = 200 - 238 = -38 and y = -97.5, kept as -97.
    // Two columns reach 474 and two rows reach 415, enough for 400 x 300.
    QTest::newRow("default engine") << 59.913822 << 10.738741 << 16 << QSize(400, 300)
                                    << QRect(34722, 19062, 2, 2) << QPoint(-38, -97);
    // Here the centre is 187.5 pixels into tile 8680, which therefore starts at 12.5, inside the
    // view. One more column is needed on the left: 12 - 256 = -244. Two columns would end at 268,
    // so it takes three.
    QTest::newRow("tracking map") << 59.913822 << 10.738741 << 14 << QSize(400, 300)
                                  << QRect(8679, 4765, 3, 2) << QPoint(-244, -39);
    // The same centre in a wider view: 400 - 238 = 162 leaves a gap on the left, so the cover
    // starts one tile earlier at -94. Three columns end at 674, four at 930.
    QTest::newRow("wide window") << 59.913822 << 10.738741 << 16 << QSize(800, 480)
                                 << QRect(34721, 19062, 4, 2) << QPoint(-94, -7);
    QTest::newRow("southern hemisphere") << -33.8688 << 151.2093 << 16 << QSize(400, 300)
                                         << QRect(60294, 39327, 2, 2) << QPoint(-8, -15);
    // The centre lies on a tile corner: the centre tile starts at the middle of the view.
    QTest::newRow("tile corner") << 0.0 << 0.0 << 16 << QSize(400, 300) << QRect(32767, 32767, 2, 2)
                                 << QPoint(-56, -106);
    // The tiles end exactly at 512, the size of the view. A third column or row here would mean
    // the far edge is counted as still uncovered.
    QTest::newRow("tile corner, tiles fit")
        << 0.0 << 0.0 << 16 << QSize(512, 512) << QRect(32767, 32767, 2, 2) << QPoint(0, 0);
    // The middle of a one-pixel view is 1 / 2 = 0 in integers, so the centre tile starts at the
    // origin and covers the view alone.
    QTest::newRow("one pixel") << 0.0 << 0.0 << 16 << QSize(1, 1) << QRect(32768, 32768, 1, 1)
                               << QPoint(0, 0);
}

void TstTileMath::coverViewport()
{
    QFETCH(qreal, lat);
    QFETCH(qreal, lon);
    QFETCH(int, zoom);
    QFETCH(QSize, size);
    QFETCH(QRect, tiles);
    QFETCH(QPoint, offset);

    const std::optional<Cover> cover
        = TileMath::coverViewport(lat, lon, zoom, size.width(), size.height());
    // Stops the test before the lines below dereference an empty optional.
    QVERIFY(cover);
    QCOMPARE(cover->tilesRect, tiles);
    QCOMPARE(cover->offset, offset);

    // Whatever the numbers, the tiles must cover every pixel and the centre's tile must be
    // under the centre.
    const QRect covered(cover->offset, cover->tilesRect.size() * tileSize);
    // QRect::contains needs the whole view inside, so a single uncovered pixel column at either
    // side fails the row.
    QVERIFY(covered.contains(QRect(QPoint(0, 0), size)));
    const QPointF t = TileMath::tileForCoordinate(lat, lon, zoom);
    // Dropping the fraction gives the tile that holds the centre. This equals rounding down
    // because the tile numbers in the table are not negative.
    const QPoint centreTile(static_cast<int>(t.x()), static_cast<int>(t.y()));
    QVERIFY(TileMath::tileRect(centreTile, cover->tilesRect, cover->offset)
                .contains(QPoint(size.width() / 2, size.height() / 2)));
}

void TstTileMath::emptyViewportIsNotCovered_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("no width") << QSize(0, 300);
    QTest::newRow("no height") << QSize(400, 0);
    QTest::newRow("negative") << QSize(-5, -5);
}

void TstTileMath::emptyViewportIsNotCovered()
{
    QFETCH(QSize, size);
    // With a width or height of zero or less there is nothing to cover, and the answer is an empty
    // optional, not an empty rectangle. Callers have to test it before use.
    QVERIFY(!TileMath::coverViewport(59.9, 10.7, 16, size.width(), size.height()));
}

void TstTileMath::tilePlacement()
{
    const QRect tiles(34722, 19062, 2, 2);
    const QPoint offset(-38, -97);
    // The first tile of the rectangle sits at the offset itself; others move by 256 pixels per
    // tile from there.
    QCOMPARE(TileMath::tileRect(QPoint(34722, 19062), tiles, offset), QRect(-38, -97, 256, 256));
    // One column right and two rows down: -38 + 256 = 218 and -97 + 512 = 415. Row 19064 lies
    // below the rectangle, which has rows 19062 and 19063, yet it gets a position all the same.
    QCOMPARE(TileMath::tileRect(QPoint(34723, 19064), tiles, offset), QRect(218, 415, 256, 256));
    // A tile left of the rectangle counts backwards: -38 - 256 = -294.
    QCOMPARE(TileMath::tileRect(QPoint(34721, 19062), tiles, offset), QRect(-294, -97, 256, 256));
}

void TstTileMath::nextTileToFetch_data()
{
    QTest::addColumn<QList<QPoint>>("held");
    QTest::addColumn<std::optional<QPoint>>("expected");

    // The rectangle is (10, 20) 2 x 2; the walk covers columns 10 to 12 and rows 20 to 22.
    QList<QPoint> rightColumn { { 12, 20 }, { 12, 21 }, { 12, 22 } };
    // Filled column by column from the left, so the first three entries are column 10 and
    // all.mid(3) below is the set without it.
    QList<QPoint> all;
    for (int x = 10; x <= 12; ++x)
        for (int y = 20; y <= 22; ++y)
            all << QPoint(x, y);

    QTest::newRow("nothing held: top of the extra column")
        << QList<QPoint>() << std::optional<QPoint>(QPoint(12, 20));
    QTest::newRow("extra column held: next column left")
        << rightColumn << std::optional<QPoint>(QPoint(11, 20));
    QTest::newRow("hole at the bottom of the right column")
        << QList<QPoint> { { 12, 20 }, { 12, 21 } } << std::optional<QPoint>(QPoint(12, 22));
    QTest::newRow("hole in the middle of a column")
        << (rightColumn + QList<QPoint> { { 11, 20 }, { 11, 22 } })
        << std::optional<QPoint>(QPoint(11, 21));
    QTest::newRow("left column only is missing")
        << all.mid(3) << std::optional<QPoint>(QPoint(10, 20));
    // Column 13 and row 19 lie outside the walk. Holding them must not shift the answer, which is
    // why the walk asks about its own tiles and does not count what is held.
    QTest::newRow("tiles beyond the walk do not count")
        << QList<QPoint> { { 13, 20 }, { 12, 19 } } << std::optional<QPoint>(QPoint(12, 20));
    // An empty optional ends the fetching; the loop in the next test relies on it.
    QTest::newRow("everything held") << all << std::optional<QPoint>();
}

void TstTileMath::nextTileToFetch()
{
    QFETCH(QList<QPoint>, held);
    QFETCH(std::optional<QPoint>, expected);

    // The function keeps no list of its own here: it asks the callback about a tile and returns
    // the first one not held.
    const auto next = TileMath::nextTileToFetch(
        QRect(10, 20, 2, 2), [&](const QPoint &tp) { return held.contains(tp); });
    QCOMPARE(next, expected);
}

void TstTileMath::standingStillFillsRightToLeftTopToBottom()
{
    QList<QPoint> held;
    // Plays a fetcher at a fixed position: take the next tile, mark it held, ask again. A 2 x 1
    // rectangle gives a walk of 3 columns by 2 rows, so the loop ends after six tiles.
    while (const auto next = TileMath::nextTileToFetch(
               QRect(10, 20, 2, 1), [&](const QPoint &tp) { return held.contains(tp); })) {
        QVERIFY(!held.contains(*next));
        held << *next;
        // Without this limit a walk that ran past its bounds would keep the loop going and the
        // test would hang.
        QVERIFY(held.size() <= 6);
    }
    // The extra column on the right comes first, and within a column the upper tile comes before
    // the lower.
    const QList<QPoint> order { { 12, 20 }, { 12, 21 }, { 11, 20 },
                                { 11, 21 }, { 10, 20 }, { 10, 21 } };
    QCOMPARE(held, order);
}

void TstTileMath::keepsTilesWithinTwo_data()
{
    QTest::addColumn<QPoint>("tile");
    QTest::addColumn<bool>("kept");

    // The rectangle is columns 10 and 11, rows 20 and 21.
    QTest::newRow("inside") << QPoint(11, 21) << true;
    // Kept columns run from 10 - 2 = 8 to 11 + 2 = 13 and kept rows from 18 to 23. The walk of
    // nextTileToFetch goes one past the rectangle, so a tile it asks for stays within this margin
    // and is not dropped on arrival.
    QTest::newRow("two left and above") << QPoint(8, 18) << true;
    QTest::newRow("two right and below") << QPoint(13, 23) << true;
    QTest::newRow("three left") << QPoint(7, 20) << false;
    // The margin counts from the last column, 11, and not from 10 + width = 12. Measured from 12,
    // column 14 would wrongly be kept.
    QTest::newRow("three right") << QPoint(14, 20) << false;
    QTest::newRow("three below") << QPoint(10, 24) << false;
    QTest::newRow("three above") << QPoint(10, 17) << false;
}

void TstTileMath::keepsTilesWithinTwo()
{
    QFETCH(QPoint, tile);
    QFETCH(bool, kept);
    QCOMPARE(TileMath::keepsTile(QRect(10, 20, 2, 2), tile), kept);
}

void TstTileMath::tileServerBase_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("server");

    const QString fallback = QStringLiteral("https://tile.openstreetmap.org");
    // String literals become QString values when streamed into a row, so they match the QString
    // columns.
    QTest::newRow("empty") << "" << fallback;
    QTest::newRow("blank") << "   " << fallback;
    QTest::newRow("default") << fallback << fallback;
    QTest::newRow("local with port") << "http://127.0.0.1:8080/"
                                     << "http://127.0.0.1:8080";
    QTest::newRow("blanks around") << " http://127.0.0.1:9 "
                                   << "http://127.0.0.1:9";
    // Trailing slashes go, however many, because tileUrl adds its own slash before the zoom level.
    QTest::newRow("base path") << "https://tiles.example.com/osm//"
                               << "https://tiles.example.com/osm";
    // From here on an unusable setting is replaced as a whole by the default server; no part of it
    // survives.
    QTest::newRow("other scheme") << "ftp://tiles.example.com" << fallback;
    QTest::newRow("file") << "file:///tmp/tiles" << fallback;
    QTest::newRow("no scheme") << "tiles.example.com" << fallback;
    QTest::newRow("no host") << "http://" << fallback;
    QTest::newRow("space in host") << "http://tiles example.com" << fallback;
    // The tile path goes at the end of the base, and a query or fragment would stand in its way,
    // so such a setting is refused.
    QTest::newRow("query") << "https://tiles.example.com/t?key=1" << fallback;
    QTest::newRow("fragment") << "https://tiles.example.com/t#x" << fallback;
    QTest::newRow("script") << "javascript:alert(1)" << fallback;
}

void TstTileMath::tileServerBase()
{
    QFETCH(QString, setting);
    QFETCH(QString, server);
    QCOMPARE(TileMath::tileServerBase(setting).toString(), server);
}

void TstTileMath::tileUrl_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("tile");
    QTest::addColumn<QString>("url");

    QTest::newRow("default") << "https://tile.openstreetmap.org" << 16 << QPoint(34724, 19062)
                             << "https://tile.openstreetmap.org/16/34724/19062.png";
    QTest::newRow("port and path") << "http://127.0.0.1:8080/osm" << 14 << QPoint(8680, 4765)
                                   << "http://127.0.0.1:8080/osm/14/8680/4765.png";
    // Zoom 16 has columns and rows 0 to 65535, yet -1 and 70000 go into the address as they are.
    // Keeping to the world's range is up to the caller.
    QTest::newRow("outside the world") << "http://127.0.0.1:8080" << 16 << QPoint(-1, 70000)
                                       << "http://127.0.0.1:8080/16/-1/70000.png";
}

void TstTileMath::tileUrl()
{
    QFETCH(QString, server);
    QFETCH(int, zoom);
    QFETCH(QPoint, tile);
    QFETCH(QString, url);
    // The server passes through tileServerBase first, so a row with a refused server would be
    // compared against an address on the default one.
    QCOMPARE(TileMath::tileUrl(TileMath::tileServerBase(server), zoom, tile).toString(), url);
}

void TstTileMath::attribution_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("text");

    const QString osm = QStringLiteral("\u00a9 OpenStreetMap contributors");
    QTest::newRow("default server") << "https://tile.openstreetmap.org" << osm;
    // A subdomain of the known host earns the same credit line.
    QTest::newRow("an OSM mirror") << "https://a.tile.openstreetmap.org" << osm;
    // For other servers the text is the bare host, without scheme or port.
    QTest::newRow("own server") << "http://127.0.0.1:8080"
                                << "127.0.0.1";
    // The known name stands at the front of this host, not at its end, so a check by prefix or by
    // mere occurrence would credit the wrong source.
    QTest::newRow("look-alike") << "https://tile.openstreetmap.org.example.com"
                                << "tile.openstreetmap.org.example.com";
}

void TstTileMath::attribution()
{
    QFETCH(QString, server);
    QFETCH(QString, text);
    QCOMPARE(TileMath::tileAttribution(QUrl(server)), text);
}

void TstTileMath::decodeTile_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("valid");

    const QByteArray png = encode(solid(256, 256, tileBlue), "PNG");
    QByteArray noise(4000, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator random(99);
    for (char &b : noise)
        b = static_cast<char>(random.bounded(256));

    QFile pin(QStringLiteral(":/img/blue_pin.svg"));
    QVERIFY(pin.open(QIODevice::ReadOnly));

    QTest::newRow("PNG tile") << png << true;
    QTest::newRow("JPEG tile") << encode(solid(256, 256, tileBlue), "JPEG") << true;
    // Other sizes are accepted and brought to 256 x 256: decodeTile below checks the size for this
    // row and for the one-pixel picture as well.
    QTest::newRow("high-resolution tile") << encode(solid(512, 512, tileBlue), "PNG") << true;
    QTest::newRow("tiny picture") << encode(solid(1, 1, tileBlue), "PNG") << true;
    QTest::newRow("empty body") << QByteArray() << false;
    QTest::newRow("noise") << noise << false;
    QTest::newRow("HTML page") << QByteArray("<html><body>Blocked</body></html>") << false;
    // The header is intact and announces a valid size; the pixel data ends early. Half a tile
    // counts as no tile.
    QTest::newRow("cut in half") << png.left(png.size() / 2) << false;
    // Refused from the header, before anything is decoded.
    QTest::newRow("claims to be huge") << TileServerFixture::pngClaiming(20000) << false;
    QTest::newRow("too big a picture") << encode(solid(1500, 1500, tileBlue), "PNG") << false;
    // The picture at the front is a good tile. The added bytes push the body past maxTileBytes, so
    // its length alone decides.
    QTest::newRow("too long a body") << png + QByteArray(maxTileBytes, 0) << false;
    const QByteArray drawing = pin.readAll();
    // Proves that Qt itself can read the drawing. Otherwise the row below would pass merely for
    // lack of a plugin and say nothing about decodeTile.
    QVERIFY(!QImage::fromData(drawing).isNull());
    QTest::newRow("a drawing") << drawing << false;
    // A one-pixel GIF: a picture Qt reads, but not a tile format.
    const QByteArray gif
        = QByteArray::fromHex("47494638396101000100800000000000ffffff21f90401000000"
                              "002c00000000010001000002024401003b");
    QVERIFY(!QImage::fromData(gif).isNull());
    QTest::newRow("GIF") << gif << false;
}

void TstTileMath::decodeTile()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, valid);

    const QImage image = TileMath::decodeTile(data);
    QCOMPARE(!image.isNull(), valid);
    if (!valid)
        return;
    // A refused body has returned above, since a null image has no size or pixels to compare.
    QCOMPARE(image.size(), QSize(tileSize, tileSize));
    // JPEG is lossy; a colour a few steps off is still the tile.
    const QColor centre = image.pixelColor(128, 128);
    QVERIFY2(qAbs(centre.red() - tileBlue.red()) < 6 && qAbs(centre.green() - tileBlue.green()) < 6
                 && qAbs(centre.blue() - tileBlue.blue()) < 6,
             qPrintable(centre.name()));
}

void TstTileMath::zoomForScale_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<int>("expected");
    // The level changes by the base-2 logarithm of the scale, rounded: 1.3 gives 0.38 and so 0,
    // while 2.9 gives 1.54 and so 2, from 14 to 16.
    QTest::newRow("unchanged") << 14 << 1.0 << 14;
    QTest::newRow("a bit wider rounds back") << 14 << 1.3 << 14;
    QTest::newRow("one and a half doublings") << 14 << 2.9 << 16;
    QTest::newRow("twice as far apart") << 14 << 2.0 << 15;
    QTest::newRow("half as far apart") << 14 << 0.5 << 13;
    // 64 is six doublings, and 16 + 6 = 22 is cut to 18. In the next row 5 - 6 = -1 is raised to
    // 3.
    QTest::newRow("far apart stops at 18") << 16 << 64.0 << 18;
    QTest::newRow("close together stops at 3") << 5 << 1.0 / 64 << 3;
    // These scales have no usable logarithm, and converting such a result to an integer would be
    // undefined, so the starting level comes back unchanged.
    QTest::newRow("zero scale keeps the level") << 10 << 0.0 << 10;
    QTest::newRow("negative scale keeps the level") << 10 << -2.0 << 10;
    QTest::newRow("not a number keeps the level") << 10 << qQNaN() << 10;
    QTest::newRow("infinite keeps the level") << 10 << qInf() << 10;
    QTest::newRow("a start outside the range is brought in") << 25 << 1.0 << 18;
}

void TstTileMath::zoomForScale()
{
    QFETCH(int, start);
    QFETCH(qreal, scale);
    QFETCH(int, expected);
    QCOMPARE(TileMath::zoomForScale(start, scale), expected);
}

// Q_OBJECT in a source file needs the generated .moc included below, after the class; without it
// the meta-object is missing when linking.
KESTROVA_TEST_MAIN(TstTileMath)
#include "tst_tilemath.moc"
