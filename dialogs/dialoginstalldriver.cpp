#include "dialogs/dialoginstalldriver.h"

#include "core/datafolder.h"
#include "core/logger.h"
#include "core/writeapppathtoregistry.h"
#include "engine/castingsettings.h"
#include "engine/monitordriver.h"
#include "platform/services.h"
#include "platform/shell.h"
#include "platform/virtualmonitor.h"
#include "ui_dialoginstalldriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>

#include <cerrno>
#include <cstring>

namespace {

const QString kServiceName = QStringLiteral("VSystemRemoteService");
const char kInstallerKey[] = "driverInstaller/program";

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

// ---- Device descriptions ----

struct Device {
    QString description;
    QString hardwareId;
    QString driver;
    QString location;
};

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.read(4096)).trimmed();
}

QString linkName(const QString &path)
{
    const QString target = QFile::symLinkTarget(path);
    return target.isEmpty() ? QString() : QDir(target).dirName();
}

// The blocks of /proc/bus/input/devices: "N: Name=..." and "H: Handlers=..."
// lines among others, blocks parted by an empty line.
bool inputDevices(const QString &root, bool keyboards, QList<Device> *out)
{
    QFile file(root + QStringLiteral("/proc/bus/input/devices"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QStringList blocks = QString::fromUtf8(file.readAll()).split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
    for (const QString &block : blocks) {
        Device d;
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
        for (const QString &h : handlers)
            mouse = mouse || h.startsWith(QLatin1String("mouse"));
        // A keyboard repeats its keys (EV_REP); buttons such as the power
        // button have the "kbd" handler too, but no repeat.
        const bool keyboard = handlers.contains(QStringLiteral("kbd")) && (events & (quint64(1) << 20));
        if (keyboards ? keyboard : mouse)
            out->append(d);
    }
    return true;
}

bool usbDevices(const QString &root, QList<Device> *out)
{
    const QDir dir(root + QStringLiteral("/sys/bus/usb/devices"));
    if (!dir.exists())
        return false;
    // Devices carry a product text; their interfaces do not.
    const QStringList entries = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString &entry : entries) {
        const QString path = dir.filePath(entry);
        if (!QFile::exists(path + QStringLiteral("/product")))
            continue;
        Device d;
        d.description = readText(path + QStringLiteral("/product"));
        d.hardwareId = readText(path + QStringLiteral("/idVendor")) + QLatin1Char(':')
                       + readText(path + QStringLiteral("/idProduct"));
        d.driver = linkName(path + QStringLiteral("/driver"));
        d.location = entry;
        out->append(d);
    }
    return true;
}

bool networkDevices(const QString &root, QList<Device> *out)
{
    const QDir dir(root + QStringLiteral("/sys/class/net"));
    if (!dir.exists())
        return false;
    const QStringList entries =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System | QDir::Files, QDir::Name);
    for (const QString &entry : entries) {
        if (entry == QLatin1String("lo"))
            continue;
        Device d;
        d.description = entry;
        d.hardwareId = readText(dir.filePath(entry) + QStringLiteral("/address"));
        d.driver = linkName(dir.filePath(entry) + QStringLiteral("/device/driver"));
        d.location = entry;
        out->append(d);
    }
    return true;
}

bool systemDevices(const QString &root, QList<Device> *out)
{
    const QString dmi = root + QStringLiteral("/sys/class/dmi/id/");
    if (!QDir(dmi).exists())
        return false;
    for (const char *name : {"product_name", "board_name"}) {
        Device d;
        d.description = readText(dmi + QLatin1String(name));
        d.location = QLatin1String(name);
        if (!d.description.isEmpty())
            out->append(d);
    }
    return true;
}

// /proc/asound/cards: " 0 [PCH            ]: HDA-Intel - HDA Intel PCH" and
// a second, indented line per card.
bool soundCards(const QString &root, QList<Device> *out)
{
    QFile file(root + QStringLiteral("/proc/asound/cards"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const int colon = line.indexOf(QStringLiteral("]: "));
        if (colon < 0)
            continue;
        const QString rest = line.mid(colon + 3);
        const int dash = rest.indexOf(QStringLiteral(" - "));
        Device d;
        d.description = dash < 0 ? rest.trimmed() : rest.mid(dash + 3).trimmed();
        d.driver = dash < 0 ? QString() : rest.left(dash).trimmed();
        d.location = line.left(colon + 1).trimmed();
        out->append(d);
    }
    return true;
}

// Appends text to the zero-terminated buffer as far as it fits.
void append(char *out, int outSize, const QByteArray &text)
{
    const int used = int(qstrnlen(out, size_t(outSize)));
    const int room = outSize - 1 - used;
    if (room <= 0)
        return;
    const int n = qMin(room, text.size());
    std::memcpy(out + used, text.constData(), size_t(n));
    out[used + n] = '\0';
}

} // namespace

// ---- The dialog ----

DialogInstallDriver::DialogInstallDriver(QWidget *parent) : FramedDialog(parent), ui(new Ui::DialogInstallDriver)
{
    ui->setupUi(this);
    setFrameFlags(Kind::Tool);
    sizeFrame(kFrame, {{"label_title", 15}, {"label_msg", 15}, {"btn_cancel", 15}, {"btn_ok", 15}});
    setModal(true);
    writeAppPathToRegistry(programFolder() + QLatin1Char('/'));
}

DialogInstallDriver::~DialogInstallDriver()
{
    delete ui;
}

bool DialogInstallDriver::needsInstall()
{
    if (!isServiceInstalled())
        return true;
    return isWindows10Build15063OrLater() && !isVirtualMonitorPresent();
}

bool DialogInstallDriver::isServiceInstalled()
{
    return plat::service::isInstalled(kServiceName);
}

bool DialogInstallDriver::isVirtualMonitorPresent()
{
    // The virtual monitor's "device" is the output that plays it.
    const QList<plat::OutputInfo> outputs = plat::outputs();
    QStringList names;
    for (const plat::OutputInfo &o : outputs)
        names << o.name;
    LOG_DEBUG() << "deviceInfo = " << names.join(QLatin1Char(' '));
    return !chooseVirtualOutput(outputs, plat::monitors(), virtualMonitorName()).isEmpty();
}

QString DialogInstallDriver::installerProgram()
{
    QSettings settings(settingsIniPath(), QSettings::IniFormat);
    const QString configured = settings.value(QLatin1String(kInstallerKey)).toString().trimmed();
    return configured.isEmpty() ? programFolder() + QStringLiteral("/VexoraPublicExpand") : configured;
}

void DialogInstallDriver::launchHelper()
{
    const QString path = installerProgram();
    LOG_DEBUG() << "path" << programFolder();
    LOG_DEBUG() << "Plimopath" << path;
    // Only a program file is started, and without a shell: the path comes
    // from a settings file and must never be read as a command.
    if (!plat::shell::isExecutableFile(path) || !plat::shell::startProgram(path, {}, programFolder()))
        LOG_DEBUG() << "DialogInstallDriver::launchHelper" << "not started";
}

void DialogInstallDriver::on_btn_ok_clicked()
{
    launchHelper();
    accept();
}

void DialogInstallDriver::on_btn_cancel_clicked()
{
    reject();
}

void DialogInstallDriver::on_btn_close_clicked()
{
    reject();
}

// ---- Free functions ----

bool isWindows10Build15063OrLater()
{
    return isMonitorDriverReady() == 1;
}

int getDeviceInfo(int classIndex, int reserved, int memberIndex, char *out, int outSize)
{
    if (classIndex == -1 || reserved == -1)
        return -1;
    if (!out || outSize < 1)
        return -2;
    return readDeviceInfo(memberIndex, classIndex, out, outSize);
}

int readDeviceInfo(int memberIndex, int classIndex, char *out, int outSize, const QString &root)
{
    if (!out || outSize < 1)
        return EINVAL;
    QList<Device> devices;
    bool readable = false;
    switch (classIndex) {
    case 0:
        readable = inputDevices(root, false, &devices);
        break;
    case 1:
        readable = systemDevices(root, &devices);
        break;
    case 2:
        readable = usbDevices(root, &devices);
        break;
    case 3:
        readable = networkDevices(root, &devices);
        break;
    case 4:
        readable = inputDevices(root, true, &devices);
        break;
    case 5:
        readable = soundCards(root, &devices);
        break;
    default:
        return EINVAL;
    }
    if (!readable)
        return ENOENT;

    if (memberIndex == -1) {
        for (const Device &d : qAsConst(devices))
            append(out, outSize, d.description.toUtf8() + '\n');
        return 0;
    }
    if (memberIndex < 0 || memberIndex >= devices.size())
        return ENODEV;
    const Device &d = devices.at(memberIndex);
    QByteArray text;
    text += "Device Description:\t" + d.description.toUtf8() + '\n';
    text += "Hardware ID:\t" + d.hardwareId.toUtf8() + '\n';
    text += "Service:\t\t" + d.driver.toUtf8() + '\n';
    text += "Location path:\t" + d.location.toUtf8() + '\n';
    append(out, outSize, text);
    return 0;
}
