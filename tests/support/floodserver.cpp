/*
 * Serves HTTP bodies from a loopback port to whatever connects. The constructor opens the listener
 * and starts one thread running serve(), which hands each accepted connection to answer() on a
 * thread of its own. Those threads share the byte counters and the stopping flag, all atomic, so a
 * test can read the counters while bytes are flowing. Waits for a connection or for room in a
 * socket are polls of 50 ms, after which stopping is looked at again.
 */
#include "floodserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

FloodServer::FloodServer(long long bodyLimit, Mode mode)
    : limit(bodyLimit)
    , mode(mode)
{
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0)
        return;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in address is still 0, so bind picks a free one and getsockname reads back which;
    // address() needs it.
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener, 16) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(listener);
        listener = -1;
        return;
    }
    port = ntohs(address.sin_port);
    thread = std::thread([this] { serve(); });
}

FloodServer::~FloodServer()
{
    // The flag comes first, since it ends the loops that join() waits for; the listener is closed
    // last because serve() polls it until then.
    stopping = true;
    if (thread.joinable())
        thread.join();
    if (listener >= 0)
        ::close(listener);
}

QString FloodServer::address() const
{
    return listener < 0 ? QString() : QStringLiteral("http://127.0.0.1:%1").arg(port);
}

void FloodServer::serve()
{
    std::vector<std::thread> clients;
    while (!stopping) {
        pollfd waiting { listener, POLLIN, 0 };
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        const int client = ::accept(listener, nullptr, nullptr);
        if (client >= 0)
            clients.emplace_back([this, client] { answer(client); });
    }
    // Connection threads use this object, so serve() joins them before it returns, and the
    // destructor's single join covers them too.
    for (std::thread &t : clients)
        t.join();
}

void FloodServer::answer(int client)
{
    // The request itself does not matter; read what came so the client is not reset early.
    char request[4096];
    pollfd readable { client, POLLIN, 0 };
    if (::poll(&readable, 1, 2000) > 0)
        (void)::recv(client, request, sizeof request, 0);
    if (mode == Silent) {
        while (!stopping) {
            pollfd hangup { client, POLLIN, 0 };
            if (::poll(&hangup, 1, 50) > 0 && ::recv(client, request, sizeof request, 0) <= 0)
                break;
        }
        ::close(client);
        return;
    }
    const char head[] = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n";
    const char chunkedHead[] = "HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\n"
                               "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    if (mode == Chunked)
        (void)::send(client, chunkedHead, sizeof chunkedHead - 1, MSG_NOSIGNAL);
    else
        (void)::send(client, head, sizeof head - 1, MSG_NOSIGNAL);
    // In chunked mode each piece is one chunk: its size line, the data and a line end.
    static const std::vector<char> chunk(256 * 1024, 'z');
    static const std::vector<char> framed = [] {
        const std::string size = "3fff0\r\n"; // 262128 bytes of data
        std::vector<char> c(size.begin(), size.end());
        c.resize(c.size() + 0x3fff0, ' ');
        c.push_back('\r');
        c.push_back('\n');
        return c;
    }();
    const std::vector<char> &piece = mode == Chunked ? framed : chunk;
    long long mine = 0;
    // The limit is checked between pieces, so a body can pass it: with a limit of 300000 and whole
    // sends of 262144, two go out, 524288 bytes.
    while (!stopping && mine < limit) {
        pollfd writable { client, POLLOUT, 0 };
        if (::poll(&writable, 1, 50) <= 0)
            continue;
        const ssize_t n = ::send(client, piece.data(), piece.size(), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        mine += n;
        sent += n;
    }
    if (mode == Chunked && mine >= limit)
        (void)::send(client, "0\r\n\r\n", 5, MSG_NOSIGNAL);
    // A failed exchange reloads previous, so the larger figure wins: with mine at 300, if another
    // thread raises most from 100 to 200 meanwhile, the retry compares with 200 and stores 300.
    long long previous = most.load();
    while (mine > previous && !most.compare_exchange_weak(previous, mine)) { }
    ::close(client);
}
