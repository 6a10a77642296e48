#pragma once

#include <QList>
#include <QMetaType>
#include <QHash>
#include <QString>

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

inline uint qHash(const DeviceEntry &entry, uint seed = 0)
{
    return qHash(entry.ip, seed) ^ qHash(entry.name, seed + 1) ^ qHash(entry.feature, seed + 2);
}

// Discovery hands each cycle's findings over as one heap-allocated list,
// passed as void* through a queued signal; the receiving slot owns it.
using DeviceBatch = QList<DeviceEntry>;

Q_DECLARE_METATYPE(DeviceEntry)
