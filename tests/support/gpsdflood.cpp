/*
 * Imitates gpsd's side of a connection on a loopback port, for a single client. The constructor
 * listens and starts serve(), which waits for the client, sends the greeting, the repeated report
 * and the last report in that order, then drains what the client writes. Every send goes through
 * sendAll(), which gives up when the peer goes or stopping is set. The test follows progress
 * through the atomic sent and done.
 */
#include "gpsdflood.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Sends all of data unless the peer goes or the flood is stopped; false then.
bool sendAll(int fd, const char *data, qsizetype size, const std::atomic<bool> &stopping)
{
    qsizetype at = 0;
    while (at < size) {
        if (stopping)
            return false;
        pollfd writable { fd, POLLOUT, 0 };
        if (::poll(&writable, 1, 100) <= 0)
            continue;
        // Writable only means there is some room, so a blocking send of a large piece could hang
        // where stopping is not seen. With MSG_DONTWAIT it takes what fits, and at moves on by
        // that much.
        const ssize_t n = ::send(fd, data + at, size_t(size - at), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return false;
        at += n;
    }
    return true;
}

} // namespace

GpsdFlood::GpsdFlood(const QByteArray &report, long long floodBytes, const QByteArray &lastReport,
                     int pauseMs)
{
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener, 1) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    listenPort = ntohs(address.sin_port);
    // The lambda copies the reports, as the constructor's references may be gone while the thread
    // still runs.
    thread = std::thread(
        [=, this] { serve(report + "\r\n", floodBytes, lastReport + "\r\n", pauseMs); });
}

GpsdFlood::~GpsdFlood()
{
    // The thread uses both descriptors and sets client itself, so they are looked at and closed
    // only after the join.
    stopping = true;
    if (thread.joinable())
        thread.join();
    if (client >= 0)
        ::close(client);
    if (listener >= 0)
        ::close(listener);
}

QString GpsdFlood::setting() const
{
    return QStringLiteral("gpsd://127.0.0.1:%1").arg(listenPort);
}

void GpsdFlood::serve(const QByteArray &report, long long floodBytes, const QByteArray &lastReport,
                      int pauseMs)
{
    while (!stopping) {
        pollfd waiting { listener, POLLIN, 0 };
        if (::poll(&waiting, 1, 100) > 0)
            break;
    }
    if (stopping)
        return;
    client = ::accept(listener, nullptr, nullptr);
    const QByteArray version = "{\"class\":\"VERSION\",\"release\":\"3.22\",\"proto_major\":3,"
                               "\"proto_minor\":14}\r\n";
    if (!sendAll(client, version.constData(), version.size(), stopping))
        return;
    // A flood goes out in large pieces; a well-behaved daemon sends one report at a time.
    QByteArray chunk = report;
    if (pauseMs == 0) {
        // Whole lines are added, so a piece never splits one: a line of 100 bytes is repeated 2622
        // times, 262200 bytes. The CR LF keeps report from being empty, so the loop ends.
        while (chunk.size() < 256 * 1024)
            chunk += report;
    }
    while (sent < floodBytes) {
        // The last piece is cut so that sent ends exactly at floodBytes: 250 with paused lines of
        // 100 goes out as 100, 100 and 50.
        const qsizetype size = qsizetype(qMin<long long>(chunk.size(), floodBytes - sent));
        if (!sendAll(client, chunk.constData(), size, stopping))
            return;
        sent += size;
        if (pauseMs > 0) {
            // Sleeps in steps of 5 ms so that the destructor is not held up by a long pause; a
            // pause of 12 takes three steps, 15 ms.
            for (int waited = 0; waited < pauseMs && !stopping; waited += 5)
                ::usleep(5000);
        }
    }
    if (sendAll(client, lastReport.constData(), lastReport.size(), stopping))
        done = true;
    // What the client writes (its watch) is read and thrown away until the end.
    char sink[4096];
    while (!stopping) {
        pollfd readable { client, POLLIN, 0 };
        if (::poll(&readable, 1, 100) > 0 && ::recv(client, sink, sizeof sink, 0) <= 0)
            break;
    }
}
