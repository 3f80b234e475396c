#pragma once

#include <QString>

#include <atomic>
#include <thread>

// A hostile tile server on its own thread, so it sends as fast as the machine allows and not
// only when the test's event loop runs: every request is answered "200 OK" with no length and a
// body of up to bodyLimit bytes, until the client hangs up. Silent: it accepts, reads the request
// and never answers. Chunked: a CalDAV "207 Multi-Status" in chunked transfer encoding, so no
// length says in advance how much is coming.
class FloodServer
{
public:
    enum Mode { Flood, Silent, Chunked };
    explicit FloodServer(long long bodyLimit, Mode mode = Flood);
    ~FloodServer();

    // "http://127.0.0.1:port", or empty when it could not listen.
    QString address() const;
    // Body bytes written so far, over all connections.
    long long bytesSent() const { return sent.load(); }
    // The most any one connection took.
    long long mostPerConnection() const { return most.load(); }

private:
    void serve();
    void answer(int client);

    int listener = -1;
    int port = 0;
    long long limit;
    Mode mode;
    std::atomic<bool> stopping { false };
    std::atomic<long long> sent { 0 };
    std::atomic<long long> most { 0 };
    std::thread thread;
};
