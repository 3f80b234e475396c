#include "radicaleserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <unistd.h>

namespace {

quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Whether the process itself listens on 127.0.0.1:port, not some other server that took the
// port after it was found free. Unknown (no /proc) counts as yes.
bool listensOn(qint64 pid, quint16 port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text))
        return true;
    const QByteArray local
        = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    QSet<QByteArray> sockets;
    table.readLine(); // the header
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        // sl, local address, remote address, state (0A: listening), ..., inode
        if (fields.size() > 9 && fields.at(1) == local && fields.at(3) == "0A")
            sockets.insert("socket:[" + fields.at(9) + ']');
    }
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    const QStringList entries = QDir(fds).entryList(QDir::Files | QDir::System);
    for (const QString &entry : entries) {
        char target[64] = {};
        const QByteArray path = QFile::encodeName(fds + QLatin1Char('/') + entry);
        const ssize_t length = ::readlink(path.constData(), target, sizeof target - 1);
        if (length > 0 && sockets.contains(QByteArray(target, int(length))))
            return true;
    }
    return false;
}

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

} // namespace

RadicaleServer::RadicaleServer()
{
    process.setProcessChannelMode(QProcess::MergedChannels);
}

RadicaleServer::~RadicaleServer()
{
    stop();
}

bool RadicaleServer::installed()
{
    return !QStandardPaths::findExecutable(QStringLiteral("radicale")).isEmpty();
}

bool RadicaleServer::start(QString *why)
{
    // A port found free may be taken by another test's server before Radicale binds it; a
    // first start then tries another. A restart keeps its port, as a server coming back does.
    const bool choosing = listenPort == 0;
    for (int attempt = 0;; ++attempt) {
        bool taken = false;
        if (startOnce(why, &taken))
            return true;
        if (!choosing || !taken || attempt == 2)
            return false;
        listenPort = 0;
    }
}

bool RadicaleServer::startOnce(QString *why, bool *taken)
{
    auto failed = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    if (!installed())
        return failed(QStringLiteral("radicale is not installed"));
    if (!dir.isValid())
        return failed(QStringLiteral("no temporary folder"));
    if (listenPort == 0)
        listenPort = freePort();
    if (listenPort == 0)
        return failed(QStringLiteral("no free port"));

    const QString users = dir.path() + QStringLiteral("/users");
    const QString config = dir.path() + QStringLiteral("/config");
    // Plain htpasswd keeps the test free of hashing tools; it never leaves this folder.
    if (!writeFile(users, (user + QLatin1Char(':') + password + QLatin1Char('\n')).toUtf8()))
        return failed(QStringLiteral("cannot write the users file"));
    const QString text = QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n"
                                        "[auth]\ntype = htpasswd\nhtpasswd_filename = %2\n"
                                        "htpasswd_encryption = plain\ndelay = 0\n"
                                        "[rights]\ntype = owner_only\n"
                                        "[storage]\nfilesystem_folder = %3\n"
                                        "[web]\ntype = none\n"
                                        "[logging]\nlevel = warning\nmask_passwords = True\n")
                             .arg(listenPort)
                             .arg(users, storage());
    if (!writeFile(config, text.toUtf8()))
        return failed(QStringLiteral("cannot write the configuration"));

    process.start(QStringLiteral("radicale"), { QStringLiteral("--config"), config });
    if (!process.waitForStarted(5000))
        return failed(QStringLiteral("radicale did not start: ") + process.errorString());
    // Ready once it accepts a connection; bounded, so a broken install costs seconds only.
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (process.state() != QProcess::Running) {
            // Most likely the port went to another server first.
            *taken = true;
            return failed(QStringLiteral("radicale exited: ")
                          + QString::fromLocal8Bit(process.readAll()));
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, listenPort);
        // An answer from a server that is not this Radicale means nothing yet.
        if (probe.waitForConnected(200) && listensOn(process.processId(), listenPort))
            return true;
        QThread::msleep(50);
    }
    stop();
    return failed(QStringLiteral("radicale did not listen within 10 s"));
}

void RadicaleServer::stop()
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
    }
}

QUrl RadicaleServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(listenPort));
}
