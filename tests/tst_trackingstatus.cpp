// The tracking page's status line: what it says while tracking runs, and the decision rule
// behind its last sentence.
#include "database.h"
#include "nmeafeed.h"
#include "qssettings.h"
#include "qsshopgps.h"
#include "shopwindowprobe.h"
#include "testhome.h"
#include "tracking.h"
#include "uidriver.h"

#include <QDir>
#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QSqlQuery>
#include <QTextLayout>
#include <QUrl>
#include <memory>

// Needed so that the enum can be a column type in decide_data. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(Tracking::Decision)

class TstTrackingStatus : public QObject
{
    Q_OBJECT

public:
    explicit TstTrackingStatus(TestHome &home)
        : home(home)
    {
    }

private slots:
    // init and cleanup run around each test and again for each data row, so the rows of decide
    // also get a new window although they do not use it.
    void decide_data();
    void decide();
    void init();
    void cleanup();
    void statusFollowsThePositions_data();
    void statusFollowsThePositions();
    void hiddenWhenNotTracking();
    void nearestOfASetReadAgain();
    void silenceIsTold();
    void silenceIsOneCountingText_data();
    void silenceIsOneCountingText();

private:
    // Inserts test data through the home's database access. It is a helper, not a slot, so Qt Test
    // does not call it as a test.
    void exec(const QString &statement);
    void feedPosition(double latitude, double accuracy);

    // Belongs to the caller and has to outlive this object.
    TestHome &home;
    // Kept until the next init replaces it, so the stream is still there while cleanup takes the
    // window down.
    std::unique_ptr<NmeaFeed> feed;
    // Owned here and deleted in cleanup. The probe refers to the window, so it is deleted first.
    ShopWindow *window = nullptr;
    ShopWindowProbe *probe = nullptr;
};

void TstTrackingStatus::decide_data()
{
    QTest::addColumn<int>("stores");
    QTest::addColumn<qreal>("accuracy");
    QTest::addColumn<bool>("reminded");
    QTest::addColumn<Tracking::Decision>("decision");
    // The inputs are the number of stores, the accuracy in metres and whether a reminder was
    // given. The expected decision is the one the status puts into words.
    QTest::newRow("reminded") << 1 << qreal(5) << true << Tracking::Decision::Reminded;
    QTest::newRow("too far, accurate") << 1 << qreal(5) << false << Tracking::Decision::TooFar;
    QTest::newRow("too far, accuracy unknown")
        << 1 << qQNaN() << false << Tracking::Decision::TooFar;
    // 250 m still counts as accurate, the same inclusive limit as in accurateEnoughToRemind; 800 m
    // is past it.
    QTest::newRow("accuracy at the limit")
        << 1 << qreal(250) << false << Tracking::Decision::TooFar;
    QTest::newRow("too inaccurate")
        << 1 << qreal(800) << false << Tracking::Decision::TooInaccurate;
    QTest::newRow("nothing tracked")
        << 0 << qreal(5) << false << Tracking::Decision::NothingTracked;
}

void TstTrackingStatus::decide()
{
    QFETCH(int, stores);
    QFETCH(qreal, accuracy);
    QFETCH(bool, reminded);
    QFETCH(Tracking::Decision, decision);
    // Makes the given number of default records. No distance is set, because whether a reminder
    // was due arrives as the separate flag.
    QList<TrackedStore> set(stores);
    QCOMPARE(Tracking::decide(set, accuracy, reminded), decision);
}

void TstTrackingStatus::exec(const QString &statement)
{
    const QString error = home.execInDatabase(statement);
    // A failure is recorded for the running test, but QVERIFY2 returns from this helper alone; the
    // caller goes on with its next line.
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TstTrackingStatus::init()
{
    // Starts from an empty home, so the stores and settings of an earlier test cannot show up in
    // the texts compared here.
    home.wipe();
    // Two stores 400 m apart on a meridian, each with an unfinished list.
    exec("insert into magazin values (1, 'Bakery', NULL, NULL)");
    exec("insert into gpscoord values (1, 59.9000, 10.7, 0)");
    exec("insert into shoplist values (1, 'Bread', 1, 1)");
    exec("insert into magazin values (2, 'Hardware', NULL, NULL)");
    // 0.0036 degrees of latitude at about 111.2 km per degree makes the 400 m.
    exec("insert into gpscoord values (2, 59.9036, 10.7, 0)");
    exec("insert into shoplist values (2, 'Nails', 2, 1)");
    // GPS, the position source and the rows are in place before the window is built, so it starts
    // with them and need not notice a change.
    QsSettings::instance().setGpsEnabled(true);
    // A receiver that stays silent; the positions come through the source's slot.
    feed = std::make_unique<NmeaFeed>();
    Nmea::setPositionSource(feed->setting());
    window = UiDriver::showWindow();
    QVERIFY(window);
    probe = new ShopWindowProbe(*window);
}

void TstTrackingStatus::cleanup()
{
    // The pointers are reset after deletion. Should the next init fail before it creates the
    // window, cleanup then deletes null pointers, which does nothing.
    delete probe;
    probe = nullptr;
    delete window;
    window = nullptr;
}

// Through the source's own slot, so the accuracy travels with the fix as a receiver sends it.
void TstTrackingStatus::feedPosition(double latitude, double accuracy)
{
    // The longitude is that of the stores, so a distance depends on latitude alone. The current
    // time as timestamp is what makes the status say 0 s ago.
    QGeoPositionInfo info(QGeoCoordinate(latitude, 10.7), QDateTime::currentDateTimeUtc());
    // Not-a-number stands for a receiver that gives no accuracy: the attribute is left out
    // entirely, not set to an invalid value.
    if (!qIsNaN(accuracy))
        info.setAttribute(QGeoPositionInfo::HorizontalAccuracy, accuracy);
    probe->gps()->positionUpdated(info);
}

void TstTrackingStatus::statusFollowsThePositions_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("accuracy");
    QTest::addColumn<QStringList>("lines");
    // 59.8963 is 411 m south of the bakery (rounded as the status shows it).
    QTest::newRow("far, accurate")
        << 59.8963 << 12.0
        << QStringList { "Tracking 2 stores.",
                         "Nearest: Bakery, 411 m. No reminder farther "
                         "than 250 m.",
                         "Last position 0 s ago, ±12 m.", "Next position in 3 s." };
    QTest::newRow("far, accuracy unknown")
        << 59.8963 << qQNaN()
        << QStringList { "Tracking 2 stores.",
                         "Nearest: Bakery, 411 m. No reminder farther than 250 m.",
                         "Last position 0 s ago, accuracy unknown.", "Next position in 3 s." };
    // Same place as the rows above, but an error of 800 m exceeds the 250 m limit, so the second
    // line reports the accuracy where the others state the distance rule.
    QTest::newRow("too inaccurate")
        << 59.8963 << 800.0
        << QStringList { "Tracking 2 stores.",
                         "Nearest: Bakery, 411 m. Last position too inaccurate (±800 m) to decide.",
                         "Last position 0 s ago, ±800 m.", "Next position in 3 s." };
    // 59.8990 is 0.001 degrees from the bakery, about 111 m and so inside the radius. This row has
    // three lines: no next position is announced once a reminder is given.
    QTest::newRow("reminded") << 59.8990 << 5.0
                              << QStringList { "Tracking 2 stores.",
                                               "Nearest: Bakery, 111 m. Reminded under 250 m.",
                                               "Last position 0 s ago, ±5 m." };
}

void TstTrackingStatus::statusFollowsThePositions()
{
    QFETCH(double, latitude);
    QFETCH(double, accuracy);
    QFETCH(QStringList, lines);
    CLICK(window, "mainReminderButton");
    auto *status = probe->child<QLabel>("trackingStatusLabel");
    QVERIFY(status);
    CLICK(window, "trackStartButton");
    QVERIFY(status->isVisible());
    // Before the first fix there is no distance or age to show, so the text has two lines.
    QCOMPARE(status->text(), QStringLiteral("Tracking 2 stores.\nWaiting for the first position."));
    feedPosition(latitude, accuracy);
    // The whole text is compared line by line, so an extra or missing line fails as well as a
    // wrong one.
    QCOMPARE(status->text().split('\n'), lines);
    // Reached by the row that reminds, since a reminder switches the page. The status label was
    // looked up earlier and can still be read from here.
    if (probe->page() == int(ShopWindow::ReminderPage)) {
        // Next Store: one store fewer, and the decision stays until the next position.
        CLICK(window, "reminderNextButton");
        // The count also has to change its wording, from "2 stores" to "1 store".
        QCOMPARE(status->text().split('\n').first(), QStringLiteral("Tracking 1 store."));
    }
}

void TstTrackingStatus::hiddenWhenNotTracking()
{
    CLICK(window, "mainReminderButton");
    auto *status = probe->child<QLabel>("trackingStatusLabel");
    QVERIFY(status);
    QVERIFY(!status->isVisible());
    // The accessible name is set whether or not the label is visible, so a screen reader can
    // announce it as soon as tracking starts.
    QCOMPARE(status->accessibleName(), QStringLiteral("Tracking status"));
    CLICK(window, "trackStartButton");
    QVERIFY(status->isVisible());
    CLICK(window, "trackStopButton");
    // Stopping hides the label again, so no old status stays on the page.
    QVERIFY(!status->isVisible());
}

// The status takes the nearest store from the set the last position measured; a set read anew
// at the same position (tracking started again after a store was added) is measured for it.
void TstTrackingStatus::nearestOfASetReadAgain()
{
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStartButton");
    // 411 m is outside the radius, so no reminder page comes in between and the tracking buttons
    // remain on the current page.
    feedPosition(59.8963, 12.0);
    QCOMPARE(window->windowTitle(),
             QStringLiteral("Kestrova \u2014 Tracking 2 stores, nearest 411 m"));
    CLICK(window, "trackStopButton");
    // 400 m south of the position, nearer than the bakery.
    exec("insert into magazin values (3, 'Kiosk', NULL, NULL)");
    // 59.8963 - 59.8927 = 0.0036 degrees, about 400 m, against 411 m to the bakery. The new store
    // thus changes both the count and the nearest distance in the title.
    exec("insert into gpscoord values (3, 59.8927, 10.7, 0)");
    exec("insert into shoplist values (3, 'Papers', 3, 1)");
    // No position is fed between stop and start. The 400 m below must come from the last known
    // position; an unmeasured set would show 0 m.
    CLICK(window, "trackStartButton");
    QVERIFY(probe->trackingActive());
    QCOMPARE(window->windowTitle(),
             QStringLiteral("Kestrova \u2014 Tracking 3 stores, nearest 400 m"));
    // And the next position measures the new set as the step orders it.
    feedPosition(59.8960, 12.0);
    // 59.8960 - 59.8927 = 0.0033 degrees, about 367 m, while the bakery is now 445 m away.
    QCOMPARE(window->windowTitle(),
             QStringLiteral("Kestrova \u2014 Tracking 3 stores, nearest 367 m"));
}

void TstTrackingStatus::silenceIsTold()
{
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStartButton");
    auto *status = probe->child<QLabel>("trackingStatusLabel");
    // Moves the status forward by the given milliseconds, so the test need not wait. Steps add up:
    // 59 s here and 2 s below make 61 s. The waiting text still stands at 59 s and has given way
    // at 61 s, so the change falls around one minute.
    probe->ageTrackingStatus(59000);
    QCOMPARE(status->text(), QStringLiteral("Tracking 2 stores.\nWaiting for the first position."));
    probe->ageTrackingStatus(2000);
    // The port belongs to this run's feed, so the expected text reads it from the setting. The
    // first five characters are skipped to leave a part that QUrl can parse.
    const QString source = QStringLiteral("the NMEA stream at 127.0.0.1:%1")
                               .arg(QUrl(feed->setting().mid(5)).port());
    QCOMPARE(status->text(),
             QStringLiteral("Tracking 2 stores.\nNo position from %1 for 61\u00a0s.").arg(source));

    // A position sets the count back to zero; otherwise the next step would read 136 s and not 75
    // s.
    feedPosition(59.8963, 12);
    QCOMPARE(status->text().split('\n').at(1),
             QStringLiteral("Nearest: Bakery, 411 m. No reminder farther than 250 m."));
    // After 75 s of silence the nearest store and the last position remain, but the sentence about
    // the reminder distance and the announcement of the next position give way to the notice.
    probe->ageTrackingStatus(75000);
    QCOMPARE(
        status->text().split('\n'),
        QStringList({ "Tracking 2 stores.",
                      QStringLiteral("Nearest: Bakery, 411 m. No position from %1 for 75\u00a0s.")
                          .arg(source),
                      "Last position 75 s ago, ±12 m." }));
    // The next position ends the silence.
    feedPosition(59.8963, 12);
    QCOMPARE(status->text().split('\n').at(2), QStringLiteral("Last position 0 s ago, ±12 m."));
}

void TstTrackingStatus::silenceIsOneCountingText_data()
{
    QTest::addColumn<QSize>("size");
    // The two widths wrap the same sentence at different words, so a break that looks fine in one
    // may separate the count from its unit in the other.
    QTest::newRow("landscape") << QSize(800, 480);
    QTest::newRow("portrait") << QSize(480, 800);
}

// However long the silence, the page says it once, counts it, and never leaves the unit on a
// line of its own.
void TstTrackingStatus::silenceIsOneCountingText()
{
    QFETCH(QSize, size);
    // Resized before the pages are opened, so the labels get their final width before the line
    // breaks are worked out.
    window->resize(size);
    CLICK(window, "mainReminderButton");
    CLICK(window, "trackStartButton");
    // What the source itself says after its minute of silence.
    emit probe->gps()->noPositionForAWhile();
    probe->ageTrackingStatus(72000);
    // Lets pending layout and paint events run; the label widths read below are not reliable
    // before that.
    QCoreApplication::processEvents();

    // Collects the visible labels on the current page that speak of a missing position. Both the
    // source's own signal and the status could bring up such a text, and this shows whether they
    // do so twice.
    const auto saying = [this] {
        QList<QLabel *> labels;
        for (QLabel *label : probe->stack()->currentWidget()->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text().contains(QStringLiteral("No position")))
                labels << label;
        }
        return labels;
    };
    QList<QLabel *> labels = saying();
    for (QLabel *label : std::as_const(labels)) {
        // Broken as the label breaks it: at word ends within its width.
        QStringList lines;
        // QTextLayout does not treat a newline character as the start of a new paragraph, so each
        // paragraph gets a layout of its own.
        for (const QString &paragraph : label->text().split(u'\n')) {
            QTextLayout layout(paragraph, label->font());
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            // createLine returns an invalid line once the text is used up, which ends the loop.
            // The width has to be set before the line's length is read, as it decides how much
            // text fits.
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(label->contentsRect().width());
                // Trimming removes the space at which the line was broken, so the last character
                // is the last visible one, which the digit check below needs.
                lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
            }
            layout.endLayout();
        }
        // A count and its unit stay on one line.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QVERIFY2(!lines.at(i).startsWith(QStringLiteral("s.")), qPrintable(lines.join(u'|')));
            // Catches the same split from the other side: a line that ends in a digit followed by
            // one that starts with s. The last line has no successor and passes by the first
            // condition.
            QVERIFY2(i + 1 == lines.size() || !lines.at(i).back().isDigit()
                         || !lines.at(i + 1).startsWith(u's'),
                     qPrintable(lines.join(u'|')));
        }
    }

    const QString source = QStringLiteral("the NMEA stream at 127.0.0.1:%1")
                               .arg(QUrl(feed->setting().mid(5)).port());
    // Checked after the wrapping, so a second label would have had its line breaks examined too
    // before it fails the test here.
    QCOMPARE(labels.size(), 1);
    QVERIFY2(labels.first()->text().contains(
                 QStringLiteral("No position from %1 for 72\u00a0s.").arg(source)),
             qPrintable(labels.first()->text()));
    // 72 s and 3 s make 75 s. The labels are collected again because the count must go on in the
    // one text, not appear in an additional label.
    probe->ageTrackingStatus(3000);
    labels = saying();
    QCOMPARE(labels.size(), 1);
    QVERIFY2(labels.first()->text().contains(QStringLiteral("for 75\u00a0s.")),
             qPrintable(labels.first()->text()));
}

KESTROVA_TEST_MAIN(TstTrackingStatus)
#include "tst_trackingstatus.moc"
