#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

// A gpsd on its own thread, so it sends as fast as the machine allows and not only when the
// test's event loop runs. It greets the first client like gpsd, then sends one report line over
// and over: without a pause until floodBytes are out (a flooding daemon), or one every
// pauseMs (a well-behaved one, for as many bytes). Then it sends lastReport once and holds the
// connection open until it is destroyed.
class GpsdFlood
{
public:
    GpsdFlood(const QByteArray &report, long long floodBytes, const QByteArray &lastReport,
              int pauseMs = 0);
    ~GpsdFlood();

    quint16 port() const { return quint16(listenPort); }
    QString setting() const;
    long long bytesSent() const { return sent.load(); }
    // Whether lastReport has gone out.
    bool finished() const { return done.load(); }

private:
    void serve(const QByteArray &report, long long floodBytes, const QByteArray &lastReport,
               int pauseMs);

    int listener = -1;
    int client = -1;
    int listenPort = 0;
    std::atomic<bool> stopping { false };
    std::atomic<bool> done { false };
    std::atomic<long long> sent { 0 };
    std::thread thread;
};
