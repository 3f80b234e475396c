#pragma once

#include <QString>

// The PositionSource setting as the options page offers it: a kind of source and the one
// detail it needs (gpsd's address, the receiver's device, the log file).
namespace PositionSetting {

enum class Kind { System, Gpsd, Serial, LogFile, Other };

struct Parts
{
    Kind kind = Kind::System;
    // Gpsd: "HOST:PORT" or empty for the local default; Serial: the device; LogFile: the path;
    // Other: the whole setting, kept as it was typed into the settings file.
    QString detail;
};

Parts split(const QString &setting);
// The setting for a kind and its detail; empty detail for a serial port or a log gives an
// empty result for the caller to refuse, as does an unusable gpsd address.
QString join(Kind kind, const QString &detail);

} // namespace PositionSetting
