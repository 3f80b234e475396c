#pragma once

#include <QByteArray>
#include <QString>

// A pseudo-terminal pair: the program opens the device as it would a receiver's serial port,
// the test writes the receiver's sentences into the other end.
class PseudoTerminal
{
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isOpen() const { return master >= 0; }
    // The device a program opens, e.g. /dev/pts/3.
    QString devicePath() const { return device; }
    // Blocks while the terminal's buffer is full: a flood is written from another thread.
    bool write(const QByteArray &data);
    // The receiver is unplugged: the program's reads of the device fail from now on.
    void closeReceiver();

private:
    int master = -1;
    // Kept open so that writes never fail while the program has not opened the device yet.
    int slave = -1;
    QString device;
};
