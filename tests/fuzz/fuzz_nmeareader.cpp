// The bounded NMEA reader on any byte stream, cut into pieces anywhere: no undefined behaviour,
// what it hands on is whole, acceptable lines, and it never holds more than its bounds.
#include "nmeareader.h"

#include <cstdint>

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView all(reinterpret_cast<const char *>(data), qsizetype(size));
    Nmea::isAcceptableSentence(all);

    NmeaLineReader reader(nullptr);
    // The first byte chooses how the stream is cut into pieces.
    const qsizetype piece = size > 0 ? 1 + data[0] % 97 : 1;
    char line[NmeaLineReader::maxLineLength + 8];
    for (qsizetype at = 0; at < all.size(); at += piece) {
        reader.feed(all.sliced(at, qMin(piece, all.size() - at)));
        require(reader.bytesAvailable() <= NmeaLineReader::maxPending);
        // Read now and then, as the parser does when the loop gets to it.
        if ((at / piece) % 3 == 0) {
            while (reader.canReadLine()) {
                const qint64 n = reader.readLine(line, sizeof line);
                require(n >= 2 && n <= NmeaLineReader::maxLineLength + 2);
                require(line[n - 2] == '\r' && line[n - 1] == '\n');
                require(Nmea::isAcceptableSentence(QByteArrayView(line, n - 2)));
            }
        }
    }
    return 0;
}
