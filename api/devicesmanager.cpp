#include "api/devicesmanager.h"

DevicesManager::DevicesManager(QObject *parent) : QObject(parent) {}

QList<DeviceEntry> DevicesManager::deviceList() const
{
    QMutexLocker lock(&m_mutex);
    return m_devices;
}

void DevicesManager::updateDeviceList(void *batch)
{
    if (takeDeviceBatch(batch, m_devices, m_mutex))
        emit deviceListChanged();
}
