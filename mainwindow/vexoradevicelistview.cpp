#include "mainwindow/vexoradevicelistview.h"

namespace {

QMutex registryMutex;
VexoraDeviceListView *registered = nullptr;

} // namespace

VexoraDeviceListView::VexoraDeviceListView(QObject *parent) : QObject(parent)
{
    QMutexLocker lock(&registryMutex);
    if (!registered)
        registered = this;
}

VexoraDeviceListView::~VexoraDeviceListView()
{
    QMutexLocker lock(&registryMutex);
    if (registered == this)
        registered = nullptr;
}

VexoraDeviceListView *VexoraDeviceListView::instance()
{
    QMutexLocker lock(&registryMutex);
    return registered;
}

bool VexoraDeviceListView::findDevice(const QString &ip, DeviceEntry &entry)
{
    QMutexLocker lock(&m_mutex);
    for (const DeviceEntry &device : qAsConst(m_devices)) {
        if (device.ip == ip) {
            entry = device;
            return true;
        }
    }
    return false;
}

QList<DeviceEntry> VexoraDeviceListView::devices() const
{
    QMutexLocker lock(&m_mutex);
    return m_devices;
}

void VexoraDeviceListView::setDevices(const QList<DeviceEntry> &devices)
{
    {
        QMutexLocker lock(&m_mutex);
        m_devices = devices;
    }
    emit devicesChanged();
}

void VexoraDeviceListView::deviceAvailibleList(void *batch)
{
    if (takeDeviceBatch(batch, m_devices, m_mutex))
        emit devicesChanged();
}
