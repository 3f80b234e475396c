// The program on a real Wayland compositor (weston, headless), as on a phone shell: every page
// shows at the phone sizes, turning the screen re-flows the pages, and the focus token a
// notification's answer brings reaches the compositor with the window.
#include "orientationboxes.h"
#include "pagetour.h"
#include "qssettings.h"
#include "sessionbus.h"
#include "shopwindowprobe.h"
#include "testhome.h"
#include "westonfixture.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGuiApplication>
#include <QProcess>
#include <QRadioButton>
#include <QSettings>
#include <QWindow>

#include <memory>

namespace {

const QSize phonePortrait(360, 720);
const QSize phoneLandscape(720, 360);

} // namespace

class TstWayland : public QObject
{
    Q_OBJECT

public:
    TstWayland(TestHome &home, WestonFixture &weston, const QString &noWeston)
        : home(home)
        , weston(weston)
        , noWeston(noWeston)
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyPageShows_data();
    void everyPageShows();
    void turningReflows_data();
    void turningReflows();
    void answerHandsTheTokenToTheCompositor_data();
    void answerHandsTheTokenToTheCompositor();
    void programRunsNatively();

private:
    void makeWindow(QSize size);

    TestHome &home;
    WestonFixture &weston;
    QString noWeston;
    std::unique_ptr<ShopWindow> window;
};

void TstWayland::initTestCase()
{
    if (!noWeston.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no Wayland compositor: ") + noWeston));
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
}

void TstWayland::init()
{
    home.wipe();
    // No receiver: the test hands the window its positions itself.
    QSettings("Orvell", "Kestrova").setValue("PositionSource", "no-source-for-this-test");
}

void TstWayland::cleanup()
{
    window.reset();
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

void TstWayland::makeWindow(QSize size)
{
    window = std::make_unique<ShopWindow>();
    window->resize(size);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_COMPARE(window->size(), size);
}

void TstWayland::everyPageShows_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("portrait") << phonePortrait;
    QTest::newRow("landscape") << phoneLandscape;
}

void TstWayland::everyPageShows()
{
    QFETCH(QSize, size);
    makeWindow(size);
    if (QTest::currentTestFailed())
        return;
    PageTour::seed();
    ShopWindowProbe probe(*window);
    QStringList unseen;
    int stops = 0;
    PageTour::walk(*window, [&](const QString &stop) {
        ++stops;
        QCoreApplication::processEvents();
        QWidget *page = probe.stack()->currentWidget();
        // Shown by the compositor, on the whole window, at the size the user gave it.
        if (!window->windowHandle()->isExposed())
            unseen << stop + QStringLiteral(": the window is not exposed");
        // The page, or a panel of its own over it, is what lies in the middle of the window.
        QWidget *middle = window->childAt(window->rect().center());
        if (!page->isVisible() || !middle || !(middle == page || page->isAncestorOf(middle)))
            unseen << stop + QStringLiteral(": the page is not what shows");
        if (window->size() != size)
            unseen << QStringLiteral("%1: the window is %2x%3")
                          .arg(stop)
                          .arg(window->width())
                          .arg(window->height());
    });
    QVERIFY(stops >= 20);
    QVERIFY2(unseen.isEmpty(), qPrintable(unseen.join(QLatin1Char('\n'))));
}

void TstWayland::turningReflows_data()
{
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    QTest::newRow("portrait to landscape") << phonePortrait << phoneLandscape;
    QTest::newRow("landscape to portrait") << phoneLandscape << phonePortrait;
}

void TstWayland::turningReflows()
{
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    makeWindow(from);
    if (QTest::currentTestFailed())
        return;
    // Pages wait for their first use; the turn is checked on every page's boxes.
    for (int page = 0; page < ShopWindow::PageCount; ++page)
        window->ensurePage(page);
    ShopWindowProbe probe(*window);
    probe.showPage(ShopWindow::OptionsPage);
    const bool startsPortrait = from.height() >= from.width();
    QStringList wrong = OrientationBoxes::misturned(*window, startsPortrait);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));

    window->resize(to);
    QTRY_COMPARE(window->size(), to);
    wrong = OrientationBoxes::misturned(*window, !startsPortrait);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    // The page that was up stays up, laid out over the whole new window.
    QCOMPARE(probe.page(), int(ShopWindow::OptionsPage));
    QTRY_VERIFY(probe.stack()->currentWidget()->width() > to.width() * 3 / 4);
    QVERIFY(window->windowHandle()->isExposed());
}

void TstWayland::answerHandsTheTokenToTheCompositor_data()
{
    QTest::addColumn<bool>("closed");
    QTest::newRow("window open") << false;
    // Tracking on with the window closed: the answer brings it back on a new surface.
    QTest::newRow("window closed") << true;
}

void TstWayland::answerHandsTheTokenToTheCompositor()
{
    QFETCH(bool, closed);
    SessionBusFixture bus;
    QString why;
    if (!bus.start(&why))
        QSKIP(qPrintable(QStringLiteral("no private session bus: ") + why));
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    NotificationServerFixture server(bus.address(), { "actions", "body" });
    QVERIFY(server.isRegistered());

    makeWindow(phonePortrait);
    if (QTest::currentTestFailed())
        return;
    PageTour::seed();
    ShopWindowProbe probe(*window);
    probe.gpsAvailableRef() = true;
    probe.gpsEnabledRef() = true;
    QMetaObject::invokeMethod(window.get(), "trackingClicked", Qt::DirectConnection);
    window->findChild<QRadioButton *>("trackAllRadio")->setChecked(true);
    QMetaObject::invokeMethod(window.get(), "startTracking", Qt::DirectConnection);
    if (closed) {
        window->close();
        QTRY_VERIFY(!window->isVisible());
    }
    // Next to the first store: the reminder, and its notification.
    window->gpsAcquired(10.7522, 59.9138, 20);
    QCOMPARE(probe.page(), int(ShopWindow::ReminderPage));
    const QString summary = QStringLiteral("You have a Shopping List for this Store:");
    const auto reminder = [&server, &summary] {
        for (const auto &n : std::as_const(server.notifications))
            if (n.summary == summary)
                return n.id;
        return 0u;
    };
    QTRY_VERIFY(reminder() != 0);
    const uint id = reminder();
    QCOMPARE(window->isVisible(), !closed);

    const QString token = QStringLiteral("shell-token-%1").arg(id);
    server.invokeAction(id, QStringLiteral("start-shopping"), token);
    QTRY_COMPARE(probe.page(), int(ShopWindow::DoShoppingPage));
    QTRY_VERIFY(window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The compositor got the shell's token, with the window's own surface.
    QTRY_VERIFY2(weston.activations().contains(token + QStringLiteral("\tKestrova")),
                 qPrintable(weston.activations().join(QLatin1Char('\n'))));
    // Used once: a process the program starts later must not carry it on.
    QCOMPARE(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"), QString());
}

// The program itself, not the test's window: Qt's Wayland client, the toplevel with the
// program's title and application id, a frame drawn, the launcher's focus token handed to the
// compositor; SIGTERM ends it cleanly.
void TstWayland::programRunsNatively()
{
    QTemporaryDir programHome;
    QVERIFY(programHome.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), programHome.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), programHome.filePath(".config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), programHome.filePath(".local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), programHome.filePath(".cache"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), weston.socketName());
    // The client's side of the protocol, on stderr: what the program asks the compositor.
    environment.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // As a phone shell's launcher starts it.
    const QString token
        = QStringLiteral("launcher-token-%1").arg(QCoreApplication::applicationPid());
    environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), token);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(QStringLiteral(KESTROVA_PROGRAM), QStringList());
    QVERIFY2(program.waitForStarted(5000), qPrintable(program.errorString()));

    QByteArray protocol;
    const auto says = [&](const QByteArray &request) {
        protocol += program.readAllStandardError();
        return protocol.contains(request);
    };
    QTRY_VERIFY_WITH_TIMEOUT(says("xdg_toplevel@") && says(".set_title(\"Kestrova\")")
                                 && says(".set_app_id(\"org.orvell.Kestrova\")")
                                 && says(".attach(wl_buffer@"),
                             20000);
    QTRY_VERIFY2(weston.activations().contains(token + QStringLiteral("\tKestrova")),
                 qPrintable(weston.activations().join(QLatin1Char('\n'))));
    QCOMPARE(program.state(), QProcess::Running);
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

// Weston first: Qt picks its platform when the application object is made.
int main(int argc, char *argv[])
{
    TestHome home;
    WestonFixture weston;
    QString noWeston;
    if (weston.start(&noWeston)) {
        qputenv("QT_QPA_PLATFORM", "wayland");
        qputenv("WAYLAND_DISPLAY", weston.socketName().toUtf8());
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TstWayland tc(home, weston, noWeston);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_wayland.moc"
