/*
 * Lists the devices of one class by reading the text files and links that the kernel offers under
 * /proc and /sys. The entry point at the end picks a reader for the class, and the reader appends
 * what it finds to the caller's list without clearing it. A false result means the source for that
 * class could not be opened or does not exist, and nothing was appended; true with no new items
 * means the source held no matching device. Each path starts with the given root, so a directory
 * tree laid out the same way can stand in for the live system.
 */
#include "platform/devices.h"

#include "platform/linux/sysfiles.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace plat {

namespace {

QString readText(const QString &path)
{
    return QString::fromUtf8(linux_files::readSmallFile(path));
}

// The blocks of /proc/bus/input/devices: "N: Name=..." and "H: Handlers=..."
// lines among others, blocks parted by an empty line.
bool inputDevices(const QString &root, bool keyboards, QList<DeviceInfo> *out)
{
    QFile file(root + QStringLiteral("/proc/bus/input/devices"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QStringList blocks = QString::fromUtf8(file.readAll()).split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
    for (const QString &block : blocks) {
        // The collected values start afresh for each block, so a device that lacks a line does not
        // inherit the previous one's. Lines may come in any order, as the decision waits until the
        // block is read.
        DeviceInfo d;
        QStringList handlers;
        quint64 events = 0;
        for (const QString &line : block.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("N: Name=")))
                d.description = line.mid(8).remove(QLatin1Char('"'));
            else if (line.startsWith(QLatin1String("H: Handlers=")))
                handlers = line.mid(12).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            else if (line.startsWith(QLatin1String("B: EV=")))
                events = line.mid(6).trimmed().toULongLong(nullptr, 16);
            else if (line.startsWith(QLatin1String("I: ")))
                d.hardwareId = line.mid(3).trimmed();
            else if (line.startsWith(QLatin1String("S: Sysfs=")))
                d.location = line.mid(9).trimmed();
        }
        bool mouse = false;
        // The handler carries a number, as in mouse0, so only its start is compared.
        for (const QString &h : handlers)
            mouse = mouse || h.startsWith(QLatin1String("mouse"));
        // A keyboard repeats its keys (EV_REP); buttons such as the power
        // button have the "kbd" handler too, but no repeat.
        const bool keyboard = handlers.contains(QStringLiteral("kbd")) && (events & (quint64(1) << 20));
        // The two tests are independent, so a device that meets both shows up in either listing.
        if (keyboards ? keyboard : mouse)
            out->append(d);
    }
    return true;
}

bool usbDevices(const QString &root, QList<DeviceInfo> *out)
{
    const QDir dir(root + QStringLiteral("/sys/bus/usb/devices"));
    if (!dir.exists())
        return false;
    // Devices carry a product text; their interfaces do not.
    const QStringList entries = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString &entry : entries) {
        // For example, 1-2 is a device and 1-2:1.0 one of its interfaces, both as entries of the
        // same directory. The entry name is kept as the location because two identical devices
        // share their ids but not this name.
        const QString path = dir.filePath(entry);
        if (!QFile::exists(path + QStringLiteral("/product")))
            continue;
        DeviceInfo d;
        d.description = readText(path + QStringLiteral("/product"));
        d.hardwareId = readText(path + QStringLiteral("/idVendor")) + QLatin1Char(':')
                       + readText(path + QStringLiteral("/idProduct"));
        d.driver = linux_files::linkTargetName(path + QStringLiteral("/driver"));
        d.location = entry;
        out->append(d);
    }
    return true;
}

bool networkDevices(const QString &root, QList<DeviceInfo> *out)
{
    const QDir dir(root + QStringLiteral("/sys/class/net"));
    if (!dir.exists())
        return false;
    const QStringList entries =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System | QDir::Files, QDir::Name);
    for (const QString &entry : entries) {
        // The loopback interface has no hardware behind it. Other virtual interfaces are not
        // filtered out, even when they have no device directory to name a driver.
        if (entry == QLatin1String("lo"))
            continue;
        DeviceInfo d;
        d.description = entry;
        d.hardwareId = readText(dir.filePath(entry) + QStringLiteral("/address"));
        d.driver = linux_files::linkTargetName(dir.filePath(entry) + QStringLiteral("/device/driver"));
        d.location = entry;
        out->append(d);
    }
    return true;
}

bool systemDevices(const QString &root, QList<DeviceInfo> *out)
{
    const QString dmi = root + QStringLiteral("/sys/class/dmi/id/");
    if (!QDir(dmi).exists())
        return false;
    // The location records which attribute the text came from, which tells the two results apart.
    // An attribute without text is left out, so this can succeed and add nothing.
    for (const char *name : {"product_name", "board_name"}) {
        DeviceInfo d;
        d.description = readText(dmi + QLatin1String(name));
        d.location = QLatin1String(name);
        if (!d.description.isEmpty())
            out->append(d);
    }
    return true;
}

// /proc/asound/cards: " 0 [PCH            ]: HDA-Intel - HDA Intel PCH" and
// a second, indented line per card.
bool soundCards(const QString &root, QList<DeviceInfo> *out)
{
    QFile file(root + QStringLiteral("/proc/asound/cards"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // Only the first line of a card holds this mark, so the indented second line is passed
        // over, as is the notice the kernel prints when there are no cards.
        const int colon = line.indexOf(QStringLiteral("]: "));
        if (colon < 0)
            continue;
        const QString rest = line.mid(colon + 3);
        // The first separator counts, so a later " - " stays in the description. The sample line
        // above gives the driver "HDA-Intel" and the description "HDA Intel PCH"; without a
        // separator the whole rest is the description and the driver stays empty.
        const int dash = rest.indexOf(QStringLiteral(" - "));
        DeviceInfo d;
        d.description = dash < 0 ? rest.trimmed() : rest.mid(dash + 3).trimmed();
        d.driver = dash < 0 ? QString() : rest.left(dash).trimmed();
        // The index points at the closing bracket, so one more character keeps it: the location is
        // the card number with its bracketed id, including the padding inside.
        d.location = line.left(colon + 1).trimmed();
        out->append(d);
    }
    return true;
}

} // namespace

// The list must not be null, since the readers append to it unchecked.
bool listDevices(DeviceClass deviceClass, QList<DeviceInfo> *devices, const QString &root)
{
    switch (deviceClass) {
    case DeviceClass::Mice:
        return inputDevices(root, false, devices);
    case DeviceClass::System:
        return systemDevices(root, devices);
    case DeviceClass::Usb:
        return usbDevices(root, devices);
    case DeviceClass::Network:
        return networkDevices(root, devices);
    case DeviceClass::Keyboards:
        return inputDevices(root, true, devices);
    case DeviceClass::SoundCards:
        return soundCards(root, devices);
    }
    // Reached only for a value outside the cases above. Leaving out a default lets the compiler
    // warn when a new enumerator has no case.
    return false;
}

} // namespace plat
