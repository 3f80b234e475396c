#pragma once

#include <QProcessEnvironment>
#include <QString>

// Whether a display server answers, asked before Qt is: a platform plugin that cannot connect
// aborts the process. A connection is opened and closed again; nothing is said to the server.
namespace DisplayProbe {

// An X11 display name as in DISPLAY (":0", ":0.1", "unix:0", "host:10.0", "tcp/host:0", or a
// socket's full path).
bool x11Reachable(const QString &display);

// The compositor a Wayland client of this environment would reach: WAYLAND_SOCKET, else
// WAYLAND_DISPLAY (a name under XDG_RUNTIME_DIR, or a full path), else "wayland-0".
bool waylandReachable(const QProcessEnvironment &environment);

} // namespace DisplayProbe
