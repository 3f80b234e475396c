/*
 * Parses a setting's text into a host and port; each refusal returns the default Address, whose
 * empty host fails isValid().
 */
#include "gpsdaddress.h"

#include <QUrl>

namespace Gpsd {

Address addressFromSetting(const QString &setting)
{
    const QString text = setting.trimmed();
    Address address;
    if (text == QLatin1String("gpsd")) {
        address.host = QStringLiteral("127.0.0.1");
        address.port = defaultPort;
        return address;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("gpsd") || url.host().isEmpty()
        || !url.userInfo().isEmpty() || (!url.path().isEmpty() && url.path() != QLatin1String("/"))
        || url.hasQuery() || url.hasFragment())
        return address;
    const int port = url.port(defaultPort);
    if (port <= 0 || port > 65535)
        return address;
    address.host = url.host();
    address.port = quint16(port);
    return address;
}

} // namespace Gpsd
