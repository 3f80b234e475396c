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
    bool write(const QByteArray &data);

private:
    int master = -1;
    // Kept open so that writes never fail while the program has not opened the device yet.
    int slave = -1;
    QString device;
};
