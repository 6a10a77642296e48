#include "core/hasipaddress.h"

#include <QRegularExpression>

namespace {

QRegularExpressionMatch matchIPv4(const QString &text)
{
    static const QRegularExpression ipv4(
        QStringLiteral("((2[0-4]\\d|25[0-5]|[01]?\\d\\d?)\\.){3}(2[0-4]\\d|25[0-5]|[01]?\\d\\d?)"));
    return ipv4.match(text);
}

} // namespace

bool hasIPAddress(const QString &text)
{
    return matchIPv4(text).hasMatch();
}

QString findIPAddress(const QString &text)
{
    return matchIPv4(text).captured(0);
}
