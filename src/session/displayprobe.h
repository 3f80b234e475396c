#pragma once

#include <QProcessEnvironment>
#include <QString>

// Whether a display server answers, asked before Qt is: a platform plugin that cannot connect
// aborts the process. A connection is opened and closed again; nothing is said to the server.
// An X server's is held open until releaseHeld(): a bare server resets when its last client
// leaves, and one that resets just as Qt connects turns Qt away.
namespace DisplayProbe {

// An X11 display name as in DISPLAY (":0", ":0.1", "unix:0", "host:10.0", "tcp/host:0", or a
// socket's full path).
bool x11Reachable(const QString &display);
// Closes the connection the last X11 probe holds, once the program's own is made.
void releaseHeld();

// The compositor a Wayland client of this environment would reach: WAYLAND_SOCKET, else
// WAYLAND_DISPLAY (a name under XDG_RUNTIME_DIR, or a full path), else "wayland-0".
bool waylandReachable(const QProcessEnvironment &environment);

} // namespace DisplayProbe
