#include "platform/netadapters.h"

#include "platform/linux/sysfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QtEndian>

#include <algorithm>
#include <cstring>

#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {
namespace net {

namespace {

const char noAddress[] = "0.0.0.0";

// Route flags of /proc/net/route (RTF_UP, RTF_GATEWAY).
constexpr unsigned routeUp = 0x1;
constexpr unsigned routeGateway = 0x2;

// The path with every symbolic link resolved, relative to the resolved
// sysfs root (so a root that itself sits in an odd place cannot match the
// "/devices/virtual/" or "/usb" tests), or empty when it does not exist.
QString resolvedUnder(const QString &root, const QString &path)
{
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty() || canonicalRoot.isEmpty())
        return {};
    if (canonical.startsWith(canonicalRoot + QLatin1Char('/')))
        return canonical.mid(canonicalRoot.size());
    return canonical;
}

// The gateway of the first default route of each interface in
// /proc/net/route. The kernel prints addresses as the hexadecimal value of
// the address's bytes in network order read as a host-order number.
QHash<QString, QString> defaultGateways(const QString &procRoot)
{
    QHash<QString, QString> gateways;
    QFile f(procRoot + QStringLiteral("/net/route"));
    if (!f.open(QIODevice::ReadOnly))
        return gateways;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (int i = 1; i < lines.size(); ++i) {   // line 0 is the column header
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        if (fields.size() < 8)
            continue;
        bool okDest = false, okGw = false, okFlags = false, okMask = false;
        const quint32 dest = fields.at(1).toUInt(&okDest, 16);
        const quint32 gw = fields.at(2).toUInt(&okGw, 16);
        const unsigned flags = fields.at(3).toUInt(&okFlags, 16);
        const quint32 mask = fields.at(7).toUInt(&okMask, 16);
        if (!okDest || !okGw || !okFlags || !okMask)
            continue;
        if (dest != 0 || mask != 0 || (flags & routeUp) == 0 || (flags & routeGateway) == 0)
            continue;
        const QString ifname = QString::fromLocal8Bit(fields.at(0));
        if (!gateways.contains(ifname))
            gateways.insert(ifname, QHostAddress(qFromBigEndian<quint32>(gw)).toString());
    }
    return gateways;
}

QByteArray sixBytes(QByteArray mac)
{
    if (mac.size() != 6)
        mac = mac.left(6).leftJustified(6, '\0', true);
    return mac;
}

} // namespace

QList<InterfaceAddress> interfaceAddresses()
{
    QList<InterfaceAddress> result;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : all) {
        InterfaceAddress a;
        a.index = iface.index();
        a.name = iface.name();
        a.loopback = iface.flags().testFlag(QNetworkInterface::IsLoopBack);
        a.running = iface.flags().testFlag(QNetworkInterface::IsUp)
                    && iface.flags().testFlag(QNetworkInterface::IsRunning);
        a.hardwareAddress = QByteArray::fromHex(iface.hardwareAddress().toLatin1().replace(':', ""));
        const QList<QNetworkAddressEntry> entries = iface.addressEntries();
        for (const QNetworkAddressEntry &e : entries) {
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                a.firstIPv4 = e.ip().toString();
                break;
            }
        }
        result.append(a);
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const InterfaceAddress &x, const InterfaceAddress &y) { return x.index < y.index; });
    return result;
}

QList<AdapterInfo> describeAdapters(const QList<InterfaceAddress> &interfaces, const SystemPaths &paths)
{
    const QHash<QString, QString> gateways = defaultGateways(paths.procRoot);
    QList<AdapterInfo> result;
    for (const InterfaceAddress &iface : interfaces) {
        if (iface.loopback)
            continue;
        const QString dir = paths.sysRoot + QStringLiteral("/class/net/") + iface.name;

        AdapterInfo a;
        a.name = iface.name;
        // ARPHRD_ETHER (1) covers wired and wireless alike; cfg80211 devices
        // carry a "phy80211" link, older wireless-extension drivers a
        // "wireless" folder.
        bool typeOk = false;
        const int arpType = linux_files::readSmallFile(dir + QStringLiteral("/type")).toInt(&typeOk);
        if (typeOk && arpType == 1) {
            const bool wireless = QFileInfo::exists(dir + QStringLiteral("/wireless"))
                                  || QFileInfo::exists(dir + QStringLiteral("/phy80211"));
            a.type = wireless ? TypeWireless : TypeEthernet;
        }
        const QString driver = linux_files::linkTargetName(dir + QStringLiteral("/device/driver"));
        a.description = driver.isEmpty() ? iface.name : iface.name + QLatin1Char(' ') + driver;
        a.currentMac = sixBytes(iface.hardwareAddress);
        a.firstIPv4 = iface.firstIPv4.isEmpty() || !iface.running ? QString::fromLatin1(noAddress) : iface.firstIPv4;
        a.firstGateway = gateways.value(iface.name, QString::fromLatin1(noAddress));
        a.virt = resolvedUnder(paths.sysRoot, dir).contains(QLatin1String("/devices/virtual/"));
        a.usb = isUsbAttached(iface.name, paths);
        result.append(a);
    }
    return result;
}

QList<AdapterInfo> adapters()
{
    return describeAdapters(interfaceAddresses());
}

bool isUsbAttached(const QString &ifname, const SystemPaths &paths)
{
    if (ifname.isEmpty() || ifname.contains(QLatin1Char('/')) || ifname == QLatin1String("..")
        || ifname == QLatin1String("."))
        return false;
    const QString device = paths.sysRoot + QStringLiteral("/class/net/") + ifname + QStringLiteral("/device");
    return resolvedUnder(paths.sysRoot, device).contains(QLatin1String("/usb"));
}

QByteArray permanentMac(const QString &ifname)
{
    const QByteArray name = ifname.toLocal8Bit();
    if (name.isEmpty() || name.size() >= IFNAMSIZ)
        return {};

    // Any socket reaches the device ioctls; IPv4 may be switched off, so
    // fall back to a netlink socket as the ethtool program does.
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        qWarning("plat::net::permanentMac: no socket for the device request");
        return {};
    }

    // The request is a header followed by room for the longest hardware
    // address (MAX_ADDR_LEN, 32 bytes); the kernel writes the length back.
    alignas(ethtool_perm_addr) unsigned char buffer[sizeof(ethtool_perm_addr) + 32];
    std::memset(buffer, 0, sizeof buffer);
    auto *request = reinterpret_cast<ethtool_perm_addr *>(buffer);
    request->cmd = ETHTOOL_GPERMADDR;
    request->size = 32;

    ifreq ifr;
    std::memset(&ifr, 0, sizeof ifr);
    std::memcpy(ifr.ifr_name, name.constData(), size_t(name.size()));
    ifr.ifr_data = reinterpret_cast<char *>(buffer);

    const int rc = ::ioctl(fd, SIOCETHTOOL, &ifr);
    ::close(fd);
    if (rc != 0 || request->size < 6)
        return {};
    return QByteArray(reinterpret_cast<const char *>(buffer + sizeof(ethtool_perm_addr)), 6);
}

} // namespace net
} // namespace plat
