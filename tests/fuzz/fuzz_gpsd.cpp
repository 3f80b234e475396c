// The gpsd reader on any byte stream, cut into pieces anywhere: no undefined behaviour, lines
// within their bound, and a position only with a sane place and values within their bounds.
#include "gpsdprotocol.h"
#include "positioninfobounds.h"

#include <cmath>
#include <cstdint>

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void checkPosition(const QGeoPositionInfo &info)
{
    const QGeoCoordinate coordinate = info.coordinate();
    require(coordinate.isValid());
    require(std::abs(coordinate.latitude()) <= 90 && std::abs(coordinate.longitude()) <= 180);
    require(std::isnan(coordinate.altitude())
            || PositionBounds::isPlausibleAltitude(coordinate.altitude()));
    require(info.timestamp().isValid());
    for (int a = QGeoPositionInfo::Direction; a <= QGeoPositionInfo::DirectionAccuracy; ++a) {
        const auto attribute = QGeoPositionInfo::Attribute(a);
        if (info.hasAttribute(attribute))
            require(PositionBounds::isPlausible(attribute, info.attribute(attribute)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray all
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    // The whole input as one report, as the parser sees a line.
    if (const auto info = Gpsd::positionFromReport(all))
        checkPosition(*info);

    // The first byte chooses how the stream is cut into pieces; a small limit reaches the
    // dropping of long lines with short inputs.
    const qsizetype piece = size > 0 ? 1 + data[0] % 97 : 1;
    const qsizetype limit = size > 1 ? 16 + data[1] % 512 : 64;
    Gpsd::LineReader reader(limit);
    for (qsizetype at = 0; at < all.size(); at += piece) {
        for (const QByteArray &line : reader.feed(all.mid(at, piece))) {
            require(!line.isEmpty() && line.size() <= limit && !line.contains('\n'));
            if (const auto info = Gpsd::positionFromReport(line))
                checkPosition(*info);
        }
    }
    return 0;
}
