#include "core/hasipaddress.h"

#include <QRegularExpression>

bool hasIPAddress(const QString &text)
{
    static const QRegularExpression ipv4(
        QStringLiteral("((2[0-4]\\d|25[0-5]|[01]?\\d\\d?)\\.){3}(2[0-4]\\d|25[0-5]|[01]?\\d\\d?)"));
    return ipv4.match(text).hasMatch();
}
