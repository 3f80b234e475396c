/*
 * Runs a headless weston with the test module loaded and reads back what it did. Starting checks
 * the program, the runtime directory, the log directory and the module in turn, then launches the
 * process and probes its socket until a client gets in. The temporary directory links the two
 * processes: weston writes its log there and the module its activations, and the reading methods
 * open the same files. The destructor stops weston if it still runs.
 */
#include "westonfixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

// Weston on a loaded 2-core machine is up in well under a second; this is the bound.
constexpr int startMs = 10000;

// The path is fixed at build time. Without the macro it is empty, which start() reports as a
// module that was not built.
QString moduleFile()
{
#ifdef KESTROVA_WESTON_MODULE
    return QStringLiteral(KESTROVA_WESTON_MODULE);
#else
    return QString();
#endif
}

} // namespace

WestonFixture::~WestonFixture()
{
    if (weston.state() == QProcess::NotRunning)
        return;
    // Asks first and forces after 3 seconds, so destruction takes at most about 6.
    weston.terminate();
    if (!weston.waitForFinished(3000)) {
        weston.kill();
        weston.waitForFinished(3000);
    }
}

bool WestonFixture::start(QString *why)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("weston"));
    // Weston 10's headless backend has no seat and no focus tokens; the module adds them.
    if (program.isEmpty()) {
        *why = QStringLiteral("weston is not installed (Debian package weston)");
        return false;
    }
    // Weston creates its socket in this directory and the probe below looks for it there.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QFileInfo(runtime).isDir()) {
        *why = QStringLiteral("no XDG_RUNTIME_DIR for the compositor's socket");
        return false;
    }
    if (!dir.isValid()) {
        *why = QStringLiteral("no temporary directory for the compositor's log");
        return false;
    }
    // Unique per process: two test programs may run at once under ctest -j.
    socket = QStringLiteral("kestrova-test-%1").arg(QCoreApplication::applicationPid());

    QStringList arguments
        = { QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=") + socket,
            QStringLiteral("--no-config"),
            // Larger than either phone size, so no window is squeezed.
            QStringLiteral("--width=1024"), QStringLiteral("--height=1024"),
            QStringLiteral("--idle-time=0"),
            QStringLiteral("--log=") + dir.filePath(QStringLiteral("weston.log")) };
    const QString module = moduleFile();
    // The existence test also catches a build that names the module but has no file at that path.
    if (module.isEmpty() || !QFileInfo::exists(module)) {
        *why = QStringLiteral("the test's weston module was not built (Debian packages "
                              "libweston-10-dev, wayland-protocols, libwayland-bin)");
        return false;
    }
    arguments << QStringLiteral("--modules=") + module;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The module appends to this file, and activations() reads it under the same name.
    environment.insert(QStringLiteral("KESTROVA_ACTIVATION_LOG"),
                       dir.filePath(QStringLiteral("activations")));
    // Weston's own clients (panel, keyboard) must not find another display.
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("DISPLAY"));
    weston.setProcessEnvironment(environment);
    weston.setProgram(program);
    weston.setArguments(arguments);
    weston.setProcessChannelMode(QProcess::MergedChannels);
    weston.start();
    if (!weston.waitForStarted(startMs)) {
        *why = QStringLiteral("weston did not start: %1").arg(weston.errorString());
        return false;
    }

    const QString path = QDir(runtime).filePath(socket);
    // A fresh bound, counted after the launch, so start() can take up to about twice startMs.
    const QDeadlineTimer deadline(startMs);
    while (!deadline.hasExpired() && weston.state() == QProcess::Running) {
        // The file alone does not prove that anyone is listening, so success needs an accepted
        // connection.
        if (QFileInfo::exists(path)) {
            QLocalSocket probe;
            probe.connectToServer(path);
            if (probe.waitForConnected(500))
                return true;
        }
        // Serves as a 50 ms pause that ends early if weston exits; the loop condition then stops
        // the wait.
        weston.waitForFinished(50);
    }
    *why = QStringLiteral("weston's socket %1 did not answer: %2").arg(path, log());
    return false;
}

QStringList WestonFixture::activations() const
{
    // The module creates the file at the first activation, so a missing file means an empty list.
    // The file is appended to, so the list covers the whole run so far.
    QFile file(dir.filePath(QStringLiteral("activations")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString WestonFixture::log() const
{
    QFile file(dir.filePath(QStringLiteral("weston.log")));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no log)");
    // Just the last 4000 bytes, to keep a failure message readable; the first line may be cut.
    return QString::fromLocal8Bit(file.readAll().right(4000));
}
