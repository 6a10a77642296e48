#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The computer's network adapters as one record each: what the network
// identity needs to choose the local address and the MAC address.
namespace plat {
namespace net {

// Adapter type codes (the interface-type numbers the selection rules use).
enum AdapterType {
    TypeOther = 1,
    TypeEthernet = 6,
    TypeWireless = 71,
};

struct AdapterInfo {
    QString name;              // interface name, e.g. "wlp2s0"
    QString description;       // interface name and driver, e.g. "wlp2s0 iwlwifi"
    int type = TypeOther;      // TypeEthernet, TypeWireless or TypeOther
    QByteArray currentMac;     // six bytes; zeros when the interface has none
    QString firstIPv4;         // dotted text, "0.0.0.0" when there is none
    QString firstGateway;      // default-route gateway, "0.0.0.0" when there is none
    bool usb = false;          // the device hangs off a USB bus
    bool virt = false;         // a software device (veth, bridge, vmnet, tun...)
};

// What the kernel's interface list says about one interface.
struct InterfaceAddress {
    int index = 0;
    QString name;
    QByteArray hardwareAddress;
    QString firstIPv4;         // empty when the interface has no IPv4 address
    bool loopback = false;
    bool running = true;       // up, with a carrier (a cable, a peer, an association)
};

// Where sysfs and procfs are read from; tests point these at fake trees.
struct SystemPaths {
    QString sysRoot = QStringLiteral("/sys");
    QString procRoot = QStringLiteral("/proc");
};

// The interfaces of this process's network namespace, in interface-index order.
QList<InterfaceAddress> interfaceAddresses();

// Turns the interface list into adapter records, in index order, with the
// kind, driver and bus from <sysRoot>/class/net/<if> and the gateway from
// <procRoot>/net/route. Loopback interfaces are not adapters and are left out.
// An interface that is down or has no carrier keeps its addresses in the
// kernel but reaches nobody, so its record says "0.0.0.0" like an adapter
// whose cable is out.
// There is no limit on the number of adapters.
QList<AdapterInfo> describeAdapters(const QList<InterfaceAddress> &interfaces,
                                    const SystemPaths &paths = SystemPaths());

// describeAdapters(interfaceAddresses()) over the live /sys and /proc.
QList<AdapterInfo> adapters();

// True when the interface's device is attached through USB.
bool isUsbAttached(const QString &ifname, const SystemPaths &paths = SystemPaths());

// The interface's permanent (factory) hardware address, six bytes, read with
// the ETHTOOL_GPERMADDR request; empty when the request is not supported or
// fails. A driver that never set one answers with zero bytes.
QByteArray permanentMac(const QString &ifname);

} // namespace net
} // namespace plat
