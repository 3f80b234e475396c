#pragma once

#include <QList>
#include <QObject>

class QSocketNotifier;

// SIGTERM (a logout), SIGINT (Ctrl+C) and SIGHUP (the terminal gone) as a Qt signal from the
// event loop. The handler only writes the number into a pipe; everything else happens once the
// loop reads it, where any call is safe. One instance at a time; it restores the previous
// handlers when it goes.
class QuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

    // False when the pipe or a handler could not be set up; the signals then keep their
    // previous effect.
    bool isWatching() const { return watching; }

    static QList<int> watchedSignals();

signals:
    // Emitted for the first of them only. The handlers are given back then, so a second one
    // has its old effect (by default the process ends at once): a shutdown that hangs can
    // still be cut short. A signal that was ignored when watching began stays ignored.
    void received(int signalNumber);

private:
    void readPipe();
    void restoreHandlers();

    QSocketNotifier *notifier = nullptr;
    bool watching = false;
    bool handlersInstalled = false;
};
