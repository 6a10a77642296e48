/*
 * Checks how network adapters are described from sysfs and the route table, and how the local
 * address, the MAC address and the network type are chosen. FakeSystem writes a temporary tree and
 * keeps a matching interface list; its adapters() hands both to describeAdapters(), and
 * selectionRules() feeds the result to HardInfoManager's static rules. The network type and MAC
 * text rules run on plain values. realAdapters() and addressOnABridge() instead build veth links
 * with the ip tool in a private network and watch a live manager, so they poll with timeouts.
 * Their clean-up sits in destructors, because a failed QVERIFY returns from the test at once.
 */
#include "core/hardinfomanager.h"
#include "platform/netadapters.h"
#include "tests/support/eventwait.h"
#include "tests/support/privatemounts.h"
#include "tests/support/testenv.h"
#include "tests/support/vethpair.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using plat::net::AdapterInfo;
using plat::net::InterfaceAddress;
using testenv::PrivateMounts;
using testenv::VethPair;

namespace {

// One adapter of a fake /sys tree and /proc/net/route.
struct FakeAdapter {
    // The bus decides where the device lies in the fake tree. A Virtual adapter gets no device
    // link and no driver, which is how the kernel shows bridges, bonds, tunnels and veths.
    enum Bus { Pci, Usb, Virtual };
    QString name;
    Bus bus = Pci;
    bool wireless = false;
    QString ipv4;            // empty: no address
    QString gateway;         // empty: no default route
    // A locally administered address shared by each adapter that is not given its own. Rows that
    // expect "020000000001" are therefore seeing the current address of a default adapter.
    QByteArray mac = QByteArray::fromHex("020000000001");
    QString driver;          // default: e1000e / iwlwifi; none for virtual devices
    // Written to the interface's type file. With 1 a device without wireless markers is described
    // as Ethernet; the tunnels here use 65534 and come out as TypeOther.
    int arpType = 1;
};

// The route-table text of an IPv4 address: its network-order bytes read as
// a host-order number, the way the kernel prints them.
QByteArray routeHex(const QString &address)
{
    // An empty address becomes 0 and so prints as "00000000", the route table's way of writing no
    // address.
    const quint32 hostOrder = address.isEmpty() ? 0 : QHostAddress(address).toIPv4Address();
    return QByteArray::number(qToBigEndian(hostOrder), 16).rightJustified(8, '0').toUpper();
}

// A sysfs and procfs tree laid out like the kernel's: class/net/<if> links
// into the device hierarchy, device and driver links, wireless markers.
class FakeSystem {
public:
    // The two parent folders must exist before any adapter is added, since link() and write() do
    // not create them. The loopback interface is there from the start so that describeAdapters()
    // has something to leave out.
    FakeSystem()
    {
        m_route = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
        mkdir("sys/class/net");
        mkdir("proc/net");
        addLoopback();
    }

    // Adds the adapter to the sysfs tree, the route table and the interface list together, so that
    // the three agree. The order of calls is the order of the resulting adapters, and the
    // selection rows depend on it.
    void add(const FakeAdapter &a)
    {
        // The running number keeps device paths and phy names apart. Loopback holds interface
        // index 1, so the first adapter has n = 1 and index 2.
        const int n = ++m_count;
        QString deviceDir;
        QString netDir;
        if (a.bus == FakeAdapter::Virtual) {
            netDir = "sys/devices/virtual/net/" + a.name;
        } else {
            // Both places of %1 in the USB path take the same number: n = 3 gives
            // "usb1/1-3/1-3:1.0". The USB path also runs through a PCI controller, as on real
            // machines, so a PCI part in the path does not rule out USB.
            deviceDir = a.bus == FakeAdapter::Usb
                            ? QString("sys/devices/pci0000:00/0000:00:14.0/usb1/1-%1/1-%1:1.0").arg(n)
                            : QString("sys/devices/pci0000:00/0000:00:%1.0").arg(n, 2, 10, QChar('0'));
            netDir = deviceDir + "/net/" + a.name;
        }
        // Creates the device folder too, as netDir lies beneath it; the device, driver and
        // wireless entries below need both.
        mkdir(netDir);
        write(netDir + "/type", QByteArray::number(a.arpType) + "\n");
        link(netDir, "sys/class/net/" + a.name);
        if (!deviceDir.isEmpty()) {
            link(deviceDir, netDir + "/device");
            const QString driver = !a.driver.isEmpty() ? a.driver : a.wireless ? "iwlwifi" : "e1000e";
            const QString bus = a.bus == FakeAdapter::Usb ? "usb" : "pci";
            mkdir("sys/bus/" + bus + "/drivers/" + driver);
            // The last part of the link's target is the driver's name, and it turns up in the
            // description: "eno1" with the default driver is described as "eno1 e1000e".
            link("sys/bus/" + bus + "/drivers/" + driver, deviceDir + "/driver");
        }
        if (a.wireless) {
            // cfg80211 drivers link their phy; wireless-extension ones have a folder.
            if (a.bus == FakeAdapter::Usb) {
                // The USB adapter gets the folder and the PCI one the phy link, so both wireless
                // markers are covered by the tests.
                mkdir(netDir + "/wireless");
            } else {
                mkdir(deviceDir + "/ieee80211/phy" + QString::number(n));
                link(deviceDir + "/ieee80211/phy" + QString::number(n), netDir + "/phy80211");
            }
        }
        if (!a.ipv4.isEmpty()) {
            // The subnet route comes first, as the kernel lists it for a
            // gateway added later; only the default route counts.
            const QHostAddress subnet(QHostAddress(a.ipv4).toIPv4Address() & 0xffffff00u);
            m_route += a.name.toUtf8() + "\t" + routeHex(subnet.toString()) + "\t00000000\t0001\t0\t0\t0\t"
                       + routeHex("255.255.255.0") + "\t0\t0\t0\n";
        }
        // A destination and mask of zero make this the default route, and flags 0003 mean up and
        // through a gateway. An adapter with a gateway but no address still gets this line.
        if (!a.gateway.isEmpty())
            m_route += a.name.toUtf8() + "\t00000000\t" + routeHex(a.gateway) + "\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
        m_interfaces.append({n + 1, a.name, a.mac, a.ipv4, false});
        // The file is written again in full each time, since write() truncates it. m_route is the
        // master copy.
        write("proc/net/route", m_route);
    }

    // Takes the line without its newline and writes it unchecked, so that a test can add malformed
    // entries. It goes after the routes of the adapters added so far.
    void appendRouteLine(const QByteArray &line)
    {
        m_route += line + "\n";
        write("proc/net/route", m_route);
    }

    // The kernel's interface list, as interfaceAddresses() would give it.
    QList<InterfaceAddress> interfaces() const { return m_interfaces; }
    // Uses up a number like add() does, so interface indexes stay unique, but writes neither a
    // sysfs entry nor a route.
    void addInterfaceWithoutSysfs(const QString &name, const QString &ipv4)
    {
        m_interfaces.append({++m_count + 1, name, QByteArray::fromHex("0a0000000001"), ipv4, false});
    }

    plat::net::SystemPaths paths() const { return {m_dir.path() + "/sys", m_dir.path() + "/proc"}; }
    // Reads the tree afresh on each call, so lines appended later are seen by the next call.
    QList<AdapterInfo> adapters() const { return plat::net::describeAdapters(m_interfaces, paths()); }

private:
    void addLoopback()
    {
        mkdir("sys/devices/virtual/net/lo");
        write("sys/devices/virtual/net/lo/type", "772\n");
        link("sys/devices/virtual/net/lo", "sys/class/net/lo");
        // The last value marks the entry as loopback; add() passes false there.
        m_interfaces.append({1, "lo", QByteArray(6, '\0'), "127.0.0.1", true});
    }
    QString abs(const QString &rel) const { return m_dir.path() + "/" + rel; }
    // A QVERIFY in this and the next two helpers returns from the helper alone. The test is marked
    // failed, but its remaining steps still run.
    void mkdir(const QString &rel) const { QVERIFY(QDir().mkpath(abs(rel))); }
    void link(const QString &targetRel, const QString &linkRel) const
    {
        // The target is absolute, so a link stays valid wherever it lies in the tree. The folder
        // that is to hold the link must exist already.
        QVERIFY(QFile::link(abs(targetRel), abs(linkRel)));
    }
    void write(const QString &rel, const QByteArray &data) const
    {
        QFile f(abs(rel));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }

    // Owns the tree on disk and removes it with the object, so paths() must not be used after the
    // FakeSystem is gone.
    QTemporaryDir m_dir;
    QByteArray m_route;
    QList<InterfaceAddress> m_interfaces;
    int m_count = 0;
};

FakeAdapter wired(const QString &name, const QString &ip, const QString &gw = QString())
{
    FakeAdapter a;
    a.name = name;
    a.ipv4 = ip;
    a.gateway = gw;
    return a;
}

FakeAdapter wireless(const QString &name, const QString &ip, const QString &gw = QString(),
                     FakeAdapter::Bus bus = FakeAdapter::Pci)
{
    FakeAdapter a = wired(name, ip, gw);
    a.wireless = true;
    a.bus = bus;
    return a;
}

// Such an adapter can still have an address and a default route; what sets it apart is the missing
// device link.
FakeAdapter virtualAdapter(const QString &name, const QString &ip, const QString &gw = QString())
{
    FakeAdapter a = wired(name, ip, gw);
    a.bus = FakeAdapter::Virtual;
    return a;
}

FakeAdapter withMac(FakeAdapter a, const char *hex)
{
    a.mac = QByteArray::fromHex(hex);
    return a;
}

using FakeList = QList<FakeAdapter>;
using PermanentMacs = QHash<QString, QByteArray>;

// The veth pairs and the named namespace holding their far ends; removed
// however the test ends.
struct PeerNamespace {
    // The process number keeps test programs running at the same time from sharing a namespace
    // name.
    QString name = QString("tavelo-netid-%1").arg(::getpid());
    ~PeerNamespace()
    {
        // Deleting one end of a veth pair removes the other as well. The results are ignored
        // because a link may never have been made: addressOnABridge() has no tvnogw, and a set-up
        // can stop halfway.
        VethPair::ip({"link", "del", "tvgw"});
        VethPair::ip({"link", "del", "tvnogw"});
        VethPair::ip({"netns", "del", name});
    }
};

} // namespace

// The data columns carry these lists inside a QVariant, which needs their types declared. The
// macro specialises a Qt template and so must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(FakeList)
Q_DECLARE_METATYPE(QList<HardInfoManager::ActiveConfiguration>)

class TestHardInfoManager : public QObject {
    Q_OBJECT
private slots:
    // What the platform layer reads from /sys and /proc for each kind of device.
    void describedAdapters()
    {
        FakeSystem sys;
        sys.add(withMac(wired("eno1", "192.168.1.10", "192.168.1.1"), "00163e0a0b0c"));
        sys.add(wireless("wlp2s0", "192.168.1.20", "192.168.1.254"));
        sys.add(wireless("wlx00c0ca", "", "", FakeAdapter::Usb));
        sys.add(virtualAdapter("vmnet8", "172.16.5.1"));
        FakeAdapter tun = virtualAdapter("tun0", "10.8.0.2");
        tun.arpType = 65534;
        sys.add(tun);
        // There is no type file to read, so the type falls back to TypeOther and the description
        // is the bare name.
        sys.addInterfaceWithoutSysfs("ghost0", "10.9.0.1");
        // Later and odd route lines must not replace the first default route.
        sys.appendRouteLine("eno1\t00000000\t0202A8C0\t0003\t0\t0\t200\t00000000\t0\t0\t0");
        sys.appendRouteLine("vmnet8\t00000000\t010510AC\t0001\t0\t0\t0\t00000000\t0\t0\t0");   // no gateway flag
        sys.appendRouteLine("tun0\t00000000\t0100080A\t0003");                                // truncated
        sys.appendRouteLine("garbage line");

        const QList<AdapterInfo> list = sys.adapters();
        QStringList names;
        for (const AdapterInfo &a : list)
            names << a.name;
        // Six adapters in the order they were added, with loopback left out. The checks below use
        // these positions.
        QCOMPARE(names, QStringList({"eno1", "wlp2s0", "wlx00c0ca", "vmnet8", "tun0", "ghost0"}));

        const AdapterInfo &eno = list.at(0);
        QCOMPARE(eno.type, int(plat::net::TypeEthernet));
        QCOMPARE(eno.description, QString("eno1 e1000e"));
        QCOMPARE(eno.currentMac, QByteArray::fromHex("00163e0a0b0c"));
        QCOMPARE(eno.firstIPv4, QString("192.168.1.10"));
        QCOMPARE(eno.firstGateway, QString("192.168.1.1"));
        QVERIFY(!eno.usb && !eno.virt);

        const AdapterInfo &wlp = list.at(1);
        QCOMPARE(wlp.type, int(plat::net::TypeWireless));
        QCOMPARE(wlp.description, QString("wlp2s0 iwlwifi"));
        QCOMPARE(wlp.firstGateway, QString("192.168.1.254"));
        QVERIFY(!wlp.usb && !wlp.virt);

        const AdapterInfo &wlx = list.at(2);
        QCOMPARE(wlx.type, int(plat::net::TypeWireless));
        QVERIFY(wlx.usb);
        QVERIFY(!wlx.virt);
        QCOMPARE(wlx.firstIPv4, QString("0.0.0.0"));
        QCOMPARE(wlx.firstGateway, QString("0.0.0.0"));

        const AdapterInfo &vmnet = list.at(3);
        QCOMPARE(vmnet.type, int(plat::net::TypeEthernet));
        QCOMPARE(vmnet.description, QString("vmnet8"));
        QVERIFY(vmnet.virt);
        QCOMPARE(vmnet.firstGateway, QString("0.0.0.0"));

        QCOMPARE(list.at(4).type, int(plat::net::TypeOther));
        QCOMPARE(list.at(4).firstGateway, QString("0.0.0.0"));

        // An interface that sysfs does not show (another namespace's sysfs).
        const AdapterInfo &ghost = list.at(5);
        QCOMPARE(ghost.type, int(plat::net::TypeOther));
        QCOMPARE(ghost.description, QString("ghost0"));
        QVERIFY(!ghost.usb && !ghost.virt);

        QVERIFY(plat::net::isUsbAttached("wlx00c0ca", sys.paths()));
        QVERIFY(!plat::net::isUsbAttached("wlp2s0", sys.paths()));
        QVERIFY(!plat::net::isUsbAttached("nosuch0", sys.paths()));
        // Joined to the class/net folder this name would lead to sys/devices, which exists in the
        // tree. A name that is really a path must still give false.
        QVERIFY(!plat::net::isUsbAttached("../../devices", sys.paths()));
    }

    void selectionRules_data()
    {
        QTest::addColumn<FakeList>("fakes");
        QTest::addColumn<PermanentMacs>("permanent");
        QTest::addColumn<QString>("localAddress");
        QTest::addColumn<int>("kind");
        // The addresses of the adapters that have a default route, in list order. It is
        // independent of localAddress, which may come from an adapter without one.
        QTest::addColumn<QStringList>("withGateway");
        QTest::addColumn<QString>("mac");

        const PermanentMacs none;
        // Address and MAC are separate choices: eno1 supplies the address, while the MAC comes
        // from the wireless adapter that was not chosen. A permanent MAC is written with colons.
        QTest::newRow("wired listed after wireless still wins")
            << FakeList{wireless("wlp2s0", "192.168.1.20", "192.168.1.1"), wired("eno1", "10.0.0.5", "10.0.0.1")}
            << PermanentMacs{{"wlp2s0", QByteArray::fromHex("a0b1c2d3e4f5")}}
            << "10.0.0.5" << 1 << QStringList{"192.168.1.20", "10.0.0.5"} << "a0:b1:c2:d3:e4:f5";
        // The two walks end differently. For the address, wlan1 is the last wireless adapter that
        // has one, as wlan2 has none; for the MAC, wlan0 already has a permanent address and the
        // search stops there.
        QTest::newRow("last usable wireless wins; first permanent address ends the walk")
            << FakeList{wireless("wlan0", "192.168.1.20"), wireless("wlan1", "192.168.2.30"), wireless("wlan2", "")}
            << PermanentMacs{{"wlan0", QByteArray::fromHex("001122334455")},
                             {"wlan1", QByteArray::fromHex("66778899aabb")}}
            << "192.168.2.30" << 2 << QStringList() << "00:11:22:33:44:55";
        QTest::newRow("wired 0.0.0.0 is passed over")
            << FakeList{wired("eno1", ""), wired("eno2", "10.0.0.7", "10.0.0.1")} << none
            << "10.0.0.7" << 1 << QStringList{"10.0.0.7"} << "UNKNOWN MAC";
        // Without a permanent address the MAC is the current one, written without colons. The two
        // forms thus show which source was used.
        QTest::newRow("wired without address is never taken as wireless")
            << FakeList{wired("eno1", ""), wireless("wlan0", "192.168.1.20")} << none
            << "192.168.1.20" << 2 << QStringList() << "020000000001";
        QTest::newRow("loopback-addressed adapter is skipped")
            << FakeList{wired("eno1", "127.0.0.1", "10.0.0.1"), wireless("wlan0", "192.168.1.20")} << none
            << "192.168.1.20" << 2 << QStringList() << "020000000001";
        // The physical adapter wins without a gateway, while the gateway list holds just the
        // virtual one's address.
        QTest::newRow("a physical adapter before a virtual one with a gateway; no gateway still choosable")
            << FakeList{virtualAdapter("vmnet8", "172.16.5.1", "172.16.5.2"), wired("eno1", "10.0.0.5")} << none
            << "10.0.0.5" << 1 << QStringList{"172.16.5.1"} << "UNKNOWN MAC";
        FakeAdapter vmwareNamed = wired("VMware0", "172.16.9.1", "172.16.9.2");
        QTest::newRow("vmware in the description, any letter case: virtual, after wireless")
            << FakeList{vmwareNamed, wireless("wlan0", "192.168.1.20")} << none << "192.168.1.20" << 2
            << QStringList{"172.16.9.1"} << "020000000001";
        // The LAN address on a bridge, a bond or a VLAN (software devices
        // all) is network too, when no physical adapter has an address.
        QTest::newRow("only a bridge has an address")
            << FakeList{wired("eno1", ""), virtualAdapter("br0", "192.168.1.5", "192.168.1.1")} << none
            << "192.168.1.5" << 1 << QStringList{"192.168.1.5"} << "UNKNOWN MAC";
        // bond0 and eno1.10 both have a default route, so the earlier one is taken. virbr0 comes
        // first in the list but has none.
        QTest::newRow("of the software devices, the one with a default route")
            << FakeList{virtualAdapter("virbr0", "192.168.122.1"), virtualAdapter("bond0", "10.1.0.5", "10.1.0.1"),
                        virtualAdapter("eno1.10", "10.2.0.5", "10.2.0.1")}
            << none << "10.1.0.5" << 1 << QStringList{"10.1.0.5", "10.2.0.5"} << "UNKNOWN MAC";
        // docker0 is first in the list but has no address, so the choice falls on virbr0.
        QTest::newRow("software devices without a default route: the first")
            << FakeList{virtualAdapter("docker0", ""), virtualAdapter("virbr0", "192.168.122.1"),
                        virtualAdapter("vmnet1", "172.16.1.1")}
            << none << "192.168.122.1" << 1 << QStringList() << "UNKNOWN MAC";
        // This type makes the adapter TypeOther. It can still be chosen when nothing else has an
        // address, and is then reported with kind 1 like a wired one.
        FakeAdapter tunnel = virtualAdapter("tun0", "10.8.0.2");
        tunnel.arpType = 65534;
        QTest::newRow("a tunnel alone") << FakeList{tunnel} << none << "10.8.0.2" << 1 << QStringList()
                                        << "UNKNOWN MAC";
        QTest::newRow("wireless before a bridge with a default route")
            << FakeList{virtualAdapter("br0", "192.168.1.5", "192.168.1.1"), wireless("wlan0", "10.0.0.9")} << none
            << "10.0.0.9" << 2 << QStringList{"192.168.1.5"} << "020000000001";
        // The stick has a permanent address equal to its current one, yet neither is used: a USB
        // adapter can be moved to another machine, and the MAC search skips it.
        QTest::newRow("wired only: unknown MAC; USB wireless stick ignored")
            << FakeList{wired("eno1", "10.0.0.5", "10.0.0.1"),
                        withMac(wireless("wlx00c0ca", "192.168.1.20", "", FakeAdapter::Usb), "00c0ca112233")}
            << PermanentMacs{{"wlx00c0ca", QByteArray::fromHex("00c0ca112233")}}
            << "10.0.0.5" << 1 << QStringList{"10.0.0.5"} << "UNKNOWN MAC";
        // wlan1 has no IP address and still supplies the MAC, because the fallback takes the last
        // built-in wireless adapter whether or not it is connected.
        QTest::newRow("no permanent address: current address of the last built-in wireless")
            << FakeList{withMac(wireless("wlan0", "192.168.1.20"), "0a0b0c0d0e0f"),
                        withMac(wireless("wlan1", ""), "a0b1c2d3e4f5")}
            << none << "192.168.1.20" << 2 << QStringList() << "a0b1c2d3e4f5";
        // What counts is that the permanent address is not empty. Six zero bytes are six bytes, so
        // they are accepted and formatted.
        QTest::newRow("six-zero permanent address keeps its colons")
            << FakeList{wireless("wlan0", "192.168.1.20")} << PermanentMacs{{"wlan0", QByteArray(6, '\0')}}
            << "192.168.1.20" << 2 << QStringList() << "00:00:00:00:00:00";
        // The same zeros as a current address give the text "000000000000", which the fallback
        // treats as no address.
        QTest::newRow("twelve-zero fallback is unknown")
            << FakeList{withMac(wireless("wlan0", "192.168.1.20"), "000000000000")} << none
            << "192.168.1.20" << 2 << QStringList() << "UNKNOWN MAC";
        // Kind 3 goes with an empty address: nothing was found. In the other rows 1 is a wired or
        // software device and 2 a wireless one.
        QTest::newRow("no adapters") << FakeList{} << none << "" << 3 << QStringList() << "UNKNOWN MAC";

        // Forty adapters: the usable wired one is the last. There is no
        // adapter cap, so it is found and every address with a gateway listed.
        FakeList many;
        QStringList manyListed;
        for (int i = 0; i < 39; ++i) {
            const QString addr = QString("172.16.%1.1").arg(i);
            many << virtualAdapter(QString("vnet%1").arg(i), addr, QString("172.16.%1.2").arg(i));
            manyListed << addr;
        }
        many << wired("eno1", "10.0.0.5", "10.0.0.1");
        manyListed << "10.0.0.5";
        QTest::newRow("more than 32 adapters") << many << none << "10.0.0.5" << 1 << manyListed << "UNKNOWN MAC";
    }
    void selectionRules()
    {
        QFETCH(FakeList, fakes);
        QFETCH(PermanentMacs, permanent);
        FakeSystem sys;
        for (const FakeAdapter &a : fakes)
            sys.add(a);
        const QList<AdapterInfo> adapters = sys.adapters();

        const HardInfoManager::AddressChoice choice = HardInfoManager::chooseLocalAddress(adapters);
        QTEST(choice.address, "localAddress");
        QTEST(choice.kind, "kind");
        QTEST(HardInfoManager::addressesWithGateway(adapters), "withGateway");
        // A name missing from the hash gives an empty byte array, which stands for a device
        // without a permanent address. Passing the lookup in keeps the rule away from real
        // devices.
        QTEST(HardInfoManager::chooseMacAddress(adapters, [&](const QString &name) { return permanent.value(name); }),
              "mac");
    }

    void networkTypeRule_data()
    {
        using Configs = QList<HardInfoManager::ActiveConfiguration>;
        QTest::addColumn<bool>("online");
        QTest::addColumn<Configs>("active");
        QTest::addColumn<QString>("expected");
        // The expected value is the four-letter text "NULL", not a null string. Being offline
        // outweighs an active wireless configuration.
        QTest::newRow("offline") << false << Configs{{"WLAN", "HomeNet"}} << "NULL";
        QTest::newRow("wireless named even beside ethernet")
            << true << Configs{{"Ethernet", "Wired connection 1"}, {"WLAN", "HomeNet"}} << "HomeNet";
        QTest::newRow("first wireless") << true << Configs{{"WLAN", "A"}, {"WLAN", "B"}} << "A";
        // A wired connection is reported by its bearer name, whereas a wireless one is reported by
        // its own name.
        QTest::newRow("ethernet only") << true << Configs{{"Ethernet", "Wired connection 1"}} << "Ethernet";
        QTest::newRow("bearer name must match exactly")
            << true << Configs{{"wlan", "x"}, {"Bluetooth", "phone"}} << "NULL";
        QTest::newRow("online without configurations") << true << Configs{} << "NULL";
    }
    void networkTypeRule()
    {
        using Configs = QList<HardInfoManager::ActiveConfiguration>;
        QFETCH(bool, online);
        QFETCH(Configs, active);
        QTEST(HardInfoManager::networkTypeOf(online, active), "expected");
    }

    void macTextToBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("colons") << "a0:b1:c2:d3:e4:f5" << QByteArray::fromHex("a0b1c2d3e4f5");
        // Empty fields take no place: b1 moves up to the second byte, and the missing bytes at the
        // end are zero.
        QTest::newRow("empty fields skipped") << "a0::b1:" << QByteArray::fromHex("a0b100000000");
        QTest::newRow("at most six") << "1:2:3:4:5:6:7" << QByteArray::fromHex("010203040506");
        // Unlike an empty field, an unreadable one keeps its place as a zero byte, so 10 stays in
        // second position.
        QTest::newRow("not hexadecimal") << "zz:10" << QByteArray::fromHex("001000000000");
        QTest::newRow("empty") << "" << QByteArray(6, '\0');
    }
    void macTextToBytes()
    {
        QFETCH(QString, text);
        QTEST(HardInfoManager::macTextToBytes(text), "bytes");
    }

    // The live path: two veth pairs into a namespace made here, one with a
    // default route through its peer and one without.
    void realAdapters()
    {
        REQUIRE_PRIVATE_NETWORK();
        // Declared before the namespace guard and so destroyed after it: the links and the
        // namespace are removed while these mounts are still in place.
        PrivateMounts mounts;
        QVERIFY2(mounts.error().isEmpty(), qPrintable(mounts.error()));
        PeerNamespace peer;

        // The order matters. The namespace must exist before a peer end is put into it, and the
        // default route comes last because the kernel accepts it only once tvgw is up with an
        // address that reaches 10.77.0.2. The far end of tvnogw needs no address, as it just
        // supplies a carrier.
        const QList<QStringList> setup{
            {"netns", "add", peer.name},
            {"link", "add", "tvgw", "type", "veth", "peer", "name", "tvgwp", "netns", peer.name},
            {"link", "add", "tvnogw", "type", "veth", "peer", "name", "tvnogwp", "netns", peer.name},
            {"addr", "add", "10.77.0.1/24", "dev", "tvgw"},
            {"addr", "add", "10.78.0.1/24", "dev", "tvnogw"},
            {"link", "set", "tvgw", "up"},
            {"link", "set", "tvnogw", "up"},
            {"-n", peer.name, "addr", "add", "10.77.0.2/24", "dev", "tvgwp"},
            {"-n", peer.name, "link", "set", "tvgwp", "up"},
            {"-n", peer.name, "link", "set", "tvnogwp", "up"},
            {"route", "add", "default", "via", "10.77.0.2", "dev", "tvgw"},
        };
        for (const QStringList &args : setup) {
            // ip() returns an empty text on success and the error otherwise.
            const QString error = VethPair::ip(args);
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }

        // A veth's carrier, and with it the address it reports, follows
        // its link being set up a moment later: wait until both show one
        // (the comparisons below then say what is missing, if anything).
        QList<AdapterInfo> list;
        testenv::processEventsUntil(
            [&] {
                // Keeps the latest reading in the outer list, so the checks after the wait examine
                // the very list that ended it, or the last one before the timeout.
                list = plat::net::adapters();
                return list.size() == 2 && list.at(0).firstIPv4 != QLatin1String("0.0.0.0")
                    && list.at(1).firstIPv4 != QLatin1String("0.0.0.0");
            },
            20000);
        QCOMPARE(list.size(), 2);   // loopback is not an adapter
        const AdapterInfo &gw = list.at(0);
        const AdapterInfo &nogw = list.at(1);
        QCOMPARE(gw.name, QString("tvgw"));
        QCOMPARE(gw.firstIPv4, QString("10.77.0.1"));
        QCOMPARE(gw.firstGateway, QString("10.77.0.2"));
        QCOMPARE(gw.type, int(plat::net::TypeEthernet));
        QVERIFY(gw.virt);
        QVERIFY(!gw.usb);
        QFile address("/sys/class/net/tvgw/address");
        QVERIFY(address.open(QIODevice::ReadOnly));
        // The kernel's text has colons and a newline, both of which must go before it is read as
        // hexadecimal.
        QCOMPARE(gw.currentMac, QByteArray::fromHex(address.readAll().trimmed().replace(':', "")));
        QCOMPARE(nogw.name, QString("tvnogw"));
        QCOMPARE(nogw.firstIPv4, QString("10.78.0.1"));
        QCOMPARE(nogw.firstGateway, QString("0.0.0.0"));

        // tvnogw has an address but no default route, so it is left out.
        QCOMPARE(HardInfoManager::localIPAddressList(), QStringList{"10.77.0.1"});

        // An interface that is down, or whose far end is (no carrier), keeps
        // its address in the kernel but reaches nobody: like an adapter
        // without its cable it has none.
        for (const QStringList &cut : {QStringList{"link", "set", "tvgw", "down"},
                                       QStringList{"-n", peer.name, "link", "set", "tvgwp", "down"}}) {
            QVERIFY(VethPair::ip(cut).isEmpty());
            // value(0) gives an empty entry rather than failing if the list is empty during a
            // retry.
            QTRY_COMPARE_WITH_TIMEOUT(plat::net::adapters().value(0).firstIPv4, QString("0.0.0.0"), 20000);
            QCOMPARE(HardInfoManager::localIPAddressList(), QStringList());
            // Both ends are raised whichever was cut, so each pass leaves the pair as it found it,
            // apart from the route.
            QVERIFY(VethPair::ip({"link", "set", "tvgw", "up"}).isEmpty());
            QVERIFY(VethPair::ip({"-n", peer.name, "link", "set", "tvgwp", "up"}).isEmpty());
            QTRY_COMPARE_WITH_TIMEOUT(plat::net::adapters().value(0).firstIPv4, QString("10.77.0.1"), 20000);
        }
        // The kernel drops a link's routes when the link is set down, so the default route has to
        // be put back. "replace" works whether or not one is present.
        QVERIFY(VethPair::ip({"route", "replace", "default", "via", "10.77.0.2", "dev", "tvgw"}).isEmpty());
        QCOMPARE(HardInfoManager::localIPAddressList(), QStringList{"10.77.0.1"});

        // Keep a NetworkManager on the host's system bus out of the bearer
        // management, so its generic back-end reports this namespace.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tavelo-test-bus");
        // As in the program, the framework does not poll: the type still
        // follows the links going away and coming back.
        qputenv("QT_BEARER_POLL_TIMEOUT", "-1");
        // Created after both variables are set, so that the bearer management starts under them.
        HardInfoManager manager;
        QCOMPARE(manager.networkType(), QString("Ethernet"));
        for (const char *state : {"down", "up"}) {
            // Both links have to go down, since one that stayed up would still count as Ethernet.
            for (const char *name : {"tvgw", "tvnogw"})
                QVERIFY(VethPair::ip({"link", "set", name, state}).isEmpty());
            const QString expected = qstrcmp(state, "up") == 0 ? QStringLiteral("Ethernet") : QStringLiteral("NULL");
            QTRY_COMPARE_WITH_TIMEOUT(manager.networkType(), expected, 20000);
        }
        // Both adapters are software devices: the one with the default
        // route is chosen. There is no wireless adapter for a MAC address.
        QCOMPARE(manager.localIPAddress(), QString("10.77.0.1"));
        QCOMPARE(manager.addressKind(), 1);
        QCOMPARE(manager.macAddress(), QString("UNKNOWN MAC"));
        QVERIFY(!manager.isUsbAdapter("tvgw"));

        // The device request reaches the veth (which has no factory address)
        // and fails cleanly for a name that does not exist.
        QCOMPARE(plat::net::permanentMac("tvgw").size(), 6);
        QVERIFY(plat::net::permanentMac("tvnosuch").isEmpty());
        // Linux interface names have at most 15 characters and this one has 26, so it cannot fit
        // in a device request. The answer must be empty, not that of a shortened name.
        QVERIFY(plat::net::permanentMac("an-overlong-interface-name").isEmpty());
    }

    // A host whose LAN address sits on a bridge (as with virtual machines):
    // the bridge's address is the network, though the bridge and its port
    // are software devices.
    void addressOnABridge()
    {
        REQUIRE_PRIVATE_NETWORK();
        PrivateMounts mounts;
        QVERIFY2(mounts.error().isEmpty(), qPrintable(mounts.error()));
        PeerNamespace peer;
        // PeerNamespace does not know the bridge. This guard is declared later and so runs first,
        // removing the bridge before its port.
        const auto removeBridge = qScopeGuard([] { VethPair::ip({"link", "del", "tvbr0"}); });
        // The address and the default route are on the bridge, while its port tvgw has neither.
        // That leaves the bridge as the sole source of the expected address.
        const QList<QStringList> setup{
            {"netns", "add", peer.name},
            {"link", "add", "tvbr0", "type", "bridge"},
            {"link", "add", "tvgw", "type", "veth", "peer", "name", "tvgwp", "netns", peer.name},
            {"link", "set", "tvgw", "master", "tvbr0"},
            {"addr", "add", "10.79.0.5/24", "dev", "tvbr0"},
            {"link", "set", "tvgw", "up"},
            {"link", "set", "tvbr0", "up"},
            {"-n", peer.name, "addr", "add", "10.79.0.1/24", "dev", "tvgwp"},
            {"-n", peer.name, "link", "set", "tvgwp", "up"},
            {"route", "add", "default", "via", "10.79.0.1", "dev", "tvbr0"},
        };
        for (const QStringList &args : setup) {
            const QString error = VethPair::ip(args);
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tavelo-test-bus");
        qputenv("QT_BEARER_POLL_TIMEOUT", "-1");
        HardInfoManager manager;
        // The bridge gets its carrier from its port a moment after the links are set up, so the
        // address is awaited rather than compared once.
        QTRY_COMPARE_WITH_TIMEOUT(manager.localIPAddress(), QString("10.79.0.5"), 20000);
        QCOMPARE(HardInfoManager::localIPAddressList(), QStringList{"10.79.0.5"});
        // The window names it as the wired network it is.
        QTRY_COMPARE_WITH_TIMEOUT(manager.networkType(), QString("Ethernet"), 20000);

        // A bridge whose only port lost its carrier reaches nobody.
        QVERIFY(VethPair::ip({"-n", peer.name, "link", "set", "tvgwp", "down"}).isEmpty());
        // The same manager has to notice the change. The bridge keeps its address in the kernel,
        // but the manager must report an empty one.
        QTRY_COMPARE_WITH_TIMEOUT(manager.localIPAddress(), QString(), 20000);
    }
};

// Runs the tests with a QCoreApplication: the waits get an event loop, and no display is needed.
QTEST_GUILESS_MAIN(TestHardInfoManager)
#include "tst_hardinfomanager.moc"
