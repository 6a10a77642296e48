#include "api/devicesmanager.h"

#include "connect/desktop_mdns.h"
#include "connect/deviceregistry.h"

#include <QJsonObject>

DevicesManager *DevicesManager::instance()
{
    static DevicesManager *const manager = new DevicesManager();
    return manager;
}

DevicesManager::DevicesManager(DeviceRegistry *registry, QObject *parent)
    : QObject(parent), m_registry(registry ? registry : DeviceRegistry::instance())
{
    m_purgeTimer.setInterval(DeviceRegistry::PurgeIntervalMs);
    connect(&m_purgeTimer, &QTimer::timeout, this, &DevicesManager::clearUselessDevices);
}

DevicesManager::~DevicesManager() = default;

void DevicesManager::startDiscovery()
{
    if (m_mdns)
        return;
    m_mdns = std::make_unique<desktop_mdns>();
    // Each batch is owned at once, on the discovery thread, and handed on to
    // this thread, where the registry lives. A batch still on its way when
    // the program ends goes with the undelivered call instead of leaking.
    connect(
        m_mdns.get(), &desktop_mdns::notifyResults, this,
        [this](void *batch) {
            QMetaObject::invokeMethod(
                this,
                [this, owned = std::unique_ptr<DeviceBatch>(static_cast<DeviceBatch *>(batch))]() mutable {
                    updateDeviceList(owned.release());
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    m_mdns->startDiscovery();
    m_purgeTimer.start();
}

void DevicesManager::toJson(int &length, QJsonArray &data) const
{
    const QList<DeviceEntry> devices = m_registry->devices();
    length = devices.size();
    for (const DeviceEntry &entry : devices)
        data.append(QJsonObject{{QStringLiteral("name"), entry.name}, {QStringLiteral("ip"), entry.ip}});
}

bool DevicesManager::findDevice(const QString &ip, DeviceEntry &entry) const
{
    return m_registry->findDevice(ip, entry);
}

QList<DeviceEntry> DevicesManager::deviceList() const
{
    return m_registry->devices();
}

void DevicesManager::clearUselessDevices()
{
    m_registry->removeStaleDevices();
}

void DevicesManager::updateDeviceList(void *batch)
{
    m_registry->takeBatch(batch);
}
