#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// The phone's own way of saying "now": feedbackd on the session bus turns an event into the
// vibration, LED or tone its theme and the user's profile (quiet, silent) give it. Where no
// such service runs, the bus turns the call down and nothing else happens. Everything is
// asynchronous, so the window never waits for it.
class HapticFeedback : public QObject
{
    Q_OBJECT

public:
    // The session bus named by the environment, or none.
    explicit HapticFeedback(QObject *parent = nullptr);
    ~HapticFeedback() override;

    // A reminder is up: the event an alarm clock that went off raises.
    void remind();
    // The reminder was answered: what is still running of it stops.
    void end();

    static const char *event() { return "alarm-clock-elapsed"; }
    // Long enough for a phone in a pocket, ended sooner by the answer.
    static constexpr int timeoutSeconds = 30;

private:
    void sendEnd(uint id);

    QString connectionName;
    QDBusConnection bus;
    // Id of the feedback that runs, 0 for none.
    uint runningId = 0;
    // Every remind() and end() starts a new generation; a reply from an older one is stale.
    quint64 generation = 0;
};
