#pragma once

#include "gpsdaddress.h"

#include <QByteArray>
#include <QGeoPositionInfo>
#include <QList>
#include <QString>

#include <optional>

// gpsd speaks JSON, one report a line. Everything here works on bytes and values only, so the
// rules for what gpsd's stream may contain are tested without a socket.
namespace Gpsd {

// gpsd's own reports stay well below this; a longer line is not gpsd talking.
constexpr qsizetype maxLineLength = 8192;

// Asks gpsd for its JSON reports; until a client sends this gpsd says nothing but its version.
QByteArray watchCommand();
QByteArray unwatchCommand();

// Splits a byte stream into lines and drops any line longer than the limit, also when it
// arrives in pieces, so a broken peer costs at most its own line.
class LineReader
{
public:
    explicit LineReader(qsizetype maxLength = maxLineLength);

    // The complete lines in data (without their CR LF), in order.
    QList<QByteArray> feed(const QByteArray &data);
    qsizetype droppedLines() const { return dropped; }
    void reset();

private:
    QByteArray pending;
    qsizetype limit;
    qsizetype dropped = 0;
    bool skipping = false;
};

// A position from one report: only a TPV with a 2D or 3D fix and a sane latitude and
// longitude; anything else (another class, no fix, garbage) gives nothing.
std::optional<QGeoPositionInfo> positionFromReport(const QByteArray &line);

} // namespace Gpsd
