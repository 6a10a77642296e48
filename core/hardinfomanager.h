#pragma once

#include "platform/netadapters.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QNetworkConfigurationManager;

// This computer's place on the network: the chosen local IPv4 address, the
// addresses that have a gateway, the MAC address, the host name and the
// network type. Every answer but the network type is read afresh from the
// system; nothing is cached. localIPAddress, localIPAddressList, macAddress
// and hostName may be called on any thread; networkType only on the thread
// that made the object.
class HardInfoManager : public QObject {
    Q_OBJECT
public:
    explicit HardInfoManager(QObject *parent = nullptr);
    ~HardInfoManager() override;

    // The chosen local IPv4 address in dotted form, or empty: a wired
    // adapter's first, else the last wireless one's, else that of another
    // interface that is up (a bridge, bond, VLAN, tunnel...), one with a
    // default route first. Loopback never counts.
    QString localIPAddress();
    // Every usable local IPv4 address that has a gateway, in adapter order.
    static QStringList localIPAddressList();
    // "aa:bb:cc:dd:ee:ff" (permanent address), "aabbccddeeff" (current
    // address, when no permanent one could be read) or "UNKNOWN MAC".
    QString macAddress();
    QString hostName();
    // The active wireless connection's name, "Ethernet" or "NULL", as the
    // framework's list of connections stood at the previous call (or, at the
    // first, when the list was made).
    QString networkType();
    bool isUsbAdapter(const QString &adapterName);

    // 1 when localIPAddress finds a wired address (or another interface's
    // that is not wireless), 2 when a wireless one, 3 when none.
    int addressKind();
    // The colon-separated hexadecimal fields of a MAC text as six bytes
    // (at most six fields; empty fields are skipped, missing ones are zero).
    static QByteArray macTextToBytes(const QString &text);

    // The selection rules, over an adapter list in adapter order.
    struct AddressChoice {
        QString address;   // empty when nothing usable was found
        int kind = 3;      // as addressKind
    };
    static AddressChoice chooseLocalAddress(const QList<plat::net::AdapterInfo> &adapters);
    static QStringList addressesWithGateway(const QList<plat::net::AdapterInfo> &adapters);
    using PermanentMacReader = std::function<QByteArray(const QString &adapterName)>;
    static QString chooseMacAddress(const QList<plat::net::AdapterInfo> &adapters,
                                    const PermanentMacReader &permanentMac);

    struct ActiveConfiguration {
        QString bearerTypeName;   // "WLAN", "Ethernet", ...
        QString name;
    };
    static QString networkTypeOf(bool online, const QList<ActiveConfiguration> &active);

private:
    std::unique_ptr<QNetworkConfigurationManager> m_configManager;
};
