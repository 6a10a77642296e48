#include "mainwindow/vexoradevicelistview.h"

#include "connect/deviceregistry.h"

VexoraDeviceListView::VexoraDeviceListView(QWidget *parent, DeviceRegistry *registry)
    : QListWidget(parent), m_registry(registry ? registry : DeviceRegistry::instance())
{
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::NoSelection);
    connect(m_registry, &DeviceRegistry::deviceInserted, this,
            [this](int row, const DeviceEntry &entry) { addDeviceItem(entry, row); });
    connect(m_registry, &DeviceRegistry::deviceRemoved, this, &VexoraDeviceListView::removeDeviceItem);
    connect(m_registry, &DeviceRegistry::devicesCleared, this, &QListWidget::clear);
    const QList<DeviceEntry> entries = m_registry->devices();
    for (int row = 0; row < entries.size(); ++row)
        addDeviceItem(entries.at(row), row);
}

void VexoraDeviceListView::addDeviceItem(const DeviceEntry &entry, int row)
{
    auto *item = new QListWidgetItem(entry.name);
    item->setData(Qt::UserRole, entry.ip);
    item->setToolTip(entry.ip);
    insertItem(row, item);
}

void VexoraDeviceListView::removeDeviceItem(int row)
{
    delete takeItem(row);
}
