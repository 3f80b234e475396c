// Tracking and reminders through the window: the tracking page's criteria and refusals, the
// tracked stores list, and a walk past two stores with positions arriving as NMEA sentences
// over a local socket.
#include "alarmsound.h"
#include "database.h"
#include "nmeafeed.h"
#include "qssettings.h"
#include "qsshopgps.h"
#include "shopwindowprobe.h"
#include "testhome.h"
#include "uidriver.h"

#include <QDir>
#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTcpServer>
#include <QUrl>
#include <memory>

namespace {

// Two stores 400 m apart on a meridian in Oslo, each with an unfinished list; a florist
// between them with only a finished list, and a butcher without coordinates.
const double storeALatitude = 59.9000;
const double storeBLatitude = 59.9036;
const double longitude = 10.7000;

double metresTo(double latitude, double storeLatitude)
{
    return QGeoCoordinate(latitude, longitude).distanceTo(QGeoCoordinate(storeLatitude, longitude));
}

} // namespace

class TstReminders : public QObject
{
    Q_OBJECT

public:
    explicit TstReminders(TestHome &home)
        : home(home)
    {
    }

private slots:
    void init();
    void cleanup();
    void refusals_data();
    void refusals();
    void selectorsFollowTheRadios();
    void storeAndCategoryAreChosenForTracking();
    void viewWithGpsOffListsUnknownDistances();
    void viewWaitsForAPositionThenSorts();
    void unreachableReceiverCanBeCancelled();
    void walkPastTwoStores();
    void nextStoreOnTheLastStoreEndsTracking();
    void stopWithAutoStartOffForgetsThePosition();
    void trackingStartsByItselfWhenAsked();
    void brokenPositionIsIgnored();
    void vagueFixDecidesNothing_data();
    void vagueFixDecidesNothing();
    void longSilenceIsSaid_data();
    void longSilenceIsSaid();
    void trackingGoesOnWithANewSource();

private:
    void makeWindow(bool gpsEnabled);
    void seed();
    void exec(const QString &statement);

    TestHome &home;
    std::unique_ptr<NmeaFeed> feed;
    ShopWindow *window = nullptr;
    ShopWindowProbe *probe = nullptr;
};

// Before a window exists the rows go in through a connection of the test's own, into the file
// the window will open.
void TstReminders::exec(const QString &statement)
{
    const bool ownConnection = !window;
    {
        QSqlDatabase db;
        if (ownConnection) {
            QDir().mkpath(home.path() + "/.kestrova");
            db = QSqlDatabase::addDatabase("QSQLITE", "seed");
            db.setDatabaseName(home.databasePath());
            QVERIFY(db.open());
            KestrovaDb::createTables(db);
        } else {
            db = QSqlDatabase::database();
        }
        QSqlQuery query(db);
        QVERIFY2(query.exec(statement), qPrintable(statement));
    }
    if (ownConnection)
        QSqlDatabase::removeDatabase("seed");
}

void TstReminders::init()
{
    home.wipe();
    feed = std::make_unique<NmeaFeed>();
    Nmea::setPositionSource(feed->setting());
}

void TstReminders::cleanup()
{
    delete probe;
    probe = nullptr;
    delete window;
    window = nullptr;
}

void TstReminders::makeWindow(bool gpsEnabled)
{
    QsSettings::instance().setGpsEnabled(gpsEnabled);
    window = UiDriver::showWindow();
    QVERIFY(window);
    probe = new ShopWindowProbe(*window);
}

void TstReminders::seed()
{
    exec("insert into category values (1, 'Food')");
    exec(QStringLiteral("insert into magazin values (1, 'Baker', 1, NULL)"));
    exec(QStringLiteral("insert into gpscoord values (1, %1, %2, 0)")
             .arg(storeALatitude)
             .arg(longitude));
    exec("insert into shoplist values (1, 'Bread', 1, 1)");
    exec("insert into purchase values (1, 'Rye loaf', 1, 1, 0)");
    exec(QStringLiteral("insert into magazin values (2, 'Hardware', NULL, NULL)"));
    exec(QStringLiteral("insert into gpscoord values (2, %1, %2, 0)")
             .arg(storeBLatitude)
             .arg(longitude));
    exec("insert into shoplist values (2, 'Nails', 2, 2)");
    exec("insert into shoplist values (3, 'Paint', 2, 3)");
    exec("insert into purchase values (2, 'Nails 40mm', 2, 100, 0)");
    exec("insert into purchase values (3, 'Hammer', 2, 1, 1)");
    exec("insert into purchase values (4, 'White paint', 3, 2, 1)");
    exec(QStringLiteral("insert into magazin values (3, 'Florist', 1, NULL)"));
    exec(QStringLiteral("insert into gpscoord values (3, 59.8991, %1, 0)").arg(longitude));
    exec("insert into shoplist values (4, 'Roses', 3, 3)");
    exec("insert into magazin values (4, 'Butcher', 1, NULL)");
    exec("insert into shoplist values (5, 'Meat', 4, 1)");
}

void TstReminders::refusals_data()
{
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("byStore");
    QTest::addColumn<QString>("title");
    QTest::newRow("no position source") << false << true << false << "No GPS available";
    QTest::newRow("GPS disabled") << true << false << false << "GPS is not Enabled";
    QTest::newRow("by store without a store") << true << true << true << "Tracking Warning";
}

void TstReminders::refusals()
{
    QFETCH(bool, available);
    QFETCH(bool, enabled);
    QFETCH(bool, byStore);
    QFETCH(QString, title);
    seed();
    makeWindow(enabled);
    probe->gpsAvailableRef() = available;
    CLICK(window, "mainReminderButton");
    if (byStore)
        probe->child<QRadioButton>("trackByStoreRadio")->setChecked(true);
    CLICK(window, "trackStartButton");
    QCOMPARE(probe->labelText("messageTitleLabel"), title);
    CLICK(window, "messageOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::TrackingPage));
    QCOMPARE(probe->trackingActive(), false);
    QVERIFY(probe->child<QPushButton>("trackStartButton")->isEnabled());
    QVERIFY(!probe->child<QPushButton>("trackStopButton")->isEnabled());
}

void TstReminders::selectorsFollowTheRadios()
{
    makeWindow(false);
    CLICK(window, "mainReminderButton");
    auto *store = probe->child<QPushButton>("trackStoreButton");
    auto *category = probe->child<QPushButton>("trackCategoryButton");
    QVERIFY(probe->child<QRadioButton>("trackAllRadio")->isChecked());
    QVERIFY(!store->isEnabled() && !category->isEnabled());
    probe->child<QRadioButton>("trackByStoreRadio")->setChecked(true);
    QVERIFY(store->isEnabled() && !category->isEnabled());
    probe->child<QRadioButton>("trackByCategoryRadio")->setChecked(true);
    QVERIFY(!store->isEnabled() && category->isEnabled());
    QCOMPARE(store->text(), QStringLiteral("(click to select)"));
}

void TstReminders::storeAndCategoryAreChosenForTracking()
{
    seed();
    makeWindow(true);
    CLICK(window, "mainReminderButton");
    probe->child<QRadioButton>("trackByStoreRadio")->setChecked(true);
    CLICK(window, "trackStoreButton");
    QCOMPARE(probe->page(), int(ShopWindow::StoreListPage));
    TAP_ROW(window, "shopList", 2); // Baker, Butcher, Florist, Hardware
    CLICK(window, "storeListSelectButton");
    QCOMPARE(probe->page(), int(ShopWindow::TrackingPage));
    QCOMPARE(probe->child<QPushButton>("trackStoreButton")->text(), QStringLiteral("Florist"));
    // The florist has no unfinished list.
    CLICK(window, "trackStartButton");
    QCOMPARE(probe->labelText("messageTitleLabel"), QStringLiteral("Tracking Warning"));
    CLICK(window, "messageOkButton");

    probe->child<QRadioButton>("trackByCategoryRadio")->setChecked(true);
    CLICK(window, "trackCategoryButton");
    QCOMPARE(probe->page(), int(ShopWindow::CategoryListPage));
    CLICK(window, "categoryListSelectButton");
    QCOMPARE(probe->child<QPushButton>("trackCategoryButton")->text(), QStringLiteral("Food"));
    CLICK(window, "trackStartButton");
    QCOMPARE(probe->trackingActive(), true);
    QVERIFY(!probe->child<QWidget>("trackCriteriaBox")->isEnabled());
    QVERIFY(!probe->child<QPushButton>("trackStartButton")->isEnabled());
    // Reopening the page names the chosen store and category.
    CLICK(window, "trackStopButton");
    CLICK(window, "trackingBackButton");
    CLICK(window, "mainReminderButton");
    QCOMPARE(probe->child<QPushButton>("trackStoreButton")->text(), QStringLiteral("Florist"));
    QCOMPARE(probe->child<QPushButton>("trackCategoryButton")->text(), QStringLiteral("Food"));
}

void TstReminders::viewWithGpsOffListsUnknownDistances()
{
    seed();
    makeWindow(false);
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackingViewButton");
    QCOMPARE(probe->page(), int(ShopWindow::TrackedStoresPage));
    QCOMPARE(UiDriver::rowTexts(window, "trackedList"), QStringList({ "Baker", "Hardware" }));
    auto *list = probe->child<QListWidget>("trackedList");
    QCOMPARE(list->item(0)->data(Qt::UserRole + 1).toString(), QStringLiteral("unknown"));
    QVERIFY(!probe->child<QPushButton>("trackedMapButton")->isEnabled());
    CLICK(window, "trackedOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::TrackingPage));
}

void TstReminders::viewWaitsForAPositionThenSorts()
{
    seed();
    makeWindow(true);
    QVERIFY(feed->waitForReceiver());
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackingViewButton");
    QCOMPARE(probe->page(), int(ShopWindow::WaitPage));
    // North of both stores: the hardware store is nearer.
    feed->send(Nmea::fix(0, 59.9100, longitude, 10));
    QTRY_COMPARE_WITH_TIMEOUT(probe->page(), int(ShopWindow::TrackedStoresPage), 10000);
    QCOMPARE(UiDriver::rowTexts(window, "trackedList"), QStringList({ "Hardware", "Baker" }));
    auto *list = probe->child<QListWidget>("trackedList");
    const QString second = list->item(0)->data(Qt::UserRole + 1).toString();
    QCOMPARE(second.section('.', 1).size(), 6);
    QVERIFY(qAbs(second.toDouble() - metresTo(59.91, storeBLatitude)) < 0.5);
    QVERIFY(probe->child<QPushButton>("trackedMapButton")->isEnabled());
    // The position was used up: the next view asks again.
    QCOMPARE(probe->hasGpsPosition(), false);
}

void TstReminders::unreachableReceiverCanBeCancelled()
{
    seed();
    // A port where nothing listens: the source never answers.
    quint16 port = 0;
    {
        QTcpServer probePort;
        QVERIFY(probePort.listen(QHostAddress::LocalHost));
        port = probePort.serverPort();
    }
    Nmea::setPositionSource(QStringLiteral("nmea:socket://127.0.0.1:%1").arg(port));
    makeWindow(true);
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackingViewButton");
    QCOMPARE(probe->page(), int(ShopWindow::WaitPage));
    // The refused connection is said once, in words, and OK goes back to the waiting.
    QTRY_COMPARE_WITH_TIMEOUT(probe->page(), int(ShopWindow::MessagePage), 3000);
    QCOMPARE(probe->labelText("messageTitleLabel"), QStringLiteral("GPS"));
    QVERIFY2(probe->labelText("messageTextLabel")
                 .startsWith(QStringLiteral("Positions from the NMEA stream at "
                                            "127.0.0.1:%1 failed: ")
                                 .arg(port)),
             qPrintable(probe->labelText("messageTextLabel")));
    CLICK(window, "messageOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::WaitPage));
    QTest::qWait(200);
    QCOMPARE(probe->page(), int(ShopWindow::WaitPage));
    CLICK(window, "waitCancelButton");
    QCOMPARE(probe->page(), int(ShopWindow::TrackingPage));
    QCOMPARE(probe->gpsRequestPending(), false);
}

void TstReminders::walkPastTwoStores()
{
    seed();
    makeWindow(true);
    QVERIFY(feed->waitForReceiver());
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStartButton");
    QVERIFY(probe->trackingActive());
    QCOMPARE(probe->page(), int(ShopWindow::TrackingPage));

    // 556 m south of the baker: nothing yet.
    feed->send(Nmea::fix(0, 59.8950, longitude, 10));
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(probe->currentLatitude() - 59.8950) < 1e-6, 10000);
    QCOMPARE(probe->page(), int(ShopWindow::TrackingPage));

    // 111 m from the baker (the florist is nearer still, but has nothing to buy).
    feed->send(Nmea::fix(5, 59.8990, longitude, 10));
    QTRY_COMPARE_WITH_TIMEOUT(probe->page(), int(ShopWindow::ReminderPage), 10000);
    QCOMPARE(
        probe->labelText("reminderStoreLabel"),
        QStringLiteral("Baker (at %1 meters)").arg(metresTo(59.8990, storeALatitude), 0, 'f', 2));

    // Next Store drops the baker; near the hardware store the next position reminds it.
    CLICK(window, "reminderNextButton");
    QCOMPARE(probe->page(), int(ShopWindow::TrackingPage));
    QVERIFY(probe->trackingActive());
    feed->send(Nmea::fix(10, 59.9030, longitude, 10));
    QTRY_COMPARE_WITH_TIMEOUT(probe->page(), int(ShopWindow::ReminderPage), 10000);
    QCOMPARE(probe->labelText("reminderStoreLabel"),
             QStringLiteral("Hardware (at %1 meters)")
                 .arg(metresTo(59.9030, storeBLatitude), 0, 'f', 2));

    // Start Shopping: tracking ends, the list becomes active, every list of the store shows.
    CLICK(window, "reminderShopButton");
    QCOMPARE(probe->trackingActive(), false);
    QCOMPARE(probe->page(), int(ShopWindow::DoShoppingPage));
    QCOMPARE(probe->currentShopListId(), 2);
    QCOMPARE(probe->currentStoreId(), 2);
    QCOMPARE(probe->labelText("doShoppingTitleLabel"), QStringLiteral("Nails"));
    QCOMPARE(UiDriver::rowTexts(window, "doShoppingList"),
             QStringList({ "Nails 40mm", "Hammer", "White paint" }));
    QVERIFY(!probe->alarmSound()->isPlaying());
    CLICK(window, "doShoppingOkButton");
    QSqlQuery state("select state from shoplist where id = 2");
    QVERIFY(state.next());
    QCOMPARE(state.value(0).toInt(), 2);
}

void TstReminders::nextStoreOnTheLastStoreEndsTracking()
{
    exec("insert into magazin values (1, 'Only', NULL, NULL)");
    exec("insert into gpscoord values (1, 59.9, 10.7, 0)");
    exec("insert into shoplist values (1, 'L', 1, 1)");
    makeWindow(true);
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStartButton");
    window->gpsAcquired(10.7, 59.9001, 0);
    QCOMPARE(probe->page(), int(ShopWindow::ReminderPage));
    CLICK(window, "reminderNextButton");
    QCOMPARE(probe->trackingActive(), false);
    QCOMPARE(probe->page(), int(ShopWindow::TrackingPage));
    QVERIFY(probe->child<QPushButton>("trackStartButton")->isEnabled());
}

void TstReminders::stopWithAutoStartOffForgetsThePosition()
{
    seed();
    makeWindow(true);
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStartButton");
    window->gpsAcquired(10.7, 59.80, 0);
    QCOMPARE(probe->hasGpsPosition(), true);
    // Positions while tracking keep the stores page's distance line fresh.
    probe->currentStoreId() = 1;
    CLICK(window, "trackStopButton");
    QCOMPARE(probe->trackingActive(), false);
    QCOMPARE(probe->hasGpsPosition(), false);
    QVERIFY(probe->child<QWidget>("trackCriteriaBox")->isEnabled());
}

void TstReminders::trackingStartsByItselfWhenAsked()
{
    seed();
    QsSettings::instance().setGpsAutoStart(true);
    QsSettings::instance().setTrackAutoStart(true);
    makeWindow(true);
    QCOMPARE(probe->trackingActive(), true);
    QVERIFY(probe->child<QRadioButton>("trackAllRadio")->isChecked());
    QVERIFY(probe->child<QPushButton>("trackStopButton")->isEnabled());
    // With GPS always on, stopping leaves the position source running and the position held.
    window->gpsAcquired(10.7, 59.80, 0);
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStopButton");
    QCOMPARE(probe->hasGpsPosition(), true);
}

void TstReminders::brokenPositionIsIgnored()
{
    seed();
    makeWindow(true);
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStartButton");
    for (const QGeoCoordinate &broken :
         { QGeoCoordinate(qQNaN(), 10.7), QGeoCoordinate(59.9, qQNaN()), QGeoCoordinate(91, 10.7),
           QGeoCoordinate(59.9, 181) }) {
        probe->gps()->positionUpdated(QGeoPositionInfo(broken, QDateTime::currentDateTimeUtc()));
        QCOMPARE(probe->hasGpsPosition(), false);
        QCOMPARE(probe->page(), int(ShopWindow::TrackingPage));
    }
    // A good one right at the baker reminds it.
    probe->gps()->positionUpdated(
        QGeoPositionInfo(QGeoCoordinate(59.9, 10.7), QDateTime::currentDateTimeUtc()));
    QCOMPARE(probe->page(), int(ShopWindow::ReminderPage));
    QCOMPARE(probe->labelText("reminderStoreLabel"), QStringLiteral("Baker (at 0.00 meters)"));
}

void TstReminders::vagueFixDecidesNothing_data()
{
    QTest::addColumn<double>("accuracy"); // NaN: the source does not know
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<bool>("reminded");

    const QDateTime now = QDateTime::currentDateTimeUtc();
    QTest::newRow("city level") << 800.0 << now << false;
    QTest::newRow("just wider than the radius") << 251.0 << now << false;
    QTest::newRow("as wide as the radius") << 250.0 << now << true;
    QTest::newRow("good") << 5.0 << now << true;
    QTest::newRow("unknown") << qQNaN() << now << true;
    // A replayed log: its old time is no reason to refuse it.
    QTest::newRow("recorded years ago")
        << 5.0 << QDateTime(QDate(2011, 5, 3), QTime(9, 0), Qt::UTC) << true;
}

void TstReminders::vagueFixDecidesNothing()
{
    QFETCH(double, accuracy);
    QFETCH(QDateTime, time);
    QFETCH(bool, reminded);
    seed();
    makeWindow(true);
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStartButton");

    // 111 m from the baker.
    QGeoPositionInfo fix(QGeoCoordinate(59.899, longitude), time);
    if (!qIsNaN(accuracy))
        fix.setAttribute(QGeoPositionInfo::HorizontalAccuracy, accuracy);
    probe->gps()->positionUpdated(fix);
    // Shown either way: the position moved.
    QVERIFY(qAbs(probe->currentLatitude() - 59.899) < 1e-9);
    QCOMPARE(probe->page(), int(reminded ? ShopWindow::ReminderPage : ShopWindow::TrackingPage));
    QCOMPARE(probe->trackingActive(), true);
    if (reminded)
        return;
    // The tracked list still follows the vague position, nearest first.
    CLICK(window, "trackingViewButton");
    QCOMPARE(probe->page(), int(ShopWindow::TrackedStoresPage));
    QCOMPARE(UiDriver::rowTexts(window, "trackedList"), QStringList({ "Baker", "Hardware" }));
    // A sharp fix at the same place decides.
    fix.setAttribute(QGeoPositionInfo::HorizontalAccuracy, 10.0);
    probe->gps()->positionUpdated(fix);
    QCOMPARE(probe->page(), int(ShopWindow::ReminderPage));
}

void TstReminders::longSilenceIsSaid_data()
{
    QTest::addColumn<bool>("tracking");
    QTest::newRow("tracking page") << true;
    QTest::newRow("wait page") << false;
}

void TstReminders::longSilenceIsSaid()
{
    QFETCH(bool, tracking);
    seed();
    makeWindow(true);
    QVERIFY(feed->waitForReceiver());
    probe->gps()->setNoPositionWarningInterval(1000);
    CLICK(window, "mainReminderButton");
    CLICK(window, tracking ? "trackStartButton" : "trackingViewButton");
    const int page = tracking ? ShopWindow::TrackingPage : ShopWindow::WaitPage;
    const QString label = tracking ? "trackingNoticeLabel" : "waitNoticeLabel";
    QCOMPARE(probe->page(), page);
    QCOMPARE(probe->labelText(label), QString());

    const QString word = QStringLiteral("No position from the NMEA stream at 127.0.0.1:%1 for 1 s.")
                             .arg(QUrl(feed->setting().mid(5)).port());
    QTRY_COMPARE_WITH_TIMEOUT(probe->labelText(label), word, 4000);
    // Still waiting, still usable.
    QCOMPARE(probe->page(), page);
    QVERIFY(
        probe->child<QPushButton>(tracking ? "trackStopButton" : "waitCancelButton")->isEnabled());

    // The first position ends the word.
    feed->send(Nmea::fix(0, 59.85, longitude, 10));
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(probe->currentLatitude() - 59.85) < 1e-6, 5000);
    QCOMPARE(probe->labelText(label), QString());
}

void TstReminders::trackingGoesOnWithANewSource()
{
    seed();
    makeWindow(true);
    QVERIFY(feed->waitForReceiver());
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStartButton");
    QVERIFY(probe->trackingActive());

    // The receiver stays silent; the user switches to a log recorded at the baker's door.
    const QString log = QStringLiteral(KESTROVA_TEST_DATA "/nmea/oslo-walk.nmea");
    ShopWindow::positionLogChooser()
        = [log](QWidget *, const QString &, const QString &, const QString &) { return log; };
    CLICK(window, "trackingBackButton");
    CLICK(window, "mainOptionsButton");
    auto *radio = probe->child<QRadioButton>("sourceLogRadio");
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
    CLICK(window, "positionLogButton");
    CLICK(window, "optionsOkButton");
    QCOMPARE(QsSettings::instance().positionSource(), "nmea:" + log);
    QVERIFY(probe->trackingActive());
    QTRY_COMPARE_WITH_TIMEOUT(probe->page(), int(ShopWindow::ReminderPage), 8000);
    QCOMPARE(probe->labelText("reminderStoreLabel"), QStringLiteral("Baker (at 0.00 meters)"));
}

KESTROVA_TEST_MAIN(TstReminders)
#include "tst_reminders.moc"
