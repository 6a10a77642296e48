#include "api/devicesmanager.h"

#include <memory>

DevicesManager::DevicesManager(QObject *parent) : QObject(parent) {}

QList<DeviceEntry> DevicesManager::deviceList() const
{
    QMutexLocker lock(&m_mutex);
    return m_devices;
}

void DevicesManager::updateDeviceList(void *batch)
{
    const std::unique_ptr<DeviceBatch> list(static_cast<DeviceBatch *>(batch));
    if (!list)
        return;
    bool changed = false;
    {
        QMutexLocker lock(&m_mutex);
        changed = mergeDeviceBatch(m_devices, *list);
    }
    if (changed)
        emit deviceListChanged();
}
