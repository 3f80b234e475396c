// The sharing, positioning and network stacks are made when they are first wanted, not at
// start; once wanted they work as before.
#include "davfakeserver.h"
#include "mapscore.h"
#include "qssettings.h"
#include "qsshopgps.h"
#include "secretstore.h"
#include "shopwindow.h"
#include "shopwindowprobe.h"
#include "syncengine.h"
#include "testhome.h"
#include "tilefetcher.h"
#include "tileserver.h"
#include "uidriver.h"

#include <QCheckBox>
#include <QGeoPositionInfoSource>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QSettings>

#include <memory>

class TstFirstUse : public QObject
{
    Q_OBJECT

public:
    explicit TstFirstUse(TestHome &home)
        : home(home)
    {
    }

private slots:
    void init();
    void cleanup();
    void startMakesNoStack_data();
    void startMakesNoStack();
    void configuredSharingSyncsAtStart();
    void sharingEnteredLaterSyncs();
    void gpsTurnedOnLaterMakesItsSource();
    void gpsOnAtStartMakesItsSource();
    void mapShownLaterFetchesTiles();

private:
    void makeWindow();
    int networkManagers() const;
    int tileFetchers() const;
    int positionSources() const;

    TestHome &home;
    std::unique_ptr<ShopWindow> window;
    std::unique_ptr<ShopWindowProbe> probe;
    std::unique_ptr<TileServerFixture> tiles;
    int secretReads = 0;
    int secretWrites = 0;
};

void TstFirstUse::init()
{
    home.wipe();
    tiles = std::make_unique<TileServerFixture>();
    QSettings(QString::fromLatin1(QsSettings::organizationName()),
              QString::fromLatin1(QsSettings::applicationName()))
        .setValue(QStringLiteral("TileServer"), tiles->address());
    // The desktop's secret store would be a stack of its own; counting calls shows none.
    secretReads = secretWrites = 0;
    SecretStore::Backend &b = SecretStore::backend();
    b.read = [this](const QString &, QObject *context, SecretStore::ReadDone done) {
        ++secretReads;
        QTimer::singleShot(
            0, context, [done] { done(QStringLiteral("secret"), SecretStore::ReadResult::Found); });
    };
    b.write
        = [this](const QString &, const QString &, QObject *context, SecretStore::WriteDone done) {
              ++secretWrites;
              QTimer::singleShot(0, context, [done] { done(true); });
          };
    b.remove = [](const QString &, QObject *context, SecretStore::WriteDone done) {
        QTimer::singleShot(0, context, [done] { done(true); });
    };
}

void TstFirstUse::cleanup()
{
    probe.reset();
    window.reset();
    tiles.reset();
    SecretStore::backend() = SecretStore::desktopBackend();
}

void TstFirstUse::makeWindow()
{
    window.reset(UiDriver::showWindow());
    QVERIFY(window);
    probe = std::make_unique<ShopWindowProbe>(*window);
}

int TstFirstUse::networkManagers() const
{
    return int(window->findChildren<QNetworkAccessManager *>().size());
}

int TstFirstUse::tileFetchers() const
{
    return int(window->findChildren<TileFetcher *>().size());
}

// The position service has no parent of the window's; its sources are its children.
int TstFirstUse::positionSources() const
{
    const QsShopGps *gps = probe->gps();
    return int(window->findChildren<QGeoPositionInfoSource *>().size()
               + (gps ? gps->findChildren<QGeoPositionInfoSource *>().size() : 0));
}

void TstFirstUse::startMakesNoStack_data()
{
    QTest::addColumn<bool>("gpsAutoStart");
    QTest::addColumn<bool>("trackAutoStart");
    QTest::newRow("nothing asked for") << false << false;
    // Starting positions or tracking at start means nothing while GPS use is off.
    QTest::newRow("auto starts, GPS off") << true << true;
}

void TstFirstUse::startMakesNoStack()
{
    QFETCH(bool, gpsAutoStart);
    QFETCH(bool, trackAutoStart);
    QsSettings &settings = QsSettings::instance();
    settings.setGpsEnabled(false);
    settings.setGpsAutoStart(gpsAutoStart);
    settings.setTrackAutoStart(trackAutoStart);
    makeWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->grab();
    QCOMPARE(networkManagers(), 0);
    QCOMPARE(tileFetchers(), 0);
    QCOMPARE(positionSources(), 0);
    // Not even the service that would make one: the positions library stays unloaded.
    QVERIFY(!probe->gps());
    QVERIFY(!probe->syncEngine());
    QCOMPARE(window->findChildren<SyncEngine *>().size(), 0);
    QCOMPARE(secretReads, 0);
    QCOMPARE(tiles->requests().size(), 0);
}

// A configured account is used from the start, as before: its password is read and a sync
// goes to the server without anything pressed.
void TstFirstUse::configuredSharingSyncsAtStart()
{
    DavFakeServer server;
    QsSettings &settings = QsSettings::instance();
    settings.setSyncServer(server.address() + QStringLiteral("/"));
    settings.setSyncUser(QStringLiteral("anna"));
    makeWindow();
    QVERIFY(probe->syncEngine());
    QTRY_COMPARE(secretReads, 1);
    QTRY_VERIFY_WITH_TIMEOUT(server.requestCount() > 0, 15000);
}

void TstFirstUse::sharingEnteredLaterSyncs()
{
    DavFakeServer server;
    makeWindow();
    QVERIFY(!probe->syncEngine());
    CLICK(window.get(), "mainOptionsButton");
    window->findChild<QLineEdit *>(QStringLiteral("syncServerEdit"))
        ->setText(server.address() + QStringLiteral("/"));
    window->findChild<QLineEdit *>(QStringLiteral("syncUserEdit"))->setText(QStringLiteral("anna"));
    window->findChild<QLineEdit *>(QStringLiteral("syncPasswordEdit"))
        ->setText(QStringLiteral("typed"));
    CLICK(window.get(), "optionsOkButton");
    QVERIFY(probe->syncEngine());
    QVERIFY(probe->syncEngine()->hasAccount());
    QTRY_COMPARE(secretWrites, 1);
    QTRY_VERIFY_WITH_TIMEOUT(server.requestCount() > 0, 15000);
    QVERIFY(networkManagers() > 0);
}

void TstFirstUse::gpsTurnedOnLaterMakesItsSource()
{
    QsSettings::instance().setPositionSource(QStringLiteral("nmea:")
                                             + QStringLiteral(KESTROVA_TEST_DATA)
                                             + QStringLiteral("/nmea/oslo-walk.nmea"));
    makeWindow();
    QCOMPARE(positionSources(), 0);
    QVERIFY(!probe->gps());
    // Pages that only tell about positions load nothing either.
    CLICK(window.get(), "mainOptionsButton");
    QCOMPARE(probe->labelText("lastPositionLabel"), QStringLiteral("No position has arrived yet."));
    QVERIFY(!probe->gps());
    window->findChild<QCheckBox *>(QStringLiteral("gpsEnabledCheck"))->setChecked(true);
    CLICK(window.get(), "optionsOkButton");
    QVERIFY(probe->gps());
    QCOMPARE(positionSources(), 1);
    QVERIFY(probe->gps()->isAvailable());
    // The source is the one asked for: a position from the recorded walk comes through it.
    probe->gps()->requestUpdate();
    QTRY_VERIFY_WITH_TIMEOUT(probe->gps()->lastPositionAge() >= 0, 15000);
    QVERIFY(qAbs(probe->gps()->lastPosition().latitude - 59.9) < 0.2);
}

// GPS on at start is its first use: the service and its source are there from the start.
void TstFirstUse::gpsOnAtStartMakesItsSource()
{
    QsSettings &settings = QsSettings::instance();
    settings.setPositionSource(QStringLiteral("nmea:") + QStringLiteral(KESTROVA_TEST_DATA)
                               + QStringLiteral("/nmea/oslo-walk.nmea"));
    settings.setGpsEnabled(true);
    makeWindow();
    QVERIFY(probe->gps());
    QCOMPARE(positionSources(), 1);
    QVERIFY(probe->gpsAvailable());
}

void TstFirstUse::mapShownLaterFetchesTiles()
{
    makeWindow();
    QCOMPARE(networkManagers(), 0);
    // The page that holds the map, painted with its list showing: the map stands unseen.
    probe->showPage(ShopWindow::TrackedStoresPage);
    window->grab();
    auto *map = window->findChild<QWidget *>(QStringLiteral("trackedMap"));
    QVERIFY(map);
    QCOMPARE(tileFetchers(), 0);
    QVERIFY(QMetaObject::invokeMethod(window.get(), "trackingMapShow"));
    QTRY_VERIFY_WITH_TIMEOUT(!tiles->requests().isEmpty(), 15000);
    QCOMPARE(networkManagers(), 1);
    QCOMPARE(tileFetchers(), 1);
    QCOMPARE(map->findChildren<TileFetcher *>().size(), 1);
    QCOMPARE(map->findChildren<QNetworkAccessManager *>().size(), 1);
}

KESTROVA_TEST_MAIN(TstFirstUse)
#include "tst_firstuse.moc"
