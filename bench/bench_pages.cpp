// Opening the pages that list rows, the way the window does it (the slot, then the event
// processing that lays the page out, then its paint), each beside a bare list that shows the
// same rows with the same row delegate, in the page's font and at the size of the page's list,
// filled from one query and painted the same way. Runs alternate between the page and its
// baseline; the ratio is taken per pair. Both sides count the rows their delegate painted and
// print them, so a figure never compares two different amounts of painting.
// Run: build with -DKESTROVA_BUILD_BENCH=ON, then
//   QT_QPA_PLATFORM=offscreen build/bench/bench_pages [runs [part of a figure's name]]
#include "barelists.h"
#include "benchclock.h"
#include "benchdata.h"
#include "benchpaint.h"
#include "nmeafeed.h"
#include "qslistdelegate.h"
#include "qssettings.h"
#include "qsshopgps.h"
#include "shopwindowprobe.h"
#include "testhome.h"
#include "tracking.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QGeoCoordinate>
#include <QListView>
#include <QListWidget>
#include <QSqlQuery>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

int runs = 21;
// Only the figures whose name holds this text, when given.
QByteArray only;

double timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// Lays out and paints what the work changed, as the event loop would before the user sees it.
void settle(QWidget *window)
{
    settleAsTheLoopDoes(window);
}

// The program's row delegate, counting the rows it paints. Both sides get one, so the count
// shows that both painted the same rows.
class CountingDelegate : public QsListDelegate
{
public:
    using QsListDelegate::QsListDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        ++painted;
        QsListDelegate::paint(painter, option, index);
    }
    mutable int painted = 0;
};

CountingDelegate *countRows(QAbstractItemView *view)
{
    auto *delegate = new CountingDelegate(view);
    view->setItemDelegate(delegate);
    return delegate;
}

// A bare view as the page's list shows its rows: the same delegate, font and viewport, the same
// alternating rows and scrolling; none of the page's own wiring.
void likePageList(QAbstractItemView *bare, const QListWidget *page)
{
    bare->setFont(page->font());
    bare->setAlternatingRowColors(page->alternatingRowColors());
    bare->setVerticalScrollMode(page->verticalScrollMode());
    bare->setHorizontalScrollBarPolicy(page->horizontalScrollBarPolicy());
    bare->setFixedSize(page->size());
    bare->window()->adjustSize();
}

// Interleaved pairs of the page's work and the baseline's. The page's list is looked up after
// the page's first run (a page may be built when first shown); the bare view then takes its
// font and size, and each side's delegate counts the rows it paints in its last run.
bool report(const char *what, QWidget *window, const char *listName, QAbstractItemView *bareView,
            const std::function<void()> &page, const std::function<void()> &baseline)
{
    if (!only.isEmpty() && !QByteArray(what).contains(only))
        return false;
    page();
    auto *pageList = window->findChild<QListWidget *>(QLatin1String(listName));
    if (!pageList) {
        std::fprintf(stderr, "no list named %s\n", listName);
        std::exit(1);
    }
    auto *pageDelegate = dynamic_cast<CountingDelegate *>(pageList->itemDelegate());
    if (!pageDelegate)
        pageDelegate = countRows(pageList);
    auto *bareDelegate = dynamic_cast<CountingDelegate *>(bareView->itemDelegate());
    if (!bareDelegate)
        bareDelegate = countRows(bareView);
    likePageList(bareView, pageList);
    page();
    baseline();
    QList<double> a, b, ratio;
    int paintedPage = 0, paintedBare = 0;
    for (int i = 0; i < runs; ++i) {
        double t[2];
        for (int k = 0; k < 2; ++k) {
            const int which = (i + k) % 2;
            CountingDelegate *delegate = which == 0 ? pageDelegate : bareDelegate;
            delegate->painted = 0;
            t[which] = timed(which == 0 ? page : baseline);
            (which == 0 ? paintedPage : paintedBare) = delegate->painted;
        }
        a << t[0];
        b << t[1];
        ratio << t[0] / t[1];
    }
    const SpreadMs sa = spreadOf(a), sb = spreadOf(b), sr = spreadOf(ratio);
    std::printf("%-40s %8.2f (%6.2f-%6.2f)  %8.2f (%6.2f-%6.2f)  %5.2f (%4.2f-%5.2f)  rows %d/%d"
                "  %dx%d/%dx%d\n",
                what, sa.median, sa.min, sa.max, sb.median, sb.min, sb.max, sr.median, sr.min,
                sr.max, paintedPage, paintedBare, pageList->viewport()->width(),
                pageList->viewport()->height(), bareView->viewport()->width(),
                bareView->viewport()->height());
    if (paintedPage != paintedBare || pageList->viewport()->size() != bareView->viewport()->size())
        std::printf("  note: the two sides painted different rows or viewports\n");
    std::fflush(stdout);
    return true;
}

// The baseline: one bare list in a window of its own, shaped like the page's list before each
// figure.
struct Bare
{
    Bare()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        list = new QListWidget(&window);
        layout->addWidget(list);
        window.show();
    }
    void fill(const QString &statement, int textColumn, int secondColumn)
    {
        list->clear();
        QSqlQuery query;
        query.setForwardOnly(true);
        query.exec(statement);
        while (query.next()) {
            auto *row = new QListWidgetItem(query.value(textColumn).toString());
            row->setData(Qt::UserRole, query.value(0).toInt());
            if (secondColumn >= 0 && !query.isNull(secondColumn))
                row->setData(Qt::UserRole + 1, query.value(secondColumn).toString());
            list->addItem(row);
        }
        settle(&window);
    }
    QWidget window;
    QListWidget *list = nullptr;
};

// The tracked rows as a bare program would keep them: one table, read by the view through a
// model that tells it of a new position in one notice.
class BareTrackedModel : public QAbstractListModel
{
public:
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(rows.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rows.size())
            return {};
        const TrackedStore &store = rows.at(index.row());
        if (role == Qt::DisplayRole)
            return store.name;
        if (role == Qt::UserRole + 1)
            return QString::number(store.distance, 'f', 6);
        return {};
    }
    void reset(const QList<TrackedStore> &stores)
    {
        beginResetModel();
        rows = stores;
        endResetModel();
    }
    // Distances and order are already in rows; the view learns of them once.
    void changedAll() { emit dataChanged(index(0), index(int(rows.size()) - 1)); }
    QList<TrackedStore> rows;
};

void fillFile(const QString &path, int stores, int lists, int items)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "fill");
        db.setDatabaseName(path);
        db.open();
        BenchData::fill(db, stores, lists, items);
        db.close();
    }
    QSqlDatabase::removeDatabase("fill");
}

std::unique_ptr<ShopWindow> makeWindow()
{
    auto window = std::make_unique<ShopWindow>();
    window->resize(800, 480);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        std::fprintf(stderr, "the window was never exposed\n");
    return window;
}

const qreal hereLatitude = 58.5;
const qreal hereLongitude = 10.5;

// What a bare program does with a position: Qt's distance to every store, then the sort.
void bareDistances(QList<TrackedStore> &stores, qreal latitude, qreal longitude)
{
    const QGeoCoordinate from(latitude, longitude);
    for (TrackedStore &store : stores)
        store.distance = from.distanceTo(QGeoCoordinate(store.latitude, store.longitude));
    std::sort(stores.begin(), stores.end());
}

} // namespace

int main(int argc, char *argv[])
{
    TestHome home;
    QApplication app(argc, argv);
    if (argc > 1)
        runs = qMax(3, atoi(argv[1]));
    if (argc > 2)
        only = argv[2];
    QGeoPositionInfoSource::availableSources();
    // A receiver that never sends: positions arrive through the window's public slot.
    NmeaFeed feed;
    Nmea::setPositionSource(feed.setting());
    Bare bare;
    // The position step's baseline: a bare view over a model of the tracked rows.
    QWidget stepWindow;
    auto *stepView = new QListView(&stepWindow);
    auto *stepLayout = new QVBoxLayout(&stepWindow);
    stepLayout->setContentsMargins(0, 0, 0, 0);
    stepLayout->addWidget(stepView);
    BareTrackedModel stepModel;
    stepView->setModel(&stepModel);
    stepWindow.show();

    std::printf("%d paired runs; ms, median (min-max); rows painted page/baseline in the last "
                "run; list viewports page/baseline\n",
                runs);
    std::printf("%-40s %-26s %-26s %s\n", "", "page", "baseline", "ratio");
    for (int count : { 100, 1000, 10000 }) {
        home.wipe();
        QDir().mkpath(home.path() + "/.kestrova");
        fillFile(home.databasePath(), count, count, 0);
        QsSettings::instance().setGpsEnabled(true);
        auto window = makeWindow();
        ShopWindowProbe probe(*window);
        const QByteArray n = QByteArray::number(count);

        if (report(("store list, " + n + " stores").constData(), window.get(), "shopList",
                   bare.list,
                   [&] {
                       QMetaObject::invokeMethod(window.get(), "viewShopsClicked");
                       settle(window.get());
                   },
                   [&] {
                       bare.fill(QStringLiteral("select m.id, m.name, c.name from magazin m left "
                                                "join category c on c.id = m.categoryid order by "
                                                "m.name"),
                                 1, 2);
                   })
            && (probe.child<QListWidget>("shopList")->count() != count
                || bare.list->count() != count))
            return std::fprintf(stderr, "store list is short\n"), 1;

        if (report(("lists page, " + n + " lists").constData(), window.get(), "shopListsList",
                   bare.list,
                   [&] {
                       QMetaObject::invokeMethod(window.get(), "showShoppingLists");
                       settle(window.get());
                   },
                   [&] {
                       bare.fill(QStringLiteral("select s.id, s.name, m.name from shoplist s left "
                                                "join magazin m on m.id = s.magazinid order by "
                                                "s.name"),
                                 1, 2);
                   })
            && (probe.child<QListWidget>("shopListsList")->count() != count
                || bare.list->count() != count))
            return std::fprintf(stderr, "lists page is short\n"), 1;

        // The tracked stores list opened without tracking: the set is read, measured and
        // sorted, then shown.
        window->gpsAcquired(hereLongitude, hereLatitude, 0);
        QList<TrackedStore> tracked;
        const auto bareTracked = [&] {
            QSqlQuery query;
            query.setForwardOnly(true);
            query.exec(Tracking::allStoresQuery());
            tracked = Tracking::recordsPerStore(query);
            bareDistances(tracked, hereLatitude, hereLongitude);
            bare.list->clear();
            for (const TrackedStore &store : std::as_const(tracked)) {
                auto *row = new QListWidgetItem(store.name);
                row->setData(Qt::UserRole + 1, QString::number(store.distance, 'f', 6));
                bare.list->addItem(row);
            }
            settle(&bare.window);
        };
        if (report(("tracked stores view, " + n + " stores").constData(), window.get(),
                   "trackedList", bare.list,
                   [&] {
                       probe.hasGpsPositionRef() = true;
                       QMetaObject::invokeMethod(window.get(), "viewFilteredTracking");
                       settle(window.get());
                   },
                   bareTracked)
            && (probe.child<QListWidget>("trackedList")->count() != tracked.size()
                || tracked.isEmpty()))
            return std::fprintf(stderr, "tracked stores list is short\n"), 1;

        // One position while tracking, with the tracked stores list shown: every distance, the
        // order, and the rows that show them, told to the view in one notice on both sides.
        // Each side alternates between its own two positions, so every step changes the order.
        QMetaObject::invokeMethod(window.get(), "startTracking");
        if (!probe.trackingActive())
            return std::fprintf(stderr, "tracking did not start (GPS available %d, enabled %d)\n",
                                probe.gpsAvailable(), probe.gpsEnabled()),
                   1;
        QMetaObject::invokeMethod(window.get(), "viewFilteredTracking");
        settle(window.get());
        auto *trackedList = probe.child<QListWidget>("trackedList");
        if (tracked.isEmpty())
            bareTracked();
        stepModel.reset(tracked);
        int pageStep = 0, bareStep = 0, pageNotices = 0, bareNotices = 0;
        const auto pageCounter
            = QObject::connect(trackedList->model(), &QAbstractItemModel::dataChanged,
                               [&pageNotices] { ++pageNotices; });
        const auto bareCounter = QObject::connect(&stepModel, &QAbstractItemModel::dataChanged,
                                                  [&bareNotices] { ++bareNotices; });
        const bool stepped = report(
            ("position while tracked list shown, " + n).constData(), window.get(), "trackedList",
            stepView,
            [&] {
                ++pageStep;
                window->gpsAcquired(hereLongitude + (pageStep % 2) * 1.5, hereLatitude, 0);
                settle(window.get());
            },
            [&] {
                ++bareStep;
                bareDistances(stepModel.rows, hereLatitude, hereLongitude + (bareStep % 2) * 1.5);
                stepModel.changedAll();
                settle(&stepWindow);
            });
        QObject::disconnect(pageCounter);
        QObject::disconnect(bareCounter);
        if (stepped)
            std::printf("  notices: page %.2f, baseline %.2f a step; steps %d/%d\n",
                        double(pageNotices) / pageStep, double(bareNotices) / bareStep, pageStep,
                        bareStep);
        // At the same position both sides must show the same stores in the same order.
        if (pageStep % 2 != bareStep % 2) {
            ++bareStep;
            bareDistances(stepModel.rows, hereLatitude, hereLongitude + (bareStep % 2) * 1.5);
        }
        for (int i = 0; i < trackedList->count(); ++i)
            if (i >= stepModel.rows.size()
                || trackedList->item(i)->text() != stepModel.rows.at(i).name)
                return std::fprintf(stderr, "the two sides show different rows\n"), 1;
        if (probe.page() != ShopWindow::TrackedStoresPage)
            return std::fprintf(stderr, "a reminder interrupted the tracked list\n"), 1;
        QMetaObject::invokeMethod(window.get(), "stopTracking");
    }

    // The items pages show one list of 50 items; the whole table grows around it.
    for (int total : { 1000, 20000, 200000 }) {
        home.wipe();
        QDir().mkpath(home.path() + "/.kestrova");
        fillFile(home.databasePath(), 100, total / 50, total);
        auto window = makeWindow();
        ShopWindowProbe probe(*window);
        const QByteArray n = QByteArray::number(total);
        probe.currentShopListId() = 1;
        if (report(("items page, 50 of " + n + " items").constData(), window.get(), "itemsList",
                   bare.list,
                   [&] {
                       QMetaObject::invokeMethod(window.get(), "listEditClicked");
                       settle(window.get());
                   },
                   [&] {
                       bare.fill(QStringLiteral("select id, name, amount from purchase where "
                                                "shoplistid = 1"),
                                 1, 2);
                   })
            && (probe.child<QListWidget>("itemsList")->count() != 50 || bare.list->count() != 50))
            return std::fprintf(stderr, "items page does not show 50 items\n"), 1;
        if (report(("do-shopping page, 50 of " + n + " items").constData(), window.get(),
                   "doShoppingList", bare.list,
                   [&] {
                       probe.currentShopListId() = 1;
                       QMetaObject::invokeMethod(window.get(), "startShopping");
                       settle(window.get());
                   },
                   [&] {
                       fillBareDoShopping(bare.list, 1);
                       settle(&bare.window);
                   })
            && (probe.child<QListWidget>("doShoppingList")->count() != 50
                || bare.list->count() != 50))
            return std::fprintf(stderr, "do-shopping page does not show 50 items\n"), 1;
    }
    return 0;
}
