#pragma once

#include "connect/deviceentry.h"

#include <QList>
#include <QMutex>
#include <QObject>

// The local control API's list of receivers, fed by a discovery thread of
// its own.
class DevicesManager : public QObject {
    Q_OBJECT
public:
    explicit DevicesManager(QObject *parent = nullptr);

    QList<DeviceEntry> deviceList() const;

public slots:
    // Takes a discovery batch (a heap-allocated DeviceBatch), merges it into
    // the list and deletes it. An entry of a known address replaces the old
    // one; a new address is appended.
    void updateDeviceList(void *batch);

signals:
    void deviceListChanged();

private:
    mutable QMutex m_mutex;
    QList<DeviceEntry> m_devices;
};
