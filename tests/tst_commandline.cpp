// The command line and the display check that run before any window exists, and the name the
// program gives itself for the desktop.
#include "commandline.h"
#include "datadir.h"
#include "displayprobe.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTranslator>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <memory>

namespace {

// An X server's socket in Linux's abstract namespace, where Xorg listens beside its file: the
// kernel accepts connections into the backlog, and nothing is ever said on them, which is all
// the display check may rely on. Nothing accepts them either, so the backlog is made as long
// as the system allows: a full one would refuse the next check.
class FakeX11Display
{
public:
    // Tries the display numbers 900 to 999 and keeps the first whose name can be bound and
    // listened on. A number that another process holds makes bind fail and the next is tried; when
    // none is free, fd stays -1 and isListening says so.
    FakeX11Display()
    {
        for (int n = 900; n < 1000 && fd < 0; ++n) {
            const int candidate = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(n);
            // The first byte of sun_path stays zero, which is what puts the name into the abstract
            // namespace. No file is created, and the name vanishes with the socket.
            std::memcpy(address.sun_path + 1, path.constData(), size_t(path.size()));
            // An abstract name is as long as the length says, trailing zeros included. For display
            // 900 the path has 19 characters, so 20 bytes count after the offset; passing the size
            // of the whole struct would bind a longer name, which no client asks for.
            const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
            if (::bind(candidate, reinterpret_cast<sockaddr *>(&address), length) == 0
                && ::listen(candidate, SOMAXCONN) == 0) {
                fd = candidate;
                number = n;
            } else {
                ::close(candidate);
            }
        }
    }
    ~FakeX11Display()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool isListening() const { return fd >= 0; }
    QString name() const { return QStringLiteral(":%1").arg(number); }
    // The connection a client made, or -1 when none waits that long.
    int accepted(int waitMs = 1000) const
    {
        pollfd waiting = { fd, POLLIN, 0 };
        // Polling first keeps accept from blocking when no client has come. The descriptor
        // returned belongs to the caller, who has to close it.
        return ::poll(&waiting, 1, waitMs) == 1 ? ::accept(fd, nullptr, nullptr) : -1;
    }
    // Earlier probes' connections, out of the way.
    void dropWaiting() const
    {
        // With a wait of 0 this takes what is already queued and stops at the first -1.
        for (int peer = accepted(0); peer >= 0; peer = accepted(0))
            ::close(peer);
    }

private:
    int fd = -1;
    int number = -1;
};

} // namespace

// Two displays that answer live as long as the test object, and one display number is known to be
// dead; initTestCase prepares them before Qt Test calls the first data function, as the tables
// build on them. Most tests hand an environment of their own to the function under test, and the
// last ones start the real program.
class TstCommandLine : public QObject
{
    Q_OBJECT

public:
    explicit TstCommandLine(TestHome &home)
        : home(home)
    {
    }

private slots:
    void initTestCase();
    void decide_data();
    void decide();
    void launchFollowsTheOption_data();
    void launchFollowsTheOption();
    void missingDisplay_data();
    void missingDisplay();
    void x11ProbeHoldsItsConnectionUntilReleased();
    void waylandDefaultSocketCounts();
    void displayIsAskedNotRead_data();
    void displayIsAskedNotRead();
    void x11OverTcp();
    void programEndsBeforeTouchingAnything_data();
    void programEndsBeforeTouchingAnything();
    void programSpeaksTheSystemsLanguage();
    void applicationIdMatchesTheDesktopFiles();

private:
    static QProcessEnvironment environmentOf(const QStringList &pairs);
    QProcessEnvironment bareEnvironment() const;
    TestHome &home;
    // Displays that answer: an X server, and a compositor's socket in a runtime directory.
    FakeX11Display x11;
    QString x11Display;
    QTemporaryDir runtime;
    QLocalServer compositor;
    // The two environment pairs that lead to compositor, ready to be joined with others in the
    // tables.
    QStringList wayland;
    // A display number where nothing listens.
    QString deadDisplay;
};

void TstCommandLine::initTestCase()
{
    QVERIFY(x11.isListening());
    x11Display = x11.name();
    QVERIFY(runtime.isValid());
    // The name is not wayland-0, which is tried by default, so a row that reaches this socket has
    // really followed WAYLAND_DISPLAY.
    QVERIFY(compositor.listen(runtime.filePath("wayland-7")));
    wayland = QStringList { "XDG_RUNTIME_DIR=" + runtime.path(), "WAYLAND_DISPLAY=wayland-7" };
    // No X server runs this high; a file there would say one does.
    for (int n = 4711; deadDisplay.isEmpty() && n < 4800; ++n) {
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            deadDisplay = QStringLiteral(":%1").arg(n);
    }
    QVERIFY(!deadDisplay.isEmpty());
}

// Builds an environment from nothing but the pairs given, so the display of the desktop on which
// the tests run does not leak into a result.
QProcessEnvironment TstCommandLine::environmentOf(const QStringList &pairs)
{
    QProcessEnvironment environment;
    // Split at the first equals sign: "A=b=c" becomes the name A with the value "b=c", and
    // "DISPLAY=" a variable that is set but empty.
    for (const QString &pair : pairs)
        environment.insert(pair.section('=', 0, 0), pair.section('=', 1));
    return environment;
}

// What a start from a text console has: a home, a path, no display of any kind.
QProcessEnvironment TstCommandLine::bareEnvironment() const
{
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment environment;
    for (const QString &name : system.keys()) {
        // Names are let in and not shut out, so DISPLAY, WAYLAND_DISPLAY and a QT_QPA_PLATFORM set
        // for the test run stay behind. The options of the sanitizers, such as ASAN_OPTIONS, go
        // along so that a started program is checked under the same settings.
        if (name == "PATH" || name.startsWith("XDG_") || name.endsWith("SAN_OPTIONS"))
            environment.insert(name, system.value(name));
    }
    environment.insert("HOME", home.path());
    // Keeps the program's messages in English for the patterns; LC_ALL outranks the other locale
    // variables. programSpeaksTheSystemsLanguage replaces it.
    environment.insert("LC_ALL", "C.UTF-8");
    return environment;
}

// Exit code 2 stands for a command line that is wrong and 1 for a display that is not there. An
// empty pattern demands that nothing is printed on that stream.
void TstCommandLine::decide_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("start");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("outPattern");
    QTest::addColumn<QString>("errPattern");

    const QStringList none;
    const QStringList x11 { "DISPLAY=" + x11Display };
    const QString version = "^kestrova " KESTROVA_VERSION "\\n$";
    // The dot does not match a line end, so (.|\n)* carries the pattern across lines. It also
    // fixes the order in which the options are listed.
    const QString help = "^Usage: kestrova \\[options\\]\\n(.|\\n)*--help(.|\\n)*--version"
                         "(.|\\n)*--background(.|\\n)*--stop-tracking(.|\\n)*--service";

    // Answered without a display: a console without a desktop has to get its version and help too.
    QTest::newRow("--version without a display")
        << QStringList { "--version" } << none << false << 0 << version << "";
    QTest::newRow("-v") << QStringList { "-v" } << x11 << false << 0 << version << "";
    QTest::newRow("--help without a display")
        << QStringList { "--help" } << none << false << 0 << help << "";
    QTest::newRow("-h") << QStringList { "-h" } << x11 << false << 0 << help << "";
    QTest::newRow("unknown long option")
        << QStringList { "--bogus" } << x11 << false << 2 << ""
        << "^kestrova: unknown option '--bogus' \\(see 'kestrova --help'\\)\\n$";
    QTest::newRow("unknown short option") << QStringList { "-x" } << x11 << false << 2 << ""
                                          << "^kestrova: unknown option '-x' ";
    // The message names the option alone, without the "=3" behind it.
    QTest::newRow("unknown option with a value")
        << QStringList { "--bogus=3" } << x11 << false << 2 << ""
        << "'--bogus' ";
    // The help is not printed when another argument is wrong, even if --help comes first.
    QTest::newRow("an error wins over help")
        << QStringList { "--help", "--bogus" } << none << false << 2 << ""
        << "'--bogus'";
    QTest::newRow("stray argument") << QStringList { "list.txt" } << x11 << false << 2 << ""
                                    << "^kestrova: unexpected argument 'list.txt' ";
    // Qt would take the next argument as the value, and there is none, so this counts as a wrong
    // command line although the option is known.
    QTest::newRow("Qt option without its value")
        << QStringList { "-platform" } << x11 << false << 2 << ""
        << "^kestrova: .*platform";
    QTest::newRow("no display") << none << none << false << 1 << ""
                                << "^kestrova: no display available .*\\n$";
    QTest::newRow("X11 display") << none << x11 << true << 0 << ""
                                 << "";
    QTest::newRow("--background") << QStringList { "--background" } << x11 << true << 0 << ""
                                  << "";
    QTest::newRow("two ways to start")
        << QStringList { "--background", "--stop-tracking" } << x11 << false << 2 << ""
        << "^kestrova: --background, --stop-tracking and --service exclude each other ";
    QTest::newRow("--background without a display")
        << QStringList { "--background" } << none << false << 1 << ""
        << "^kestrova: no display available ";
    // The word fusion is the value of -style and must not be taken for a stray argument.
    QTest::newRow("Qt's style option is left to Qt")
        << QStringList { "-style", "fusion", "-reverse" } << x11 << true << 0 << ""
        << "";
    // The offscreen platform draws without a server, so an empty environment is enough.
    QTest::newRow("-platform offscreen needs no display")
        << QStringList { "-platform", "offscreen" } << none << true << 0 << ""
        << "";
    // The option outranks the variable: offscreen alone would have let the program start.
    QTest::newRow("-platform=xcb without DISPLAY")
        << QStringList { "-platform=xcb" } << QStringList { "QT_QPA_PLATFORM=offscreen" } << false
        << 1 << ""
        << "'xcb'";
    QTest::newRow("-display reaches X11")
        << QStringList { "-display", x11Display } << none << true << 0 << ""
        << "";
    QTest::newRow("DISPLAY where nothing answers")
        << none << QStringList { "DISPLAY=" + deadDisplay } << false << 1 << ""
        << "^kestrova: no display available \\(nothing answers at DISPLAY=" + deadDisplay
            + "\\)\\n$";
    // DISPLAY names a server that answers, yet the option comes first, so the start is refused.
    QTest::newRow("-display where nothing answers")
        << QStringList { "-display", deadDisplay } << x11 << false << 1 << ""
        << "at -display " + deadDisplay;
}

void TstCommandLine::decide()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(bool, start);
    QFETCH(int, exitCode);
    QFETCH(QString, outPattern);
    QFETCH(QString, errPattern);

    // The program's own name goes first, as in argv.
    const CommandLine::Outcome outcome
        = CommandLine::decide(QStringList { "kestrova" } + arguments, environmentOf(environment));
    QCOMPARE(outcome.start, start);
    QCOMPARE(outcome.exitCode, exitCode);
    if (outPattern.isEmpty())
        QCOMPARE(outcome.out, QString());
    else
        QVERIFY2(outcome.out.contains(QRegularExpression(outPattern)), qPrintable(outcome.out));
    if (errPattern.isEmpty()) {
        QCOMPARE(outcome.err, QString());
    } else {
        // Patterns without an anchor look for a part of the message; those with ^ also fix its
        // start.
        QVERIFY2(outcome.err.contains(QRegularExpression(errPattern)), qPrintable(outcome.err));
        // One line, ended.
        QCOMPARE(outcome.err.count('\n'), 1);
        QVERIFY(outcome.err.endsWith('\n'));
    }
}

void TstCommandLine::launchFollowsTheOption_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("launch");
    QTest::newRow("none") << QStringList() << int(CommandLine::Launch::Window);
    QTest::newRow("--background") << QStringList { "--background" }
                                  << int(CommandLine::Launch::Background);
    QTest::newRow("--stop-tracking")
        << QStringList { "--stop-tracking" } << int(CommandLine::Launch::StopTracking);
    QTest::newRow("--service") << QStringList { "--service" } << int(CommandLine::Launch::Service);
    QTest::newRow("beside Qt's options") << QStringList { "-style", "fusion", "--background" }
                                         << int(CommandLine::Launch::Background);
}

void TstCommandLine::launchFollowsTheOption()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, launch);
    // The offscreen platform takes the display check out of play, so the empty environment does
    // not end in an error and the launch kind can be looked at.
    const CommandLine::Outcome outcome = CommandLine::decide(
        QStringList { "kestrova", "-platform", "offscreen" } + arguments, environmentOf({}));
    QVERIFY2(outcome.start, qPrintable(outcome.err));
    QCOMPARE(int(outcome.launch), launch);
}

// The columns are the value of -platform, the value of -display and the environment; an empty
// string in one of the first two means that the option was not given.
void TstCommandLine::missingDisplay_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("reachable");

    const QString x = "DISPLAY=" + x11Display;
    const QString deadX = "DISPLAY=" + deadDisplay;
    QTest::newRow("nothing") << ""
                             << "" << QStringList() << false;
    QTest::newRow("DISPLAY") << ""
                             << "" << QStringList { x } << true;
    QTest::newRow("WAYLAND_DISPLAY") << ""
                                     << "" << wayland << true;
    QTest::newRow("-display") << "" << x11Display << QStringList() << true;
    // A display named by the option is not backed up by the variable: DISPLAY answers here, and
    // the result is still a refusal.
    QTest::newRow("-display beats DISPLAY") << "" << deadDisplay << QStringList { x } << false;
    // A variable that is set but empty counts as no display.
    QTest::newRow("empty DISPLAY") << ""
                                   << "" << QStringList { "DISPLAY=" } << false;
    // With no platform asked for, one display that answers is enough, whichever kind it is.
    QTest::newRow("dead DISPLAY, live Wayland") << ""
                                                << "" << wayland + QStringList { deadX } << true;
    // Once a platform is asked for, only its own kind of display counts; the row after this is the
    // mirror image.
    QTest::newRow("xcb asked, only Wayland there")
        << ""
        << "" << wayland + QStringList { "QT_QPA_PLATFORM=xcb" } << false;
    QTest::newRow("wayland asked, only X11 there")
        << ""
        << "" << QStringList { "QT_QPA_PLATFORM=wayland", x } << false;
    // A variant of the Wayland plugin needs the same socket as plain wayland.
    QTest::newRow("wayland-egl") << ""
                                 << "" << wayland + QStringList { "QT_QPA_PLATFORM=wayland-egl" }
                                 << true;
    // The names between semicolons are alternatives, so it is enough when one of them finds its
    // display. In the next row neither does.
    QTest::newRow("fallback list reaches X11")
        << ""
        << "" << QStringList { "QT_QPA_PLATFORM=wayland;xcb", x } << true;
    QTest::newRow("fallback list reaches nothing")
        << ""
        << "" << QStringList { "QT_QPA_PLATFORM=wayland;xcb", deadX } << false;
    // What follows the colon are options for the plugin and not part of the platform's name.
    QTest::newRow("platform options")
        << ""
        << "" << QStringList { "QT_QPA_PLATFORM=xcb:nomousegrab", x } << true;
    QTest::newRow("offscreen") << ""
                               << "" << QStringList { "QT_QPA_PLATFORM=offscreen" } << true;
    QTest::newRow("-platform beats the environment")
        << "xcb"
        << "" << QStringList { "QT_QPA_PLATFORM=offscreen" } << false;
    QTest::newRow("-platform offscreen beats xcb")
        << "offscreen"
        << "" << QStringList { "QT_QPA_PLATFORM=xcb" } << true;
}

void TstCommandLine::missingDisplay()
{
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QStringList, environment);
    QFETCH(bool, reachable);

    // An empty answer means that a display was reached; otherwise the text is the message for the
    // user.
    const QString reason
        = CommandLine::missingDisplay(platform, display, environmentOf(environment));
    QCOMPARE(reason.isEmpty(), reachable);
    if (!reachable) {
        QVERIFY2(reason.startsWith("kestrova: no display available"), qPrintable(reason));
        // The reason comes without a line end, while the message that decide gives ends in exactly
        // one.
        QVERIFY(!reason.contains('\n'));
    }
}

void TstCommandLine::waylandDefaultSocketCounts()
{
    // A compositor that did not export WAYLAND_DISPLAY still listens on wayland-0; a file left
    // there by one that is gone does not count.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Only the runtime directory is set, so the socket's name has to come from the default.
    const QProcessEnvironment environment = environmentOf({ "XDG_RUNTIME_DIR=" + dir.path() });
    QVERIFY(!CommandLine::missingDisplay({}, {}, environment).isEmpty());
    QLocalServer server;
    QVERIFY(server.listen(dir.filePath("wayland-0")));
    QCOMPARE(CommandLine::missingDisplay({}, {}, environment), QString());
    // Closing the server takes its socket file away, so the plain file written next stands in for
    // one left behind. It exists under the right name, but no connection to it succeeds.
    server.close();
    QFile stale(dir.filePath("wayland-0"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();
    QVERIFY(!CommandLine::missingDisplay({}, {}, environment).isEmpty());
}

// Each form of a display's name reaches the server it names, and nothing else.
void TstCommandLine::displayIsAskedNotRead_data()
{
    // Unlike missingDisplay_data, this table fixes the whole text inside the brackets, which names
    // the variables that were tried and their values.
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("reason");

    const QString number = x11Display.mid(1);
    QTest::newRow(":N") << "" << QStringList { "DISPLAY=" + x11Display } << true << "";
    // The part after the dot selects a screen of the same server, so ":900.0" has to reach the
    // socket of ":900".
    QTest::newRow(":N.screen") << "" << QStringList { "DISPLAY=" + x11Display + ".0" } << true
                               << "";
    QTest::newRow("unix:N") << "" << QStringList { "DISPLAY=unix" + x11Display } << true << "";
    QTest::newRow("dead :N") << "" << QStringList { "DISPLAY=" + deadDisplay } << false
                             << "nothing answers at DISPLAY=" + deadDisplay;
    // With both variables set and both dead, the message lists the two, DISPLAY first.
    QTest::newRow("dead display, dead socket")
        << ""
        << QStringList { "DISPLAY=" + deadDisplay, "WAYLAND_DISPLAY=no-such-socket",
                         "XDG_RUNTIME_DIR=" + runtime.path() }
        << false
        << "nothing answers at DISPLAY=" + deadDisplay + ", WAYLAND_DISPLAY=no-such-socket";
    QTest::newRow("no such Wayland socket")
        << ""
        << QStringList { "WAYLAND_DISPLAY=no-such-socket", "XDG_RUNTIME_DIR=" + runtime.path() }
        << false << "nothing answers at WAYLAND_DISPLAY=no-such-socket";
    // A full path stands for itself, so XDG_RUNTIME_DIR is not needed.
    QTest::newRow("Wayland socket by full path")
        << "wayland" << QStringList { "WAYLAND_DISPLAY=" + runtime.filePath("wayland-7") } << true
        << "";
    // The live socket has this very name, but without a directory to look in there is no path to
    // it.
    QTest::newRow("relative Wayland name without a runtime directory")
        << "wayland" << QStringList { "WAYLAND_DISPLAY=wayland-7" } << false
        << "nothing answers at WAYLAND_DISPLAY=wayland-7";
    QTest::newRow("garbage DISPLAY") << "" << QStringList { "DISPLAY=nonsense" } << false
                                     << "nothing answers at DISPLAY=nonsense";
}

void TstCommandLine::displayIsAskedNotRead()
{
    QFETCH(QString, platform);
    QFETCH(QStringList, environment);
    QFETCH(bool, reachable);
    QFETCH(QString, reason);
    const QString said = CommandLine::missingDisplay(platform, {}, environmentOf(environment));
    QCOMPARE(said.isEmpty(), reachable);
    if (!reachable)
        QCOMPARE(said, "kestrova: no display available (" + reason + ")");
}

// X11 over TCP, as ssh forwards it ("localhost:10.0"): port 6000 + the display number.
void TstCommandLine::x11OverTcp()
{
    QTcpServer server;
    // Above the numbers of the fake local display.
    int number = 1000;
    // Display 1000 means port 7000. A port already taken moves on to the next number, up to
    // display 1099 at port 7099, and the display's name is then built from the number that worked.
    while (number < 1100 && !server.listen(QHostAddress::LocalHost, quint16(6000 + number)))
        ++number;
    QVERIFY(server.isListening());
    const QString display = QStringLiteral("127.0.0.1:%1.0").arg(number);
    QCOMPARE(CommandLine::missingDisplay({}, display, {}), QString());
    // The "tcp/" in front asks for the same connection explicitly.
    QCOMPARE(CommandLine::missingDisplay({}, "tcp/" + display, {}), QString());
    // The local socket of that number is another server: "unix:" never goes over TCP.
    QVERIFY(!CommandLine::missingDisplay({}, QStringLiteral("unix:%1").arg(number), {}).isEmpty());
    server.close();
    // The same name is refused once the server is gone, so the successes above came from the
    // connection and not from the look of the name.
    QVERIFY(!CommandLine::missingDisplay({}, display, {}).isEmpty());
}

// An empty out means here that standard output is not compared, as for the long help text; an
// empty errPattern does demand a silent standard error.
void TstCommandLine::programEndsBeforeTouchingAnything_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("errPattern");
    const QStringList none;

    QTest::newRow("--version") << QStringList { "--version" } << none << 0
                               << "kestrova " KESTROVA_VERSION "\n"
                               << "";
    QTest::newRow("--help") << QStringList { "--help" } << none << 0 << ""
                            << "";
    QTest::newRow("unknown option") << QStringList { "--frobnicate" } << none << 2 << ""
                                    << "^kestrova: unknown option '--frobnicate' .*\\n$";
    QTest::newRow("no display") << QStringList() << none << 1 << ""
                                << "^kestrova: no display available .*\\n$";
    // Qt's platform plugin would abort on these with several lines and exit code 134.
    QTest::newRow("X11 display where no server runs")
        << QStringList() << QStringList { "DISPLAY=" + deadDisplay } << 1 << ""
        << "^kestrova: no display available \\(nothing answers at DISPLAY=" + deadDisplay
            + "\\)\\n$";
    QTest::newRow("Wayland socket that does not exist")
        << QStringList() << QStringList { "WAYLAND_DISPLAY=no-such-socket" } << 1 << ""
        << "^kestrova: no display available \\(nothing answers at "
           "WAYLAND_DISPLAY=no-such-socket\\)\\n$";
}

void TstCommandLine::programEndsBeforeTouchingAnything()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, errPattern);

    home.wipe();
    QProcessEnvironment start = bareEnvironment();
    // The row's pairs are added to the bare environment, which is otherwise without a display.
    for (const QString &pair : environment)
        start.insert(pair.section('=', 0, 0), pair.section('=', 1));
    // The listing is taken after the wipe and compared again at the end, hidden entries included,
    // so a settings folder whose name starts with a dot would be noticed too.
    const QStringList before
        = QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QProcess program;
    program.setProcessEnvironment(start);
    program.start(KESTROVA_PROGRAM, arguments);
    // A program that wrongly opens a window would keep running; the limit of 30 seconds turns that
    // into a failure.
    QVERIFY2(program.waitForFinished(30000), "the program did not end");
    const QString stdOut = QString::fromUtf8(program.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(program.readAllStandardError());

    // Ends by itself with the code given, not by Qt's abort.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    if (!out.isEmpty())
        QCOMPARE(stdOut, out);
    if (errPattern.isEmpty())
        QCOMPARE(stdErr, QString());
    else
        QVERIFY2(stdErr.contains(QRegularExpression(errPattern)), qPrintable(stdErr));
    // The rest of the help text is covered by decide_data; here it matters that it reaches
    // standard output and begins as it should.
    if (arguments == QStringList { "--help" })
        QVERIFY2(stdOut.startsWith("Usage: kestrova [options]\n"), qPrintable(stdOut));

    // No database, no settings file.
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             before);
    QVERIFY(!QFileInfo::exists(home.path() + "/.kestrova"));
}

void TstCommandLine::programSpeaksTheSystemsLanguage()
{
    // The file name is appended directly, so the directory has to end in a slash. Without the
    // translation there is nothing to compare with, and the test is skipped rather than failed.
    if (!QFile::exists(KestrovaData::directory() + "kestrova_ru.qm"))
        QSKIP("the Russian translation is not built into the data directory");
    // The translation itself says what a Russian user reads.
    QTranslator translator;
    QVERIFY(translator.load(KestrovaData::directory() + "kestrova_ru.qm"));
    // The English text is the key under which the translation is stored, so it has to match the
    // program's source text letter for letter.
    const QString usage = translator.translate("CommandLine", "Usage: kestrova [options]");
    const QString noDisplay = translator.translate(
        "CommandLine", "no display available (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    // translate gives an empty string for a text it does not know. That must fail here, at the
    // missing translation, and not later as a puzzling mismatch of the output.
    QVERIFY(!usage.isEmpty());
    QVERIFY(!noDisplay.isEmpty());

    QProcessEnvironment environment = bareEnvironment();
    // Takes the place of the C.UTF-8 that bareEnvironment has set; nothing else tells the program
    // its language.
    environment.insert("LC_ALL", "ru_RU.UTF-8");
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(KESTROVA_PROGRAM, { "--help" });
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(QString::fromUtf8(program.readAllStandardOutput()).startsWith(usage + "\n"));

    // The same QProcess may be started again once it has finished, and it keeps its environment.
    // Without arguments and without a display the program ends with its translated error.
    program.start(KESTROVA_PROGRAM, {});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()), "kestrova: " + noDisplay + "\n");
}

void TstCommandLine::applicationIdMatchesTheDesktopFiles()
{
    // Sets the desktop file name and the version on the running test application, and the next
    // lines read them back.
    CommandLine::identifyApplication();
    const QString id = CommandLine::applicationId();
    QCOMPARE(QGuiApplication::desktopFileName(), id);
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral(KESTROVA_VERSION));
    // The tile cache's path hangs on the application name: it stays the executable's.
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("tst_commandline"));

    // A compositor finds the entry by the desktop file name, the icon by the entry's Icon key,
    // the software centre the entry by the metainfo's launchable.
    const QString resources = KESTROVA_SOURCE_DIR "/resources/";
    QFile desktop(resources + id + ".desktop");
    QVERIFY2(desktop.open(QIODevice::ReadOnly), qPrintable(desktop.fileName()));
    const QString entry = QString::fromUtf8(desktop.readAll());
    // With MultilineOption ^ and $ match at line ends, so the Icon key must fill a line of its own
    // anywhere in the file. The id is escaped because a dot in it would otherwise match any
    // character.
    QVERIFY(entry.contains(QRegularExpression("^Icon=" + QRegularExpression::escape(id) + "$",
                                              QRegularExpression::MultilineOption)));
    QVERIFY(QFile::exists(resources + id + ".svg"));
    QFile metainfo(resources + id + ".metainfo.xml");
    QVERIFY(metainfo.open(QIODevice::ReadOnly));
    const QString component = QString::fromUtf8(metainfo.readAll());
    QVERIFY(component.contains("<id>" + id + "</id>"));
    QVERIFY(component.contains("<launchable type=\"desktop-id\">" + id + ".desktop</launchable>"));
    QVERIFY(component.contains("<project_license>GPL-3.0-or-later</project_license>"));
}

// Closed at once, the probe would leave a bare X server without clients, and it would reset
// just as Qt connects.
void TstCommandLine::x11ProbeHoldsItsConnectionUntilReleased()
{
    // What the peer of a connection sees now: 1 it is open and quiet, 0 it was closed.
    const auto state = [](int peer) {
        char byte;
        pollfd waiting = { peer, POLLIN, 200 };
        // A poll that times out after 200 ms has seen neither data nor a hang-up, which is what an
        // open and quiet connection looks like.
        if (::poll(&waiting, 1, 200) == 0)
            return 1;
        // recv gives 0 when the other end has closed in order. Data or an error yields -1, which
        // equals neither of the expected values; MSG_DONTWAIT keeps the call from blocking.
        return ::recv(peer, &byte, 1, MSG_DONTWAIT) == 0 ? 0 : -1;
    };
    // The tests before this one have probed the same server, and accepted would otherwise return
    // one of their connections instead of the one made next.
    x11.dropWaiting();
    QVERIFY(DisplayProbe::x11Reachable(x11Display));
    const int first = x11.accepted();
    QVERIFY(first >= 0);
    QCOMPARE(state(first), 1);
    // A second probe holds its own and lets the first go: one connection at most.
    QVERIFY(DisplayProbe::x11Reachable(x11Display));
    const int second = x11.accepted();
    QVERIFY(second >= 0);
    // The first connection is closed by the second probe and not by a timer, so the order matters:
    // the second has to be accepted before the first is looked at.
    QCOMPARE(state(first), 0);
    QCOMPARE(state(second), 1);
    DisplayProbe::releaseHeld();
    // A start that is done with the display has to release the connection itself; until then it
    // stays open, as the line before showed.
    QCOMPARE(state(second), 0);
    ::close(first);
    ::close(second);
    // A Wayland compositor does not reset: its probe is closed at once.
    QVERIFY(DisplayProbe::waylandReachable(environmentOf(wayland)));
    QVERIFY(compositor.waitForNewConnection(1000));
    QLocalSocket *peer = compositor.nextPendingConnection();
    QVERIFY(peer);
    // A QLocalSocket learns of the hang-up through the event loop, so the state is asked
    // repeatedly while events run instead of just once.
    QTRY_COMPARE(peer->state(), QLocalSocket::UnconnectedState);
    delete peer;
}

KESTROVA_TEST_MAIN(TstCommandLine)
#include "tst_commandline.moc"
