/*
 * Answers connection queries from one process-wide Platform record and reports a session open
 * through the event loop, without touching a real network.
 */
#include "networksession.h"

#include <QTimer>

// Returns a reference to state shared by all managers, so a change made through it shows in their
// next answers.
NetworkConfigurationManager::Platform &NetworkConfigurationManager::platform()
{
    static Platform current;
    return current;
}

int NetworkConfigurationManager::capabilities() const
{
    return platform().sessionRequired ? NetworkSessionRequired : 0;
}

NetworkConfiguration
NetworkConfigurationManager::configurationFromIdentifier(const QString &identifier) const
{
    for (const NetworkConfiguration &configuration : std::as_const(platform().configurations)) {
        if (configuration.identifier == identifier)
            return configuration;
    }
    // An unknown identifier gives type Invalid and state Undefined, so isDiscovered() is false.
    return NetworkConfiguration();
}

NetworkConfiguration NetworkConfigurationManager::defaultConfiguration() const
{
    return platform().defaultConfiguration;
}

NetworkSession::NetworkSession(const NetworkConfiguration &configuration, QObject *parent)
    : QObject(parent)
    , config(configuration)
{
}

QVariant NetworkSession::sessionProperty(const QString &key) const
{
    if (key == QLatin1String("UserChoiceConfiguration")
        && config.type == NetworkConfiguration::UserChoice)
        return NetworkConfigurationManager::platform().userChoice;
    return QVariant();
}

void NetworkSession::open()
{
    // The zero timer lets callers connect to opened() after open(); a session destroyed first
    // emits nothing.
    QTimer::singleShot(0, this, [this] {
        // Set before the signal, so handlers see isOpen() true.
        opened_ = true;
        emit opened();
    });
}
