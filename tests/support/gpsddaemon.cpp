/*
 * Runs a real gpsd as a child process for a test and feeds it through a pseudo-terminal. start()
 * opens the terminal, launches gpsd on it and probes the port until a connection succeeds; feed()
 * then writes sentences to the terminal. stop() ends the process and keeps its output, and both
 * start() and the destructor go through it.
 */
#include "gpsddaemon.h"

#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// Listening without a port makes the system choose one; the server closes on return, which frees
// it for gpsd. Gives 0 when listening fails.
quint16 freePort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 0;
    return server.serverPort();
}

} // namespace

GpsdDaemon::GpsdDaemon()
{
    process.setProcessChannelMode(QProcess::MergedChannels);
}

GpsdDaemon::~GpsdDaemon()
{
    stop();
}

QString GpsdDaemon::program()
{
    QString found = QStandardPaths::findExecutable(QStringLiteral("gpsd"));
    // The sbin directories are often not in an ordinary user's PATH, so they are searched
    // separately.
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(
            QStringLiteral("gpsd"), { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin") });
    return found;
}

bool GpsdDaemon::start(quint16 port)
{
    stop();
    const QString gpsd = program();
    if (gpsd.isEmpty())
        return false;
    receiver = std::make_unique<PseudoTerminal>();
    if (!receiver->isOpen())
        return false;
    listenPort = port ? port : freePort();
    // -N in the foreground, -n reading the receiver before a client asks, -b never writing to
    // the receiver, -S the port; gpsd listens on the loopback address only.
    process.start(gpsd,
                  { QStringLiteral("-N"), QStringLiteral("-n"), QStringLiteral("-b"),
                    QStringLiteral("-S"), QString::number(listenPort), receiver->devicePath() });
    if (!process.waitForStarted(3000))
        return false;
    QDeadlineTimer deadline(5000);
    // Ends early if gpsd exits, for instance because it cannot take the port, rather than using up
    // the five seconds.
    while (!deadline.hasExpired() && process.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, listenPort);
        if (probe.waitForConnected(200)) {
            probe.abort();
            return true;
        }
        QTest::qWait(50);
    }
    return false;
}

void GpsdDaemon::stop()
{
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
    // Collected now because a new start() of the QProcess discards unread output. The terminal
    // goes only afterwards, once gpsd has been stopped.
    if (process.isOpen())
        log += QString::fromLocal8Bit(process.readAll());
    receiver.reset();
}

bool GpsdDaemon::isRunning() const
{
    return process.state() == QProcess::Running;
}

QString GpsdDaemon::setting() const
{
    return QStringLiteral("gpsd://127.0.0.1:%1").arg(listenPort);
}

bool GpsdDaemon::feed(const QByteArray &nmea)
{
    return receiver && receiver->write(nmea);
}

QString GpsdDaemon::output()
{
    // readAll() empties the process's buffer, so the text is added to log and repeated calls still
    // return all of it.
    if (process.isOpen())
        log += QString::fromLocal8Bit(process.readAll());
    return log;
}
