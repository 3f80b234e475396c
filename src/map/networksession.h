#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// The small bearer layer the maps need before their first download: on platforms where a
// network connection has to be opened (and chosen) first, a session is opened with the
// configuration used last time. Desktop Linux needs none, so by default the step is skipped;
// tests can make the layer require one.
struct NetworkConfiguration
{
    enum State { Undefined = 0, Defined = 1, Discovered = 2, Active = 4 };
    enum Type { InternetAccessPoint, ServiceNetwork, UserChoice, Invalid };

    QString identifier;
    int state = Undefined;
    Type type = Invalid;

    bool isDiscovered() const { return state & Discovered; }
};

class NetworkConfigurationManager
{
public:
    enum Capability { NetworkSessionRequired = 0x1 };

    int capabilities() const;
    NetworkConfiguration configurationFromIdentifier(const QString &identifier) const;
    NetworkConfiguration defaultConfiguration() const;

    // What the platform offers. Empty on desktop Linux; a test fills it to play a handset.
    struct Platform
    {
        bool sessionRequired = false;
        QList<NetworkConfiguration> configurations;
        NetworkConfiguration defaultConfiguration;
        // The configuration a user-choice session ends up on.
        QString userChoice;
    };
    static Platform &platform();
};

class NetworkSession : public QObject
{
    Q_OBJECT

public:
    NetworkSession(const NetworkConfiguration &configuration, QObject *parent = nullptr);

    NetworkConfiguration configuration() const { return config; }
    QVariant sessionProperty(const QString &key) const;
    bool isOpen() const { return opened_; }

public slots:
    // Asynchronous: opened() follows from the event loop.
    void open();

signals:
    void opened();

private:
    NetworkConfiguration config;
    bool opened_ = false;
};
