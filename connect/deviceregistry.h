#pragma once

#include "connect/deviceentry.h"

#include <QCollator>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

// Index of the first entry of list that has entry's address but another name
// or another capability text, or -1.
int indexOfChangedDeviceEntry(const QList<DeviceEntry> &list, const DeviceEntry &entry);
// True when list holds an entry equal to entry in all three texts.
bool containsDeviceEntry(const QList<DeviceEntry> &list, const DeviceEntry &entry);

// The receivers that discovery found, ordered by name, together with every
// entry discovery reported since the previous purge (the seen list).
//
// Batches are merged and the list is purged and cleared on the registry's
// own thread (the GUI thread for the main window's list). Each change of a
// row is announced afterwards, in the order it was made, by deviceRemoved
// and deviceInserted; a view that applies them in turn shows the rows of
// devices(). findDevice and devices() may be called from any thread (the
// connect helper looks addresses up from its connect thread): every access
// to the two lists holds the registry's mutex, and readers get copies.
class DeviceRegistry : public QObject {
    Q_OBJECT
public:
    // How often the owner of a list purges it: a receiver that stops
    // answering is gone after one to two intervals.
    static constexpr int PurgeIntervalMs = 10000;
    // Receivers listed at most. Replies from ever new addresses must not
    // grow the list (and the cost of each merge) without end; a receiver
    // that comes while the list is full waits for a purge to make room.
    static constexpr int MaxDevices = 256;

    explicit DeviceRegistry(QObject *parent = nullptr);

    // The registry of the main window's device list, the one the connect
    // helper asks for listed receivers. Made on first use and never deleted;
    // it lives on the application's thread.
    static DeviceRegistry *instance();

    // Merges one batch, entry by entry in batch order: a listed receiver
    // whose name or capability text changed loses its row; the entry joins
    // the seen list; unless an equal entry is listed, it is inserted before
    // the first row whose name does not collate before its own (a new name
    // equal to a listed one goes above it). While MaxDevices rows are listed,
    // an entry that is not listed yet is left out (seen list included).
    void updateAvailableDevices(const QList<DeviceEntry> &batch);
    // Removes every listed entry that discovery did not report since the
    // previous purge, then empties the seen list.
    void removeStaleDevices();
    // Empties both lists.
    void clearDevices();

    // Copies the first listed entry whose address equals ip into entry and
    // returns true; returns false and leaves entry unchanged when none does.
    bool findDevice(const QString &ip, DeviceEntry &entry) const;
    QList<DeviceEntry> devices() const;
    int count() const;

public slots:
    // For desktop_mdns::notifyResults: takes the heap-allocated DeviceBatch
    // over (null is allowed), merges it and frees it.
    void takeBatch(void *batch);

signals:
    // Row row was removed; the rows below it moved up by one.
    void deviceRemoved(int row);
    // entry was inserted as row row; the rows from there on moved down.
    void deviceInserted(int row, const DeviceEntry &entry);
    // Every row was removed.
    void devicesCleared();

private:
    struct Change {
        int row;           // -1: every row went
        bool inserted;
        DeviceEntry entry;
    };
    // Sends the changes made under the lock, after it was released, so a
    // slot may read the registry.
    void announce(const QList<Change> &changes);
    int insertPosition(const QString &name) const;

    mutable QMutex m_mutex;   // guards the lists and the collator
    QList<DeviceEntry> m_devices;
    QSet<DeviceEntry> m_seen;   // a set: a flood of replies must not make each merge slower
    QCollator m_collator;
};
