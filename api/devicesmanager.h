#pragma once

#include "connect/deviceentry.h"

#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QTimer>

#include <memory>

class DeviceRegistry;
class desktop_mdns;

// The local control API's list of receivers. It reads the process's one
// receiver registry, the one the main window's discovery fills: a second
// discovery socket on the same port would take some of the receivers'
// replies away from the window's. Where no window discovers (the API on its
// own), startDiscovery() runs a discovery thread that fills the registry and
// purges it every 10000 ms.
class DevicesManager : public QObject {
    Q_OBJECT
public:
    static DevicesManager *instance();
    // registry: the list to read (null: DeviceRegistry::instance()).
    explicit DevicesManager(DeviceRegistry *registry = nullptr, QObject *parent = nullptr);
    ~DevicesManager() override;

    // Starts a discovery thread of the manager's own and the purge timer.
    // Only for a process in which nothing else discovers.
    void startDiscovery();

    // The count and one {"ip", "name"} object per receiver, in list order.
    void toJson(int &length, QJsonArray &data) const;
    bool findDevice(const QString &ip, DeviceEntry &entry) const;
    QList<DeviceEntry> deviceList() const;

public slots:
    void clearUselessDevices();
    // Takes a discovery batch (a heap-allocated DeviceBatch), merges it into
    // the list and deletes it.
    void updateDeviceList(void *batch);

private:
    DeviceRegistry *m_registry;
    std::unique_ptr<desktop_mdns> m_mdns;
    QTimer m_purgeTimer;
};
