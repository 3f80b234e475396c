#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QPointer>
#include <QTimer>

namespace Nmea {

// Whether one sentence (without its line end) has the form a receiver sends: '$', an address,
// printable fields, a correct checksum where there is one, and for the sentences that carry a
// position, angles as ddmm.mmmm / dddmm.mmmm with minutes under 60 on the globe, hemisphere
// letters and numbers where numbers belong. Anything else is dropped before Qt's parser, which
// would read 00990.0000 (9 degrees 90 minutes) as 10.5 degrees.
bool isAcceptableSentence(QByteArrayView sentence);

} // namespace Nmea

// Sits between a receiver's byte stream and Qt's NMEA parser and hands the parser only whole,
// acceptable sentences of bounded length. A line longer than maxLineLength is dropped as it
// arrives, so a stream without line ends costs neither memory nor time; what the parser has
// not read yet is bounded as well. Read-only and sequential.
class NmeaLineReader : public QIODevice
{
    Q_OBJECT

public:
    static constexpr qsizetype maxLineLength = 4096;
    static constexpr qsizetype maxPending = 64 * 1024;

    // Does not take source. A stream (socket, serial port) is read whenever it reports data; a
    // file, which reports nothing, is read a chunk per event-loop pass while the parser keeps
    // up, so a huge log neither blocks the window nor fills memory, and no line of it is lost.
    explicit NmeaLineReader(QIODevice *source, QObject *parent = nullptr);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool canReadLine() const override;

    // Lines dropped so far: too long, malformed, or arriving while the parser lagged.
    quint64 droppedLines() const { return dropped; }

    // Feeds bytes as if the source had delivered them (the source may be null).
    void feed(QByteArrayView bytes);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 readLineData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    void pull();
    void pullChunk();
    void schedulePull();
    void endLine();
    void compact();

    QPointer<QIODevice> source;
    QByteArray line; // the line being received, never longer than maxLineLength
    bool overlong = false;
    QByteArray pending; // accepted lines, each ending in CR LF, from readPos on
    qsizetype readPos = 0;
    quint64 dropped = 0;
    QTimer filePull;
};
