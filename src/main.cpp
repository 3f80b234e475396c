#include "commandline.h"
#include "quitsignals.h"
#include "shopwindow.h"

#include <QApplication>
#include <QTranslator>

#include <cstdio>

int main(int argc, char *argv[])
{
    {
        // Before QApplication: --help, --version and a missing display must neither open a
        // window nor let Qt abort.
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        QTranslator translator;
        const bool translated = CommandLine::loadTranslation(translator);
        const CommandLine::Outcome outcome
            = CommandLine::decide(arguments, QProcessEnvironment::systemEnvironment(),
                                  translated ? &translator : nullptr);
        if (!outcome.start) {
            std::fputs(outcome.out.toLocal8Bit().constData(), stdout);
            std::fputs(outcome.err.toLocal8Bit().constData(), stderr);
            return outcome.exitCode;
        }
    }

    QApplication app(argc, argv);
    CommandLine::identifyApplication();
    // Watched before the window exists: a logout while it is being built still ends cleanly,
    // once the loop runs.
    QuitSignals quitSignals;
    int result = 0;
    {
        ShopWindow window;
        // A logout, Ctrl+C or a closed terminal ends the program as closing the window does:
        // the window goes with the loop, and its destructor takes the notification down and
        // stops the position updates. quit() also ends a menu or dialog loop that is open.
        QObject::connect(&quitSignals, &QuitSignals::received, &window, [&window] {
            window.close();
            QCoreApplication::quit();
        });
        window.show();
        result = app.exec();
    }
    return result;
}
