#pragma once

#include "connect/deviceentry.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

// The list of receivers found by discovery, as the main window shows it.
// The connect helper looks typed addresses up in it from its worker
// threads, so every access to the list goes through the list's mutex.
// At most one list view is registered at a time: instance() returns it,
// or null while none exists.
class VexoraDeviceListView : public QObject {
    Q_OBJECT
public:
    explicit VexoraDeviceListView(QObject *parent = nullptr);
    ~VexoraDeviceListView() override;

    static VexoraDeviceListView *instance();

    // Copies the first entry whose address equals ip into entry and returns
    // true; returns false and leaves entry unchanged when there is none.
    bool findDevice(const QString &ip, DeviceEntry &entry);

    QList<DeviceEntry> devices() const;
    void setDevices(const QList<DeviceEntry> &devices);

public slots:
    // Takes a discovery batch (a heap-allocated DeviceBatch), merges it and
    // deletes it. An entry of a known address replaces the old one; a new
    // address is appended.
    void deviceAvailibleList(void *batch);

signals:
    void devicesChanged();

private:
    mutable QMutex m_mutex;
    QList<DeviceEntry> m_devices;
};
