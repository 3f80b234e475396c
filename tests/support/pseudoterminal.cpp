#include "pseudoterminal.h"

#include <cerrno>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal()
{
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        master = slave = -1;
        return;
    }
    // Raw, as a receiver's line is: no echo, no line editing, no CR/LF rewriting.
    termios mode {};
    if (tcgetattr(slave, &mode) == 0) {
        cfmakeraw(&mode);
        tcsetattr(slave, TCSANOW, &mode);
    }
    device = QString::fromLocal8Bit(name);
}

PseudoTerminal::~PseudoTerminal()
{
    if (master >= 0)
        ::close(master);
    if (slave >= 0)
        ::close(slave);
}

bool PseudoTerminal::write(const QByteArray &data)
{
    qsizetype done = 0;
    while (master >= 0 && done < data.size()) {
        const ssize_t written
            = ::write(master, data.constData() + done, size_t(data.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return done == data.size();
}

void PseudoTerminal::closeReceiver()
{
    if (master >= 0)
        ::close(master);
    master = -1;
    // With the other end gone as well, the device reports a hang-up rather than silence.
    if (slave >= 0)
        ::close(slave);
    slave = -1;
}
