#pragma once

#include <QList>
#include <QString>

// The devices of this computer by class, as sysfs and procfs describe them:
// what a device list of a settings window or a support report shows.
namespace plat {

enum class DeviceClass {
    Mice,       // input devices with a "mouse" handler, from /proc/bus/input/devices
    System,     // the product and the board, from /sys/class/dmi/id
    Usb,        // USB devices (not their interfaces), from /sys/bus/usb/devices
    Network,    // network interfaces other than loopback, from /sys/class/net
    Keyboards,  // input devices with the "kbd" handler that repeat their keys
    SoundCards, // the cards of /proc/asound/cards
};

struct DeviceInfo {
    QString description; // the name a person knows the device by
    QString hardwareId;  // e.g. "046d:c52b" for USB, the hardware address for a network interface
    QString driver;      // the kernel driver bound to it; empty when none or unknown
    QString location;    // where it sits: sysfs entry, interface name, card number
};

// Appends the devices of one class to *devices, in a fixed order (the order
// of the kernel's list, or of the entry names). False when the class's
// source cannot be read; *devices is then left as it was. root lets tests
// read a fake tree ("<root>/proc/...", "<root>/sys/...").
bool listDevices(DeviceClass deviceClass, QList<DeviceInfo> *devices, const QString &root = QStringLiteral("/"));

} // namespace plat
