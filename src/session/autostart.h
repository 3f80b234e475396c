#pragma once

#include <QString>

// The XDG autostart entry that starts tracking at login: a desktop entry in
// $XDG_CONFIG_HOME/autostart/ named after the application id, running the program with
// --background. Its presence is the setting; nothing else records it.
namespace Autostart {

// $XDG_CONFIG_HOME/autostart/org.orvell.Kestrova.desktop (~/.config when the variable is unset
// or not absolute, as freedesktop.org's base directory rules say).
QString entryPath();

// The entry's text; program is what Exec runs.
QString entryText(const QString &program);

// "kestrova" when that name on PATH is the running program, else the running program's own
// path, so a build started from its tree starts itself again.
QString programCommand();

// Whether an entry of ours is there and not switched off (Hidden=true, as desktops' autostart
// settings do it).
bool isEnabled();

// Writes or removes the entry; false with the reason when the file system refused.
bool setEnabled(bool enabled, QString *why);

} // namespace Autostart
