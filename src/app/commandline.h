#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QTranslator;

// What the process does before any application object exists: its own options, and whether a
// display can be reached at all. Nothing here touches a window, the database or a display.
namespace CommandLine {

// The name the desktop knows the program by: its desktop entry, icon and metainfo carry it.
QString applicationId();

// Gives the running application its desktop file name and version; call once the
// QApplication exists.
void identifyApplication();

// How the program was asked to start.
enum class Launch {
    // The window, as always.
    Window,
    // --background: no window, tracking all stores, the indicator showing (login, the desktop
    // entry's "Start tracking").
    Background,
    // --stop-tracking: the running instance stops tracking; nothing starts.
    StopTracking,
    // --service: started by the bus for a call from a launcher; the call says what to show.
    Service
};

struct Outcome
{
    // False: the program ends at once with exitCode, after printing out and err.
    bool start = true;
    Launch launch = Launch::Window;
    int exitCode = 0;
    QString out; // for standard output
    QString err; // for standard error, one line
};

// Decides from the arguments (the program's name first) and the environment. Qt's own options
// (-platform, -style, ...) are accepted and left for QApplication. The translator, when given,
// translates the texts; without it they stay English.
Outcome decide(const QStringList &arguments, const QProcessEnvironment &environment,
               const QTranslator *translator = nullptr);

// Empty when the platform Qt is going to use can reach a display, else the reason, one line.
// platform and display are the -platform and -display options (empty when not given).
QString missingDisplay(const QString &platform, const QString &display,
                       const QProcessEnvironment &environment,
                       const QTranslator *translator = nullptr);

// The program's texts for the command line, for the system's language, from the data
// directory; false (and the translator empty) where no translation exists.
bool loadTranslation(QTranslator &translator);

// What the program decides before its application object: from its own arguments and
// environment, its texts in the system's language.
Outcome decideAtStart(int argc, char *argv[]);

} // namespace CommandLine
