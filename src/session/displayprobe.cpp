#include "displayprobe.h"

#include <QDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace DisplayProbe {

namespace {

// The last X11 probe's connection, kept until the program's own stands.
int heldConnection = -1;

// Closes fd, or holds it in place of the one held before.
void finish(int fd, bool hold)
{
    if (!hold) {
        ::close(fd);
        return;
    }
    if (heldConnection >= 0)
        ::close(heldConnection);
    heldConnection = fd;
}

// A server that takes this long to accept is as good as none for a program about to start.
constexpr int connectTimeoutMs = 2000;
constexpr int x11TcpPort = 6000;

// A non-blocking connect bounded in time; true once the peer accepted.
bool connectWithin(int fd, const sockaddr *address, socklen_t length)
{
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    if (::connect(fd, address, length) == 0)
        return true;
    if (errno != EINPROGRESS)
        return false;
    pollfd waiting = { fd, POLLOUT, 0 };
    if (::poll(&waiting, 1, connectTimeoutMs) != 1)
        return false;
    int error = 0;
    socklen_t size = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

// abstract: Linux's abstract namespace, where X servers listen besides the file. hold: keep the
// connection once reached.
bool unixReachable(const QByteArray &path, bool abstract, bool hold)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const int offset = abstract ? 1 : 0;
    if (path.isEmpty() || path.size() + offset >= int(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path + offset, path.constData(), size_t(path.size()));
    const socklen_t length
        = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool reached = connectWithin(fd, reinterpret_cast<const sockaddr *>(&address), length);
    finish(fd, reached && hold);
    return reached;
}

bool tcpReachable(const QByteArray &host, int port, bool hold)
{
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return false;
    bool reached = false;
    for (addrinfo *at = found; at && !reached; at = at->ai_next) {
        const int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
        if (fd < 0)
            continue;
        reached = connectWithin(fd, at->ai_addr, at->ai_addrlen);
        finish(fd, reached && hold);
    }
    ::freeaddrinfo(found);
    return reached;
}

} // namespace

bool x11Reachable(const QString &display)
{
    const QByteArray name = QFile::encodeName(display.trimmed());
    if (name.isEmpty())
        return false;
    // A socket's full path, optionally followed by ":display.screen".
    if (name.startsWith('/')) {
        if (unixReachable(name, false, true))
            return true;
        const qsizetype colon = name.lastIndexOf(':');
        return colon > 0 && unixReachable(name.left(colon), false, true);
    }
    QByteArray protocol;
    QByteArray rest = name;
    const qsizetype slash = rest.indexOf('/');
    if (slash >= 0) {
        protocol = rest.left(slash);
        rest = rest.mid(slash + 1);
    }
    const qsizetype colon = rest.lastIndexOf(':');
    if (colon < 0)
        return false;
    QByteArray host = rest.left(colon);
    // DECnet ("host::0") is long gone.
    if (host.endsWith(':'))
        return false;
    bool isNumber = false;
    const int number = rest.mid(colon + 1).split('.').constFirst().toInt(&isNumber);
    if (!isNumber || number < 0 || number > 65535 - x11TcpPort)
        return false;
    if (host.startsWith('[') && host.endsWith(']'))
        host = host.mid(1, host.size() - 2);

    const bool local = host.isEmpty() || host == "unix";
    if (local && protocol != "tcp" && protocol != "inet" && protocol != "inet6") {
        const QByteArray socket = "/tmp/.X11-unix/X" + QByteArray::number(number);
        if (unixReachable(socket, true, true) || unixReachable(socket, false, true))
            return true;
        // Where the local socket fails, an empty host also tries TCP on this machine.
        if (host == "unix" || protocol == "unix")
            return false;
    }
    return tcpReachable(host.isEmpty() || host == "unix" ? QByteArray("localhost") : host,
                        x11TcpPort + number, true);
}

void releaseHeld()
{
    if (heldConnection >= 0)
        ::close(heldConnection);
    heldConnection = -1;
}

bool waylandReachable(const QProcessEnvironment &environment)
{
    // Handed an open connection by whoever started the process.
    const QString handed = environment.value(QStringLiteral("WAYLAND_SOCKET"));
    if (!handed.isEmpty()) {
        bool isNumber = false;
        const int fd = handed.toInt(&isNumber);
        return isNumber && fd >= 0 && ::fcntl(fd, F_GETFD) != -1;
    }
    QString name = environment.value(QStringLiteral("WAYLAND_DISPLAY"));
    if (name.isEmpty())
        name = QStringLiteral("wayland-0");
    if (!QDir::isAbsolutePath(name)) {
        const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
        if (runtime.isEmpty())
            return false;
        name = QDir(runtime).filePath(name);
    }
    return unixReachable(QFile::encodeName(name), false, false);
}

} // namespace DisplayProbe
