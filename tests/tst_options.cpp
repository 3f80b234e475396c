// The options page: the check box rules, the sound chooser, OK and Cancel, and the language
// change that rebuilds every page.
#include "alarmsound.h"
#include "datadir.h"
#include "nmeafeed.h"
#include "qssettings.h"
#include "qsshopgps.h"
#include "shopwindowprobe.h"
#include "testhome.h"
#include "uidriver.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGeoPositionInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <memory>

// Each case starts from a wiped home with GPS off and no language chosen. It writes the settings
// it needs and then calls makeWindow(), because they are read when the window starts; values on
// the page reach the settings through its OK button.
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
    void soundDialogOpensBesideTheSound_data();
    void soundDialogOpensBesideTheSound();
    void soundButtonIsNamedWhateverItShows_data();
    void soundButtonIsNamedWhateverItShows();
    void languageChangeRebuildsEveryPage();
    void tenLanguageChangesFromTheOkButton();
    void picturesAreSharedAndOutliveARebuild();
    void russianShowsAtOnce();
    void gpsOnWithoutSourceReportsFailure();
    // Position source
    void pageShowsTheStoredSource_data();
    void pageShowsTheStoredSource();
    void chosenSourceIsSaved_data();
    void chosenSourceIsSaved();
    void incompleteSourceIsRefused_data();
    void incompleteSourceIsRefused();
    void newSourceDeliversAtOnce();
    void lastPositionAgeAndAccuracy();

private:
    void makeWindow();
    QCheckBox *box(const char *name) { return probe->child<QCheckBox>(name); }
    // A check box takes clicks on its indicator and text, not on the empty rest of its row.
    void tick(const char *name)
    {
        // Eight pixels from the left edge at half height lands on the indicator. A real click also
        // respects a disabled box, which setChecked() would not.
        QTest::mouseClick(box(name), Qt::LeftButton, {}, QPoint(8, box(name)->height() / 2));
    }
    // Puts the three boxes in one string, so that a failure shows the whole state at once.
    QString boxStates();
    // Picks a position source the way a user does, by keyboard on the list.
    void choose(const QString &entry)
    {
        // Home goes to the first entry and Down moves one further, so the entry at index 2 takes
        // two presses. The failing checks end this helper alone; the callers' later checks on the
        // page then fail too.
        auto *combo = probe->child<QComboBox>("positionSourceCombo");
        QVERIFY(combo && combo->isVisible());
        const int index = combo->findText(entry);
        QVERIFY2(index >= 0, qPrintable(entry));
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentText(), entry);
    }

    // Refers to the home that the test's main function passes in; the class does not own it.
    TestHome &home;
    // A receiver that never sends: GPS can be switched on without a platform daemon.
    std::unique_ptr<NmeaFeed> feed;
    ShopWindow *window = nullptr;
    // Refers to the window, so it is deleted first.
    ShopWindowProbe *probe = nullptr;
};

void TstOptions::init()
{
    home.wipe();
    feed = std::make_unique<NmeaFeed>();
    Nmea::setPositionSource(feed->setting());
    // The chooser is a replaceable function shared by the whole program. An empty string is what a
    // cancelled file dialog returns, so a case that sets nothing gets a cancel and no real dialog
    // blocks the run. Setting it here also undoes what the case before installed.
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
    // The pointers are nulled because the Russian case calls this itself to restart the window,
    // and the framework then calls it once more.
    delete probe;
    probe = nullptr;
    delete window;
    window = nullptr;
}

// "checked/enabled" for the three boxes, e.g. "1e 0e 0d".
QString TstOptions::boxStates()
{
    QStringList states;
    // The order is that of the dependency: GPS, GPS always on, automatic tracking.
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
    // A box can be used only while the one before it is checked, so with GPS off the two others
    // are greyed out.
    QTest::newRow("all off") << false << false << false << "0e 0d 0d";
    QTest::newRow("GPS only") << true << false << false << "1e 0e 0d";
    QTest::newRow("GPS always on") << true << true << false << "1e 1e 0e";
    QTest::newRow("all on") << true << true << true << "1e 1e 1e";
    // Tracking was stored as on, yet the page shows it unchecked, because the boxes before it are
    // off.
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
    // Called by name through Qt's meta-object system, for each row, to get away from a message
    // page before the options are opened.
    QMetaObject::invokeMethod(window, "backClicked");
    CLICK(window, "mainOptionsButton");
    QCOMPARE(probe->page(), int(ShopWindow::OptionsPage));
    QCOMPARE(boxStates(), states);
}

void TstOptions::uncheckingCascades()
{
    // The start is "1e 1e 0e": GPS and its automatic start are on, and tracking is allowed but
    // off.
    QsSettings::instance().setGpsEnabled(true);
    QsSettings::instance().setGpsAutoStart(true);
    makeWindow();
    CLICK(window, "mainOptionsButton");
    tick("trackAutoStartCheck");
    QCOMPARE(boxStates(), QStringLiteral("1e 1e 1e"));
    // Switching GPS off clears and disables both boxes that depend on it.
    tick("gpsEnabledCheck");
    QCOMPARE(boxStates(), QStringLiteral("0e 0d 0d"));
    // Switching GPS on again brings back the next box as usable but not its old tick, and the
    // third waits for the second.
    tick("gpsEnabledCheck");
    QCOMPARE(boxStates(), QStringLiteral("1e 0e 0d"));
    tick("gpsAutoStartCheck");
    QCOMPARE(boxStates(), QStringLiteral("1e 1e 0e"));
}

void TstOptions::noPositionSourceDisablesGps()
{
    // Replaces the feed from init(). It must come before makeWindow(), as the source is made when
    // the window starts with GPS on.
    Nmea::setPositionSource("no-such-plugin");
    QsSettings::instance().setGpsEnabled(true);
    makeWindow();
    // The source could not be made at start-up.
    QCOMPARE(probe->gpsAvailable(), false);
    // The failure is reported on a message page, which has to be left before the main page's
    // buttons can be used.
    CLICK(window, "messageOkButton");
    CLICK(window, "mainOptionsButton");
    QCOMPARE(boxStates(), QStringLiteral("0d 0d 0d"));
    // The stored setting still says on; the window's own state is off because there is no source.
    QCOMPARE(probe->gpsEnabled(), false);
    // Saving then keeps GPS off.
    CLICK(window, "optionsOkButton");
    QCOMPARE(QsSettings::instance().gpsEnabled(), false);
}

void TstOptions::cancelChangesNothing()
{
    makeWindow();
    // Replaces the cancelling chooser from init(). The file need not exist, since the button shows
    // the name taken from the path.
    ShopWindow::soundFileChooser() = [](QWidget *, const QString &, const QString &,
                                        const QString &) { return QStringLiteral("/x/bell.mp3"); };
    CLICK(window, "mainOptionsButton");
    tick("gpsEnabledCheck");
    CLICK(window, "soundFileButton");
    QCOMPARE(probe->child<QPushButton>("soundFileButton")->text(), QStringLiteral("bell.mp3"));
    probe->child<QRadioButton>("langEnglishRadio")->setChecked(true);
    // Kept to show that cancelling does not rebuild the pages, although another language was
    // picked.
    QStackedWidget *stack = probe->stack();
    CLICK(window, "optionsCancelButton");
    QCOMPARE(probe->page(), int(ShopWindow::MainPage));
    QCOMPARE(probe->stack(), stack);
    // Comparing the full list of keys shows that nothing was written, not even a value equal to
    // its default.
    QCOMPARE(QSettings("Orvell", "Kestrova").allKeys(),
             QStringList({ "PositionSource", "TileServer" }));
    QCOMPARE(probe->gpsEnabled(), false);
    QCOMPARE(probe->soundFileName(), KestrovaData::directory() + "Alarm5.wav");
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
    // Nothing was touched on the page, so what is saved are the defaults.
    CLICK(window, "optionsOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::MainPage));
    // An unchanged language keeps the pages.
    QCOMPARE(probe->stack(), stack);
    // Opened by the test itself, to check the key names in the store and not just what QsSettings
    // returns.
    const QSettings store("Orvell", "Kestrova");
    QCOMPARE(store.value("GpsEnabled").toBool(), false);
    QCOMPARE(store.value("GpsAutoStart").toBool(), false);
    QCOMPARE(store.value("TrackAutoStart").toBool(), false);
    QCOMPARE(store.value("SoundFileName").toString(), KestrovaData::directory() + "Alarm5.wav");
    // The key is missing because the language was not changed; it is not filled in with a default.
    QVERIFY(!store.contains("LanguageId"));
    // Every apply makes a new three-times alarm from the chosen file.
    QVERIFY(probe->alarmSound());
    QCOMPARE(probe->alarmSound()->loops(), 3);
}

void TstOptions::longSoundFileNameIsCut()
{
    const QString name = QStringLiteral("a-rather-long-alarm-name1.wav"); // 29 characters
    // The chooser gives a file back only when caption and filter are the expected ones. With
    // others it acts as cancelled, and the check of the button's text fails.
    ShopWindow::soundFileChooser() = [name](QWidget *, const QString &caption,
                                            const QString &directory, const QString &filter) {
        Q_UNUSED(directory);
        return caption == "Open Sound" && filter == "Sound Files (*.wav *.mp3)" ? "/home/me/" + name
                                                                                : QString();
    };
    makeWindow();
    CLICK(window, "mainOptionsButton");
    CLICK(window, "soundFileButton");
    // The first 25 characters are "a-rather-long-alarm-name1", so the extension is cut off. This
    // concerns the button alone: the setting and the alarm keep the full path.
    QCOMPARE(probe->child<QPushButton>("soundFileButton")->text(), name.left(25));
    CLICK(window, "optionsOkButton");
    QCOMPARE(QsSettings::instance().soundFileName(), "/home/me/" + name);
    QCOMPARE(probe->alarmSound()->fileName(), "/home/me/" + name);
    CLICK(window, "mainOptionsButton");
    // The cut is made when a file is picked. Opening the page again shows the stored name in full.
    QCOMPARE(probe->child<QPushButton>("soundFileButton")->text(), name);
}

void TstOptions::cancelledChooserChangesNothing()
{
    makeWindow();
    CLICK(window, "mainOptionsButton");
    // Uses the chooser from init(), which behaves like a cancelled dialog.
    CLICK(window, "soundFileButton");
    QCOMPARE(probe->child<QPushButton>("soundFileButton")->text(), QStringLiteral("Alarm5.wav"));
    CLICK(window, "optionsOkButton");
    QCOMPARE(QsSettings::instance().soundFileName(), KestrovaData::directory() + "Alarm5.wav");
}

void TstOptions::soundDialogOpensBesideTheSound_data()
{
    // Paths below the test's home; the dialog's folder is compared the same way.
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("musicFolder");
    QTest::addColumn<QString>("folder");
    QTest::newRow("a sound file") << "sounds/bell.wav" << true << "sounds";
    QTest::newRow("a folder") << "sounds" << true << "sounds";
    QTest::newRow("a folder, trailing slash") << "sounds/" << false << "sounds";
    QTest::newRow("a sound that is gone") << "gone/bell.wav" << true << "Music";
    // An empty folder stands for the home directory itself, the last resort.
    QTest::newRow("gone, and no music folder") << "gone/bell.wav" << false << "";
}

void TstOptions::soundDialogOpensBesideTheSound()
{
    QFETCH(QString, setting);
    QFETCH(bool, musicFolder);
    QFETCH(QString, folder);
    // Resolved at run time to the test's home, so the folders made here do not touch the user's
    // own.
    const QDir home(QDir::homePath());
    QVERIFY(home.mkpath("sounds"));
    QVERIFY(home.mkpath("picked"));
    // The file has to exist, or the first row would be the same case as the sound that is gone.
    QFile bell(home.filePath("sounds/bell.wav"));
    QVERIFY(bell.open(QIODevice::WriteOnly));
    bell.close();
    if (musicFolder)
        QVERIFY(home.mkpath("Music"));
    QsSettings::instance().setSoundFileName(home.filePath(setting));
    // Shared ownership, because the chooser keeps its copy of the lambda after this function has
    // returned. The test and the lambda write to and read from the same list.
    auto opened = std::make_shared<QStringList>();
    // The directory is appended before the size is tested, so the first call sees 1 and picks a
    // file, and the second sees 2 and cancels.
    ShopWindow::soundFileChooser()
        = [opened, home](QWidget *, const QString &, const QString &directory, const QString &) {
              *opened << QDir::cleanPath(directory);
              // The first dialog picks a sound elsewhere; the second is cancelled.
              return opened->size() == 1 ? home.filePath("picked/ring.mp3") : QString();
          };
    makeWindow();
    CLICK(window, "mainOptionsButton");
    CLICK(window, "soundFileButton");
    CLICK(window, "soundFileButton");
    // The second folder comes from the choice just made on the page, which has not been saved.
    // picked/ring.mp3 was not created; its folder was, and that is enough.
    QCOMPARE(*opened,
             QStringList({ QDir::cleanPath(home.filePath(folder)),
                           QDir::cleanPath(home.filePath("picked")) }));
}

void TstOptions::soundButtonIsNamedWhateverItShows_data()
{
    QTest::addColumn<QString>("setting"); // below the test's home
    QTest::addColumn<QString>("text");
    QTest::newRow("a sound file") << "sounds/bell.wav"
                                  << "bell.wav";
    // A folder has no file name to show, so the button asks for a choice instead.
    QTest::newRow("a folder") << "sounds"
                              << "(click to select)";
    QTest::newRow("a folder, trailing slash") << "sounds/"
                                              << "(click to select)";
}

void TstOptions::soundButtonIsNamedWhateverItShows()
{
    QFETCH(QString, setting);
    QFETCH(QString, text);
    const QDir home(QDir::homePath());
    // The folder must exist for the two rows that store it. The sound file is not created: its
    // name is taken from the path.
    QVERIFY(home.mkpath("sounds"));
    QsSettings::instance().setSoundFileName(home.filePath(setting));
    makeWindow();
    CLICK(window, "mainOptionsButton");
    auto *button = probe->child<QPushButton>("soundFileButton");
    QCOMPARE(button->text(), text);
    // The interface a screen reader would use. The name has to say what the button is for,
    // whatever text it happens to show.
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(button);
    QVERIFY(spoken);
    QCOMPARE(spoken->text(QAccessible::Name), QStringLiteral("Alarm sound"));
    // What it holds is said too, the whole path of it.
    QCOMPARE(spoken->text(QAccessible::Description), home.filePath(setting));
}

void TstOptions::languageChangeRebuildsEveryPage()
{
    makeWindow();
    // The probe returns references into the window, so these lines set its state. The values
    // belong to no rows; they just have to come through the rebuild unchanged.
    probe->currentShopListId() = 7;
    probe->currentStoreId() = 3;
    // A QPointer turns null when its object is destroyed, which lets the case see when the old
    // pages go.
    QPointer<QStackedWidget> oldStack = probe->stack();
    CLICK(window, "mainOptionsButton");
    probe->child<QRadioButton>("langEnglishRadio")->setChecked(true);
    CLICK(window, "optionsOkButton");
    // The new pages are in place as soon as the click returns.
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
    // Counts the stacks below the window, so an old one that stayed as a hidden child would be
    // found.
    QCOMPARE(window->findChildren<QStackedWidget *>("pageStack").size(), 1);
    CLICK(window, "mainOptionsButton");
    QVERIFY(probe->child<QRadioButton>("langEnglishRadio")->isChecked());
}

void TstOptions::picturesAreSharedAndOutliveARebuild()
{
    makeWindow();
    // The buttons and labels compared here are on pages that have not been opened, so those pages
    // must be built first.
    probe->buildEveryPage();
    // Copies of an icon share their data and its cache key, while decoding the file again gives a
    // new key. Equal keys therefore mean one shared picture.
    const auto iconKey = [this](const char *button) {
        return probe->child<QPushButton>(button)->icon().cacheKey();
    };
    const auto pictureKey
        = [this](const char *label) { return probe->child<QLabel>(label)->pixmap().cacheKey(); };
    // The same file on buttons of different pages is one icon, not one decode per button.
    const qint64 question = iconKey("storesHelpButton");
    QCOMPARE(iconKey("listsHelpButton"), question);
    QCOMPARE(iconKey("trackingHelpButton"), question);
    // Guards the comparisons above: they would also hold if each button had the same icon.
    QVERIFY(iconKey("storesBackButton") != question);
    const qint64 market = pictureKey("storesPicture");
    // An empty pixmap would make the comparison of keys meaningless.
    QVERIFY(!probe->child<QLabel>("storesPicture")->pixmap().isNull());
    // Another size of the same file is another picture.
    QVERIFY(pictureKey("storeListPicture") != market);

    QPointer<QStackedWidget> oldStack = probe->stack();
    CLICK(window, "mainOptionsButton");
    probe->child<QRadioButton>("langEnglishRadio")->setChecked(true);
    CLICK(window, "optionsOkButton");
    QTRY_VERIFY(oldStack.isNull());
    // The rebuild starts with new pages, so they are completed again before their pictures are
    // compared.
    probe->buildEveryPage();
    // Makes sure that the button found is on the new stack and not left over from the old one.
    QVERIFY(probe->stack()->isAncestorOf(probe->child<QPushButton>("storesHelpButton")));
    // The rebuilt pages take the pictures decoded for the old ones.
    QCOMPARE(iconKey("storesHelpButton"), question);
    QCOMPARE(pictureKey("storesPicture"), market);
}

void TstOptions::tenLanguageChangesFromTheOkButton()
{
    makeWindow();
    // Every page, so a page that leaks at a rebuild shows up whichever it is.
    probe->buildEveryPage();
    // Taken with the pages complete, so that the count at the end compares like with like.
    const int widgetsBefore = window->findChildren<QWidget *>().size();
    for (int i = 0; i < 10; ++i) {
        probe->buildEveryPage();
        CLICK(window, "mainOptionsButton");
        // The window starts with the automatic choice, so the first round picks English, the
        // second goes back, and so on. Each OK is a real change and causes a rebuild; picking the
        // same language again would not.
        probe->child<QRadioButton>(i % 2 == 0 ? "langEnglishRadio" : "langAutoRadio")
            ->setChecked(true);
        CLICK(window, "optionsOkButton");
        QCOMPARE(probe->page(), int(ShopWindow::MainPage));
        // The old pages are deleted later, from the event loop, which this loop does not return
        // to. Delivering the deferred deletions here removes them before the next round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Nothing piles up: the window holds one set of pages, as at the start.
    probe->buildEveryPage();
    QCOMPARE(window->findChildren<QWidget *>().size(), widgetsBefore);
}

void TstOptions::russianShowsAtOnce()
{
    // Without the translation file the texts would stay English, and that says nothing about the
    // program.
    if (!QFile::exists(KestrovaData::directory() + "kestrova_ru.qm"))
        QSKIP("this build reads its translation from a data directory that has none");
    makeWindow();
    CLICK(window, "mainOptionsButton");
    probe->child<QRadioButton>("langRussianRadio")->setChecked(true);
    CLICK(window, "optionsOkButton");
    QCOMPARE(probe->child<QPushButton>("mainShoppingButton")->text(), QStringLiteral("Покупки"));
    // The help text is looked up when the button is clicked, so this checks more than the labels
    // set while the pages are built.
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
    // Written after the old window is gone and before the new one is made, so the new window can
    // have the language from the settings alone.
    QsSettings::instance().setLanguageId(2);
    makeWindow();
    QCOMPARE(probe->child<QPushButton>("mainShoppingButton")->text(), QStringLiteral("Покупки"));
}

void TstOptions::gpsOnWithoutSourceReportsFailure()
{
    // The path names a recording that does not exist. GPS is off at the start, so the source is
    // not tried until OK.
    Nmea::setPositionSource("nmea:/no/such/recording.nmea");
    makeWindow();
    CLICK(window, "mainOptionsButton");
    // The box can still be used here, because no attempt to open the source has failed yet.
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
    // The box was cleared with the failure, so this OK does not try the source again and goes
    // straight to the main page.
    CLICK(window, "optionsOkButton");
    QCOMPARE(QsSettings::instance().gpsEnabled(), false);
    QCOMPARE(probe->page(), int(ShopWindow::MainPage));
}

void TstOptions::pageShowsTheStoredSource_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("radio"); // the entry shown
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");

    QTest::newRow("system") << ""
                            << "System location service"
                            << ""
                            << "";
    QTest::newRow("gpsd") << "gpsd"
                          << "gpsd"
                          << "gpsdAddressEdit"
                          << "";
    QTest::newRow("gpsd address") << "gpsd://10.0.0.5:3000"
                                  << "gpsd"
                                  << "gpsdAddressEdit"
                                  << "10.0.0.5:3000";
    // The prefix "nmea:serial:" selects the receiver and the rest is the device.
    QTest::newRow("serial") << "nmea:serial:/dev/ttyACM0"
                            << "NMEA receiver (serial port)"
                            << "serialDeviceEdit"
                            << "/dev/ttyACM0";
    QTest::newRow("log") << "nmea:/var/tmp/walk.nmea"
                         << "NMEA log file"
                         << "positionLogButton"
                         << "walk.nmea";
    // Written into the settings file by hand: shown as it stands and kept on OK.
    QTest::newRow("hand-written") << "nmea:socket://127.0.0.1:1"
                                  << "nmea:socket://127.0.0.1:1"
                                  << ""
                                  << "";
}

void TstOptions::pageShowsTheStoredSource()
{
    QFETCH(QString, setting);
    QFETCH(QString, radio);
    QFETCH(QString, field);
    QFETCH(QString, text);
    // Replaces the feed's setting from init(), before the window reads it.
    Nmea::setPositionSource(setting);
    makeWindow();
    CLICK(window, "mainOptionsButton");
    QCOMPARE(probe->child<QComboBox>("positionSourceCombo")->currentText(), radio);
    QStringList shown;
    // The three fields share a place on the page and at most one is visible. The list of those
    // shown catches a missing field as well as one too many.
    for (const char *name : { "gpsdAddressEdit", "serialDeviceEdit", "positionLogButton" }) {
        if (probe->child<QWidget>(name)->isVisible())
            shown << name;
    }
    QCOMPARE(shown, field.isEmpty() ? QStringList() : QStringList { field });
    // The widget's name tells its kind: names ending in "Edit" are line edits, and the remaining
    // one is a button.
    if (field.endsWith("Edit"))
        QCOMPARE(probe->child<QLineEdit>(field)->text(), text);
    else if (!field.isEmpty())
        QCOMPARE(probe->child<QPushButton>(field)->text(), text);
    // Pressing OK on an untouched page must store the setting again exactly as it was, whatever
    // its form.
    CLICK(window, "optionsOkButton");
    QCOMPARE(QsSettings::instance().positionSource(), setting);
}

void TstOptions::chosenSourceIsSaved_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("setting");

    const QString log = QStringLiteral(KESTROVA_TEST_DATA "/nmea/oslo-walk.nmea");
    QTest::newRow("system") << "System location service"
                            << ""
                            << ""
                            << "";
    QTest::newRow("gpsd on this machine") << "gpsd"
                                          << ""
                                          << ""
                                          << "gpsd";
    QTest::newRow("gpsd elsewhere") << "gpsd"
                                    << "gpsdAddressEdit"
                                    << " gps.lan:2948 "
                                    << "gpsd://gps.lan:2948";
    QTest::newRow("serial") << "NMEA receiver (serial port)"
                            << "serialDeviceEdit"
                            << "/dev/ttyUSB1"
                            << "nmea:serial:/dev/ttyUSB1";
    QTest::newRow("log") << "NMEA log file"
                         << "positionLogButton" << log << "nmea:" + log;
}

void TstOptions::chosenSourceIsSaved()
{
    QFETCH(QString, radio);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, setting);
    // Stays empty if the file dialog is not opened, which is what the rows without the log button
    // expect at the end.
    QString chooserCaption;
    ShopWindow::positionLogChooser()
        = [&](QWidget *, const QString &caption, const QString &, const QString &) {
              chooserCaption = caption;
              return text;
          };
    makeWindow();
    CLICK(window, "mainOptionsButton");
    choose(radio);
    // Text is typed into a line edit. For the log the button is clicked instead, and the chooser
    // above returns the same column as the picked file.
    if (field.endsWith("Edit"))
        QTest::keyClicks(probe->child<QLineEdit>(field), text);
    else if (!field.isEmpty())
        CLICK(window, field);
    CLICK(window, "optionsOkButton");
    // GPS was left unticked, so saving leads straight back and the devices and hosts named in the
    // rows need not exist.
    QCOMPARE(probe->page(), int(ShopWindow::MainPage));
    QCOMPARE(QsSettings::instance().positionSource(), setting);
    QCOMPARE(chooserCaption, field == "positionLogButton" ? "Open NMEA Log" : "");
}

void TstOptions::incompleteSourceIsRefused_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    // 99999 is above 65535, the highest TCP port. The message repeats the address as typed.
    QTest::newRow("gpsd port out of range")
        << "gpsd"
        << "gpsdAddressEdit"
        << "localhost:99999"
        << "The gpsd address \"localhost:99999\" is not usable. Write it as host:port, for "
           "example 127.0.0.1:2947, or leave it empty.";
    QTest::newRow("serial without device")
        << "NMEA receiver (serial port)"
        << ""
        << ""
        << "Enter the device of the NMEA receiver, for example /dev/ttyUSB0.";
    QTest::newRow("log not chosen") << "NMEA log file"
                                    << ""
                                    << ""
                                    << "Choose the NMEA log file to read positions from.";
}

void TstOptions::incompleteSourceIsRefused()
{
    QFETCH(QString, radio);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    makeWindow();
    CLICK(window, "mainOptionsButton");
    // Ticked so that the case can show that a refused source holds back the other options too.
    tick("gpsEnabledCheck");
    choose(radio);
    // The two rows without a field leave the device or the log empty, and that is the mistake they
    // test.
    if (!field.isEmpty())
        QTest::keyClicks(probe->child<QLineEdit>(field), text);
    CLICK(window, "optionsOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::MessagePage));
    QCOMPARE(probe->labelText("messageTitleLabel"), QStringLiteral("Position source"));
    QCOMPARE(probe->labelText("messageTextLabel"), message);
    // Nothing was saved, and the page still holds what was typed.
    QCOMPARE(QsSettings::instance().positionSource(), feed->setting());
    // GPS was ticked on the page, so a save of part of the options would show here.
    QCOMPARE(QsSettings::instance().gpsEnabled(), false);
    CLICK(window, "messageOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::OptionsPage));
    QCOMPARE(probe->child<QComboBox>("positionSourceCombo")->currentText(), radio);
    if (!field.isEmpty())
        QCOMPARE(probe->child<QLineEdit>(field)->text(), text);
}

void TstOptions::newSourceDeliversAtOnce()
{
    // GPS on, but the configured source cannot be made: GPS is off in the options.
    Nmea::setPositionSource("nosuchplugin");
    QsSettings::instance().setGpsEnabled(true);
    makeWindow();
    QCOMPARE(probe->labelText("messageTextLabel"), QStringLiteral("Failed to start GPS system"));
    CLICK(window, "messageOkButton");
    CLICK(window, "mainOptionsButton");
    // With a source that failed, GPS cannot be switched on.
    QVERIFY(!box("gpsEnabledCheck")->isEnabled());

    const QString log = QStringLiteral(KESTROVA_TEST_DATA "/nmea/oslo-walk.nmea");
    ShopWindow::positionLogChooser()
        = [log](QWidget *, const QString &, const QString &, const QString &) { return log; };
    choose("NMEA log file");
    // Picking another kind of source is enough to make the box usable again, before a log file has
    // been chosen.
    QVERIFY(box("gpsEnabledCheck")->isEnabled());
    tick("gpsEnabledCheck");
    CLICK(window, "positionLogButton");
    CLICK(window, "optionsOkButton");
    QCOMPARE(probe->page(), int(ShopWindow::MainPage));
    // The new source is made while OK is handled, without a restart of the window.
    QCOMPARE(probe->gpsAvailable(), true);
    QCOMPARE(QsSettings::instance().positionSource(), "nmea:" + log);

    // The log's first fix, through the window's own request.
    probe->gps()->requestUpdate();
    // The margin of 1e-6 degrees is about 11 cm, room for rounding but not for the next point of a
    // walk. The position is read from the file in the event loop, so it is polled for.
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(probe->currentLatitude() - 59.9) < 1e-6, 5000);
}

void TstOptions::lastPositionAgeAndAccuracy()
{
    makeWindow();
    CLICK(window, "mainOptionsButton");
    QCOMPARE(probe->labelText("lastPositionLabel"), QStringLiteral("No position has arrived yet."));
    CLICK(window, "optionsCancelButton");

    // The fix is years old by its own clock. An age taken from that time would be enormous, while
    // the label must say 0 s.
    QGeoPositionInfo fix(QGeoCoordinate(59.9, 10.7),
                         QDateTime(QDate(2011, 5, 3), QTime(9, 0), Qt::UTC));
    // GPS is off in this case, so the receiver object is created here; after this gps() can be
    // used.
    probe->loadGps()->positionUpdated(fix);
    CLICK(window, "mainOptionsButton");
    // Counted from its arrival, not from the recorded time.
    QCOMPARE(probe->labelText("lastPositionLabel"),
             QStringLiteral("Last position: 0 s ago, accuracy unknown."));

    // A position that arrives while the page is shown updates it.
    fix.setAttribute(QGeoPositionInfo::HorizontalAccuracy, 12.4);
    // The page is not opened again: the same label must change by itself. The accuracy of 12.4 m
    // is shown rounded, as 12.
    probe->gps()->positionUpdated(fix);
    QCOMPARE(probe->labelText("lastPositionLabel"),
             QStringLiteral("Last position: 0 s ago, accurate to ±12 m."));
}

KESTROVA_TEST_MAIN(TstOptions)
#include "tst_options.moc"
