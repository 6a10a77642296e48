#include "core/hardinfomanager.h"

#include <QHostInfo>

// Qt's bearer management is deprecated in 5.15 but is still the framework's
// view of active connections, with NetworkManager, connman and generic
// back-ends; it names the wireless connection the way the user sees it.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
#include <QNetworkConfiguration>
#include <QNetworkConfigurationManager>

using plat::net::AdapterInfo;

namespace {

bool usableAddress(const QString &address)
{
    return !address.isEmpty() && address != QLatin1String("0.0.0.0") && address != QLatin1String("127.0.0.1");
}

bool hasGateway(const QString &gateway)
{
    return !gateway.isEmpty() && gateway != QLatin1String("0.0.0.0");
}

// "PCI" is matched as written; the other words in any letter case.
bool looksWired(const AdapterInfo &a)
{
    return a.description.toLower().contains(QLatin1String("ethernet"))
           || a.description.contains(QLatin1String("PCI")) || a.type == plat::net::TypeEthernet;
}

bool isVirtualAdapter(const AdapterInfo &a)
{
    const QString d = a.description.toLower();
    return a.virt || d.contains(QLatin1String("vmware")) || d.contains(QLatin1String("virtual"));
}

} // namespace

HardInfoManager::HardInfoManager(QObject *parent)
    : QObject(parent)
{
}

HardInfoManager::~HardInfoManager() = default;

HardInfoManager::AddressChoice HardInfoManager::chooseLocalAddress(const QList<AdapterInfo> &adapters)
{
    AddressChoice choice;
    QString wireless;
    // Without a wired or wireless adapter that has an address, any other
    // interface that is up with one is the network: the LAN address of a
    // host often sits on a bridge (virtual machines), a bond or a VLAN. Of
    // those, the first with a default route is preferred, as the way out
    // (host-only networks of virtual machines have none), else the first.
    const AdapterInfo *fallback = nullptr;
    for (const AdapterInfo &a : adapters) {
        if (!isVirtualAdapter(a)) {
            if (looksWired(a)) {
                // A wired adapter is never taken as wireless, even without an address.
                if (usableAddress(a.firstIPv4)) {
                    choice.address = a.firstIPv4;
                    choice.kind = 1;
                    return choice;
                }
                continue;
            }
            if (a.type == plat::net::TypeWireless && usableAddress(a.firstIPv4)) {
                wireless = a.firstIPv4;   // the last usable wireless adapter wins
                continue;
            }
        }
        if (usableAddress(a.firstIPv4)
            && (!fallback || (hasGateway(a.firstGateway) && !hasGateway(fallback->firstGateway))))
            fallback = &a;
    }
    if (!wireless.isEmpty()) {
        choice.address = wireless;
        choice.kind = 2;
    } else if (fallback) {
        choice.address = fallback->firstIPv4;
        choice.kind = fallback->type == plat::net::TypeWireless ? 2 : 1;
    }
    return choice;
}

QStringList HardInfoManager::addressesWithGateway(const QList<AdapterInfo> &adapters)
{
    // Virtual adapters count here: a host-only or bridged network with a
    // gateway is still a network the code search may look in.
    QStringList list;
    for (const AdapterInfo &a : adapters) {
        const bool qualifies = looksWired(a) || a.type == plat::net::TypeWireless;
        if (qualifies && usableAddress(a.firstIPv4) && hasGateway(a.firstGateway))
            list.append(a.firstIPv4);
    }
    return list;
}

QString HardInfoManager::chooseMacAddress(const QList<AdapterInfo> &adapters, const PermanentMacReader &permanentMac)
{
    QString result;
    for (const AdapterInfo &a : adapters) {
        if (a.type != plat::net::TypeWireless || a.usb || a.virt)
            continue;
        const QString d = a.description.toLower();
        if (d.contains(QLatin1String("virtual")) || d.contains(QLatin1String("direct"))
            || d.contains(QLatin1String("vmware")))
            continue;
        // The current address is the fallback; the permanent one, when the
        // device answers, ends the walk.
        result = QString::fromLatin1(a.currentMac.left(6).toHex());
        const QByteArray permanent = permanentMac ? permanentMac(a.name) : QByteArray();
        if (permanent.size() >= 6) {
            result = QString::fromLatin1(permanent.left(6).toHex(':'));
            break;
        }
    }
    // A permanent address of zero bytes keeps its colons and is returned as
    // it is; only an empty or all-zero fallback is unknown.
    if (result.isEmpty() || result.count(QLatin1Char('0')) == result.size())
        result = QStringLiteral("UNKNOWN MAC");
    return result;
}

QString HardInfoManager::networkTypeOf(bool online, const QList<ActiveConfiguration> &active)
{
    if (!online)
        return QStringLiteral("NULL");
    bool ethernet = false;
    for (const ActiveConfiguration &c : active) {
        if (c.bearerTypeName == QLatin1String("WLAN"))
            return c.name;
        if (c.bearerTypeName == QLatin1String("Ethernet"))
            ethernet = true;
    }
    return ethernet ? QStringLiteral("Ethernet") : QStringLiteral("NULL");
}

QString HardInfoManager::localIPAddress()
{
    return chooseLocalAddress(plat::net::adapters()).address;
}

int HardInfoManager::addressKind()
{
    return chooseLocalAddress(plat::net::adapters()).kind;
}

QStringList HardInfoManager::localIPAddressList()
{
    return addressesWithGateway(plat::net::adapters());
}

QString HardInfoManager::macAddress()
{
    return chooseMacAddress(plat::net::adapters(), &plat::net::permanentMac);
}

QString HardInfoManager::hostName()
{
    return QHostInfo::localHostName();
}

QString HardInfoManager::networkType()
{
    QList<ActiveConfiguration> active;
    // The bearer management is only built when the network type is asked
    // for: it loads plugins and starts polling.
    if (!m_configManager)
        m_configManager = std::make_unique<QNetworkConfigurationManager>();
    const bool online = m_configManager->isOnline();
    if (online) {
        const QList<QNetworkConfiguration> configs =
            m_configManager->allConfigurations(QNetworkConfiguration::Active);
        for (const QNetworkConfiguration &c : configs)
            active.append({c.bearerTypeName(), c.name()});
    }
    // With the framework's polling switched off, a back-end that is not
    // told of changes (the generic one, where no NetworkManager runs) would
    // keep the state it read at start for good: ask for a fresh reading for
    // the next call.
    m_configManager->updateConfigurations();
    return networkTypeOf(online, active);
}

bool HardInfoManager::isUsbAdapter(const QString &adapterName)
{
    return plat::net::isUsbAttached(adapterName);
}

QByteArray HardInfoManager::macTextToBytes(const QString &text)
{
    QByteArray bytes(6, '\0');
    int n = 0;
    const QStringList fields = text.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &field : fields) {
        if (n == 6)
            break;
        bytes[n++] = char(field.toUInt(nullptr, 16) & 0xff);
    }
    return bytes;
}

QT_WARNING_POP
