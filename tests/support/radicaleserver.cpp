#include "radicaleserver.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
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
        if (process.state() != QProcess::Running)
            return failed(QStringLiteral("radicale exited: ")
                          + QString::fromLocal8Bit(process.readAll()));
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, listenPort);
        if (probe.waitForConnected(200))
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
