/*
 * Drives a real map view with made-up mouse, key, wheel, pinch and touch events and checks the
 * pan, zoom, menu, marks and painted pixels that result. Before each case init() wipes the test
 * home, starts a fresh local tile server and stores its address in the settings, so this has to
 * happen before a view is made. makeView() then shows a 400 x 300 view, whose middle pixel (200,
 * 150) is the point from which the expected positions are worked out. Tests that look at tiles
 * wait until the core is idle and then read pixels from a grab, or paths from the server's log.
 */
#include "mapscore.h"
#include "mapswidget.h"
#include "qssettings.h"
#include "testhome.h"
#include "tilemath.h"
#include "tileserver.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QWheelEvent>

#include <memory>

namespace {

// An upper bound in milliseconds: the waits return as soon as their condition holds, so the full
// time is spent just when something is stuck.
constexpr int loadTimeout = 15000;
// Longer than the hold, so a menu that was going to open has opened.
constexpr int beyondHoldMs = 900;

// Has to use the same organization and application names as the program, or the view would read
// its address from other settings. The temporary QSettings object is gone by the end of the
// statement, which writes the value out.
void setTileServer(const QString &address)
{
    QSettings(QString::fromLatin1(QsSettings::organizationName()),
              QString::fromLatin1(QsSettings::applicationName()))
        .setValue(QStringLiteral("TileServer"), address);
}

// sendEvent() delivers synchronously, so the view's handler has finished when this returns and a
// test may look at the core at once. It takes no ownership of the event, which can therefore live
// on the stack.
void mouse(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
           Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void press(QWidget *w, const QPoint &pos, Qt::MouseButtons buttons = Qt::LeftButton)
{
    // An event names one button as its cause and lists those now held. With left and right
    // together the cause is given as left; without left the set is cast as it is, which gives a
    // valid button just when it holds a single one.
    const Qt::MouseButton button
        = buttons & Qt::LeftButton ? Qt::LeftButton : Qt::MouseButton(int(buttons));
    mouse(w, QEvent::MouseButtonPress, pos, button, buttons);
}

void move(QWidget *w, const QPoint &pos)
{
    // A move has no causing button; the held left button is what makes it a drag.
    mouse(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton);
}

void release(QWidget *w, const QPoint &pos)
{
    // The held set describes the state after the event, so it is already empty here.
    mouse(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

// Where the view's own controls (the zoom buttons) sit; pictures of the map leave them out.
QRegion controlsOf(const QWidget *view)
{
    // geometry() is relative to the parent, so the rectangles of the view's direct children are in
    // the same coordinates as a picture of the view. Hidden children cover nothing and are left
    // out.
    QRegion region;
    for (const QWidget *child : view->findChildren<QWidget *>())
        if (child->isVisible())
            region += child->geometry();
    return region;
}

void wheel(QWidget *w, int delta)
{
    // The angle is in eighths of a degree, 120 to a usual wheel notch. The pixel delta stays
    // empty, so the view has only the angle to go by.
    const QPointF pos(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent event(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

// A touchpad pinch as the platform reports it: begin, steps of scale, end.
void nativePinch(QWidget *w, const QList<qreal> &steps)
{
    const QPointF pos(w->width() / 2.0, w->height() / 2.0);
    // Each step's value is a change of scale relative to the fingers' last distance: 1.0 doubles
    // it, -0.5 halves it. Begin and end carry no scale of their own.
    const auto send = [&](Qt::NativeGestureType type, qreal value) {
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, pos, pos,
                                  w->mapToGlobal(pos), value, QPointF());
        QApplication::sendEvent(w, &event);
    };
    send(Qt::BeginNativeGesture, 0);
    for (qreal step : steps)
        send(Qt::ZoomNativeGesture, step);
    send(Qt::EndNativeGesture, 0);
}

// The centre of the view in pixels of the whole world at the core's zoom.
QPointF centrePixel(const MapsCore *core)
{
    // A tile is 256 pixels wide, so a centre at tile column 34722.5 lies at pixel 8888960. Values
    // grow to the east and south, and two of them can be compared only at the same zoom.
    return MapsCore::tileForCoordinate(core->latitude, core->longitude, core->zoom) * 256.0;
}

// Watches for the view's popup menu from a timer, as a user's eye would, notes what it shows
// and then picks an entry with the keyboard or closes it.
class MenuWatcher : public QObject
{
public:
    // choose: the entry to pick, counting from 0; -1 closes the menu.
    explicit MenuWatcher(int choose = -1)
        : choose(choose)
    {
        // Time counts from construction, so a watcher is made just before the press whose menu it
        // waits for.
        clock.start();
        connect(&poll, &QTimer::timeout, this, &MenuWatcher::look);
        // The timer also fires inside the menu's own event loop, which lets the watcher act while
        // the code that opened the menu has not yet returned.
        poll.start(5);
    }

    // Turns true before the entry is picked or the menu closed, so a test that needs the effect of
    // the pick must wait for more than this.
    bool seen = false;
    // Stays -1 until a menu is found; the reading can be late by about one poll interval.
    qint64 openedAfterMs = -1;
    QStringList texts;
    // The menu's top left corner in global coordinates, to be compared with mapToGlobal() of a
    // point in the view.
    QPoint at;

private:
    void look()
    {
        // Without a popup the cast gets null and gives null, and the next poll tries again.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Stopped before the menu is touched: a second look at a menu still open would add its
        // texts again and pick twice.
        poll.stop();
        seen = true;
        openedAfterMs = clock.elapsed();
        at = menu->pos();
        // A separator is noted as "-", so the expected lists also fix where it stands.
        for (const QAction *action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        if (choose < 0) {
            menu->close();
            return;
        }
        // The first Down highlights the first entry and each further one moves on, skipping
        // separators. So choose counts pickable entries: 1 takes two presses and lands on the
        // third text of "Set Coords", "-", "Center by GPS".
        for (int i = 0; i <= choose; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    }

    int choose;
    QElapsedTimer clock;
    QTimer poll;
};

} // namespace

// Qt Test runs the private slots as tests in the order declared, with init() and cleanup() around
// each data row as well as each plain test. A slot whose name ends in _data fills the rows for the
// test of the same name.
class TstMapsWidget : public QObject
{
    Q_OBJECT

public:
    explicit TstMapsWidget(TestHome &home)
        : home(home)
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stillPressOpensMenuAfterHold_data();
    void stillPressOpensMenuAfterHold();
    void menuEntries_data();
    void menuEntries();
    void markPastTheAntimeridianLiesOnTheGlobe();
    void otherButtonsAreIgnored_data();
    void otherButtonsAreIgnored();
    void secondButtonDoesNotRestartTheHold();
    void dragSnapsAtTenPixels_data();
    void dragSnapsAtTenPixels();
    void dragOpensNoMenu();
    void arrowKeysPan_data();
    void arrowKeysPan();
    void paintsTilesAndAttribution();
    void resizeCoversTheNewSize();
    void trackModeShowsZoom14();
    void marksAppearAndHide();
    void otherStoresAreDrawnSmallerAndPaler();
    void zoomSteps_data();
    void zoomSteps();
    void zoomFetchesTheNewLevelAroundTheSameCentre();
    void twoFingersPinchTheZoom();
    void spaceOpensTheMenuOnTheMiddle();
    void attributionSitsOnAPaleBacking();

private:
    // Returns null if the window never shows, so callers check the pointer before they use it.
    std::unique_ptr<MapsWidget> makeView(bool trackMode = false) const;

    // Held by reference: it must outlive this object.
    TestHome &home;
    // New for each case, so scripted replies and the request log do not carry over. Views are
    // local to the tests and are gone before cleanup() drops the server.
    std::unique_ptr<TileServerFixture> server;
};

void TstMapsWidget::initTestCase()
{
    // Registers the compiled-in resources by hand, which Qt needs when they come from a static
    // library. The macro declares a function and so cannot be used inside a namespace.
    Q_INIT_RESOURCE(kestrova);
}

void TstMapsWidget::init()
{
    // Wiping comes first: done after setTileServer() it would take the stored address with it.
    home.wipe();
    server = std::make_unique<TileServerFixture>();
    // A failed check here makes Qt Test skip the test function, so no case runs against a server
    // without an address.
    QVERIFY(!server->address().isEmpty());
    setTileServer(server->address());
}

void TstMapsWidget::cleanup()
{
    // Runs after a failed test too, so the next case starts without the old server.
    server.reset();
}

std::unique_ptr<MapsWidget> TstMapsWidget::makeView(bool trackMode) const
{
    auto view = std::make_unique<MapsWidget>();
    // Set before anything that could start a fetch, so that a tile that gets no answer gives up
    // after a second, well inside loadTimeout.
    view->core()->fetchTimeout = 1000;
    // The mode is chosen before the view is shown, so it appears at that mode's zoom from the
    // start.
    view->setTrackMode(trackMode);
    // Tests use the numbers 200 and 150 for the middle of this size; a change here has to be
    // carried through to them.
    view->resize(400, 300);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        return nullptr;
    return view;
}

void TstMapsWidget::stillPressOpensMenuAfterHold_data()
{
    QTest::addColumn<bool>("trackMode");
    // Whether the finger comes up again before the hold has run out; the menu is expected either
    // way.
    QTest::addColumn<bool>("lifted");
    QTest::addColumn<QStringList>("texts");

    const QStringList placing { "Set Coords", "-", "Center by GPS" };
    const QStringList tracking { "Goto Store", "-", "Goto Current GPS" };
    QTest::newRow("placing, quick tap") << false << true << placing;
    QTest::newRow("placing, finger held") << false << false << placing;
    QTest::newRow("tracking, quick tap") << true << true << tracking;
}

void TstMapsWidget::stillPressOpensMenuAfterHold()
{
    QFETCH(bool, trackMode);
    QFETCH(bool, lifted);
    QFETCH(QStringList, texts);

    const auto view = makeView(trackMode);
    QVERIFY(view);
    const QPoint at(60, 50);
    MenuWatcher watcher;
    press(view.get(), at);
    // Nine pixels on each axis is about 12.7 along the diagonal, yet it still counts as holding
    // still: the limit of ten applies to each axis by itself.
    move(view.get(), at + QPoint(9, -9));
    if (lifted)
        release(view.get(), at + QPoint(9, -9));

    QTRY_VERIFY_WITH_TIMEOUT(watcher.seen, 5000);
    // The watcher's clock started before the press, so it reads at least the time from press to
    // menu. A menu opened straight away by the release of a quick tap would fail here.
    QVERIFY2(watcher.openedAfterMs >= 701, qPrintable(QString::number(watcher.openedAfterMs)));
    QCOMPARE(watcher.texts, texts);
    // The menu belongs to the point first pressed, not to the one the finger drifted to.
    QCOMPARE(watcher.at, view->mapToGlobal(at));
}

void TstMapsWidget::menuEntries_data()
{
    QTest::addColumn<bool>("trackMode");
    // Counts pickable entries without the separator, as MenuWatcher does.
    QTest::addColumn<int>("entry");
    // Just a label the test compares with to decide which spy should have fired; nothing is called
    // by this name.
    QTest::addColumn<QByteArray>("signal");

    QTest::newRow("Goto Store") << true << 0 << QByteArray("centerByStore");
    QTest::newRow("Goto Current GPS") << true << 1 << QByteArray("centerByGps");
    QTest::newRow("Set Coords") << false << 0 << QByteArray("markUpdated");
    QTest::newRow("Center by GPS") << false << 1 << QByteArray("centerByGps");
}

void TstMapsWidget::menuEntries()
{
    QFETCH(bool, trackMode);
    QFETCH(int, entry);
    QFETCH(QByteArray, signal);

    const auto view = makeView(trackMode);
    QVERIFY(view);
    MapsCore *core = view->core();
    const qreal latitude = core->latitude;
    const qreal longitude = core->longitude;
    // All four signals are watched, so a pick that sends the right one and another besides is
    // caught as well.
    QSignalSpy markUpdated(view.get(), &MapsWidget::markUpdated);
    QSignalSpy centerByGps(view.get(), &MapsWidget::centerByGps);
    QSignalSpy centerByStore(view.get(), &MapsWidget::centerByStore);
    QSignalSpy centerByEdited(view.get(), &MapsWidget::centerByEdited);

    const QPoint at(300, 80);
    MenuWatcher watcher(entry);
    press(view.get(), at);
    release(view.get(), at);
    QTRY_VERIFY_WITH_TIMEOUT(watcher.seen, 5000);
    // The watcher reports the menu before it picks, so the spies are counted only once the popup
    // has gone.
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), 5000);

    QCOMPARE(markUpdated.size(), signal == "markUpdated" ? 1 : 0);
    QCOMPARE(centerByGps.size(), signal == "centerByGps" ? 1 : 0);
    QCOMPARE(centerByStore.size(), signal == "centerByStore" ? 1 : 0);
    QCOMPARE(centerByEdited.size(), 0);
    // The view asks; moving the map is the window's answer. With no store to go to, the
    // window does nothing and the map stays.
    QCOMPARE(core->latitude, latitude);
    QCOMPARE(core->longitude, longitude);

    // Only "Set Coords" may make the pin appear; the three other entries leave the core's mark
    // hidden.
    QCOMPARE(core->storeMarkVisible, signal == "markUpdated");
    if (signal == "markUpdated") {
        const qreal lat = markUpdated.first().at(0).toReal();
        const qreal lon = markUpdated.first().at(1).toReal();
        // pixelOffset() counts from the middle of the view, so half the view's size is added. A
        // press at (300, 80) should give an offset near (100, -70).
        const QPointF pin = core->pixelOffset(lat, lon) + QPointF(200, 150);
        QVERIFY2((pin - QPointF(at)).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1, %2").arg(pin.x()).arg(pin.y())));
    }
}

// Panned east past 180 degrees, the view still hands out a longitude a store can keep.
void TstMapsWidget::markPastTheAntimeridianLiesOnTheGlobe()
{
    const auto view = makeView(false);
    QVERIFY(view);
    view->setCenter(-16.5, 179.9995);
    QSignalSpy markUpdated(view.get(), &MapsWidget::markUpdated);
    // At zoom 16 a pixel spans 360 / 65536 / 256, about 0.0000215 degrees. In a view 400 wide this
    // point is 180 pixels right of the centre, some 0.0039 degrees, so it lies near 180.0034,
    // which on the globe is about -179.9966.
    const QPoint at(view->width() - 20, view->height() / 2);
    MenuWatcher watcher(0);
    press(view.get(), at);
    release(view.get(), at);
    QTRY_VERIFY_WITH_TIMEOUT(watcher.seen, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), 5000);
    QCOMPARE(markUpdated.size(), 1);
    const qreal lon = markUpdated.first().at(1).toReal();
    // Just east of the antimeridian, that is just west of -180's other side.
    QVERIFY2(lon >= -180.0 && lon < -179.99, qPrintable(QString::number(lon, 'g', 10)));
    // The pin itself stays where it was dropped, past 180 in the view's own terms.
    QVERIFY(view->core()->storeMarkLongitude > 180.0);
}

void TstMapsWidget::otherButtonsAreIgnored_data()
{
    // The flags travel as a plain int, a type the data table already knows, and are turned back
    // when the press is sent.
    QTest::addColumn<int>("buttons");
    QTest::newRow("right") << int(Qt::RightButton);
    QTest::newRow("middle") << int(Qt::MiddleButton);
    // Both buttons are down in the very first event: having left among them is not enough to start
    // the hold.
    QTest::newRow("left and right") << int(Qt::LeftButton | Qt::RightButton);
}

void TstMapsWidget::otherButtonsAreIgnored()
{
    QFETCH(int, buttons);

    const auto view = makeView();
    QVERIFY(view);
    MenuWatcher watcher;
    press(view.get(), QPoint(100, 100), Qt::MouseButtons(buttons));
    // That nothing happens cannot be waited for, so the test sits out a time longer than the hold
    // and then looks.
    QTest::qWait(beyondHoldMs);
    QVERIFY(!watcher.seen);
}

void TstMapsWidget::secondButtonDoesNotRestartTheHold()
{
    const auto view = makeView();
    QVERIFY(view);
    MenuWatcher watcher;
    press(view.get(), QPoint(50, 50));
    // Reported as a left press with right held too, and sent while the first hold is still
    // running. If it restarted the hold, the menu would open at (300, 200).
    press(view.get(), QPoint(300, 200), Qt::LeftButton | Qt::RightButton);
    QTRY_VERIFY_WITH_TIMEOUT(watcher.seen, 5000);
    QCOMPARE(watcher.at, view->mapToGlobal(QPoint(50, 50)));
}

void TstMapsWidget::dragSnapsAtTenPixels_data()
{
    // Pointer positions in the view, not steps from one to the next.
    QTest::addColumn<QList<QPoint>>("moves");
    // How far the content should have moved in total since the press; null means that the map must
    // stay put.
    QTest::addColumn<QPoint>("panned");

    // Every press starts at (100, 100).
    QTest::newRow("9 pixels: no pan") << QList<QPoint> { { 109, 100 } } << QPoint(0, 0);
    // The two positions are 18 pixels apart, but each is only 9 from the press: distance is
    // measured from where the press began.
    QTest::newRow("9 pixels either way: no pan")
        << QList<QPoint> { { 109, 91 }, { 91, 109 } } << QPoint(0, 0);
    QTest::newRow("10 pixels: the move that snaps does not pan")
        << QList<QPoint> { { 110, 100 } } << QPoint(0, 0);
    // The move that starts the drag is made up for by the next one, which pans by the whole way
    // from the press: 115 - 100 = 15, not 5.
    QTest::newRow("10 pixels, then the whole distance")
        << QList<QPoint> { { 110, 100 }, { 115, 100 } } << QPoint(15, 0);
    QTest::newRow("10 pixels up, then the whole distance")
        << QList<QPoint> { { 100, 90 }, { 103, 80 } } << QPoint(3, -20);
    QTest::newRow("10 pixels left, then the whole distance")
        << QList<QPoint> { { 90, 100 }, { 88, 104 } } << QPoint(-12, 4);
    QTest::newRow("10 pixels down, then the whole distance")
        << QList<QPoint> { { 100, 110 }, { 100, 111 } } << QPoint(0, 11);
    // Only the last position counts for the total: (60, 120) less (100, 100) is (-40, 20),
    // whatever the path between.
    QTest::newRow("a drag follows the finger")
        << QList<QPoint> { { 110, 100 }, { 115, 100 }, { 140, 120 }, { 60, 120 } }
        << QPoint(-40, 20);
}

void TstMapsWidget::dragSnapsAtTenPixels()
{
    QFETCH(QList<QPoint>, moves);
    QFETCH(QPoint, panned);

    const auto view = makeView();
    QVERIFY(view);
    MapsCore *core = view->core();
    const qreal latitude = core->latitude;
    const qreal longitude = core->longitude;
    const QPointF before = centrePixel(core);

    press(view.get(), QPoint(100, 100));
    for (const QPoint &pos : moves)
        move(view.get(), pos);

    // Below the limit the coordinates must not be touched, so they are compared directly and not
    // with the one-pixel tolerance used for real pans.
    if (panned.isNull()) {
        QCOMPARE(core->latitude, latitude);
        QCOMPARE(core->longitude, longitude);
        return;
    }
    // The content follows the finger: the centre moves the other way, to within a pixel.
    const QPointF moved = centrePixel(core) - before;
    // The two movements are opposite, so their sum should be near zero: content panned by 15 puts
    // the centre at -15.
    QVERIFY2(qAbs(moved.x() + panned.x()) <= 1.0 && qAbs(moved.y() + panned.y()) <= 1.0,
             qPrintable(QStringLiteral("%1, %2").arg(moved.x()).arg(moved.y())));
}

void TstMapsWidget::dragOpensNoMenu()
{
    const auto view = makeView();
    QVERIFY(view);
    MenuWatcher watcher;
    press(view.get(), QPoint(100, 100));
    // Twelve pixels down passes the limit and turns the press into a drag, which has to call off
    // the hold; the second move then pans. No release follows, so the later press must reset the
    // drag by itself.
    move(view.get(), QPoint(100, 112));
    move(view.get(), QPoint(100, 130));
    QTest::qWait(beyondHoldMs);
    QVERIFY(!watcher.seen);

    // The next press starts over.
    press(view.get(), QPoint(100, 130));
    QTRY_VERIFY_WITH_TIMEOUT(watcher.seen, 5000);
}

void TstMapsWidget::arrowKeysPan_data()
{
    QTest::addColumn<int>("key");
    // The way the centre moves, the opposite sense to the drag table's panned column. Pixel rows
    // grow southwards, so looking north is negative.
    QTest::addColumn<QPoint>("centreMoves");

    QTest::newRow("left: look west") << int(Qt::Key_Left) << QPoint(-20, 0);
    QTest::newRow("right: look east") << int(Qt::Key_Right) << QPoint(20, 0);
    QTest::newRow("up: look north") << int(Qt::Key_Up) << QPoint(0, -20);
    QTest::newRow("down: look south") << int(Qt::Key_Down) << QPoint(0, 20);
    QTest::newRow("other key") << int(Qt::Key_A) << QPoint(0, 0);
}

void TstMapsWidget::arrowKeysPan()
{
    QFETCH(int, key);
    QFETCH(QPoint, centreMoves);

    const auto view = makeView();
    QVERIFY(view);
    MapsCore *core = view->core();
    const qreal latitude = core->latitude;
    const qreal longitude = core->longitude;
    const QPointF before = centrePixel(core);

    // Sends a press and a release; the pair must give one step of 20 pixels.
    QTest::keyClick(view.get(), Qt::Key(key));
    if (centreMoves.isNull()) {
        QCOMPARE(core->latitude, latitude);
        QCOMPARE(core->longitude, longitude);
        return;
    }
    const QPointF moved = centrePixel(core) - before;
    QVERIFY2(qAbs(moved.x() - centreMoves.x()) <= 1.0 && qAbs(moved.y() - centreMoves.y()) <= 1.0,
             qPrintable(QStringLiteral("%1, %2").arg(moved.x()).arg(moved.y())));
}

void TstMapsWidget::paintsTilesAndAttribution()
{
    const auto view = makeView();
    QVERIFY(view);
    // Painting earlier could catch the grey of tiles that have not come in yet.
    QTRY_VERIFY_WITH_TIMEOUT(view->core()->isIdle(), loadTimeout);

    const QImage shot = view->grab().toImage();
    QCOMPARE(shot.pixelColor(200, 150), TileServerFixture::tileColour({ 34722, 19062 }));
    // The credit line is the only dark ink: at the bottom and nowhere else.
    const int lineHeight = view->fontMetrics().height();
    // Dark pixels within the bottom text line and above it, counted apart.
    int inkBelow = 0;
    int inkAbove = 0;
    const QRegion controls = controlsOf(view.get());
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (controls.contains(QPoint(x, y)))
                continue;
            const QColor c = shot.pixelColor(x, y);
            // The fixture's tiles have full blue, so they can never pass this test. The soft edges
            // of the letters may miss it too, so only their dark cores are counted.
            if (c.red() < 80 && c.green() < 80 && c.blue() < 80)
                ++(y >= shot.height() - lineHeight ? inkBelow : inkAbove);
        }
    }
    // A loose floor that shows text was drawn, without depending on the font.
    QVERIFY(inkBelow > 20);
    QCOMPARE(inkAbove, 0);
}

void TstMapsWidget::resizeCoversTheNewSize()
{
    const auto view = makeView();
    QVERIFY(view);
    MapsCore *core = view->core();
    view->resize(640, 200);
    // No event loop runs after resize(), so the core must have taken the new size by the time that
    // call returns.
    QCOMPARE(core->width, 640);
    QCOMPARE(core->height, 200);
    // The expected tiles are computed apart from the view, from the same centre and zoom, and
    // checked for a result before they are used.
    const auto cover
        = TileMath::coverViewport(core->latitude, core->longitude, core->zoom, 640, 200);
    QVERIFY(cover);
    QCOMPARE(core->coveredTiles(), cover->tilesRect);

    QTRY_VERIFY_WITH_TIMEOUT(core->isIdle(), loadTimeout);
    // The pixel read below, (639, 0), lies outside the former 400 pixel width. The empty tile's
    // light grey has a blue of 192, while a fetched tile has 255.
    const QImage shot = view->grab().toImage();
    QCOMPARE(shot.size(), QSize(640, 200));
    // The far corner shows a real tile, not the empty one.
    QCOMPARE(shot.pixelColor(639, 0).blue(), 255);
}

void TstMapsWidget::trackModeShowsZoom14()
{
    const auto view = makeView(true);
    QVERIFY(view);
    QTRY_VERIFY_WITH_TIMEOUT(view->core()->isIdle(), loadTimeout);
    // Drops the requests for the starting place, so what the log holds afterwards comes from
    // setCenter().
    server->clearLog();

    view->setCenter(48.8584, 2.2945);
    QCOMPARE(view->core()->latitude, 48.8584);
    QCOMPARE(view->core()->longitude, 2.2945);
    QTRY_VERIFY_WITH_TIMEOUT(view->core()->isIdle(), loadTimeout);
    // The whole part is the tile's index. For the column, (2.2945 + 180) / 360 * 16384 is about
    // 8296.4, so tile 8296.
    const QPointF t = MapsCore::tileForCoordinate(48.8584, 2.2945, 14);
    const QString centre
        = TileServerFixture::tilePath(14, QPoint(static_cast<int>(t.x()), static_cast<int>(t.y())));
    QVERIFY2(server->paths().contains(centre), qPrintable(server->paths().join(' ')));
    for (const QString &p : server->paths())
        QVERIFY(p.startsWith(QLatin1String("/14/")));
}

void TstMapsWidget::marksAppearAndHide()
{
    const auto view = makeView();
    QVERIFY(view);
    MapsCore *core = view->core();
    QTRY_VERIFY_WITH_TIMEOUT(core->isIdle(), loadTimeout);
    // Tiles are pure blue in their blue channel; the marks are not.
    const auto markPixels = [&] {
        // Stops 50 rows short of the bottom to leave out the credit line, whose letters would
        // count as marks.
        const QImage shot = view->grab(QRect(0, 0, 400, 250)).toImage();
        const QRegion controls = controlsOf(view.get());
        QRect box;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (!controls.contains(QPoint(x, y)) && shot.pixelColor(x, y).blue() != 255)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    // Checks the method itself: without marks the box must be null, or the positions measured
    // later would mean nothing.
    QVERIFY(markPixels().isNull());

    // A point 100 pixels east and 40 north of the centre.
    const QPointF t = MapsCore::tileForCoordinate(core->latitude, core->longitude, core->zoom)
        + QPointF(100, -40) / 256.0;
    // Rows give latitude and columns longitude, hence y for the first and x for the second.
    const qreal lat = MapsCore::latitudeFromTile(t.y(), core->zoom);
    const qreal lon = MapsCore::longitudeFromTile(t.x(), core->zoom);

    view->showStoreMark(lat, lon);
    QVERIFY(core->storeMarkVisible);
    const QRect pin = markPixels();
    // The centre (200, 150) moved by (100, -40) is (300, 110). The pin stands on its tip, so its
    // bottom edge, not its middle, is what should be there.
    QVERIFY2(qAbs(pin.bottom() - 110) <= 2 && qAbs(pin.center().x() - 300) <= 2,
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(pin.x())
                            .arg(pin.y())
                            .arg(pin.width())
                            .arg(pin.height())));

    // The pin has to go first, as the box would otherwise span both marks.
    view->hideStoreMark();
    view->showGpsMark(lat, lon);
    const QRect face = markPixels();
    // Unlike the pin, this mark lies with its middle on the point.
    QVERIFY2((face.center() - QPoint(300, 110)).manhattanLength() <= 3,
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(face.x())
                            .arg(face.y())
                            .arg(face.width())
                            .arg(face.height())));
}

void TstMapsWidget::otherStoresAreDrawnSmallerAndPaler()
{
    const auto view = makeView(true);
    QVERIFY(view);
    MapsCore *core = view->core();
    QTRY_VERIFY_WITH_TIMEOUT(core->isIdle(), loadTimeout);
    // Turns a pixel offset from the centre into a coordinate, stored with latitude in x and
    // longitude in y. The marks are passed on in that same order.
    const auto coordinateAt = [&](QPoint offset) {
        const QPointF t = MapsCore::tileForCoordinate(core->latitude, core->longitude, core->zoom)
            + QPointF(offset) / 256.0;
        return QPointF(MapsCore::latitudeFromTile(t.y(), core->zoom),
                       MapsCore::longitudeFromTile(t.x(), core->zoom));
    };
    // The nearest 80 px west of the centre, two others 80 px east and 60 px south of it.
    const QPointF nearest = coordinateAt(QPoint(-80, 0));
    view->showStoreMark(nearest.x(), nearest.y());
    view->showOtherStoreMarks({ coordinateAt(QPoint(80, 0)), coordinateAt(QPoint(0, 60)) });

    // Not const, because markAt() reads it by reference and the last checks need a new picture in
    // its place.
    QImage shot = view->grab().toImage();
    const QRegion controls = controlsOf(view.get());
    // The box and the darkest blue of the marks' pixels around a tip.
    const auto markAt = [&](QPoint tip) {
        QRect box;
        int darkest = 255;
        // The window reaches 40 pixels up, 2 down and 20 to each side of the tip. The tips are far
        // enough apart that no window takes in another's: columns 100 to 140, 180 to 220 and 260
        // to 300.
        for (int y = tip.y() - 40; y <= tip.y() + 2; ++y)
            for (int x = tip.x() - 20; x <= tip.x() + 20; ++x) {
                if (controls.contains(QPoint(x, y)))
                    continue;
                const QColor c = shot.pixelColor(x, y);
                if (c.blue() != 255) {
                    box |= QRect(x, y, 1, 1);
                    darkest = qMin(darkest, c.blue());
                }
            }
        return std::make_pair(box, darkest);
    };
    // Tips in view pixels: the centre (200, 150) plus the offsets above, so 200 - 80 = 120 here,
    // 280 for the east one and row 210 for the south one.
    const auto [mainBox, mainInk] = markAt(QPoint(120, 150));
    const auto [eastBox, eastInk] = markAt(QPoint(280, 150));
    const auto [southBox, southInk] = markAt(QPoint(200, 210));
    QVERIFY(!mainBox.isNull());
    QVERIFY(!eastBox.isNull());
    QVERIFY(!southBox.isNull());
    QVERIFY2(eastBox.height() < mainBox.height(),
             qPrintable(QStringLiteral("%1 vs %2").arg(eastBox.height()).arg(mainBox.height())));
    // The two lesser marks are drawn alike, whichever side they are on.
    QCOMPARE(southBox.size(), eastBox.size());
    // Paler: their darkest ink is lighter than the main pin's.
    QVERIFY2(eastInk > mainInk, qPrintable(QStringLiteral("%1 vs %2").arg(eastInk).arg(mainInk)));

    // An empty list takes the others away and leaves the main pin, which is set by its own call.
    view->showOtherStoreMarks({});
    shot = view->grab().toImage();
    QVERIFY(!markAt(QPoint(120, 150)).first.isNull());
    QVERIFY(markAt(QPoint(280, 150)).first.isNull());
}

void TstMapsWidget::zoomSteps_data()
{
    QTest::addColumn<QString>("how");
    // The meaning depends on the means: wheel angles, a signed number of taps on a button, the
    // sign of each key press, or pinch scale steps.
    QTest::addColumn<QList<qreal>>("amounts");
    QTest::addColumn<int>("expected");

    // From level 14 each time.
    QTest::newRow("wheel one notch in") << "wheel" << QList<qreal> { 120 } << 15;
    // Both notches come in a single event, so one event must be able to move the zoom by more than
    // one level.
    QTest::newRow("wheel two notches out") << "wheel" << QList<qreal> { -240 } << 12;
    // 60 + 60 makes one notch and one level; the last 60 is only half a notch and changes nothing
    // yet.
    QTest::newRow("wheel half notches add up") << "wheel" << QList<qreal> { 60, 60, 60 } << 15;
    // Ten notches would lead from 14 to 24, so the upper limit has to hold within one event.
    QTest::newRow("wheel stops at 18") << "wheel" << QList<qreal> { 1200 } << 18;
    QTest::newRow("wheel stops at 3") << "wheel" << QList<qreal> { -3000 } << 3;
    QTest::newRow("plus button") << "buttons" << QList<qreal> { 1 } << 15;
    // Four taps reach 18; the other five fall on a disabled button.
    QTest::newRow("buttons in to the top") << "buttons" << QList<qreal> { 9 } << 18;
    QTest::newRow("buttons out to the bottom") << "buttons" << QList<qreal> { -20 } << 3;
    QTest::newRow("keys") << "keys" << QList<qreal> { 1, 1, -1 } << 15;
    // Two doublings make a factor of 4, which is two levels, as each level doubles the scale.
    QTest::newRow("pinch apart four times") << "pinch" << QList<qreal> { 1.0, 1.0 } << 16;
    QTest::newRow("pinch together") << "pinch" << QList<qreal> { -0.5, -0.5 } << 12;
    // A factor of 1.2 is well short of the doubling that makes a level.
    QTest::newRow("pinch too little to count") << "pinch" << QList<qreal> { 0.2 } << 14;
}

void TstMapsWidget::zoomSteps()
{
    QFETCH(QString, how);
    QFETCH(QList<qreal>, amounts);
    QFETCH(int, expected);

    const auto view = makeView(true);
    QVERIFY(view);
    QCOMPARE(view->zoomLevel(), 14);
    QSignalSpy changes(view.get(), &MapsWidget::zoomChanged);
    auto *in = view->findChild<QPushButton *>("mapZoomInButton");
    auto *out = view->findChild<QPushButton *>("mapZoomOutButton");
    // Both pointers are checked here because the steps below use them without asking again.
    QVERIFY(in && out && in->isVisible() && out->isVisible());

    if (how == "wheel") {
        for (qreal a : amounts)
            wheel(view.get(), int(a));
    } else if (how == "buttons") {
        for (qreal a : amounts)
            for (int i = 0; i < qAbs(int(a)); ++i) {
                QPushButton *b = a > 0 ? in : out;
                // A button at its limit is greyed out and a tap on it does nothing.
                QTest::mouseClick(b, Qt::LeftButton);
            }
    } else if (how == "keys") {
        for (qreal a : amounts)
            QTest::keyClick(view.get(), a > 0 ? Qt::Key_Plus : Qt::Key_Minus);
    } else {
        nativePinch(view.get(), amounts);
    }
    QCOMPARE(view->zoomLevel(), expected);
    QCOMPARE(view->core()->zoom, expected);
    // At either end of the range the button that leads beyond it must be disabled, and the other
    // still usable.
    QCOMPARE(in->isEnabled(), expected < 18);
    QCOMPARE(out->isEnabled(), expected > 3);
    // A gesture that ends where it began in these rows never left level 14, so the signal must not
    // have been sent at all.
    if (expected == 14) {
        QCOMPARE(changes.count(), 0);
    } else {
        // How many signals come on the way is left open, since several levels may be passed; the
        // last one has to name the final level.
        QVERIFY(changes.count() >= 1);
        QCOMPARE(changes.last().at(0).toInt(), expected);
    }
}

void TstMapsWidget::zoomFetchesTheNewLevelAroundTheSameCentre()
{
    const auto view = makeView(true);
    QVERIFY(view);
    view->setCenter(48.8584, 2.2945);
    QTRY_VERIFY_WITH_TIMEOUT(view->core()->isIdle(), loadTimeout);
    // The tiles of level 14 are done with, so any path logged from here on belongs to the new
    // level.
    server->clearLog();

    QTest::mouseClick(view->findChild<QPushButton *>("mapZoomInButton"), Qt::LeftButton);
    // Zooming by button keeps the centre as it was, with no rounding to a pixel or tile.
    QCOMPARE(view->core()->latitude, 48.8584);
    QCOMPARE(view->core()->longitude, 2.2945);
    QTRY_VERIFY_WITH_TIMEOUT(view->core()->isIdle(), loadTimeout);
    // Each level doubles the column: 8296.4 at level 14 becomes about 16592.8, so tile 16592.
    const QPointF t = MapsCore::tileForCoordinate(48.8584, 2.2945, 15);
    const QString centre
        = TileServerFixture::tilePath(15, QPoint(static_cast<int>(t.x()), static_cast<int>(t.y())));
    QVERIFY2(server->paths().contains(centre), qPrintable(server->paths().join(' ')));
    for (const QString &p : server->paths())
        QVERIFY(p.startsWith(QLatin1String("/15/")));
    // A tap on a zoom button is no press on the map: no menu is on its way.
    QTest::qWait(beyondHoldMs);
    QVERIFY(!QApplication::activePopupWidget());
}

void TstMapsWidget::twoFingersPinchTheZoom()
{
    // Inside a window, as on the map pages: the touches reach the view through its window.
    QWidget window;
    // The window is the parent and deletes the view, so the pointer needs no owner of its own.
    auto *view = new MapsWidget(&window);
    view->setTrackMode(true);
    view->setGeometry(0, 0, 400, 300);
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The test owns the device it makes.
    const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
    QPointingDevice *screen = device.get();
    const auto fingers = [&](QEventPoint::State state, int spread) {
        // The sequence is sent when this object goes out of scope at the end of the lambda, with
        // both fingers in one event.
        auto touch = QTest::touchEvent(&window, screen);
        // The fingers stay level with the middle of the view and equally far from it, so they are
        // twice the spread apart and their midpoint never moves.
        const QPoint a(200 - spread, 150);
        const QPoint b(200 + spread, 150);
        if (state == QEventPoint::Pressed)
            touch.press(0, a).press(1, b);
        else if (state == QEventPoint::Updated)
            touch.move(0, a).move(1, b);
        else
            touch.release(0, a).release(1, b);
    };
    // Fingers 90 px apart, spread to 360 px: two doublings, two levels in.
    fingers(QEventPoint::Pressed, 45);
    // Small steps, as from real fingers, so the zoom must add them up over the gesture: 360 / 90
    // is a factor of 4.
    for (int spread = 55; spread <= 180; spread += 5)
        fingers(QEventPoint::Updated, spread);
    fingers(QEventPoint::Released, 180);
    // Waited for, as the outcome of the touches may arrive only once the event loop runs.
    QTRY_COMPARE(view->zoomLevel(), 16);

    // Together again to a quarter of the distance: two levels out.
    fingers(QEventPoint::Pressed, 180);
    // A second gesture counts from its own starting distance, 360 pixels, and closes to 90.
    for (int spread = 170; spread >= 45; spread -= 5)
        fingers(QEventPoint::Updated, spread);
    fingers(QEventPoint::Released, 45);
    QTRY_COMPARE(view->zoomLevel(), 14);
}

void TstMapsWidget::spaceOpensTheMenuOnTheMiddle()
{
    const auto view = makeView(false);
    QVERIFY(view);
    QSignalSpy markUpdated(view.get(), &MapsWidget::markUpdated);
    // Pan a little by keys first, then place the pin without a pointer.
    QTest::keyClick(view.get(), Qt::Key_Left);
    // Read after the key pan, so the last checks compare with the place where the menu was opened.
    const qreal latitude = view->core()->latitude;
    const qreal longitude = view->core()->longitude;
    MenuWatcher watcher(0);
    QTest::keyClick(view.get(), Qt::Key_Space);
    // Needs no wait: the key click returns only after the menu has been shown and answered.
    QVERIFY(watcher.seen);
    QCOMPARE(watcher.texts.first(), QStringLiteral("Set Coords"));
    QCOMPARE(markUpdated.size(), 1);
    // The offset is counted from the centre, so a pin placed on the middle gives nearly (0, 0).
    const QPointF pin = view->core()->pixelOffset(markUpdated.first().at(0).toReal(),
                                                  markUpdated.first().at(1).toReal());
    QVERIFY2(pin.manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1, %2").arg(pin.x()).arg(pin.y())));
    // Placing the pin must leave the map where it is.
    QCOMPARE(view->core()->latitude, latitude);
    QCOMPARE(view->core()->longitude, longitude);
}

void TstMapsWidget::attributionSitsOnAPaleBacking()
{
    const auto view = makeView();
    QVERIFY(view);
    QTRY_VERIFY_WITH_TIMEOUT(view->core()->isIdle(), loadTimeout);
    const QImage shot = view->grab().toImage();
    // Worked out from the address the core really uses, so the measured width is that of the text
    // on screen.
    const QString credit = TileMath::tileAttribution(view->core()->tileServer());
    QVERIFY(!credit.isEmpty());
    const int textWidth = view->fontMetrics().horizontalAdvance(credit);
    const int line = view->fontMetrics().height();
    // The last check needs columns to the right of the text, which a longer credit would not
    // leave.
    QVERIFY(textWidth < shot.width());

    // Beside the letters the backing shows: every channel lifted well above the bare tile just
    // above it, and the blue one untouched (the tiles are pure blue there already).
    int lifted = 0;
    int bare = 0;
    for (int x = 0; x < textWidth; ++x) {
        // Compared column by column with a row 8 pixels above the text line, clear of the backing.
        const QColor tile = shot.pixelColor(x, shot.height() - line - 8);
        const QColor c = shot.pixelColor(x, shot.height() - 1);
        // A column is lifted if red and green both rise by more than 40, and bare if the tile
        // shows unchanged. A pixel of a letter is usually neither and is not counted.
        if (c.red() > tile.red() + 40 && c.green() > tile.green() + 40)
            ++lifted;
        else if (c == tile)
            ++bare;
    }
    // Half is enough, since letters take up some of the columns; the check for bare ones below is
    // what rules out gaps.
    QVERIFY2(lifted > textWidth / 2,
             qPrintable(QStringLiteral("%1 of %2").arg(lifted).arg(textWidth)));
    QCOMPARE(bare, 0);
    // Past the end of the text the tiles show as they are.
    const int past = qMin(textWidth + 20, shot.width() - 1);
    // The column 20 pixels past the text, held inside the picture, must match the tile above it:
    // the backing ends with the credit and does not span the view.
    QCOMPARE(shot.pixelColor(past, shot.height() - 1),
             shot.pixelColor(past, shot.height() - line - 8));
}

// The moc file included after this is needed because the Q_OBJECT class is defined in a source
// file, and it must follow that class.
KESTROVA_TEST_MAIN(TstMapsWidget)
#include "tst_mapswidget.moc"
