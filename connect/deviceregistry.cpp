/*
 * Keeps the sorted list of discovered receivers and tells views how its rows change. A batch
 * arrives through takeBatch(), is merged under the mutex while the row changes are noted, and the
 * signals go out once the mutex is free. The seen set links merging with purging: merges fill it,
 * and a purge drops the rows missing from it and empties it.
 */
#include "connect/deviceregistry.h"

#include <QCoreApplication>
#include <QLocale>

#include <memory>

int indexOfChangedDeviceEntry(const QList<DeviceEntry> &list, const DeviceEntry &entry)
{
    for (int i = 0; i < list.size(); ++i) {
        const DeviceEntry &known = list.at(i);
        if (known.ip == entry.ip && (known.name != entry.name || known.feature != entry.feature))
            return i;
    }
    return -1;
}

bool containsDeviceEntry(const QList<DeviceEntry> &list, const DeviceEntry &entry)
{
    return list.contains(entry);
}

DeviceRegistry::DeviceRegistry(QObject *parent) : QObject(parent), m_collator(QLocale(QLocale::Chinese))
{
    // Lets queued connections carry a DeviceEntry, as deviceInserted() does.
    qRegisterMetaType<DeviceEntry>();
    m_collator.setCaseSensitivity(Qt::CaseSensitive);
    // Digits compare one by one, so "Box10" comes before "Box2".
    m_collator.setNumericMode(false);
    m_collator.setIgnorePunctuation(false);
}

DeviceRegistry *DeviceRegistry::instance()
{
    static DeviceRegistry *const registry = [] {
        auto *made = new DeviceRegistry();
        // Whoever asks first, queued batches must reach it on the
        // application's thread, which outlives every worker.
        if (QCoreApplication *app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return registry;
}

// The caller holds the mutex. With rows "A" and "C", "B" gets row 1; a name after all others gets
// the row past the end.
int DeviceRegistry::insertPosition(const QString &name) const
{
    for (int i = 0; i < m_devices.size(); ++i) {
        if (m_collator.compare(m_devices.at(i).name, name) >= 0)
            return i;
    }
    return m_devices.size();
}

void DeviceRegistry::updateAvailableDevices(const QList<DeviceEntry> &batch)
{
    QList<Change> changes;
    {
        QMutexLocker lock(&m_mutex);
        for (const DeviceEntry &entry : batch) {
            // A changed receiver is removed and inserted anew, since its name may sort elsewhere.
            // This also keeps the list at one row per address. In a full list the removal makes
            // the room its new row needs.
            const int changed = indexOfChangedDeviceEntry(m_devices, entry);
            if (changed >= 0) {
                m_devices.removeAt(changed);
                changes.append({changed, false, {}});
            } else if (m_devices.size() >= MaxDevices && !containsDeviceEntry(m_devices, entry)) {
                continue; // full: a new receiver waits for room
            }
            // Unchanged entries are noted too, or the next purge would remove them.
            m_seen.insert(entry);
            if (!containsDeviceEntry(m_devices, entry)) {
                const int row = insertPosition(entry.name);
                m_devices.insert(row, entry);
                changes.append({row, true, entry});
            }
        }
    }
    announce(changes);
}

void DeviceRegistry::removeStaleDevices()
{
    QList<Change> changes;
    {
        QMutexLocker lock(&m_mutex);
        for (int i = 0; i < m_devices.size(); ++i) {
            if (!m_seen.contains(m_devices.at(i))) {
                m_devices.removeAt(i);
                changes.append({i, false, {}});
                // The next row has moved up into i and must be tested as well. If the first two of
                // three rows are stale, the changes are row 0 and row 0 again.
                --i;
            }
        }
        m_seen.clear();
    }
    announce(changes);
}

void DeviceRegistry::clearDevices()
{
    {
        QMutexLocker lock(&m_mutex);
        m_devices.clear();
        m_seen.clear();
    }
    announce({{-1, false, {}}});
}

void DeviceRegistry::takeBatch(void *batch)
{
    // Frees the batch on every path out of here, so the sender must not touch it after emitting.
    const std::unique_ptr<DeviceBatch> list(static_cast<DeviceBatch *>(batch));
    if (list)
        updateAvailableDevices(*list);
}

// The mutex is not recursive, so a slot calling devices() under it would deadlock. Row numbers
// hold for the moment of their change; devices() may already show later ones.
void DeviceRegistry::announce(const QList<Change> &changes)
{
    for (const Change &change : changes) {
        if (change.row < 0)
            emit devicesCleared();
        else if (change.inserted)
            emit deviceInserted(change.row, change.entry);
        else
            emit deviceRemoved(change.row);
    }
}

bool DeviceRegistry::findDevice(const QString &ip, DeviceEntry &entry) const
{
    QMutexLocker lock(&m_mutex);
    for (const DeviceEntry &device : m_devices) {
        if (device.ip == ip) {
            entry = device;
            return true;
        }
    }
    return false;
}

QList<DeviceEntry> DeviceRegistry::devices() const
{
    QMutexLocker lock(&m_mutex);
    return m_devices;
}

int DeviceRegistry::count() const
{
    QMutexLocker lock(&m_mutex);
    return m_devices.size();
}
