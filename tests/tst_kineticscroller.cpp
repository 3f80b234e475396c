#include "qskineticscroller.h"
#include "testhome.h"

#include <QCursor>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

namespace {

// Scrolled into the middle, so a glide has room either way.
constexpr int startValue = 3000;
constexpr int fingerX = 60;

// Counts the ticks of every 30 ms timer in the program: the scroller's timer has no parent and
// no name, so it is recognised by its interval.
class TickCounter : public QObject
{
public:
    TickCounter() { qApp->installEventFilter(this); }
    int ticks = 0;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Timer) {
            auto *timer = qobject_cast<QTimer *>(object);
            if (timer && timer->interval() == 30)
                ++ticks;
        }
        return false;
    }
};

} // namespace

class TstKineticScroller : public QObject
{
    Q_OBJECT

public:
    explicit TstKineticScroller(TestHome &) { }

private slots:
    void init();
    void cleanup();

    void tapScrollsNothingAndClicks_data();
    void tapScrollsNothingAndClicks();
    void dragFollowsTheFinger_data();
    void dragFollowsTheFinger();
    void slowDragDoesNotGlide();
    void flickGlides_data();
    void flickGlides();
    void glideRunsOnTheTimer();
    void pressStopsGlide();
    void pressAndReleaseAfterTapAreSkipped_data();
    void pressAndReleaseAfterTapAreSkipped();
    void attachingElsewhereDetaches();
    void destroyedAreaIsForgotten_data();
    void destroyedAreaIsForgotten();

private:
    std::unique_ptr<QListWidget> makeList() const;
    static void send(QListWidget *target, QEvent::Type type, int y);
    static void press(QListWidget *target, int y) { send(target, QEvent::MouseButtonPress, y); }
    static void move(QListWidget *target, int y) { send(target, QEvent::MouseMove, y); }
    static void release(QListWidget *target, int y) { send(target, QEvent::MouseButtonRelease, y); }
    static void tap(QListWidget *target, int y)
    {
        press(target, y);
        release(target, y);
    }
    // Press, then the moves it takes before a drag begins, all at y.
    static void startDrag(QListWidget *target, int y);
    // Where the timer tick finds the pointer, in the area's coordinates. Kept far to the left
    // of every window so the offscreen platform's synthetic moves reach no widget.
    static void pointerAt(QListWidget *target, int y)
    {
        QCursor::setPos(target->mapToGlobal(QPoint(-5000, y)));
    }
    // A drag whose last sample is speed pixels per tick, released at once.
    void flick(QListWidget *target, int speed);
    bool tick(int count = 1);

    std::unique_ptr<QListWidget> list;
    std::unique_ptr<QsKineticScroller> scroller;
};

std::unique_ptr<QListWidget> TstKineticScroller::makeList() const
{
    auto area = std::make_unique<QListWidget>();
    for (int row = 0; row < 400; ++row)
        area->addItem(QStringLiteral("Item %1").arg(row));
    area->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    area->resize(300, 400);
    area->show();
    if (!QTest::qWaitForWindowExposed(area.get()))
        return nullptr;
    area->verticalScrollBar()->setValue(startValue);
    return area;
}

void TstKineticScroller::init()
{
    list = makeList();
    QVERIFY(list);
    QVERIFY(list->verticalScrollBar()->maximum() > startValue + 2000);
    QCOMPARE(list->verticalScrollBar()->value(), startValue);
    scroller = std::make_unique<QsKineticScroller>();
    scroller->attach(list.get());
}

void TstKineticScroller::cleanup()
{
    scroller.reset();
    list.reset();
}

void TstKineticScroller::send(QListWidget *target, QEvent::Type type, int y)
{
    QWidget *viewport = target->viewport();
    const QPointF local(fingerX, y);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons
        = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, viewport->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

void TstKineticScroller::startDrag(QListWidget *target, int y)
{
    press(target, y);
    for (int i = 0; i < 5; ++i)
        move(target, y);
}

void TstKineticScroller::flick(QListWidget *target, int speed)
{
    const int y = 200;
    startDrag(target, y);
    pointerAt(target, y);
    QVERIFY(tick());
    pointerAt(target, y + speed);
    move(target, y + speed);
    QVERIFY(tick());
    release(target, y + speed);
}

bool TstKineticScroller::tick(int count)
{
    for (int i = 0; i < count; ++i)
        if (!QMetaObject::invokeMethod(scroller.get(), "onKineticTimerElapsed"))
            return false;
    return true;
}

void TstKineticScroller::tapScrollsNothingAndClicks_data()
{
    QTest::addColumn<int>("moves");

    QTest::newRow("still finger") << 0;
    QTest::newRow("one twitch") << 1;
    QTest::newRow("four twitches") << 4;
}

void TstKineticScroller::tapScrollsNothingAndClicks()
{
    QFETCH(int, moves);

    const int y = 100;
    QListWidgetItem *under = list->itemAt(fingerX, y);
    QVERIFY(under);
    QSignalSpy clicks(list.get(), &QListWidget::itemClicked);

    press(list.get(), y);
    for (int i = 0; i < moves; ++i)
        move(list.get(), y + (i % 2 ? -2 : 2));
    release(list.get(), y);
    QVERIFY(tick(5));

    QCOMPARE(list->verticalScrollBar()->value(), startValue);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.at(0).at(0).value<QListWidgetItem *>(), under);
}

void TstKineticScroller::dragFollowsTheFinger_data()
{
    QTest::addColumn<int>("travel");

    QTest::newRow("finger down") << 120;
    QTest::newRow("finger up") << -120;
}

void TstKineticScroller::dragFollowsTheFinger()
{
    QFETCH(int, travel);

    const int y = 200;
    QScrollBar *bar = list->verticalScrollBar();
    // Twice: every drag has to get past the twitches again.
    for (int drag = 0; drag < 2; ++drag) {
        press(list.get(), y);
        // Four moves only count and the fifth starts the drag: none of them scrolls.
        for (int i = 1; i <= 5; ++i) {
            move(list.get(), y + travel * i / 20);
            QCOMPARE(bar->value(), startValue);
        }
        // From then on the content sits under the finger where it was at the press.
        move(list.get(), y + travel);
        QCOMPARE(bar->value(), startValue - travel);
        move(list.get(), y + travel / 2);
        QCOMPARE(bar->value(), startValue - travel / 2);
        move(list.get(), y);
        QCOMPARE(bar->value(), startValue);
        release(list.get(), y);
        // Never sampled, so no speed: the glide ends on its first tick.
        QVERIFY(tick());
        QCOMPARE(bar->value(), startValue);
    }
}

void TstKineticScroller::slowDragDoesNotGlide()
{
    const int y = 200;
    QScrollBar *bar = list->verticalScrollBar();
    startDrag(list.get(), y);
    pointerAt(list.get(), y);
    QVERIFY(tick());
    for (int step = 1; step <= 3; ++step) {
        pointerAt(list.get(), y + 10 * step);
        move(list.get(), y + 10 * step);
        QVERIFY(tick());
    }
    // The finger rests before it lifts.
    QVERIFY(tick());
    release(list.get(), y + 30);
    QCOMPARE(bar->value(), startValue - 30);

    TickCounter counter;
    QVERIFY(tick(10));
    QCOMPARE(bar->value(), startValue - 30);
    // Nothing glides, so the timer rests too.
    QTest::qWait(100);
    QCOMPARE(counter.ticks, 0);
}

void TstKineticScroller::flickGlides_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("distance");
    QTest::addColumn<int>("ticks");

    QTest::newRow("full speed down") << 30 << 465 << 30;
    QTest::newRow("faster than full speed") << 70 << 465 << 30;
    QTest::newRow("full speed up") << -30 << -465 << 30;
    QTest::newRow("gentle flick") << 5 << 15 << 5;
}

void TstKineticScroller::flickGlides()
{
    QFETCH(int, speed);
    QFETCH(int, distance);
    QFETCH(int, ticks);

    QScrollBar *bar = list->verticalScrollBar();
    flick(list.get(), speed);
    const int released = bar->value();
    QCOMPARE(released, startValue - speed);

    // The last tick of a glide moves one pixel; after it nothing moves.
    QVERIFY(tick(ticks - 1));
    QCOMPARE(bar->value(), released - (distance - (distance > 0 ? 1 : -1)));
    QVERIFY(tick());
    QCOMPARE(bar->value(), released - distance);
    QVERIFY(tick(20));
    QCOMPARE(bar->value(), released - distance);
}

void TstKineticScroller::glideRunsOnTheTimer()
{
    // Sampling is done by hand above; here the scroller's own timer carries the glide.
    QScrollBar *bar = list->verticalScrollBar();
    TickCounter counter;
    flick(list.get(), 40);
    const int released = bar->value();
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), released - 465, 10000);
    QVERIFY(counter.ticks >= 30);

    // Once the glide is over the timer rests.
    counter.ticks = 0;
    QTest::qWait(150);
    QCOMPARE(bar->value(), released - 465);
    QCOMPARE(counter.ticks, 0);
}

void TstKineticScroller::pressStopsGlide()
{
    QScrollBar *bar = list->verticalScrollBar();
    flick(list.get(), 30);
    const int released = bar->value();
    QVERIFY(tick(3));
    QCOMPARE(bar->value(), released - (30 + 29 + 28));

    press(list.get(), 150);
    const int stopped = bar->value();
    QCOMPARE(stopped, released - 87);
    QVERIFY(tick(10));
    QCOMPARE(bar->value(), stopped);

    // The finger that stopped it twitches and lifts: that is a tap, not a new drag or glide.
    move(list.get(), 152);
    QCOMPARE(bar->value(), stopped);
    release(list.get(), 152);
    QVERIFY(tick(10));
    QCOMPARE(bar->value(), stopped);
}

void TstKineticScroller::pressAndReleaseAfterTapAreSkipped_data()
{
    QTest::addColumn<int>("taps");
    QTest::addColumn<int>("expectedValue");

    // One tap: the drag's own press goes unseen, so it scrolls from the tap at y 100.
    QTest::newRow("press after a tap") << 1 << startValue - (250 - 100);
    // A second tap is unseen as a whole, so its release arms no skipping and the drag's press
    // at y 300 counts again.
    QTest::newRow("press after a tap and an unseen tap") << 2 << startValue - (250 - 300);
}

void TstKineticScroller::pressAndReleaseAfterTapAreSkipped()
{
    QFETCH(int, taps);
    QFETCH(int, expectedValue);

    QSignalSpy clicks(list.get(), &QListWidget::itemClicked);
    tap(list.get(), 100);
    if (taps > 1)
        tap(list.get(), 200);
    // The list itself still sees every tap.
    QCOMPARE(clicks.count(), taps);
    QCOMPARE(list->verticalScrollBar()->value(), startValue);

    startDrag(list.get(), 300);
    move(list.get(), 250);
    QCOMPARE(list->verticalScrollBar()->value(), expectedValue);
}

void TstKineticScroller::attachingElsewhereDetaches()
{
    std::unique_ptr<QListWidget> other = makeList();
    QVERIFY(other);
    scroller->attach(other.get());

    startDrag(list.get(), 200);
    move(list.get(), 140);
    QCOMPARE(list->verticalScrollBar()->value(), startValue);
    release(list.get(), 140);

    startDrag(other.get(), 200);
    move(other.get(), 140);
    QCOMPARE(other->verticalScrollBar()->value(), startValue + 60);
}

void TstKineticScroller::destroyedAreaIsForgotten_data()
{
    QTest::addColumn<bool>("gliding");

    QTest::newRow("idle") << false;
    QTest::newRow("while gliding") << true;
}

void TstKineticScroller::destroyedAreaIsForgotten()
{
    QFETCH(bool, gliding);

    if (gliding) {
        flick(list.get(), 30);
        QVERIFY(tick(2));
    }
    list.reset();

    if (gliding) {
        // Ticks of the glide that was under way find no area and stop.
        QVERIFY(tick(3));
        QTest::qWait(100);
    }

    std::unique_ptr<QListWidget> other = makeList();
    QVERIFY(other);
    scroller->attach(other.get());
    QScrollBar *bar = other->verticalScrollBar();
    flick(other.get(), 30);
    const int released = bar->value();
    QVERIFY(tick(40));
    QCOMPARE(bar->value(), released - 465);
}

KESTROVA_TEST_MAIN(TstKineticScroller)

#include "tst_kineticscroller.moc"
