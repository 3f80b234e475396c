#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

// A real CalDAV server for the sync tests: Debian's Radicale on 127.0.0.1, with its own
// storage folder and one htpasswd user. Start-up is bounded; stop() and start() again keep the
// storage and the port, as a server going away and coming back would.
class RadicaleServer
{
public:
    RadicaleServer();
    ~RadicaleServer();

    static bool installed();
    bool start(QString *why = nullptr);
    void stop();
    bool isRunning() const { return process.state() == QProcess::Running; }

    QUrl url() const;
    quint16 port() const { return listenPort; }
    QString storage() const { return dir.path() + QStringLiteral("/collections"); }
    const QString user = QStringLiteral("anna");
    const QString password = QStringLiteral("tiramisu");

private:
    // One try on the port set or found; taken when the port was not Radicale's to have.
    bool startOnce(QString *why, bool *taken);

    QTemporaryDir dir;
    QProcess process;
    quint16 listenPort = 0;
};
