// The options page: the check box rules, the sound chooser, OK and Cancel, and the language
// change that rebuilds every page.
#include "alarmsound.h"
#include "nmeafeed.h"
#include "qssettings.h"
#include "shopwindowprobe.h"
#include "testhome.h"
#include "uidriver.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QSettings>
#include <memory>

class TstOptions : public QObject
{
    Q_OBJECT

public:
    explicit TstOptions(TestHome &home)
        : home(home)
    {
    }

private slots:
    void init();
    void cleanup();
    void pageShowsTheOptions_data();
    void pageShowsTheOptions();
    void uncheckingCascades();
    void noPositionSourceDisablesGps();
    void cancelChangesNothing();
    void okWritesTheFourKeys();
    void longSoundFileNameIsCut();
    void cancelledChooserChangesNothing();
    void languageChangeRebuildsEveryPage();
    void tenLanguageChangesFromTheOkButton();
    void picturesAreSharedAndOutliveARebuild();
    void russianShowsAtOnce();
    void gpsOnWithoutSourceReportsFailure();

private:
    void makeWindow();
    QCheckBox *box(const char *name) { return probe->child<QCheckBox>(name); }
    // A check box takes clicks on its indicator and text, not on the empty rest of its row.
    void tick(const char *name)
    {
        QTest::mouseClick(box(name), Qt::LeftButton, {}, QPoint(8, box(name)->height() / 2));
    }
    QString boxStates();

    TestHome &home;
    // A receiver that never sends: GPS can be switched on without a platform daemon.
    std::unique_ptr<NmeaFeed> feed;
    ShopWindow *window = nullptr;
    ShopWindowProbe *probe = nullptr;
};

void TstOptions::init()
{
    home.wipe();
    feed = std::make_unique<NmeaFeed>();
    Nmea::setPositionSource(feed->setting());
    ShopWindow::soundFileChooser()
        = [](QWidget *, const QString &, const QString &, const QString &) { return QString(); };
}

void TstOptions::makeWindow()
{
    window = UiDriver::showWindow();
    QVERIFY(window);
    probe = new ShopWindowProbe(*window);
}

void TstOptions::cleanup()
{
    delete probe;
    probe = nullptr;
    delete window;
    window = nullptr;
}

// "checked/enabled" for the three boxes, e.g. "1e 0e 0d".
QString TstOptions::boxStates()
{
    QStringList states;
    for (const char *name : { "gpsEnabledCheck", "gpsAutoStartCheck", "trackAutoStartCheck" })
        states << QStringLiteral("%1%2")
                      .arg(box(name)->isChecked() ? 1 : 0)
                      .arg(box(name)->isEnabled() ? 'e' : 'd');
    return states.join(' ');
}

void TstOptions::pageShowsTheOptions_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("autoStart");
    QTest::addColumn<bool>("track");
    QTest::addColumn<QString>("states");
    QTest::newRow("all off") << false << false << false << "0e 0d 0d";
    QTest::newRow("GPS only") << true << false << false << "1e 0e 0d";
    QTest::newRow("GPS always on") << true << true << false << "1e 1e 0e";
    QTest::newRow("all on") << true << true << true << "1e 1e 1e";
    QTest::newRow("stored nonsense: tracking without GPS") << false << false << true << "0e 0d 0d";
}

void TstOptions::pageShowsTheOptions()
{
    QFETCH(bool, enabled);
    QFETCH(bool, autoStart);
    QFETCH(bool, track);
    QFETCH(QString, states);
    QsSettings::instance().setGpsEnabled(enabled);
    QsSettings::instance().setGpsAutoStart(autoStart);
    QsSettings::instance().setTrackAutoStart(track);
    makeWindow();
    // Tracking that starts by itself finds no store here and says so; leave that page.
    if (track)
        QCOMPARE(probe->labelText("messageTitleLabel"),
                 enabled ? QStringLiteral("Tracking Warning")
                         : QStringLiteral("GPS is not Enabled"));
    QMetaObject::invokeMethod(window, "backClicked");
    CLICK(window, "mainOptionsButton");
    QCOMPARE(probe->page(), int(ShopWindow::OptionsPage));
    QCOMPARE(boxStates(), states);
}

void TstOptions::uncheckingCascades()
{
    QsSettings::instance().setGpsEnabled(true);
    QsSettings::instance().setGpsAutoStart(true);
    makeWindow();
    CLICK(window, "mainOptionsButton");
    tick("trackAutoStartCheck");
    QCOMPARE(boxStates(), QStringLiteral("1e 1e 1e"));
    tick("gpsEnabledCheck");
    QCOMPARE(boxStates(), QStringLiteral("0e 0d 0d"));
    tick("gpsEnabledCheck");
    QCOMPARE(boxStates(), QStringLiteral("1e 0e 0d"));
    tick("gpsAutoStartCheck");
    QCOMPARE(boxStates(), QStringLiteral("1e 1e 0e"));
}

void TstOptions::noPositionSourceDisablesGps()
{
    Nmea::setPositionSource("no-such-plugin");
    QsSettings::instance().setGpsEnabled(true);
    makeWindow();
    // The source could not be made at start-up.
    QCOMPARE(probe->gpsAvailable(), false);
    CLICK(window, "messageOkButton");
    CLICK(window, "mainOptionsButton");
    QCOMPARE(boxStates(), QStringLiteral("0d 0d 0d"));
    QCOMPARE(probe->gpsEnabled(), false);
    // Saving then keeps GPS off.
    CLICK(window, "optionsOkButton");
    QCOMPARE(QsSettings::instance().gpsEnabled(), false);
}

void TstOptions::cancelChangesNothing()
{
    makeWindow();
    ShopWindow::soundFileChooser() = [](QWidget *, const QString &, const QString &,
                                        const QString &) { return QStringLiteral("/x/bell.mp3"); };
    CLICK(window, "mainOptionsButton");
    tick("gpsEnabledCheck");
    CLICK(window, "soundFileButton");
    QCOMPARE(probe->child<QPushButton>("soundFileButton")->text(), QStringLiteral("bell.mp3"));
    probe->child<QRadioButton>("langEnglishRadio")->setChecked(true);
    QStackedWidget *stack = probe->stack();
    CLICK(window, "optionsCancelButton");
    QCOMPARE(probe->page(), int(ShopWindow::MainPage));
    QCOMPARE(probe->stack(), stack);
    QCOMPARE(QSettings("Orvell", "Kestrova").allKeys(),
             QStringList({ "PositionSource", "TileServer" }));
    QCOMPARE(probe->gpsEnabled(), false);
    QCOMPARE(probe->soundFileName(), QStringLiteral(KESTROVA_DATA_DIR "Alarm5.wav"));
    // The next visit shows the stored values again.
    CLICK(window, "mainOptionsButton");
    QCOMPARE(boxStates(), QStringLiteral("0e 0d 0d"));
    QCOMPARE(probe->child<QPushButton>("soundFileButton")->text(), QStringLiteral("Alarm5.wav"));
    QVERIFY(probe->child<QRadioButton>("langAutoRadio")->isChecked());
}

void TstOptions::okWritesTheFourKeys()
{
    makeWindow();
    QStackedWidget *stack = probe->stack();
    CLICK(window, "mainOptionsButton");
    CLICK(window, "optionsOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::MainPage));
    // An unchanged language keeps the pages.
    QCOMPARE(probe->stack(), stack);
    const QSettings store("Orvell", "Kestrova");
    QCOMPARE(store.value("GpsEnabled").toBool(), false);
    QCOMPARE(store.value("GpsAutoStart").toBool(), false);
    QCOMPARE(store.value("TrackAutoStart").toBool(), false);
    QCOMPARE(store.value("SoundFileName").toString(),
             QStringLiteral(KESTROVA_DATA_DIR "Alarm5.wav"));
    QVERIFY(!store.contains("LanguageId"));
    // Every apply makes a new three-times alarm from the chosen file.
    QVERIFY(probe->alarmSound());
    QCOMPARE(probe->alarmSound()->loops(), 3);
}

void TstOptions::longSoundFileNameIsCut()
{
    const QString name = QStringLiteral("a-rather-long-alarm-name1.wav"); // 29 characters
    ShopWindow::soundFileChooser() = [name](QWidget *, const QString &caption,
                                            const QString &directory, const QString &filter) {
        return caption == "Open Sound" && directory == "/" && filter == "Sound Files (*.wav *.mp3)"
            ? "/home/me/" + name
            : QString();
    };
    makeWindow();
    CLICK(window, "mainOptionsButton");
    CLICK(window, "soundFileButton");
    QCOMPARE(probe->child<QPushButton>("soundFileButton")->text(), name.left(25));
    CLICK(window, "optionsOkButton");
    QCOMPARE(QsSettings::instance().soundFileName(), "/home/me/" + name);
    QCOMPARE(probe->alarmSound()->fileName(), "/home/me/" + name);
    CLICK(window, "mainOptionsButton");
    QCOMPARE(probe->child<QPushButton>("soundFileButton")->text(), name);
}

void TstOptions::cancelledChooserChangesNothing()
{
    makeWindow();
    CLICK(window, "mainOptionsButton");
    CLICK(window, "soundFileButton");
    QCOMPARE(probe->child<QPushButton>("soundFileButton")->text(), QStringLiteral("Alarm5.wav"));
    CLICK(window, "optionsOkButton");
    QCOMPARE(QsSettings::instance().soundFileName(),
             QStringLiteral(KESTROVA_DATA_DIR "Alarm5.wav"));
}

void TstOptions::languageChangeRebuildsEveryPage()
{
    makeWindow();
    probe->currentShopListId() = 7;
    probe->currentStoreId() = 3;
    QPointer<QStackedWidget> oldStack = probe->stack();
    CLICK(window, "mainOptionsButton");
    probe->child<QRadioButton>("langEnglishRadio")->setChecked(true);
    CLICK(window, "optionsOkButton");
    QVERIFY(probe->stack() != oldStack.data());
    QCOMPARE(probe->stack()->count(), 20);
    QCOMPARE(probe->page(), int(ShopWindow::MainPage));
    QCOMPARE(window->centralWidget(), probe->stack());
    QCOMPARE(probe->languageId(), 1);
    QCOMPARE(QsSettings::instance().languageId(), 1);
    QCOMPARE(probe->currentShopListId(), 7);
    QCOMPARE(probe->currentStoreId(), 3);
    // The old pages go once the click has returned, not during it.
    QTRY_VERIFY(oldStack.isNull());
    QCOMPARE(window->findChildren<QStackedWidget *>("pageStack").size(), 1);
    CLICK(window, "mainOptionsButton");
    QVERIFY(probe->child<QRadioButton>("langEnglishRadio")->isChecked());
}

void TstOptions::picturesAreSharedAndOutliveARebuild()
{
    makeWindow();
    const auto iconKey = [this](const char *button) {
        return probe->child<QPushButton>(button)->icon().cacheKey();
    };
    const auto pictureKey
        = [this](const char *label) { return probe->child<QLabel>(label)->pixmap().cacheKey(); };
    // The same file on buttons of different pages is one icon, not one decode per button.
    const qint64 question = iconKey("storesHelpButton");
    QCOMPARE(iconKey("listsHelpButton"), question);
    QCOMPARE(iconKey("trackingHelpButton"), question);
    QVERIFY(iconKey("storesBackButton") != question);
    const qint64 market = pictureKey("storesPicture");
    QVERIFY(!probe->child<QLabel>("storesPicture")->pixmap().isNull());
    // Another size of the same file is another picture.
    QVERIFY(pictureKey("storeListPicture") != market);

    QPointer<QStackedWidget> oldStack = probe->stack();
    CLICK(window, "mainOptionsButton");
    probe->child<QRadioButton>("langEnglishRadio")->setChecked(true);
    CLICK(window, "optionsOkButton");
    QTRY_VERIFY(oldStack.isNull());
    QVERIFY(probe->stack()->isAncestorOf(probe->child<QPushButton>("storesHelpButton")));
    // The rebuilt pages take the pictures decoded for the old ones.
    QCOMPARE(iconKey("storesHelpButton"), question);
    QCOMPARE(pictureKey("storesPicture"), market);
}

void TstOptions::tenLanguageChangesFromTheOkButton()
{
    makeWindow();
    const int widgetsBefore = window->findChildren<QWidget *>().size();
    for (int i = 0; i < 10; ++i) {
        CLICK(window, "mainOptionsButton");
        probe->child<QRadioButton>(i % 2 == 0 ? "langEnglishRadio" : "langAutoRadio")
            ->setChecked(true);
        CLICK(window, "optionsOkButton");
        QCOMPARE(probe->page(), int(ShopWindow::MainPage));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Nothing piles up: the window holds one set of pages, as at the start.
    QCOMPARE(window->findChildren<QWidget *>().size(), widgetsBefore);
}

void TstOptions::russianShowsAtOnce()
{
    if (!QFile::exists(QStringLiteral(KESTROVA_DATA_DIR "kestrova_ru.qm")))
        QSKIP("this build reads its translation from a data directory that has none");
    makeWindow();
    CLICK(window, "mainOptionsButton");
    probe->child<QRadioButton>("langRussianRadio")->setChecked(true);
    CLICK(window, "optionsOkButton");
    QCOMPARE(probe->child<QPushButton>("mainShoppingButton")->text(), QStringLiteral("Покупки"));
    CLICK(window, "mainHelpButton");
    QCOMPARE(probe->labelText("messageTitleLabel"), QStringLiteral("Главная страница"));
    CLICK(window, "messageOkButton");
    CLICK(window, "mainShopsButton");
    QCOMPARE(probe->labelText("shopNameLabel"), QStringLiteral("(не выбрано)"));
    // And back to English without a restart.
    CLICK(window, "storesBackButton");
    CLICK(window, "mainOptionsButton");
    probe->child<QRadioButton>("langEnglishRadio")->setChecked(true);
    CLICK(window, "optionsOkButton");
    QCOMPARE(probe->child<QPushButton>("mainShoppingButton")->text(), QStringLiteral("Shopping"));
    CLICK(window, "mainHelpButton");
    QCOMPARE(probe->labelText("messageTitleLabel"), QStringLiteral("Main Page"));
    CLICK(window, "messageOkButton");
    // The next start keeps the choice.
    cleanup();
    QsSettings::instance().setLanguageId(2);
    makeWindow();
    QCOMPARE(probe->child<QPushButton>("mainShoppingButton")->text(), QStringLiteral("Покупки"));
}

void TstOptions::gpsOnWithoutSourceReportsFailure()
{
    Nmea::setPositionSource("nmea:/no/such/recording.nmea");
    makeWindow();
    CLICK(window, "mainOptionsButton");
    tick("gpsEnabledCheck");
    CLICK(window, "optionsOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::MessagePage));
    QCOMPARE(probe->labelText("messageTextLabel"), QStringLiteral("Failed to start GPS system"));
    QCOMPARE(probe->gpsAvailable(), false);
    CLICK(window, "messageOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::MainPage));
    // The page shows GPS as off, and OK then stores it off: no failure on every OK.
    CLICK(window, "mainOptionsButton");
    QCOMPARE(boxStates(), QStringLiteral("0d 0d 0d"));
    CLICK(window, "optionsOkButton");
    QCOMPARE(QsSettings::instance().gpsEnabled(), false);
    QCOMPARE(probe->page(), int(ShopWindow::MainPage));
}

KESTROVA_TEST_MAIN(TstOptions)
#include "tst_options.moc"
