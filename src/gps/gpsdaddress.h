#pragma once

#include <QString>

// Where gpsd listens, as the PositionSource setting names it. Plain strings, so the options page
// and the setting's description need nothing of the gpsd client itself.
namespace Gpsd {

constexpr quint16 defaultPort = 2947;

struct Address
{
    QString host;
    quint16 port = 0;
    bool isValid() const { return !host.isEmpty() && port != 0; }
};

// "gpsd" alone, "gpsd://HOST", "gpsd://HOST:PORT"; an unusable address is not valid.
Address addressFromSetting(const QString &setting);

} // namespace Gpsd
