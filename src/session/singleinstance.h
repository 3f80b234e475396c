#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class QDBusMessage;

// The program as one instance on the session bus: the first one owns the application id there
// and answers org.freedesktop.Application (a launcher's Activate and ActivateAction); a later
// one hands its launch over and ends. Without a session bus every launch runs on its own, as
// before.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Role {
        // Owns the name and answers on the bus.
        First,
        // Another process owns the name: hand over to it.
        Second,
        // No bus, or the name could not be had: run on its own.
        Alone
    };

    // The desktop entry's actions this instance answers to.
    static QStringList actionNames();

    // The session bus at the address given, by default the one the environment names.
    explicit SingleInstance(QObject *parent = nullptr);
    SingleInstance(const QString &busAddress, QObject *parent);
    ~SingleInstance() override;

    // Asks the bus for the application id; once only.
    Role claim();
    Role role() const { return current; }
    // Why the instance runs alone, when it does.
    QString whyAlone() const { return alone; }

    // From a second instance: asks the first to come up (Activate), or to run an action
    // (ActivateAction) when one is named; the activation token of this launch goes with it.
    // False with the reason when the first did not answer in time.
    bool handOver(const QString &action, QString *why);

    static QString objectPath();
    static QString interfaceName() { return QStringLiteral("org.freedesktop.Application"); }

signals:
    // A launcher asked for the window; the token, when there is one, lets it take the focus.
    void activated(const QString &activationToken);
    // A desktop action; name is one of actionNames().
    void actionActivated(const QString &name, const QString &activationToken);

private:
    friend class ApplicationObject;
    void answerActivate(const QVariantMap &platformData);
    // False when the name is unknown.
    bool answerAction(const QString &name, const QVariantMap &platformData);

    QString connectionName;
    QDBusConnection bus;
    Role current = Role::Alone;
    bool claimed = false;
    QString alone;
};
