#include "api/devicesmanager.h"

#include <algorithm>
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
        for (const DeviceEntry &entry : qAsConst(*list)) {
            auto it = std::find_if(m_devices.begin(), m_devices.end(),
                                   [&](const DeviceEntry &known) { return known.ip == entry.ip; });
            if (it == m_devices.end()) {
                m_devices.append(entry);
                changed = true;
            } else if (*it != entry) {
                *it = entry;
                changed = true;
            }
        }
    }
    if (changed)
        emit deviceListChanged();
}
