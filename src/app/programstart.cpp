#include "programstart.h"

#include "commandline.h"
#include "displayprobe.h"
#include "quitsignals.h"
#include "shopwindow.h"
#include "singleinstance.h"

#include <QApplication>

#include <cstdio>

int ProgramStart::run(int argc, char *argv[], const std::function<void()> &applicationMade)
{
    CommandLine::Launch launch = CommandLine::Launch::Window;
    {
        // Before QApplication: --help, --version and a missing display must neither open a
        // window nor let Qt abort.
        const CommandLine::Outcome outcome = CommandLine::decideAtStart(argc, argv);
        if (!outcome.start) {
            std::fputs(outcome.out.toLocal8Bit().constData(), stdout);
            std::fputs(outcome.err.toLocal8Bit().constData(), stderr);
            return outcome.exitCode;
        }
        launch = outcome.launch;
    }

    QApplication app(argc, argv);
    if (applicationMade)
        applicationMade();
    // Qt's own connection to the display stands now.
    DisplayProbe::releaseHeld();
    CommandLine::identifyApplication();
    // Watched before the window exists: a logout while it is being built still ends cleanly,
    // once the loop runs.
    QuitSignals quitSignals;

    // One Kestrova per session: a later launch hands over to the one that runs, and ends.
    SingleInstance instance;
    if (instance.claim() == SingleInstance::Role::Second) {
        // Started by the bus while one runs already: the bus delivers its call there.
        if (launch == CommandLine::Launch::Service)
            return 0;
        QString action;
        if (launch == CommandLine::Launch::Background)
            action = QStringLiteral("start-tracking");
        else if (launch == CommandLine::Launch::StopTracking)
            action = QStringLiteral("stop-tracking");
        QString why;
        if (!instance.handOver(action, &why)) {
            std::fprintf(stderr, "kestrova: the Kestrova that runs did not answer: %s\n",
                         why.toLocal8Bit().constData());
            return 1;
        }
        return 0;
    }
    // Nothing runs, so nothing tracks.
    if (launch == CommandLine::Launch::StopTracking)
        return 0;

    int result = 0;
    {
        ShopWindow window;
        // A logout, Ctrl+C or a closed terminal ends the program as closing the window does:
        // the window goes with the loop, and its destructor takes the notification down and
        // stops the position updates. quit() also ends a menu or dialog loop that is open.
        QObject::connect(&quitSignals, &QuitSignals::received, &window, &ShopWindow::endProgram);
        QObject::connect(&instance, &SingleInstance::activated, &window,
                         &ShopWindow::activateFromLauncher);
        QObject::connect(&instance, &SingleInstance::actionActivated, &window,
                         &ShopWindow::runDesktopAction);
        switch (launch) {
        case CommandLine::Launch::Background:
            window.startInBackground();
            break;
        case CommandLine::Launch::Service:
            window.waitForLauncher();
            break;
        default:
            window.show();
            break;
        }
        result = app.exec();
    }
    return result;
}
