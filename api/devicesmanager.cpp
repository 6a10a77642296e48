#include "api/devicesmanager.h"

DevicesManager::DevicesManager(QObject *parent) : QObject(parent) {}

QList<DeviceEntry> DevicesManager::deviceList() const
{
    return m_registry.devices();
}

void DevicesManager::updateDeviceList(void *batch)
{
    m_registry.takeBatch(batch);
}
