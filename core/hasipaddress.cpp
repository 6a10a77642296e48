/*
 * Tests text against one shared IPv4 pattern, either searched for anywhere or required to span the
 * whole text.
 */
#include "core/hasipaddress.h"

#include <QRegularExpression>

namespace {

const QString kIPv4 =
    QStringLiteral("((2[0-4]\\d|25[0-5]|[01]?\\d\\d?)\\.){3}(2[0-4]\\d|25[0-5]|[01]?\\d\\d?)");

QRegularExpressionMatch matchIPv4(const QString &text)
{
    static const QRegularExpression ipv4(kIPv4);
    return ipv4.match(text);
}

} // namespace

bool hasIPAddress(const QString &text)
{
    return matchIPv4(text).hasMatch();
}

bool isIPAddress(const QString &text)
{
    // anchoredPattern ties both ends strictly, so even a trailing newline fails.
    static const QRegularExpression whole(QRegularExpression::anchoredPattern(kIPv4));
    return whole.match(text).hasMatch();
}
