// The settings store: defaults on a first run, round trips, and what the window loads.
#include "datadir.h"
#include "qssettings.h"
#include "shopwindowprobe.h"
#include "testhome.h"

#include <QSettings>

class TstSettings : public QObject
{
    Q_OBJECT

public:
    explicit TstSettings(TestHome &home)
        : home(home)
    {
    }

private slots:
    void init() { home.wipe(); }
    void firstRunDefaults();
    void valuesRoundTrip();
    void coordinatesKeepSinglePrecision_data();
    void coordinatesKeepSinglePrecision();
    void storeIsTheOrvellKestrovaFile();
    void startValuesAreTheSingleReads_data();
    void startValuesAreTheSingleReads();
    void windowLoadsTheStore();
    void windowUsesTheDefaultSoundWhenNoneIsStored();

private:
    TestHome &home;
};

void TstSettings::firstRunDefaults()
{
    // The test home points maps at a local port; the program's own default is checked here.
    QSettings("Orvell", "Kestrova").remove("TileServer");
    const QsSettings &s = QsSettings::instance();
    QCOMPARE(s.gpsEnabled(), false);
    QCOMPARE(s.gpsAutoStart(), false);
    QCOMPARE(s.trackAutoStart(), false);
    QCOMPARE(s.soundFileName(), QString());
    QCOMPARE(s.languageId(), 0);
    QCOMPARE(s.lastLatitude(), 0.0);
    QCOMPARE(s.lastLongitude(), 0.0);
    QVERIFY(s.defaultNetworkConfiguration().isEmpty());
    QCOMPARE(s.tileServer(), QStringLiteral("https://tile.openstreetmap.org"));
    QVERIFY(s.positionSource().isEmpty());
    QCOMPARE(s.reportAddress(), QStringLiteral("kestrova@orvell.org"));
    QSettings("Orvell", "Kestrova").setValue("ReportAddress", "shop@example.org");
    QCOMPARE(s.reportAddress(), QStringLiteral("shop@example.org"));
}

void TstSettings::valuesRoundTrip()
{
    QsSettings &s = QsSettings::instance();
    s.setGpsEnabled(true);
    s.setGpsAutoStart(true);
    s.setTrackAutoStart(true);
    s.setSoundFileName(QStringLiteral("/home/анна/звонок 'loud'.mp3"));
    s.setLanguageId(2);
    s.setDefaultNetworkConfiguration(QStringLiteral("wlan-42"));
    QCOMPARE(s.gpsEnabled(), true);
    QCOMPARE(s.gpsAutoStart(), true);
    QCOMPARE(s.trackAutoStart(), true);
    QCOMPARE(s.soundFileName(), QStringLiteral("/home/анна/звонок 'loud'.mp3"));
    QCOMPARE(s.languageId(), 2);
    QCOMPARE(s.defaultNetworkConfiguration(), QStringLiteral("wlan-42"));
}

void TstSettings::coordinatesKeepSinglePrecision_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("St Petersburg") << 59.93456789;
    QTest::newRow("west of Greenwich") << -122.41941234;
    QTest::newRow("date line") << -179.99991;
}

void TstSettings::coordinatesKeepSinglePrecision()
{
    QFETCH(double, value);
    QsSettings &s = QsSettings::instance();
    s.setLastLatitude(value);
    s.setLastLongitude(-value);
    const double nearestFloat = double(float(value));
    QCOMPARE(s.lastLatitude(), nearestFloat);
    QCOMPARE(s.lastLongitude(), -nearestFloat);
    // Really a float: the double's extra digits are gone.
    QVERIFY(s.lastLatitude() != value);
}

void TstSettings::storeIsTheOrvellKestrovaFile()
{
    QsSettings::instance().setGpsEnabled(true);
    const QSettings raw("Orvell", "Kestrova");
    QCOMPARE(raw.value("GpsEnabled").toBool(), true);
    QVERIFY(raw.fileName().startsWith(home.path()));
}

void TstSettings::startValuesAreTheSingleReads_data()
{
    QTest::addColumn<bool>("filled");
    QTest::newRow("first run") << false;
    QTest::newRow("every key stored") << true;
}

// The window reads these in one batch; a key or default of its own would go unnoticed there.
void TstSettings::startValuesAreTheSingleReads()
{
    QFETCH(bool, filled);
    if (filled) {
        // Every value the opposite of its default, so a default read in place of it shows.
        QSettings raw("Orvell", "Kestrova");
        raw.setValue("GpsEnabled", true);
        raw.setValue("GpsAutoStart", true);
        raw.setValue("TrackAutoStart", true);
        raw.setValue("SoundFileName", "/tmp/bell.wav");
        raw.setValue("LanguageId", 2);
        raw.setValue("SyncServer", "https://dav.example.org/");
        raw.setValue("SyncUser", "anna");
    }
    const QsSettings &s = QsSettings::instance();
    const QsStartSettings start = s.startValues();
    QCOMPARE(start.gpsEnabled, s.gpsEnabled());
    QCOMPARE(start.gpsAutoStart, s.gpsAutoStart());
    QCOMPARE(start.trackAutoStart, s.trackAutoStart());
    QCOMPARE(start.soundFileName, s.soundFileName());
    QCOMPARE(start.languageId, s.languageId());
    QCOMPARE(start.syncServer, s.syncServer());
    QCOMPARE(start.syncUser, s.syncUser());
    if (filled) {
        QCOMPARE(start.gpsEnabled, true);
        QCOMPARE(start.gpsAutoStart, true);
        QCOMPARE(start.trackAutoStart, true);
        QCOMPARE(start.soundFileName, QStringLiteral("/tmp/bell.wav"));
        QCOMPARE(start.languageId, 2);
        QCOMPARE(start.syncServer, QStringLiteral("https://dav.example.org/"));
        QCOMPARE(start.syncUser, QStringLiteral("anna"));
    } else {
        QCOMPARE(start.gpsEnabled, false);
        QCOMPARE(start.languageId, 0);
        QVERIFY(start.soundFileName.isEmpty());
        QVERIFY(start.syncServer.isEmpty());
    }
}

void TstSettings::windowLoadsTheStore()
{
    QsSettings &s = QsSettings::instance();
    s.setGpsEnabled(false);
    s.setGpsAutoStart(false);
    s.setTrackAutoStart(true);
    s.setSoundFileName("/tmp/bell.wav");
    s.setLanguageId(1);
    ShopWindow window;
    ShopWindowProbe probe(window);
    QCOMPARE(probe.gpsEnabled(), false);
    QCOMPARE(probe.trackAutoStart(), true);
    QCOMPARE(probe.soundFileName(), QStringLiteral("/tmp/bell.wav"));
    QCOMPARE(probe.languageId(), 1);
}

void TstSettings::windowUsesTheDefaultSoundWhenNoneIsStored()
{
    ShopWindow window;
    ShopWindowProbe probe(window);
    QCOMPARE(probe.soundFileName(), KestrovaData::directory() + "Alarm5.wav");
    QCOMPARE(probe.languageId(), 0);
    // The default lives in memory only until the options are saved.
    QVERIFY(!QSettings("Orvell", "Kestrova").contains("SoundFileName"));
}

KESTROVA_TEST_MAIN(TstSettings)
#include "tst_settings.moc"
