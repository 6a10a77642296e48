#pragma once

#include <QList>
#include <QMutex>
#include <QString>

#include <algorithm>
#include <memory>

// One receiver found by discovery. Typed addresses and codes never make one.
// Device lists compare entries by all three texts.
struct DeviceEntry {
    QString name;      // the receiver's display name (may be empty)
    QString ip;        // dotted IPv4 text of the reply's sender
    QString feature;   // the receiver's capability mask as hexadecimal text

    bool operator==(const DeviceEntry &other) const
    {
        return name == other.name && ip == other.ip && feature == other.feature;
    }
    bool operator!=(const DeviceEntry &other) const { return !(*this == other); }
};

// Discovery hands each cycle's findings over as one heap-allocated list,
// passed as void* through a queued signal; the receiving slot owns it.
using DeviceBatch = QList<DeviceEntry>;

// Merges one batch into a device list: a receiver at an address not yet
// listed is added at the end, a listed one whose name or features changed is
// replaced in place; receivers missing from the batch stay. True when the
// list changed. (Inline, like the next one: the main window's list uses
// them without linking this library.)
inline bool mergeDeviceBatch(QList<DeviceEntry> &devices, const DeviceBatch &batch)
{
    bool changed = false;
    for (const DeviceEntry &entry : batch) {
        auto it = std::find_if(devices.begin(), devices.end(),
                               [&](const DeviceEntry &known) { return known.ip == entry.ip; });
        if (it == devices.end()) {
            devices.append(entry);
            changed = true;
        } else if (*it != entry) {
            *it = entry;
            changed = true;
        }
    }
    return changed;
}

// For the slots that receive a batch: takes the batch over (null is
// allowed), merges it into devices while holding mutex and frees it. True
// when the list changed.
inline bool takeDeviceBatch(void *batch, QList<DeviceEntry> &devices, QMutex &mutex)
{
    const std::unique_ptr<DeviceBatch> list(static_cast<DeviceBatch *>(batch));
    if (!list)
        return false;
    QMutexLocker lock(&mutex);
    return mergeDeviceBatch(devices, *list);
}
