#include "nmeareader.h"

#include <QElapsedTimer>

#include <QList>

#include <cstring>

namespace Nmea {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Digits, optionally a point and more digits: hhmmss.ss, speeds, altitudes. A sign only where
// allowSign.
bool isNumber(QByteArrayView field, bool allowSign = false)
{
    if (field.isEmpty())
        return true;
    qsizetype i = 0;
    if (allowSign && field[0] == '-')
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < field.size(); ++i) {
        if (isDigit(field[i]))
            digits = true;
        else if (field[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

// degreeDigits of degrees, two of whole minutes, optional fraction; with its hemisphere field.
// Both empty is a sentence without a fix, which is fine.
bool isAngle(QByteArrayView value, QByteArrayView hemisphere, int degreeDigits, char positive,
             char negative)
{
    if (value.isEmpty() && hemisphere.isEmpty())
        return true;
    if (hemisphere.size() != 1 || (hemisphere[0] != positive && hemisphere[0] != negative))
        return false;
    if (value.size() < degreeDigits + 2 || !isNumber(value))
        return false;
    for (int i = 0; i < degreeDigits + 2; ++i) {
        if (!isDigit(value[i]))
            return false;
    }
    if (value.size() > degreeDigits + 2 && value[degreeDigits + 2] != '.')
        return false;
    int degrees = 0;
    for (int i = 0; i < degreeDigits; ++i)
        degrees = degrees * 10 + (value[i] - '0');
    const int minutes = (value[degreeDigits] - '0') * 10 + (value[degreeDigits + 1] - '0');
    if (minutes >= 60)
        return false;
    const int limit = degreeDigits == 2 ? 90 : 180;
    if (degrees > limit)
        return false;
    if (degrees == limit) {
        // Nothing lies beyond the pole or the date line.
        for (qsizetype i = degreeDigits; i < value.size(); ++i) {
            if (value[i] != '0' && value[i] != '.')
                return false;
        }
    }
    return true;
}

// hhmmss with an optional fraction.
bool isTime(QByteArrayView field)
{
    if (field.isEmpty())
        return true;
    if (field.size() < 6 || !isNumber(field) || field.sliced(0, 6).contains('.'))
        return false;
    const int hours = (field[0] - '0') * 10 + (field[1] - '0');
    const int minutes = (field[2] - '0') * 10 + (field[3] - '0');
    const int seconds = (field[4] - '0') * 10 + (field[5] - '0');
    return hours < 24 && minutes < 60 && seconds <= 60 && (field.size() == 6 || field[6] == '.');
}

bool isDate(QByteArrayView field)
{
    if (field.isEmpty())
        return true;
    if (field.size() != 6)
        return false;
    for (char c : field) {
        if (!isDigit(c))
            return false;
    }
    const int day = (field[0] - '0') * 10 + (field[1] - '0');
    const int month = (field[2] - '0') * 10 + (field[3] - '0');
    return day >= 1 && day <= 31 && month >= 1 && month <= 12;
}

bool isOneOf(QByteArrayView field, const char *letters)
{
    return field.isEmpty() || (field.size() == 1 && std::strchr(letters, field[0]));
}

} // namespace

bool isAcceptableSentence(QByteArrayView sentence)
{
    if (sentence.size() < 7 || sentence.size() > NmeaLineReader::maxLineLength
        || sentence[0] != '$')
        return false;
    for (char c : sentence) {
        if (c < 0x20 || c > 0x7e)
            return false;
    }
    // The checksum, where there is one, covers everything between '$' and '*'.
    QByteArrayView body = sentence.sliced(1);
    const qsizetype star = body.indexOf('*');
    if (star >= 0) {
        if (star != body.size() - 3)
            return false;
        const int high = hexValue(body[star + 1]);
        const int low = hexValue(body[star + 2]);
        if (high < 0 || low < 0)
            return false;
        int sum = 0;
        for (qsizetype i = 0; i < star; ++i)
            sum ^= quint8(body[i]);
        if (sum != high * 16 + low)
            return false;
        body = body.first(star);
    }

    QList<QByteArrayView> fields;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= body.size(); ++i) {
        if (i == body.size() || body[i] == ',') {
            fields << body.sliced(start, i - start);
            start = i + 1;
        }
    }
    const QByteArrayView address = fields.first();
    if (address.size() < 3 || address.size() > 8)
        return false;
    for (char c : address) {
        if (!isDigit(c) && !(c >= 'A' && c <= 'Z'))
            return false;
    }
    const auto field
        = [&fields](int i) { return i < fields.size() ? fields[i] : QByteArrayView(); };
    // Only the sentences Qt's parser takes a position from are looked into.
    const QByteArrayView type = address.last(3);
    if (address[0] == 'P')
        return true; // proprietary: the parser ignores them
    if (type == "GGA") {
        return isTime(field(1)) && isAngle(field(2), field(3), 2, 'N', 'S')
            && isAngle(field(4), field(5), 3, 'E', 'W') && isNumber(field(6)) && isNumber(field(7))
            && isNumber(field(8)) && isNumber(field(9), true) && isOneOf(field(10), "M")
            && isNumber(field(11), true);
    }
    if (type == "RMC") {
        return isTime(field(1)) && isOneOf(field(2), "AV")
            && isAngle(field(3), field(4), 2, 'N', 'S') && isAngle(field(5), field(6), 3, 'E', 'W')
            && isNumber(field(7)) && isNumber(field(8)) && isDate(field(9)) && isNumber(field(10))
            && isOneOf(field(11), "EW");
    }
    if (type == "GLL") {
        return isAngle(field(1), field(2), 2, 'N', 'S') && isAngle(field(3), field(4), 3, 'E', 'W')
            && isTime(field(5)) && isOneOf(field(6), "AV");
    }
    if (type == "GNS") {
        return isTime(field(1)) && isAngle(field(2), field(3), 2, 'N', 'S')
            && isAngle(field(4), field(5), 3, 'E', 'W') && isNumber(field(9), true);
    }
    if (type == "VTG")
        return isNumber(field(1)) && isNumber(field(3)) && isNumber(field(5)) && isNumber(field(7));
    return true;
}

} // namespace Nmea

NmeaLineReader::NmeaLineReader(QIODevice *source, QObject *parent)
    : QIODevice(parent)
    , source(source)
{
    // Unbuffered: what the parser has not read stays in our bounded store, not in a copy.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    if (source && !source->isSequential()) {
        filePull.setInterval(0);
        connect(&filePull, &QTimer::timeout, this, &NmeaLineReader::pullChunk);
        // The parser finds the first lines at once rather than an empty device.
        pullChunk();
    } else if (source) {
        connect(source, &QIODevice::readyRead, this, &NmeaLineReader::pull);
        // The stream ended (the receiver went away): so does ours, which the parser reports.
        connect(source, &QIODevice::readChannelFinished, this, [this] {
            pull();
            close();
        });
    }
}

qint64 NmeaLineReader::bytesAvailable() const
{
    return pending.size() - readPos + QIODevice::bytesAvailable();
}

bool NmeaLineReader::canReadLine() const
{
    // Only whole lines are ever stored.
    return pending.size() > readPos;
}

void NmeaLineReader::feed(QByteArrayView bytes)
{
    const qsizetype before = pending.size() - readPos;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const void *found = std::memchr(bytes.data() + i, '\n', size_t(bytes.size() - i));
        const qsizetype end
            = found ? static_cast<const char *>(found) - bytes.data() : bytes.size();
        if (!overlong) {
            const qsizetype length = end - i;
            if (line.size() + length > maxLineLength + 1) { // + 1: a CR before the LF
                overlong = true;
                line.clear();
            } else {
                line.append(bytes.data() + i, length);
            }
        }
        if (!found)
            break;
        endLine();
        i = end + 1;
    }
    if (pending.size() - readPos > before)
        emit readyRead();
}

void NmeaLineReader::pull()
{
    if (!source || !source->isOpen())
        return;
    char chunk[16 * 1024];
    qint64 n;
    while ((n = source->read(chunk, sizeof chunk)) > 0)
        feed(QByteArrayView(chunk, n));
}

namespace {
constexpr qint64 fileChunk = 16 * 1024;
} // namespace

void NmeaLineReader::pullChunk()
{
    // Chunks for a few milliseconds per pass: a long log is read quickly, the window stays live.
    QElapsedTimer spent;
    spent.start();
    do {
        if (!source || !source->isOpen() || source->atEnd()) {
            filePull.stop();
            return;
        }
        char chunk[fileChunk];
        const qint64 n = source->read(chunk, sizeof chunk);
        if (n <= 0) {
            filePull.stop();
            return;
        }
        feed(QByteArrayView(chunk, n));
        if (source->atEnd() && (overlong || !line.isEmpty())) {
            // A log's last line may lack its line end.
            const qsizetype before = pending.size() - readPos;
            endLine();
            if (pending.size() - readPos > before)
                emit readyRead();
        }
        schedulePull();
    } while (filePull.isActive() && spent.elapsed() < 4);
}

void NmeaLineReader::schedulePull()
{
    if (!source || source->isSequential())
        return;
    // A chunk adds at most its own size plus the line begun before it, so a file's lines are
    // never dropped for want of room: reading waits for the parser instead.
    const bool room = pending.size() - readPos + fileChunk + maxLineLength + 2 <= maxPending;
    if (room && source->isOpen() && !source->atEnd()) {
        if (!filePull.isActive())
            filePull.start();
    } else {
        filePull.stop();
    }
}

void NmeaLineReader::endLine()
{
    if (line.endsWith('\r'))
        line.chop(1);
    if (overlong || !Nmea::isAcceptableSentence(line)) {
        if (overlong || !line.isEmpty())
            ++dropped;
    } else if (pending.size() - readPos + line.size() + 2 > maxPending) {
        // The parser is not reading; newer fixes matter less than staying small.
        ++dropped;
    } else {
        compact();
        pending.append(line);
        pending.append("\r\n");
    }
    line.clear();
    overlong = false;
}

void NmeaLineReader::compact()
{
    if (readPos > 0 && readPos >= pending.size() / 2) {
        pending.remove(0, readPos);
        readPos = 0;
    }
}

qint64 NmeaLineReader::readData(char *data, qint64 maxSize)
{
    const qint64 n = qMin<qint64>(maxSize, pending.size() - readPos);
    if (n <= 0)
        return 0;
    std::memcpy(data, pending.constData() + readPos, size_t(n));
    readPos += n;
    compact();
    schedulePull();
    return n;
}

qint64 NmeaLineReader::readLineData(char *data, qint64 maxSize)
{
    const qsizetype available = pending.size() - readPos;
    if (available <= 0 || maxSize <= 0)
        return 0;
    const qsizetype end = pending.indexOf('\n', readPos);
    const qint64 length = qMin<qint64>(maxSize, end < 0 ? available : end - readPos + 1);
    return readData(data, length);
}
