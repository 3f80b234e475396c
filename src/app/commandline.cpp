/*
 * Turns the arguments and the environment into an Outcome before any application object exists:
 * start or not, how, and what to print. decideAtStart() gathers the arguments and an optional
 * translator and hands them to decide(), which parses, answers help and version, rejects wrong
 * use, and last asks missingDisplay() whether a display server answers. Errors go through
 * ending(), with code 2 for wrong use and 1 for no display. identifyApplication() stands apart
 * from this path and is for the time when the application object exists.
 */
#include "commandline.h"

#include "datadir.h"
#include "displayprobe.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QTranslator>

#include <optional>

namespace CommandLine {

namespace {

// Must stay equal to the first argument of the QT_TRANSLATE_NOOP marks below. The marks only let
// the texts be collected under that context; the lookup itself uses this constant.
const char context[] = "CommandLine";

// No application object exists yet, so no translator can be installed; the texts are looked
// up in the given one directly.
QString text(const QTranslator *translator, const char *source)
{
    if (translator) {
        const QString translated = translator->translate(context, source);
        // An empty result means the translator has no entry, so a partly translated file shows
        // English for the rest.
        if (!translated.isEmpty())
            return translated;
    }
    return QString::fromUtf8(source);
}

// Qt's own options, left in the arguments for QApplication to take.
const char *const qtValueOptions[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "qmljsdebugger",
};
// Kept apart from the options with a value, because those take the next argument with them. If
// "style" stood here, "-style fusion" would leave "fusion" over and decide() would reject it as an
// unexpected argument.
const char *const qtFlagOptions[] = { "reverse", "widgetcount", "nograb", "dograb", "sync" };

// The argument the user typed for an option Qt reports by bare name.
QString typedOption(const QStringList &arguments, const QString &name)
{
    // Starts at 1 to pass over the program's name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString argument = arguments.at(i);
        // After a bare "--" the rest are positional arguments, even those that begin with a dash.
        if (argument == QLatin1String("--"))
            break;
        if (!argument.startsWith(QLatin1Char('-')))
            continue;
        QString bare = argument;
        while (bare.startsWith(QLatin1Char('-')))
            bare.remove(0, 1);
        // Cuts off a value for the comparison: "--colour=red" becomes "colour=red", then "colour",
        // and the function returns "--colour" with the dashes as typed.
        bare = bare.section(QLatin1Char('='), 0, 0);
        if (bare == name)
            return argument.section(QLatin1Char('='), 0, 0);
    }
    return QStringLiteral("--") + name;
}

// Option names and their padding stay outside the translated texts, so the columns line up in any
// language. A new option needs a line here as well as an addOption() in decide().
QString helpText(const QTranslator *translator)
{
    const QString nl = QStringLiteral("\n");
    return text(translator, QT_TRANSLATE_NOOP("CommandLine", "Usage: kestrova [options]")) + nl
        + text(translator,
               QT_TRANSLATE_NOOP("CommandLine",
                                 "Shopping lists, stores and reminders near the stores you need."))
        + nl + nl + text(translator, QT_TRANSLATE_NOOP("CommandLine", "Options:")) + nl
        + QStringLiteral("  -h, --help       ")
        + text(translator, QT_TRANSLATE_NOOP("CommandLine", "Show this help and exit.")) + nl
        + QStringLiteral("  -v, --version    ")
        + text(translator, QT_TRANSLATE_NOOP("CommandLine", "Show the version and exit.")) + nl
        + QStringLiteral("  --background     ")
        + text(translator,
               QT_TRANSLATE_NOOP("CommandLine",
                                 "Start without the window and track all stores, with an icon "
                                 "or a notification to show it runs."))
        + nl + QStringLiteral("  --stop-tracking  ")
        + text(translator,
               QT_TRANSLATE_NOOP("CommandLine", "Stop tracking in the running Kestrova."))
        + nl + QStringLiteral("  --service        ")
        + text(translator,
               QT_TRANSLATE_NOOP("CommandLine",
                                 "Started by D-Bus: wait for the desktop to say what to show."))
        + nl + nl
        + text(translator,
               QT_TRANSLATE_NOOP("CommandLine",
                                 "Qt's own options, such as -platform and -style, are passed on "
                                 "to Qt."))
        + nl;
}

// Adds the line end itself, so callers pass their text without one.
Outcome ending(int code, const QString &err)
{
    Outcome outcome;
    outcome.start = false;
    outcome.exitCode = code;
    outcome.err = err + QLatin1Char('\n');
    return outcome;
}

} // namespace

QString applicationId()
{
    return QStringLiteral("org.orvell.Kestrova");
}

void identifyApplication()
{
    // Lets Wayland compositors and geoclue match the window to its desktop entry.
    QGuiApplication::setDesktopFileName(applicationId());
    // The macro has to be a string literal, since decide() also joins it with its neighbours at
    // compile time.
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTROVA_VERSION));
}

// The order of the checks decides who wins. An unknown option is an error even beside --help,
// while "--help extra" still prints the help, because positional arguments are looked at later.
// The display comes last, so help, version and usage errors work without one.
Outcome decide(const QStringList &arguments, const QProcessEnvironment &environment,
               const QTranslator *translator)
{
    QCommandLineParser parser;
    // Qt's options come with one dash (-platform, -style); they must not read as -p -l -a ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList { QStringLiteral("h"), QStringLiteral("help") });
    const QCommandLineOption version(
        QStringList { QStringLiteral("v"), QStringLiteral("version") });
    const QCommandLineOption background(QStringLiteral("background"));
    const QCommandLineOption stopTracking(QStringLiteral("stop-tracking"));
    const QCommandLineOption service(QStringLiteral("service"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(background);
    parser.addOption(stopTracking);
    parser.addOption(service);
    // The value name is what makes the parser expect a value, either as the next argument or after
    // "=".
    for (const char *name : qtValueOptions)
        parser.addOption(
            QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
    for (const char *name : qtFlagOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name)));

    const QString usageHint
        = text(translator, QT_TRANSLATE_NOOP("CommandLine", "(see 'kestrova --help')"));
    // parse() only reports a failure; process() would print and end the program by itself, leaving
    // no Outcome to return.
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return ending(
                2,
                QStringLiteral("kestrova: ")
                    + text(translator, QT_TRANSLATE_NOOP("CommandLine", "unknown option '%1'"))
                          .arg(typedOption(arguments, unknown.constFirst()))
                    + QLatin1Char(' ') + usageHint);
        // Reached for failures other than an unknown name, such as a missing value or
        // "--background=1", where a flag is given one. The wording is Qt's own.
        return ending(
            2, QStringLiteral("kestrova: ") + parser.errorText() + QLatin1Char(' ') + usageHint);
    }
    if (parser.isSet(help)) {
        Outcome outcome;
        outcome.start = false;
        outcome.out = helpText(translator);
        return outcome;
    }
    if (parser.isSet(version)) {
        Outcome outcome;
        outcome.start = false;
        outcome.out = QStringLiteral("kestrova " KESTROVA_VERSION "\n");
        return outcome;
    }
    const QStringList positional = parser.positionalArguments();
    if (!positional.isEmpty())
        return ending(
            2,
            QStringLiteral("kestrova: ")
                + text(translator, QT_TRANSLATE_NOOP("CommandLine", "unexpected argument '%1'"))
                      .arg(positional.constFirst())
                + QLatin1Char(' ') + usageHint);

    Outcome outcome;
    // Counts the options present as 0 or 1 each: --background with --service gives 2 and is
    // refused, while 0 leaves the default Launch::Window.
    const int launchOptions = int(parser.isSet(background)) + int(parser.isSet(stopTracking))
        + int(parser.isSet(service));
    if (launchOptions > 1)
        return ending(2,
                      QStringLiteral("kestrova: ")
                          + text(translator,
                                 QT_TRANSLATE_NOOP("CommandLine",
                                                   "--background, --stop-tracking and --service "
                                                   "exclude each other"))
                          + QLatin1Char(' ') + usageHint);
    if (parser.isSet(background))
        outcome.launch = Launch::Background;
    else if (parser.isSet(stopTracking))
        outcome.launch = Launch::StopTracking;
    else if (parser.isSet(service))
        outcome.launch = Launch::Service;

    // Asked for every kind of launch, --stop-tracking and --service included.
    const QString noDisplay
        = missingDisplay(parser.value(QStringLiteral("platform")),
                         parser.value(QStringLiteral("display")), environment, translator);
    if (!noDisplay.isEmpty())
        return ending(1, noDisplay);
    return outcome;
}

QString missingDisplay(const QString &platform, const QString &display,
                       const QProcessEnvironment &environment, const QTranslator *translator)
{
    // A name in a variable proves nothing: a server gone, a stale variable after a logout or a
    // socket of another session would let Qt abort. Each server is asked once, when it counts.
    const QString x11Name
        = display.isEmpty() ? environment.value(QStringLiteral("DISPLAY")) : display;
    // Three states: empty means not asked, otherwise the server's answer. The error text at the
    // end relies on this to name only servers that were tried.
    std::optional<bool> x11, wayland;
    const auto x11Answers = [&] {
        if (!x11)
            x11 = !x11Name.trimmed().isEmpty() && DisplayProbe::x11Reachable(x11Name);
        return *x11;
    };
    const auto waylandAnswers = [&] {
        if (!wayland)
            wayland = DisplayProbe::waylandReachable(environment);
        return *wayland;
    };
    const QString chosen
        = platform.isEmpty() ? environment.value(QStringLiteral("QT_QPA_PLATFORM")) : platform;

    if (chosen.trimmed().isEmpty()) {
        // Wayland is asked only if X11 gave no answer.
        if (x11Answers() || waylandAnswers())
            return QString();
    } else {
        // Qt tries a list of platforms ("wayland;xcb") in turn; one that can start is enough.
        const QStringList candidates = chosen.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString &candidate : candidates) {
            // Drops plugin arguments after a colon, so "linuxfb:fb=/dev/fb1" is compared as
            // "linuxfb".
            const QString name = candidate.section(QLatin1Char(':'), 0, 0).trimmed();
            if (name == QLatin1String("xcb")) {
                if (x11Answers())
                    return QString();
            } else if (name.startsWith(QLatin1String("wayland"))) {
                // The prefix test above also takes names such as "wayland-egl"; the cached answer
                // keeps a second such entry from asking again.
                if (waylandAnswers())
                    return QString();
            } else if (!name.isEmpty()) {
                // offscreen, minimal, eglfs, linuxfb, vnc ...: no display server to look for.
                return QString();
            }
        }
    }

    // What was named and asked, yet did not answer.
    QStringList silent;
    // Getting this far means that a server that was asked said no. A blank name is left out, as
    // there is nothing to show for it.
    if (x11 && !x11Name.trimmed().isEmpty())
        silent << (display.isEmpty() ? QStringLiteral("DISPLAY=") + x11Name
                                     : QStringLiteral("-display ") + display);
    const QString waylandName = environment.value(QStringLiteral("WAYLAND_DISPLAY"));
    // An inherited socket is named in preference to WAYLAND_DISPLAY, so at most one Wayland entry
    // is listed.
    if (wayland && !environment.value(QStringLiteral("WAYLAND_SOCKET")).isEmpty())
        silent << QStringLiteral("WAYLAND_SOCKET=")
                + environment.value(QStringLiteral("WAYLAND_SOCKET"));
    else if (wayland && !waylandName.isEmpty())
        silent << QStringLiteral("WAYLAND_DISPLAY=") + waylandName;
    // With both tried, the list reads for example "DISPLAY=:0, WAYLAND_DISPLAY=wayland-0".
    if (!silent.isEmpty())
        return QStringLiteral("kestrova: ")
            + text(translator,
                   QT_TRANSLATE_NOOP("CommandLine", "no display available (nothing answers at %1)"))
                  .arg(silent.join(QStringLiteral(", ")));
    if (chosen.trimmed().isEmpty())
        return QStringLiteral("kestrova: ")
            + text(translator,
                   QT_TRANSLATE_NOOP("CommandLine",
                                     "no display available (neither DISPLAY nor "
                                     "WAYLAND_DISPLAY is set)"));
    // Left for a chosen platform whose server has no name set, such as "xcb" with DISPLAY empty.
    return QStringLiteral("kestrova: ")
        + text(translator,
               QT_TRANSLATE_NOOP("CommandLine", "no display available for the platform '%1'"))
              .arg(chosen);
}

// For the locale de_DE the search starts at "kestrova_de_DE" and falls back to shorter names such
// as "kestrova_de".
bool loadTranslation(QTranslator &translator)
{
    // The same file and fallback search as the window's own translation.
    return translator.load(QStringLiteral("kestrova_") + QLocale::system().name(),
                           KestrovaData::directory());
}

Outcome decideAtStart(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Lives until decide() returns, which is enough, as the Outcome holds finished strings and no
    // pointer to it.
    QTranslator translator;
    const bool translated = loadTranslation(translator);
    return decide(arguments, QProcessEnvironment::systemEnvironment(),
                  translated ? &translator : nullptr);
}

} // namespace CommandLine
