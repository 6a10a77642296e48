/*
 * Tests whether the service and the virtual monitor are present, starts the installer, and writes
 * device descriptions into a caller's char buffer. needsInstall asks for the service first and
 * looks for the monitor once that is found; launchHelper takes its path from installerProgram. The
 * free functions do not use the dialog: getDeviceInfo screens its arguments and passes them to
 * readDeviceInfo, which appends to the buffer and keeps the text already there.
 */
#include "dialogs/dialoginstalldriver.h"

#include "core/datafolder.h"
#include "core/logger.h"
#include "core/writeapppathtoregistry.h"
#include "engine/castingsettings.h"
#include "engine/monitordriver.h"
#include "platform/devices.h"
#include "platform/services.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "platform/virtualmonitor.h"
#include "ui_dialoginstalldriver.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <iterator>

namespace {

const QString kServiceName = QStringLiteral("VSystemRemoteService");
const char kInstallerKey[] = "driverInstaller/program";

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

// Appends text to the zero-terminated buffer as far as it fits.
void append(char *out, int outSize, const QByteArray &text)
{
    // One byte is kept for the terminator. With outSize 8 and "abc" in the buffer, used is 3 and
    // room is 4, so "hello" is added as "hell". A buffer without a terminator gives used 8 and
    // room -1, and nothing is written.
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
    // The monitor counts only where isWindows10Build15063OrLater holds; elsewhere the service
    // alone decides.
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
    // An empty name from chooseVirtualOutput is taken to mean that no output fits.
    return !chooseVirtualOutput(outputs, plat::monitors(), virtualMonitorName()).isEmpty();
}

QString DialogInstallDriver::installerProgram()
{
    // Read anew at each call, so a changed setting applies to the next launch. A blank value
    // counts as unset and gives the default path.
    QSettings settings(settingsIniPath(), QSettings::IniFormat);
    const QString configured = settings.value(QLatin1String(kInstallerKey)).toString().trimmed();
    return configured.isEmpty() ? programFolder() + QStringLiteral("/VexoraPublicExpand") : configured;
}

bool DialogInstallDriver::launchHelper()
{
    const QString path = installerProgram();
    LOG_DEBUG() << "path" << programFolder();
    LOG_DEBUG() << "Plimopath" << path;
    // Only a program file is started, and without a shell: the path comes
    // from a settings file and must never be read as a command.
    if (!plat::shell::isExecutableFile(path) || !plat::shell::startProgram(path, {}, programFolder())) {
        LOG_DEBUG() << "DialogInstallDriver::launchHelper" << "not started";
        return false;
    }
    return true;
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
    return plat::canCaptureWindows();
}

int getDeviceInfo(int classIndex, int reserved, int memberIndex, char *out, int outSize)
{
    // This test comes first: a classIndex of -1 together with a null out gives -1, not -2.
    if (classIndex == -1 || reserved == -1)
        return -1;
    if (!out || outSize < 1)
        return -2;
    // The two indexes swap places here; both are int, so a mix-up would still compile.
    return readDeviceInfo(memberIndex, classIndex, out, outSize);
}

int readDeviceInfo(int memberIndex, int classIndex, char *out, int outSize, const QString &root)
{
    if (!out || outSize < 1)
        return EINVAL;
    // The class indexes in the order callers know them.
    static const plat::DeviceClass kClasses[] = {
        plat::DeviceClass::Mice,    plat::DeviceClass::System,    plat::DeviceClass::Usb,
        plat::DeviceClass::Network, plat::DeviceClass::Keyboards, plat::DeviceClass::SoundCards,
    };
    // An index is a place in kClasses, so the order there must stay: 3 is Network, and 6 is
    // refused.
    if (classIndex < 0 || classIndex >= int(std::size(kClasses)))
        return EINVAL;
    QList<plat::DeviceInfo> devices;
    if (!plat::listDevices(kClasses[classIndex], &devices, root))
        return ENOENT;

    if (memberIndex == -1) {
        // Appending needs a terminated buffer, so a caller who wants a fresh list sets out[0] to 0
        // first. A class without devices leaves out as it was and still returns 0.
        for (const plat::DeviceInfo &d : qAsConst(devices))
            append(out, outSize, d.description.toUtf8() + '\n');
        return 0;
    }
    // Negative indexes other than -1 end here too: -2 gives ENODEV.
    if (memberIndex < 0 || memberIndex >= devices.size())
        return ENODEV;
    const plat::DeviceInfo &d = devices.at(memberIndex);
    QByteArray text;
    text += "Device Description:\t" + d.description.toUtf8() + '\n';
    text += "Hardware ID:\t" + d.hardwareId.toUtf8() + '\n';
    text += "Service:\t\t" + d.driver.toUtf8() + '\n';
    text += "Location path:\t" + d.location.toUtf8() + '\n';
    append(out, outSize, text);
    return 0;
}
