#pragma once

#include "connect/deviceentry.h"

#include <QListWidget>

class DeviceRegistry;

// The list of found receivers on the main window: one row per entry of a
// device registry (the main window's by default), in the registry's order,
// kept equal to it by following the registry's row signals. The registry
// does the merging and purging; the view only shows the result.
class VexoraDeviceListView : public QListWidget {
    Q_OBJECT
public:
    explicit VexoraDeviceListView(QWidget *parent = nullptr, DeviceRegistry *registry = nullptr);

    DeviceRegistry *registry() const { return m_registry; }

private:
    // Creates the row of entry at row.
    void addDeviceItem(const DeviceEntry &entry, int row);
    void removeDeviceItem(int row);

    DeviceRegistry *m_registry;
};
