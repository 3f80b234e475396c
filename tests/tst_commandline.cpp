// The command line and the display check that run before any window exists, and the name the
// program gives itself for the desktop.
#include "commandline.h"
#include "datadir.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTranslator>

class TstCommandLine : public QObject
{
    Q_OBJECT

public:
    explicit TstCommandLine(TestHome &home)
        : home(home)
    {
    }

private slots:
    void decide_data();
    void decide();
    void missingDisplay_data();
    void missingDisplay();
    void waylandDefaultSocketCounts();
    void programEndsBeforeTouchingAnything_data();
    void programEndsBeforeTouchingAnything();
    void programSpeaksTheSystemsLanguage();
    void applicationIdMatchesTheDesktopFiles();

private:
    static QProcessEnvironment environmentOf(const QStringList &pairs);
    QProcessEnvironment bareEnvironment() const;
    TestHome &home;
};

QProcessEnvironment TstCommandLine::environmentOf(const QStringList &pairs)
{
    QProcessEnvironment environment;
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
        if (name == "PATH" || name.startsWith("XDG_") || name.endsWith("SAN_OPTIONS"))
            environment.insert(name, system.value(name));
    }
    environment.insert("HOME", home.path());
    environment.insert("LC_ALL", "C.UTF-8");
    return environment;
}

void TstCommandLine::decide_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("start");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("outPattern");
    QTest::addColumn<QString>("errPattern");

    const QStringList none;
    const QStringList x11 { "DISPLAY=:0" };
    const QString version = "^kestrova " KESTROVA_VERSION "\\n$";
    const QString help = "^Usage: kestrova \\[options\\]\\n(.|\\n)*--help(.|\\n)*--version";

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
    QTest::newRow("unknown option with a value")
        << QStringList { "--bogus=3" } << x11 << false << 2 << ""
        << "'--bogus' ";
    QTest::newRow("an error wins over help")
        << QStringList { "--help", "--bogus" } << none << false << 2 << ""
        << "'--bogus'";
    QTest::newRow("stray argument") << QStringList { "list.txt" } << x11 << false << 2 << ""
                                    << "^kestrova: unexpected argument 'list.txt' ";
    QTest::newRow("Qt option without its value")
        << QStringList { "-platform" } << x11 << false << 2 << ""
        << "^kestrova: .*platform";
    QTest::newRow("no display") << none << none << false << 1 << ""
                                << "^kestrova: no display available .*\\n$";
    QTest::newRow("X11 display") << none << x11 << true << 0 << ""
                                 << "";
    QTest::newRow("Qt's style option is left to Qt")
        << QStringList { "-style", "fusion", "-reverse" } << x11 << true << 0 << ""
        << "";
    QTest::newRow("-platform offscreen needs no display")
        << QStringList { "-platform", "offscreen" } << none << true << 0 << ""
        << "";
    QTest::newRow("-platform=xcb without DISPLAY")
        << QStringList { "-platform=xcb" } << QStringList { "QT_QPA_PLATFORM=offscreen" } << false
        << 1 << ""
        << "'xcb'";
    QTest::newRow("-display reaches X11")
        << QStringList { "-display", ":3" } << none << true << 0 << ""
        << "";
}

void TstCommandLine::decide()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(bool, start);
    QFETCH(int, exitCode);
    QFETCH(QString, outPattern);
    QFETCH(QString, errPattern);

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
        QVERIFY2(outcome.err.contains(QRegularExpression(errPattern)), qPrintable(outcome.err));
        // One line, ended.
        QCOMPARE(outcome.err.count('\n'), 1);
        QVERIFY(outcome.err.endsWith('\n'));
    }
}

void TstCommandLine::missingDisplay_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("reachable");

    QTest::newRow("nothing") << ""
                             << "" << QStringList() << false;
    QTest::newRow("DISPLAY") << ""
                             << "" << QStringList { "DISPLAY=:1" } << true;
    QTest::newRow("WAYLAND_DISPLAY") << ""
                                     << "" << QStringList { "WAYLAND_DISPLAY=wayland-1" } << true;
    QTest::newRow("-display") << ""
                              << ":2" << QStringList() << true;
    QTest::newRow("empty DISPLAY") << ""
                                   << "" << QStringList { "DISPLAY=" } << false;
    QTest::newRow("xcb asked, only Wayland there")
        << ""
        << "" << QStringList { "QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=wayland-0" } << false;
    QTest::newRow("wayland asked, only X11 there")
        << ""
        << "" << QStringList { "QT_QPA_PLATFORM=wayland", "DISPLAY=:0" } << false;
    QTest::newRow("wayland-egl") << ""
                                 << ""
                                 << QStringList { "QT_QPA_PLATFORM=wayland-egl",
                                                  "WAYLAND_DISPLAY=wayland-0" }
                                 << true;
    QTest::newRow("fallback list reaches X11")
        << ""
        << "" << QStringList { "QT_QPA_PLATFORM=wayland;xcb", "DISPLAY=:0" } << true;
    QTest::newRow("fallback list reaches nothing")
        << ""
        << "" << QStringList { "QT_QPA_PLATFORM=wayland;xcb" } << false;
    QTest::newRow("platform options")
        << ""
        << "" << QStringList { "QT_QPA_PLATFORM=xcb:nomousegrab", "DISPLAY=:0" } << true;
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

    const QString reason
        = CommandLine::missingDisplay(platform, display, environmentOf(environment));
    QCOMPARE(reason.isEmpty(), reachable);
    if (!reachable) {
        QVERIFY2(reason.startsWith("kestrova: no display available"), qPrintable(reason));
        QVERIFY(!reason.contains('\n'));
    }
}

void TstCommandLine::waylandDefaultSocketCounts()
{
    // A compositor that did not export WAYLAND_DISPLAY still listens on wayland-0.
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    const QProcessEnvironment environment = environmentOf({ "XDG_RUNTIME_DIR=" + runtime.path() });
    QVERIFY(!CommandLine::missingDisplay({}, {}, environment).isEmpty());
    QFile socket(runtime.path() + "/wayland-0");
    QVERIFY(socket.open(QIODevice::WriteOnly));
    socket.close();
    QCOMPARE(CommandLine::missingDisplay({}, {}, environment), QString());
}

void TstCommandLine::programEndsBeforeTouchingAnything_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("errPattern");

    QTest::newRow("--version") << QStringList { "--version" } << 0
                               << "kestrova " KESTROVA_VERSION "\n"
                               << "";
    QTest::newRow("--help") << QStringList { "--help" } << 0 << ""
                            << "";
    QTest::newRow("unknown option") << QStringList { "--frobnicate" } << 2 << ""
                                    << "^kestrova: unknown option '--frobnicate' .*\\n$";
    QTest::newRow("no display") << QStringList() << 1 << ""
                                << "^kestrova: no display available .*\\n$";
}

void TstCommandLine::programEndsBeforeTouchingAnything()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, errPattern);

    home.wipe();
    const QStringList before
        = QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QProcess program;
    program.setProcessEnvironment(bareEnvironment());
    program.start(KESTROVA_PROGRAM, arguments);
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
    if (arguments == QStringList { "--help" })
        QVERIFY2(stdOut.startsWith("Usage: kestrova [options]\n"), qPrintable(stdOut));

    // No database, no settings file.
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             before);
    QVERIFY(!QFileInfo::exists(home.path() + "/.kestrova"));
}

void TstCommandLine::programSpeaksTheSystemsLanguage()
{
    if (!QFile::exists(KestrovaData::directory() + "kestrova_ru.qm"))
        QSKIP("the Russian translation is not built into the data directory");
    // The translation itself says what a Russian user reads.
    QTranslator translator;
    QVERIFY(translator.load(KestrovaData::directory() + "kestrova_ru.qm"));
    const QString usage = translator.translate("CommandLine", "Usage: kestrova [options]");
    const QString noDisplay = translator.translate(
        "CommandLine", "no display available (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    QVERIFY(!usage.isEmpty());
    QVERIFY(!noDisplay.isEmpty());

    QProcessEnvironment environment = bareEnvironment();
    environment.insert("LC_ALL", "ru_RU.UTF-8");
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(KESTROVA_PROGRAM, { "--help" });
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(QString::fromUtf8(program.readAllStandardOutput()).startsWith(usage + "\n"));

    program.start(KESTROVA_PROGRAM, {});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()), "kestrova: " + noDisplay + "\n");
}

void TstCommandLine::applicationIdMatchesTheDesktopFiles()
{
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

KESTROVA_TEST_MAIN(TstCommandLine)
#include "tst_commandline.moc"
