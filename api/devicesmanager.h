#pragma once

#include "connect/deviceregistry.h"

#include <QList>
#include <QObject>

// The local control API's list of receivers, fed by a discovery thread of
// its own; a device registry of its own keeps it.
class DevicesManager : public QObject {
    Q_OBJECT
public:
    explicit DevicesManager(QObject *parent = nullptr);

    QList<DeviceEntry> deviceList() const;

public slots:
    // Takes a discovery batch (a heap-allocated DeviceBatch), merges it into
    // the list and deletes it.
    void updateDeviceList(void *batch);

private:
    DeviceRegistry m_registry;
};
