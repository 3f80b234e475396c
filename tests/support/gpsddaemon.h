#pragma once

#include "pseudoterminal.h"

#include <QProcess>
#include <QString>

#include <memory>

// Debian's gpsd, run by the test on 127.0.0.1 over a pseudo-terminal that plays the receiver.
class GpsdDaemon
{
public:
    GpsdDaemon();
    ~GpsdDaemon();

    // The gpsd program, or empty where it is not installed.
    static QString program();

    // Starts gpsd on port (0: a free one) and waits, bounded, until it accepts clients.
    bool start(quint16 port = 0);
    void stop();
    bool isRunning() const;
    quint16 port() const { return listenPort; }
    QString setting() const;
    // A receiver's sentences for gpsd to read.
    bool feed(const QByteArray &nmea);
    // What gpsd wrote, for a failing test's message.
    QString output();

private:
    QProcess process;
    std::unique_ptr<PseudoTerminal> receiver;
    quint16 listenPort = 0;
    QString log;
};
