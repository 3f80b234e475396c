// Position requests and the coordinates page: GPS fixes from recorded NMEA over a local
// socket, typed coordinates in both forms, and what reaches the store's row.
#include "nmeafeed.h"
#include "pseudoterminal.h"

#include "qssettings.h"
#include "qsshopgps.h"
#include "shopwindowprobe.h"
#include "testhome.h"
#include "uidriver.h"
#include <QTimer>

#include <QGeoPositionInfoSource>
#include <QLineEdit>
#include <QSettings>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabWidget>
#include <memory>

namespace {

// Answers nothing and counts requests; stands in for a receiver that keeps timing out.
class SilentSource : public QGeoPositionInfoSource
{
public:
    explicit SilentSource(QObject *parent)
        : QGeoPositionInfoSource(parent)
    {
    }
    int requests = 0;
    // Sends the time-out through the signal alone, as error() goes on answering NoError. A handler
    // has to take the error from the signal's argument.
    void timeOut() { emit errorOccurred(UpdateTimeoutError); }

    // A default position is invalid, so no earlier fix can satisfy a request by this way.
    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override
    {
        return AllPositioningMethods;
    }
    int minimumUpdateInterval() const override { return 1000; }
    Error error() const override { return NoError; }
    void startUpdates() override { }
    void stopUpdates() override { }
    void requestUpdate(int) override { ++requests; }
};

} // namespace

// Drives the real shop window by its buttons and fields, then reads the labels through the probe
// and the saved row through SQL. Each run starts with an emptied home and a fresh NMEA feed from
// init(); the test then calls makeWindow(), opens the coordinates page for a new or stored shop,
// and leaves it by Set or Cancel. Saving the store is a separate step after that, so a test can
// tell what the page took from what the database received.
class TstCoordinates : public QObject
{
    Q_OBJECT

public:
    explicit TstCoordinates(TestHome &home)
        : home(home)
    {
    }

private slots:
    // Qt Test calls init() and cleanup() around every test function and around each data row, so
    // rows share neither a window nor a database.
    void init();
    void cleanup();
    void heldPositionIsTakenAtOnce();
    void requestWaitsForTheNextNmeaFix();
    void timeOutAsksAgain();
    void setWithoutCoordinatesWarns();
    void typedCoordinatesReachTheStore_data();
    void typedCoordinatesReachTheStore();
    void degreesFormRoundTrip();
    void hemisphereButtonsToggle();
    void outOfRangeIsRefused();
    void storedCoordinatesFillBothForms();
    void storedCoordinatesOffTheGlobe_data();
    void storedCoordinatesOffTheGlobe();
    void cancelKeepsWhatTheVisitTook();
    void withoutPositionSourceTheButtonIsOff();
    void degreesTypedForAFreshStoreKeepTheirHemisphere();
    void freshStoreStartsWithoutTheLastStoresDegrees();
    void positionsKeepTheirDigitsUnderTheDegreesForm_data();
    void positionsKeepTheirDigitsUnderTheDegreesForm();
    void fixWithoutAltitudeSaves();
    void storeSaveKeepsPointsOnTheGlobe_data();
    void storeSaveKeepsPointsOnTheGlobe();
    void serialReceiverWithoutHeightSaves();

private:
    void makeWindow(bool gpsEnabled);
    void openCoordinatesForNewStore(const QString &name);
    void saveStore();
    QString storedCoordinates();
    QLineEdit *field(const char *name) { return probe->child<QLineEdit>(name); }
    // Clears first because the degrees fields are filled with 0 when their form is shown. Key
    // clicks pass through the field's own input checks and count as user edits, which setText()
    // does not.
    void type(const char *name, const QString &text)
    {
        field(name)->clear();
        QTest::keyClicks(field(name), text);
    }

    TestHome &home;
    // Replaced by the next init(), after cleanup() has deleted the window, so the feed outlives
    // the window that listens to it.
    std::unique_ptr<NmeaFeed> feed;
    // The window and the probe are owned here as plain pointers and deleted in cleanup(); a test
    // must not delete them itself.
    ShopWindow *window = nullptr;
    ShopWindowProbe *probe = nullptr;
};

void TstCoordinates::init()
{
    home.wipe();
    feed = std::make_unique<NmeaFeed>();
    QVERIFY(feed->isListening());
    // The source is named before any window exists. A test that wants another one overrides it
    // before calling makeWindow().
    Nmea::setPositionSource(feed->setting());
}

void TstCoordinates::cleanup()
{
    // The probe was built on the window, so it goes first. Setting both pointers to null keeps a
    // run that stops before makeWindow() from deleting the previous window twice.
    delete probe;
    probe = nullptr;
    delete window;
    window = nullptr;
}

void TstCoordinates::makeWindow(bool gpsEnabled)
{
    // The option is set before the window is created, so that the window starts up with it.
    QsSettings::instance().setGpsEnabled(gpsEnabled);
    window = UiDriver::showWindow();
    QVERIFY(window);
    probe = new ShopWindowProbe(*window);
}

// Expects the window to be on its main page. The closing check returns from this helper alone when
// it fails; the calling test goes on after the recorded failure.
void TstCoordinates::openCoordinatesForNewStore(const QString &name)
{
    CLICK(window, "mainShopsButton");
    CLICK(window, "storesNewButton");
    field("shopNameEdit")->setText(name);
    CLICK(window, "shopCoordsButton");
    QCOMPARE(probe->page(), int(ShopWindow::CoordinatesPage));
}

void TstCoordinates::saveStore()
{
    // Being back on the edit page also proves that Set or Cancel really left the coordinates page.
    // A test that expects the save to be refused must click the button itself, since this helper
    // demands the list of stores afterwards.
    QCOMPARE(probe->page(), int(ShopWindow::StoreEditPage));
    CLICK(window, "saveShopButton");
    QCOMPARE(probe->page(), int(ShopWindow::StoresPage));
}

QString TstCoordinates::storedCoordinates()
{
    // Reads the first row only, which is enough as long as a test saves one store. The text is
    // latitude, a space, then longitude, or (none) when no row was written.
    QSqlQuery query("select latitude, longitude from gpscoord");
    if (!query.next())
        return QStringLiteral("(none)");
    return query.value(0).toString() + ' ' + query.value(1).toString();
}

void TstCoordinates::heldPositionIsTakenAtOnce()
{
    makeWindow(true);
    // Longitude comes first here, then latitude and altitude, the reverse of mapMarkUpdated(). The
    // fix arrives before the request, so the press below has a position to take without waiting.
    window->gpsAcquired(10.7, 59.9, 20);
    openCoordinatesForNewStore("Fish market");
    CLICK(window, "gpsTabButton");
    CLICK(window, "getFromGpsButton");
    QCOMPARE(probe->labelText("gpsStatusLabel"),
             QStringLiteral("Current store Coordinates UPDATED"));
    QCOMPARE(probe->labelText("gpsLatitudeLabel"), QStringLiteral("59.9"));
    QCOMPARE(probe->labelText("gpsLongitudeLabel"), QStringLiteral("10.7"));
    QCOMPARE(probe->child<QPushButton>("shopCoordsButton")->text(),
             QStringLiteral("coords is set (update...)"));
    // The fix counts as taken on the press, before Set is clicked.
    QCOMPARE(probe->coordsSet(), true);
    QCOMPARE(probe->editAltitude(), 20.0);
    // The settings hold the single-precision value: 59.9f widened to double is about 59.9000015,
    // so comparing with plain 59.9 would fail.
    QCOMPARE(QsSettings::instance().lastLatitude(), double(59.9f));
    QCOMPARE(QsSettings::instance().lastLongitude(), double(10.7f));
    // The decimal form follows, and so does the other form.
    QCOMPARE(field("latitudeEdit")->text(), QStringLiteral("59.9"));
    QCOMPARE(field("latDegreesEdit")->text(), QStringLiteral("59"));
    // Set on the GPS tab reads no field.
    CLICK(window, "coordsSetButton");
    saveStore();
    QCOMPARE(storedCoordinates(), QStringLiteral("59.9 10.7"));
}

void TstCoordinates::requestWaitsForTheNextNmeaFix()
{
    makeWindow(true);
    // Makes sure the application has connected to the feed before anything is sent.
    QVERIFY(feed->waitForReceiver());
    openCoordinatesForNewStore("Golden Gate deli");
    CLICK(window, "gpsTabButton");
    CLICK(window, "getFromGpsButton");
    QCOMPARE(probe->labelText("gpsStatusLabel"),
             QStringLiteral("Requesting NEW store Coordinates from GPS..."));
    QVERIFY(probe->gpsRequestPending());
    // The noise ends its own line, so the fix after it starts on a new one. The request has to
    // survive it and be served by the fix.
    feed->send("garbage that no receiver sends\r\n");
    feed->send(Nmea::fix(0, 37.7749, -122.4194, 15.0));
    // The fix comes through a socket, so the check has to keep the event loop running until the
    // label changes.
    QTRY_COMPARE(probe->labelText("gpsStatusLabel"),
                 QStringLiteral("Current store Coordinates UPDATED"));
    QCOMPARE(probe->labelText("gpsLatitudeLabel"), QStringLiteral("37.7749"));
    QCOMPARE(probe->labelText("gpsLongitudeLabel"), QStringLiteral("-122.4194"));
    // Served: the next press asks the receiver again.
    QCOMPARE(probe->gpsRequestPending(), false);
    // A fix that answers a waiting request is used up by it and is not held for a later press.
    QCOMPARE(probe->hasGpsPosition(), false);
    CLICK(window, "coordsSetButton");
    saveStore();
    QCOMPARE(storedCoordinates(), QStringLiteral("37.7749 -122.4194"));
}

void TstCoordinates::timeOutAsksAgain()
{
    makeWindow(true);
    auto *source = new SilentSource(nullptr);
    // Swapped in before the press, so the request goes to the source that counts.
    probe->gps()->setSource(source);
    openCoordinatesForNewStore("Slow");
    CLICK(window, "gpsTabButton");
    CLICK(window, "getFromGpsButton");
    // One request comes from the press, and each of the two time-outs adds one, which makes three.
    // The counts can be read at once, without waiting for events.
    QCOMPARE(source->requests, 1);
    source->timeOut();
    source->timeOut();
    QCOMPARE(source->requests, 3);
    // No error for the user; the page keeps waiting.
    QCOMPARE(probe->page(), int(ShopWindow::CoordinatesPage));
    QCOMPARE(probe->labelText("gpsStatusLabel"),
             QStringLiteral("Requesting NEW store Coordinates from GPS..."));
    // Leaving for the manual tab ends the request: a later time-out asks nothing.
    CLICK(window, "manualTabButton");
    source->timeOut();
    QCOMPARE(source->requests, 3);
}

void TstCoordinates::setWithoutCoordinatesWarns()
{
    makeWindow(false);
    openCoordinatesForNewStore("Empty");
    CLICK(window, "coordsSetButton");
    QCOMPARE(probe->labelText("messageTitleLabel"), QStringLiteral("Coordinates is Empty"));
    CLICK(window, "messageOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::CoordinatesPage));
    // The fields are no longer blank, but both values are within the tolerance that isZero()
    // accepts. Emptiness is judged by value, not by text.
    field("latitudeEdit")->setText("0.000001");
    field("longitudeEdit")->setText("-0.000002");
    CLICK(window, "coordsSetButton");
    QCOMPARE(probe->labelText("messageTitleLabel"), QStringLiteral("Coordinates is Empty"));
    CLICK(window, "messageOkButton");
    CLICK(window, "coordsCancelButton");
    QCOMPARE(probe->child<QPushButton>("shopCoordsButton")->text(),
             QStringLiteral("(set Coordinates)"));
    saveStore();
    // The store itself was saved, as saveStore() checked; only its row of coordinates is absent.
    QCOMPARE(storedCoordinates(), QStringLiteral("(none)"));
}

void TstCoordinates::typedCoordinatesReachTheStore_data()
{
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("longitude");
    QTest::newRow("San Francisco") << "37.7749"
                                   << "-122.4194";
    QTest::newRow("near the date line") << "-16.5"
                                        << "-179.9999";
    // A single zero is a real place: only a pair with both values at zero is taken as empty.
    QTest::newRow("on the equator") << "0"
                                    << "32.5825";
    QTest::newRow("near the pole") << "89.999"
                                   << "135.5";
}

void TstCoordinates::typedCoordinatesReachTheStore()
{
    QFETCH(QString, latitude);
    QFETCH(QString, longitude);
    makeWindow(false);
    openCoordinatesForNewStore("Typed");
    QTest::keyClicks(field("latitudeEdit"), latitude);
    QTest::keyClicks(field("longitudeEdit"), longitude);
    // Shows that the field accepted every key, so a later difference cannot come from a character
    // lost while typing.
    QCOMPARE(field("latitudeEdit")->text(), latitude);
    QCOMPARE(field("longitudeEdit")->text(), longitude);
    CLICK(window, "coordsSetButton");
    // Typed coordinates offer to edit, where those taken from the receiver offer to update.
    QCOMPARE(probe->child<QPushButton>("shopCoordsButton")->text(),
             QStringLiteral("coords is set (edit...)"));
    saveStore();
    // The typed text itself is the expected one, so a new row has to be spelt the way a stored
    // number prints, without trailing zeros.
    QCOMPARE(storedCoordinates(), latitude + ' ' + longitude);
    QCOMPARE(QsSettings::instance().lastLongitude(), double(longitude.toFloat()));
}

void TstCoordinates::degreesFormRoundTrip()
{
    makeWindow(false);
    openCoordinatesForNewStore("Red Square");
    QTest::keyClicks(field("latitudeEdit"), "55.7558");
    QTest::keyClicks(field("longitudeEdit"), "-122.4194");
    auto *forms = probe->child<QTabWidget>("manualFormTabs");
    // Changing the tab is what converts: going to the degrees form fills it from the decimal one,
    // and going back does the reverse.
    forms->setCurrentIndex(1);
    QCOMPARE(field("latDegreesEdit")->text(), QStringLiteral("55"));
    QCOMPARE(field("latMinutesEdit")->text(), QStringLiteral("45"));
    QCOMPARE(field("latSecondsEdit")->text(), QStringLiteral("20.87"));
    QCOMPARE(probe->child<QPushButton>("latHemisphereButton")->text(), QStringLiteral("N"));
    // Three-digit degrees are kept whole.
    QCOMPARE(field("lonDegreesEdit")->text(), QStringLiteral("122"));
    QCOMPARE(probe->child<QPushButton>("lonHemisphereButton")->text(), QStringLiteral("W"));
    // The way back starts from 20.87 seconds, so 55.7558 returns as 55.755798. The trip between
    // the forms is not free of loss.
    forms->setCurrentIndex(0);
    QCOMPARE(field("latitudeEdit")->text(), QStringLiteral("55.755798"));

    // Set from the degrees form converts first; blank minutes make the seconds count for nothing.
    forms->setCurrentIndex(1);
    // With blank minutes the 20.87 seconds are ignored and the latitude becomes exactly 55. The
    // longitude still converts from 122 25 9.85 W, about -122.419403, which eight digits cut to
    // -122.4194.
    field("latMinutesEdit")->clear();
    CLICK(window, "coordsSetButton");
    saveStore();
    // The store keeps eight significant digits.
    QCOMPARE(storedCoordinates(), QStringLiteral("55 -122.4194"));
}

void TstCoordinates::hemisphereButtonsToggle()
{
    makeWindow(false);
    openCoordinatesForNewStore("Toggle");
    auto *lat = probe->child<QPushButton>("latHemisphereButton");
    auto *lon = probe->child<QPushButton>("lonHemisphereButton");
    probe->child<QTabWidget>("manualFormTabs")->setCurrentIndex(1);
    // A new store starts at zero, north and east.
    QCOMPARE(lat->text(), QStringLiteral("N"));
    QCOMPARE(lon->text(), QStringLiteral("E"));
    // The letters are switched while the degrees are still zero. They have to be kept in the
    // buttons, as a zero has no sign that could carry them.
    CLICK(window, "latHemisphereButton");
    CLICK(window, "lonHemisphereButton");
    QCOMPARE(lat->text(), QStringLiteral("S"));
    QCOMPARE(lon->text(), QStringLiteral("W"));
    QTest::keyClicks(field("latDegreesEdit"), "10");
    QTest::keyClicks(field("lonDegreesEdit"), "20");
    probe->child<QTabWidget>("manualFormTabs")->setCurrentIndex(0);
    // The letter supplies the sign: 10 degrees S turns into -10.000000 and 20 degrees W into
    // -20.000000.
    QCOMPARE(field("latitudeEdit")->text(), QStringLiteral("-10.000000"));
    QCOMPARE(field("longitudeEdit")->text(), QStringLiteral("-20.000000"));
}

void TstCoordinates::outOfRangeIsRefused()
{
    makeWindow(false);
    openCoordinatesForNewStore("Nowhere");
    // The field lets 95 be typed; the refusal comes with Set. The longitude is valid, so the
    // latitude alone has to cause it.
    QTest::keyClicks(field("latitudeEdit"), "95");
    QTest::keyClicks(field("longitudeEdit"), "10");
    CLICK(window, "coordsSetButton");
    QCOMPARE(probe->labelText("messageTitleLabel"), QStringLiteral("Coordinates out of Range"));
    CLICK(window, "messageOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::CoordinatesPage));
    QCOMPARE(probe->coordsSet(), false);
}

void TstCoordinates::storedCoordinatesFillBothForms()
{
    makeWindow(false);
    // A query built from a text runs at once, so these two lines already insert the shop and its
    // coordinates, with latitude before longitude.
    QSqlQuery("insert into magazin values (1, 'Stored', NULL, NULL)");
    QSqlQuery("insert into gpscoord values (1, -33.8688, 151.2093, 3)");
    // The probe hands out a reference to the window's current store, and the edit button opens the
    // store with that number.
    probe->currentStoreId() = 1;
    CLICK(window, "mainShopsButton");
    CLICK(window, "editShopButton");
    CLICK(window, "shopCoordsButton");
    QCOMPARE(probe->labelText("gpsStatusLabel"), QStringLiteral("Current store Coordinates"));
    QCOMPARE(probe->labelText("gpsLatitudeLabel"), QStringLiteral("-33.8688"));
    QCOMPARE(field("longitudeEdit")->text(), QStringLiteral("151.2093"));
    // The minus sign moves into the hemisphere letter: -33.8688 is shown as 33 52 7.68 S.
    QCOMPARE(field("latSecondsEdit")->text(), QStringLiteral("7.68"));
    QCOMPARE(probe->child<QPushButton>("latHemisphereButton")->text(), QStringLiteral("S"));
    QCOMPARE(field("lonDegreesEdit")->text(), QStringLiteral("151"));
    // The GPS tab button follows the GPS option.
    QVERIFY(!probe->child<QPushButton>("gpsTabButton")->isEnabled());
    QVERIFY(probe->child<QPushButton>("manualTabButton")->isChecked());
}

void TstCoordinates::storedCoordinatesOffTheGlobe_data()
{
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("longitude");
    // The values are texts because they are put into the insert statement as SQL literals. The
    // longitude is valid here, to show that one bad value does not blank the other.
    QTest::newRow("1e10") << "1e10"
                          << "10.5";
    // 9e999 is more than a double can hold, so it is stored as infinity.
    QTest::newRow("infinity") << "9e999"
                              << "-9e999";
    QTest::newRow("longitude 1e10") << "59.9"
                                    << "-1e10";
}

// Another program may have stored anything; the page shows it, the sanitizer build checks that
// no conversion overflows on the way (degrees form, map tab), and it cannot be set as it is.
void TstCoordinates::storedCoordinatesOffTheGlobe()
{
    QFETCH(QString, latitude);
    QFETCH(QString, longitude);
    makeWindow(false);
    QSqlQuery("insert into magazin values (1, 'Stored', NULL, NULL)");
    QVERIFY(QSqlQuery().exec(
        QStringLiteral("insert into gpscoord values (1, %1, %2, 3)").arg(latitude, longitude)));
    // The expected text is read back from the table, because a stored 1e10 need not print the way
    // the literal was written.
    const QString storedLatitude = Sql::value("select latitude from gpscoord").toString();
    const QString storedLongitude = Sql::value("select longitude from gpscoord").toString();
    probe->currentStoreId() = 1;
    CLICK(window, "mainShopsButton");
    CLICK(window, "editShopButton");
    CLICK(window, "shopCoordsButton");
    QCOMPARE(field("latitudeEdit")->text(), storedLatitude);
    QCOMPARE(field("longitudeEdit")->text(), storedLongitude);
    // Written as a negated comparison so that a NaN would count as off the globe too.
    const bool latitudeOff = !(qAbs(storedLatitude.toDouble()) <= 90);
    const bool longitudeOff = !(qAbs(storedLongitude.toDouble()) <= 180);
    // Each axis is checked on its own: in the first row the latitude degrees are empty while 10.5
    // still fills the longitude degrees.
    QCOMPARE(field("latDegreesEdit")->text().isEmpty(), latitudeOff);
    QCOMPARE(field("lonDegreesEdit")->text().isEmpty(), longitudeOff);
    // Degrees are shown without a sign, so a minus here would point to an integer that overflowed
    // in the conversion.
    QVERIFY(!field("latDegreesEdit")->text().contains('-'));
    QVERIFY(!field("lonDegreesEdit")->text().contains('-'));
    CLICK(window, "mapTabButton");
    // Gives the map tab time to handle its events with these coordinates before the test leaves
    // it.
    QTest::qWait(50);
    CLICK(window, "manualTabButton");
    CLICK(window, "coordsSetButton");
    QCOMPARE(probe->labelText("messageTitleLabel"), QStringLiteral("Coordinates out of Range"));
}

void TstCoordinates::cancelKeepsWhatTheVisitTook()
{
    makeWindow(true);
    // Longitude 30.31, latitude 59.93, altitude 7. The press on the GPS tab takes all three, so
    // Cancel does not undo them and the altitude is saved as well.
    window->gpsAcquired(30.31, 59.93, 7);
    openCoordinatesForNewStore("Taken");
    CLICK(window, "gpsTabButton");
    CLICK(window, "getFromGpsButton");
    CLICK(window, "coordsCancelButton");
    saveStore();
    QCOMPARE(storedCoordinates(), QStringLiteral("59.93 30.31"));
    QSqlQuery altitude("select altitude from gpscoord");
    QVERIFY(altitude.next());
    QCOMPARE(altitude.value(0).toDouble(), 7.0);
}

void TstCoordinates::withoutPositionSourceTheButtonIsOff()
{
    // Replaces the feed chosen in init(); it has to happen before makeWindow(), which opens the
    // source while the window starts.
    Nmea::setPositionSource("nmea:/no/such/recording.nmea");
    makeWindow(true);
    QCOMPARE(probe->labelText("messageTextLabel"), QStringLiteral("Failed to start GPS system"));
    // The failure message covers the main page and has to be dismissed before the shop buttons can
    // be used.
    CLICK(window, "messageOkButton");
    CLICK(window, "mainShopsButton");
    CLICK(window, "storesNewButton");
    auto *coords = probe->child<QPushButton>("shopCoordsButton");
    QCOMPARE(coords->text(), QStringLiteral("(GPS is not Available)"));
    QVERIFY(!coords->isEnabled());
}

void TstCoordinates::serialReceiverWithoutHeightSaves()
{
    PseudoTerminal port;
    QVERIFY(port.isOpen());
    // The terminal must already be open, because its device path becomes part of the source
    // setting the window starts with.
    Nmea::setPositionSource("nmea:serial:" + port.devicePath());
    makeWindow(true);
    QVERIFY(probe->gpsAvailable());
    openCoordinatesForNewStore("Corner shop");
    CLICK(window, "gpsTabButton");
    CLICK(window, "getFromGpsButton");
    QVERIFY(probe->gpsRequestPending());
    // A receiver without a height yet: RMC first, then a GGA whose altitude field is empty.
    const QByteArray time = "120000.00";
    // NMEA packs degrees and minutes together: 4807.0380 is 48 degrees and 7.038 minutes, 48 +
    // 7.038/60 = 48.1173, and 01131.0000 is 11 + 31/60 = 11.516667.
    const QByteArray position = "4807.0380,N,01131.0000,E";
    // Declared after the port and the texts that its handler captures by reference, so it is
    // destroyed before them.
    QTimer receiver;
    connect(&receiver, &QTimer::timeout, this, [&] {
        // Both sentences carry the same time and position and go out in one write, so they
        // describe one fix.
        port.write(Nmea::sentence("GPRMC," + time + ",A," + position + ",0.0,0.0,010624,,,A")
                   + Nmea::sentence("GPGGA," + time + ',' + position + ",1,05,1.2,,M,,M,,"));
    });
    // The pair is repeated every 200 ms, but only while the wait below runs the event loop.
    receiver.start(200);
    // Allows ten seconds where the plain macro would give up after five.
    QTRY_COMPARE_WITH_TIMEOUT(probe->labelText("gpsStatusLabel"),
                              QStringLiteral("Current store Coordinates UPDATED"), 10000);
    receiver.stop();
    CLICK(window, "coordsSetButton");
    saveStore();
    QCOMPARE(storedCoordinates(), QStringLiteral("48.1173 11.516667"));
    // A height the receiver never gave is stored as zero.
    QCOMPARE(Sql::value("select altitude from gpscoord").toDouble(), 0.0);
    // The home was wiped, so the first store saved has number 1. Its name shows that the missing
    // height did not stop the rest of the save.
    QCOMPARE(Sql::value("select name from magazin where id = 1").toString(),
             QStringLiteral("Corner shop"));
}

// Switching to the degrees form with nothing typed shows zero, north and east, so degrees
// typed then are not silently stored south and west.
void TstCoordinates::degreesTypedForAFreshStoreKeepTheirHemisphere()
{
    makeWindow(false);
    openCoordinatesForNewStore("Moscow deli");
    probe->child<QTabWidget>("manualFormTabs")->setCurrentIndex(1);
    QCOMPARE(field("latDegreesEdit")->text(), QStringLiteral("0"));
    QCOMPARE(field("latSecondsEdit")->text(), QStringLiteral("0.00"));
    QCOMPARE(probe->child<QPushButton>("latHemisphereButton")->text(), QStringLiteral("N"));
    QCOMPARE(probe->child<QPushButton>("lonHemisphereButton")->text(), QStringLiteral("E"));
    // The fields already show the zeros checked above, which type() clears before it enters the
    // digits.
    type("latDegreesEdit", "55");
    type("latMinutesEdit", "45");
    type("latSecondsEdit", "20.87");
    type("lonDegreesEdit", "37");
    type("lonMinutesEdit", "37");
    type("lonSecondsEdit", "0");
    CLICK(window, "coordsSetButton");
    saveStore();
    // 37 degrees 37 minutes is 37.616667, but the nearest single-precision value prints as
    // 37.616665 with eight digits.
    QCOMPARE(storedCoordinates(), QStringLiteral("55.755798 37.616665"));
}

void TstCoordinates::freshStoreStartsWithoutTheLastStoresDegrees()
{
    makeWindow(false);
    openCoordinatesForNewStore("First");
    probe->child<QTabWidget>("manualFormTabs")->setCurrentIndex(1);
    type("latDegreesEdit", "10");
    type("latMinutesEdit", "20");
    type("lonDegreesEdit", "30");
    CLICK(window, "coordsSetButton");
    saveStore();
    // The next new store, with the degrees form still the current one: nothing typed.
    CLICK(window, "storesNewButton");
    field("shopNameEdit")->setText("Second");
    CLICK(window, "shopCoordsButton");
    // The chosen form is remembered between stores, while its contents must not be.
    QCOMPARE(probe->child<QTabWidget>("manualFormTabs")->currentIndex(), 1);
    QCOMPARE(field("latDegreesEdit")->text(), QStringLiteral("0"));
    // Set reads the degrees form, which holds only zeros. Values left from the first store would
    // be saved for the second without a warning.
    CLICK(window, "coordsSetButton");
    QCOMPARE(probe->page(), int(ShopWindow::MessagePage));
    QCOMPARE(probe->labelText("messageTitleLabel"), QStringLiteral("Coordinates is Empty"));
    QCOMPARE(probe->coordsSet(), false);
}

// A point from the map or the receiver reaches the store with its eight digits, though the
// degrees form (hundredths of a second) was the last manual form shown.
void TstCoordinates::positionsKeepTheirDigitsUnderTheDegreesForm_data()
{
    QTest::addColumn<bool>("fromGps");
    QTest::newRow("map mark") << false;
    QTest::newRow("GPS fix, then the map tab") << true;
}

void TstCoordinates::positionsKeepTheirDigitsUnderTheDegreesForm()
{
    QFETCH(bool, fromGps);
    makeWindow(true);
    openCoordinatesForNewStore("Precise");
    // Makes the degrees form the current one before the point arrives, so that any detour through
    // it would show in the stored digits.
    probe->child<QTabWidget>("manualFormTabs")->setCurrentIndex(1);
    if (fromGps) {
        // Longitude first, as a receiver's fix is passed; the map mark below gives the same point
        // with latitude first.
        window->gpsAcquired(37.6173456, 55.7558123, 150);
        CLICK(window, "gpsTabButton");
        CLICK(window, "getFromGpsButton");
    }
    CLICK(window, "mapTabButton");
    if (!fromGps)
        window->mapMarkUpdated(55.7558123, 37.6173456);
    CLICK(window, "coordsSetButton");
    saveStore();
    // Through the degrees form the seconds would be cut to 20.92 and the latitude would come back
    // as 55.755811; narrowed to single precision it would print as 55.755814. Only the untouched
    // double gives 55.755812.
    QCOMPARE(storedCoordinates(), QStringLiteral("55.755812 37.617346"));
}

// RMC before GGA: a fix without altitude still gives the store its place.
void TstCoordinates::fixWithoutAltitudeSaves()
{
    makeWindow(true);
    // The altitude is NaN, which is what a fix without a height brings along.
    window->gpsAcquired(10.7, 59.9, qQNaN());
    openCoordinatesForNewStore("Quay");
    CLICK(window, "gpsTabButton");
    CLICK(window, "getFromGpsButton");
    CLICK(window, "coordsSetButton");
    saveStore();
    // Joining a null in SQL makes the whole result null, so this one comparison also proves that
    // the altitude was written, as 0.0.
    QCOMPARE(Sql::value("select latitude || ' ' || longitude || ' ' || altitude from gpscoord")
                 .toString(),
             QStringLiteral("59.9 10.7 0.0"));
}

void TstCoordinates::storeSaveKeepsPointsOnTheGlobe_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<QString>("stored");
    // 190.25 - 360 = -169.75. The latitude has no such turn, so 95 in the next row can only be
    // refused.
    QTest::newRow("past the antimeridian is wrapped") << -16.5 << 190.25 << "-16.5 -169.75";
    QTest::newRow("past the pole is refused") << 95.0 << 10.0 << "(none)";
}

// Whatever page the point came from, the store's row is on the globe or is not written.
void TstCoordinates::storeSaveKeepsPointsOnTheGlobe()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(QString, stored);
    makeWindow(false);
    openCoordinatesForNewStore("Fiji");
    CLICK(window, "mapTabButton");
    window->mapMarkUpdated(latitude, longitude);
    // Cancel keeps what the visit took, as a mark on the map.
    CLICK(window, "coordsCancelButton");
    // Clicked directly because saveStore() expects the list of stores, which the refused row does
    // not reach.
    CLICK(window, "saveShopButton");
    QCOMPARE(storedCoordinates(), stored);
    if (stored == QLatin1String("(none)")) {
        QCOMPARE(probe->page(), int(ShopWindow::MessagePage));
        QCOMPARE(probe->labelText("messageTitleLabel"), QStringLiteral("Coordinates out of Range"));
        // The refusal holds back the store's own row too, not only its coordinates.
        QCOMPARE(Sql::value("select count(*) from magazin").toInt(), 0);
    } else {
        QCOMPARE(probe->page(), int(ShopWindow::StoresPage));
    }
}

// The class with Q_OBJECT is defined in a source file, so the generated .moc has to be included
// after it for the test to link.
KESTROVA_TEST_MAIN(TstCoordinates)
#include "tst_coordinates.moc"
