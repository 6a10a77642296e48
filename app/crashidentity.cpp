#include "app/crashidentity.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

// Until HardInfoManager is available here, the first running non-loopback
// interface with an IPv4 address gives the MAC and IPv4 address.
CrashIdentity currentCrashIdentity()
{
    CrashIdentity identity;
    identity.hostName = QHostInfo::localHostName();
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &nic : interfaces) {
        const auto flags = nic.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : nic.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                identity.macAddress = nic.hardwareAddress();
                identity.ipAddress = entry.ip().toString();
                return identity;
            }
        }
    }
    return identity;
}
