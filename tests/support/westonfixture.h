#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real Wayland compositor for one test program: Debian's weston with its headless backend,
// on a socket of its own in the runtime directory the test home made, with the module built
// beside the tests: a seat (keyboard, touch) and xdg-activation, each activation logged.
class WestonFixture
{
public:
    WestonFixture() = default;
    ~WestonFixture();

    // Starts weston and waits for its socket, bounded in time; false with a reason when it is
    // missing or fails. XDG_RUNTIME_DIR must already be the test's own (mode 0700).
    bool start(QString *why);
    QString socketName() const { return socket; }
    // One "token<TAB>window title" line per activation the compositor was asked for.
    QStringList activations() const;
    // What weston wrote, for a failure message.
    QString log() const;

private:
    QTemporaryDir dir;
    QProcess weston;
    QString socket;
};
