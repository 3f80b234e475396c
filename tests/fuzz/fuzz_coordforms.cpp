// The coordinate text forms on any text and any float: no undefined behaviour (the build traps
// on it, float-to-int overflow included), and what comes out has the forms' shape.
#include "coordforms.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <cstring>

using namespace CoordForms;

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool digitsOnly(const QString &text)
{
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

void checkDms(const QString &decimal, Axis axis)
{
    Dms dms;
    // Empty or unparsable text reads as 0, so every text gives the fields.
    require(decimalToDms(decimal, axis, dms));
    require(digitsOnly(dms.degrees) && digitsOnly(dms.minutes));
    require(dms.degrees.isEmpty() || dms.degrees.toInt() <= (axis == Axis::Latitude ? 90 : 180));
    require(dms.minutes.isEmpty() || dms.minutes.toInt() < 60);
    require(dms.hemisphere.size() == 1);
    // The fields go back to a decimal of the same magnitude, give or take a rounding.
    QString back;
    if (dmsToDecimal(dms, axis, back) && !dms.degrees.isEmpty()) {
        const double original = std::fabs(double(decimal.toFloat()));
        require(std::fabs(std::fabs(back.toDouble()) - original) < 0.01);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    checkDms(text, Axis::Latitude);
    checkDms(text, Axis::Longitude);

    // Four fields and a hemisphere, split at newlines.
    const QStringList parts = text.split(QLatin1Char('\n'));
    const Dms dms { parts.value(0), parts.value(1), parts.value(2), parts.value(3) };
    QString decimal = QStringLiteral("keep");
    const bool converted = dmsToDecimal(dms, Axis::Latitude, decimal);
    require(converted == !dms.degrees.isEmpty());
    require(converted || decimal == QLatin1String("keep"));
    dmsToDecimal(dms, Axis::Longitude, decimal);
    const QString toggled = toggledHemisphere(dms.hemisphere, Axis::Latitude);
    require(toggled == QLatin1String("N") || toggled == QLatin1String("S"));

    // Raw floats, NaN and infinities included.
    if (size >= 2 * sizeof(float)) {
        float latitude;
        float longitude;
        std::memcpy(&latitude, data, sizeof latitude);
        std::memcpy(&longitude, data + sizeof latitude, sizeof longitude);
        const bool on = inRange(latitude, longitude);
        require(!on || (std::isfinite(latitude) && std::isfinite(longitude)));
        isZero(latitude);
        checkDms(QString::number(double(latitude), 'g', 9), Axis::Latitude);
        checkDms(QString::number(double(longitude), 'g', 9), Axis::Longitude);
    }
    return 0;
}
