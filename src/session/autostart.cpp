/*
 * Keeps the desktop entry that makes a session start the program at login, and reads its state
 * back from that same file. entryPath() gives the one location that both isEnabled() and
 * setEnabled() work on, so nothing is cached between calls. Turning the setting on passes the
 * result of programCommand() through entryText(), which quotes it for Exec, and then writes the
 * file; turning it off deletes the file.
 */
#include "autostart.h"

// The id lives with the command line, the one header of src/app without widgets.
#include "../app/commandline.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace Autostart {

namespace {

// An argument in Exec is quoted when it holds anything freedesktop.org reserves there.
QString quotedForExec(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=%");
    // An empty argument counts as not plain, so it comes out as a pair of quotes instead of
    // vanishing from the command line.
    bool plain = !argument.isEmpty();
    for (const QChar c : argument)
        plain = plain && !reserved.contains(c);
    if (plain)
        return argument;
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
            || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        // A literal percent sign is doubled in any Exec.
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    // The file's own string escaping doubles the backslashes once more.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // For example, /opt/a $b first becomes /opt/a \$b, then /opt/a \\$b inside the quotes; a
    // single backslash ends up as four.
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QString entryPath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/") + CommandLine::applicationId()
        + QStringLiteral(".desktop");
}

QString entryText(const QString &program)
{
    // Both values go into one arg() call, which fills the places in a single pass: a %2 inside the
    // program's path is not taken for a place to fill.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Kestrova\n"
                          "Comment=Reminders near the stores you need, from login on\n"
                          "Comment[ru]=Напоминания рядом с нужными магазинами с начала сеанса\n"
                          "Exec=%1 --background\n"
                          "Icon=%2\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(quotedForExec(program), CommandLine::applicationId());
}

QString programCommand()
{
    const QString running = QCoreApplication::applicationFilePath();
    const QString name = QStringLiteral("kestrova");
    const QString onPath = QStandardPaths::findExecutable(name);
    // Canonical paths are compared, so a symlink on PATH that leads to the running file still
    // counts as the same program. The bare name is also the answer when the running path is
    // unknown or its file has another name.
    if (running.isEmpty() || QFileInfo(running).fileName() != name
        || (!onPath.isEmpty()
            && QFileInfo(onPath).canonicalFilePath() == QFileInfo(running).canonicalFilePath()))
        return name;
    return running;
}

bool isEnabled()
{
    QFile file(entryPath());
    // An entry that cannot be opened reads as off, just like a missing one.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Only the main group counts; a line of another group says nothing about starting.
    bool inMain = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine(4096)).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMain)
            continue;
        const QString key = line.section(QLatin1Char('='), 0, 0).trimmed();
        // Everything after the first equals sign is the value, further equals signs included.
        const QString value = line.section(QLatin1Char('='), 1).trimmed();
        if (key == QLatin1String("Hidden") && value == QLatin1String("true"))
            return false;
        if (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false"))
            return false;
    }
    // Neither key has to be present: an entry that says nothing about being off is on.
    return true;
}

// The reason is written through why only on failure, so it must not be null. Turning on replaces
// whatever entry is there, one switched off by its keys included.
bool setEnabled(bool enabled, QString *why)
{
    const QString path = entryPath();
    if (!enabled) {
        // exists() follows links and says no for a dangling one; the second test catches that, so
        // the link is removed too.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return true;
        QFile file(path);
        if (file.remove())
            return true;
        *why = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    // QSaveFile makes no folders, and a fresh account may have no autostart folder yet.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *why = QStringLiteral("%1: cannot make the folder").arg(QFileInfo(path).absolutePath());
        return false;
    }
    // Whole or not at all: a session that starts meanwhile never reads half an entry.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *why = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    file.write(entryText(programCommand()).toUtf8());
    // A failed write() above shows up here as well: commit() then refuses and leaves the old entry
    // in place.
    if (!file.commit()) {
        *why = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace Autostart
