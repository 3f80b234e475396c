#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

// A small TCP relay on 127.0.0.1 in front of one server port, so a test can take one client
// offline (its connections refused and cut) and back, and can see each HTTP answer go by: a
// hook may swallow an answer, which is how a client is killed after the server did the work
// but before the client heard of it.
class TcpRelay : public QObject
{
    Q_OBJECT

public:
    explicit TcpRelay(quint16 upstreamPort, QObject *parent = nullptr);
    ~TcpRelay() override;

    bool listen();
    quint16 port() const { return server.serverPort(); }

    // Offline: every open connection is cut and every new one closed at once.
    void setOnline(bool on);
    bool isOnline() const { return online; }

    // Called as each answer starts to come back, with the running count of answers (from 1),
    // of answers to writes (PUT, DELETE, PROPPATCH, MKCALENDAR; 0 for a read) and the verb it
    // answers; returning false drops it and every byte after it on that connection.
    using AnswerHook = std::function<bool(int answer, int write, const QByteArray &verb)>;
    void setAnswerHook(AnswerHook hook) { answerHook = std::move(hook); }
    int answers() const { return answerCount; }
    int writes() const { return writeCount; }
    void resetCounts() { answerCount = writeCount = 0; }

private:
    struct Pair
    {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> upstream;
        QByteArray pending; // client bytes before the upstream connection is up
        QList<QByteArray> verbs; // of the requests not answered yet, in order
        bool dropping = false;
    };

    void accept();
    void close(Pair *pair, bool cut);
    void forward(Pair *pair, const QByteArray &bytes);
    static bool isWrite(const QByteArray &verb);

    QTcpServer server;
    quint16 upstreamPort;
    bool online = true;
    QList<Pair *> pairs;
    AnswerHook answerHook;
    int answerCount = 0;
    int writeCount = 0;
};
