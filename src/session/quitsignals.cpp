#include "quitsignals.h"

#include <QSocketNotifier>
#include <QtDebug>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace {

const int watched[] = { SIGTERM, SIGINT, SIGHUP };
constexpr int watchedCount = int(sizeof(watched) / sizeof(watched[0]));

// Written by the handler, read by the event loop; -1 while no instance watches.
volatile sig_atomic_t writeEnd = -1;
int readEnd = -1;
struct sigaction previous[watchedCount];
bool instanceExists = false;

extern "C" void onQuitSignal(int number)
{
    // Only async-signal-safe calls here; a full pipe drops the byte, and one is enough.
    const int savedErrno = errno;
    const int fd = writeEnd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(number);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

QList<int> QuitSignals::watchedSignals()
{
    return QList<int>(std::begin(watched), std::end(watched));
}

QuitSignals::QuitSignals(QObject *parent)
    : QObject(parent)
{
    if (instanceExists) {
        qWarning("Kestrova: a second QuitSignals watches nothing");
        return;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("Kestrova: no pipe for the quit signals: %s", strerror(errno));
        return;
    }
    instanceExists = true;
    readEnd = fds[0];
    writeEnd = fds[1];
    notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &QuitSignals::readPipe);

    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on; the loop learns of the signal through the pipe.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < watchedCount; ++i) {
        ::sigaction(watched[i], nullptr, &previous[i]);
        // Started under nohup or the like: whoever ignored it meant it to stay ignored.
        if (previous[i].sa_handler == SIG_IGN)
            continue;
        if (::sigaction(watched[i], &action, nullptr) != 0) {
            qWarning("Kestrova: cannot watch signal %d: %s", watched[i], strerror(errno));
            for (int j = 0; j < i; ++j)
                ::sigaction(watched[j], &previous[j], nullptr);
            return;
        }
    }
    handlersInstalled = true;
    watching = true;
}

QuitSignals::~QuitSignals()
{
    if (!instanceExists || !notifier)
        return;
    restoreHandlers();
    delete notifier;
    notifier = nullptr;
    const int fd = writeEnd;
    writeEnd = -1;
    ::close(fd);
    ::close(readEnd);
    readEnd = -1;
    instanceExists = false;
}

void QuitSignals::restoreHandlers()
{
    if (!handlersInstalled)
        return;
    handlersInstalled = false;
    for (int i = 0; i < watchedCount; ++i)
        ::sigaction(watched[i], &previous[i], nullptr);
}

void QuitSignals::readPipe()
{
    unsigned char bytes[16];
    const ssize_t count = ::read(readEnd, bytes, sizeof bytes);
    if (count <= 0)
        return;
    // What the process did before it watched them: by default, end at once.
    restoreHandlers();
    emit received(int(bytes[0]));
}
