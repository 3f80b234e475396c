// The program making a backup or a restore, as a process of its own so the backup test can kill
// it at a chosen moment. It shows the window in the home it is started in and presses the
// options page's buttons as a user does:
//
//   kestrova_backupchild backup <target>     "Back up…", the dialog answering target
//   kestrova_backupchild restore <source>    "Restore…", the dialog answering source, then "Yes"
//
// At every step of the copy it writes "step <name>" on standard output and waits for a line on
// standard input before it goes on; the test kills it instead at the step it chose. With
// KESTROVA_BACKUP_KILL_US=n it does not wait, and kills itself n microseconds after the first
// step, wherever it is then. At the end it writes "took <microseconds from the first step>" and
// "end <title of the message shown>".
// KESTROVA_BACKUP_PAGES sets the pages copied per step.
#include "backup.h"
#include "uidriver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    const QString mode = args.at(1);
    const QString file = args.at(2);
    if (qEnvironmentVariableIsSet("KESTROVA_BACKUP_PAGES"))
        KestrovaBackup::pagesPerStep() = qEnvironmentVariableIntValue("KESTROVA_BACKUP_PAGES");

    const bool selfKill = qEnvironmentVariableIsSet("KESTROVA_BACKUP_KILL_US");
    const long killAfterUs = qEnvironmentVariableIntValue("KESTROVA_BACKUP_KILL_US");
    bool killArmed = false;
    QElapsedTimer sinceFirstStep;
    KestrovaBackup::stepObserver() = [&](const QString &step) {
        if (!sinceFirstStep.isValid())
            sinceFirstStep.start();
        std::printf("step %s\n", qPrintable(step));
        std::fflush(stdout);
        if (selfKill) {
            if (!killArmed) {
                killArmed = true;
                std::thread([killAfterUs] {
                    std::this_thread::sleep_for(std::chrono::microseconds(killAfterUs));
                    std::raise(SIGKILL);
                }).detach();
            }
            return;
        }
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            std::_Exit(3);
    };
    const auto answer
        = [file](QWidget *, const QString &, const QString &, const QString &) { return file; };
    ShopWindow::backupFileChooser() = answer;
    ShopWindow::restoreFileChooser() = answer;

    ShopWindow *window = UiDriver::showWindow();
    if (!window || !window->databaseUsable())
        return 4;
    if (!UiDriver::click(window, QStringLiteral("mainOptionsButton")))
        return 5;
    if (mode == QLatin1String("backup")) {
        if (!UiDriver::click(window, QStringLiteral("backupButton")))
            return 6;
    } else {
        if (!UiDriver::click(window, QStringLiteral("restoreButton"))
            || !UiDriver::click(window, QStringLiteral("confirmYesButton")))
            return 7;
    }
    const auto *title = window->findChild<QLabel *>(QStringLiteral("messageTitleLabel"));
    std::printf("took %lld\n", sinceFirstStep.isValid() ? sinceFirstStep.nsecsElapsed() / 1000 : 0);
    std::printf("end %s\n", title ? qPrintable(title->text()) : "");
    std::fflush(stdout);
    delete window;
    return 0;
}
