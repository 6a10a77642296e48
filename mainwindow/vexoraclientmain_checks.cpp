// The window's checks and settings: the network, a receiver program on this
// computer, the client name, the update check, the virtual audio cable, the
// extended screen, and the settings writers.
#include "mainwindow/vexoraclientmain.h"

#include "connect/portcheck.h"
#include "core/datafolder.h"
#include "core/hardinfomanager.h"
#include "core/logger.h"
#include "core/version.h"
#include "engine/audioutils.h"
#include "dialogs/dialogcheckport.h"
#include "dialogs/dialoginstalldriver.h"
#include "engine/castingsettings.h"
#include "mainwindow/deviceswidget.h"
#include "mainwindow/deviecenotfoundwidget.h"
#include "mainwindow/updatechecker.h"
#include "platform/instance.h"
#include "platform/processes.h"

#include <QAction>
#include <QCoreApplication>
#include <QSettings>
#include <QTimer>

namespace {

constexpr int kNetworkMissesForLoss = 3;
constexpr int kClientNameLength = 13;

// The key a receiver program on this computer holds while it runs.
const QString kLocalReceiverKey = QStringLiteral("com.vexora.server.pc");

const QString kAppName = QStringLiteral("Tavelo");

VexoraClientMain::NetworkSource &networkSource()
{
    static VexoraClientMain::NetworkSource source;
    return source;
}

void writeSetting(const QString &file, const QString &key, const QVariant &value)
{
    QSettings settings(file, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.setValue(key, value);
}

} // namespace

// ---- Settings writers ----

void VexoraClientMain::setVirtualAudioEnable(int enable)
{
    saveVirtualAudioEnable(enable);
}

void VexoraClientMain::setExtendScreenEnable(int enable)
{
    saveExtendScreenEnable(enable);
}

void VexoraClientMain::setSettingsValue(const QString &key, const QString &value)
{
    writeSetting(settingsIniPath(), key, value);
}

void VexoraClientMain::setClientName(const QString &name)
{
    saveClientName(name);
}

// ---- The network ----

void VexoraClientMain::setNetworkSource(NetworkSource source)
{
    networkSource() = std::move(source);
}

void VexoraClientMain::checkNetwork()
{
    NetworkState state;
    if (networkSource()) {
        state = networkSource()();
    } else {
        state.type = mHardInfo->networkType();
        state.address = mHardInfo->localIPAddress();
    }
    mLocalAddress = state.address;

    QString text;
    if (state.type == QLatin1String("Ethernet"))
        text = tr("current network is Ethernet");
    else if (state.type == QLatin1String("NULL"))
        text = tr("network error");
    else
        text = tr("current network %1").arg(state.type);
    if (state.address.isEmpty()) {
        ++mNetworkErrorCount;
        text = tr("network error");
    } else {
        mNetworkErrorCount = 0;
    }
    LOG_DEBUG() << "the network error count " << mNetworkErrorCount << " ip " << state.address;

    const bool ok = mNetworkErrorCount < kNetworkMissesForLoss;
    if (text != mNetworkText) {
        mNetworkText = text;
        showNetworkText(text);
    }
    if (ok != mNetworkOk) {
        mNetworkOk = ok;
        emit signalNotifyStatus(ok ? STATUS_NETWORK_BACK : STATUS_NETWORK_LOST);
    }
}

// ---- A receiver program on this computer ----

void VexoraClientMain::checkLocalReceiver()
{
    // Built with the start-up checks; building it records the program's folder.
    mInstallDriver = new DialogInstallDriver(this);

    const qint64 pid = plat::currentProcessId();
    const bool free51040 = isPortFree(51040, pid);
    const bool free51030 = isPortFree(51030, pid);
    const bool free8121 = isPortFree(8121, pid);
    const bool free52020 = isPortFree(52020, pid);
    LOG_INFO() << "port_51040:" << free51040 << " port_51030:" << free51030 << " port_8121:" << free8121
               << " port_52020 " << free52020;
    mLocalPortsBusy = !free51040 || !free51030;

    if (!isLocalReceiverRunning())
        return;
    mCheckPortDialog->move(centerPosFor(mCheckPortDialog.get()));
    if (mCheckPortDialog->showAndExec() != 1) {
        LOG_INFO() << "the VexoraServer is Running ,exit";
        // Ends the event loop once it runs; the window is built and shown
        // by then and goes with the rest of the program.
        QTimer::singleShot(100, this, [] { QCoreApplication::exit(0); });
        return;
    }
    mLocalPortsBusy = false;
}

bool VexoraClientMain::isLocalReceiverRunning() const
{
    // A receiver program holds an exclusive lock on its marker for as long
    // as it runs; the kernel drops it however the program ends. The look is
    // a shared lock: another client starting at the same moment looks too,
    // and an exclusive look of its own would pass for a receiver program
    // here: the user would be asked to stop a program that does not run.
    const QString path = plat::instancePath(kLocalReceiverKey + QStringLiteral(".lock"));
    plat::LockFile marker;
    if (path.isEmpty() || !marker.open(path)) {
        LOG_DEBUG() << "VexoraClientMain::isLocalReceiverRunning" << "no marker can be read";
        return false;
    }
    if (!marker.tryLockShared())
        return true;
    marker.unlock();
    return false;
}

// ---- The client name ----

void VexoraClientMain::initClientName()
{
    if (!readClientName().isEmpty())
        return;
    const QString name = mHardInfo->hostName().left(kClientNameLength);
    LOG_INFO() << "VexoraClientMain::initClientName" << name;
    setClientName(name);
    showFirstStartRename(name);
}

// ---- The update check ----

void VexoraClientMain::initUpdateChecks()
{
    connect(mUpdateManager.get(), &UpdateChecker::EventAlreadyNewestVersion, this,
            &VexoraClientMain::alreadyNewestVerson);
    connect(mUpdateManager.get(), &UpdateChecker::sinnalNetworkError, this,
            &VexoraClientMain::updaterNetworkErrorEvent);
}

void VexoraClientMain::checkUpdateEvent()
{
    // A command-line request is being carried out: no check meanwhile.
    if (mLaunchArgs.ipGiven || !mUpdateManager)
        return;
    showUpdateCheckingDialog();
    mUpdateManager->checkUpdate(mUpdateManager->updateAppKey(), kAppName, mUpdateManager->updateAddress(),
                                QString::number(version::number()), version::name());
}

void VexoraClientMain::showUpdateCheckingDialog()
{
    LOG_DEBUG() << "VexoraClientMain::showUpdateCheckingDialog";
    showLoadingDialog(false);
}

void VexoraClientMain::alreadyNewestVerson()
{
    rejectLoadingDialog();
    showMessage(QString(), tr("The current version is the latest version"));
}

void VexoraClientMain::updaterNetworkErrorEvent()
{
    rejectLoadingDialog();
    showMessage(QString(), tr("The current update is network error!"));
}

// ---- The virtual audio cable and the extended screen ----

bool VexoraClientMain::installVirtualAudioDriver()
{
    // The sound server is asked on a thread of its own: one that stopped
    // answering must not freeze the window. Whether the cable is there
    // already is known there, and logged.
    if (!AudioUtils::instance()->startInstallation()) {
        LOG_INFO() << "Install virtual audio  driver is doing,wait and return";
        return false;
    }
    return true;
}

void VexoraClientMain::enableVirtualSound()
{
    // The click has just turned the check mark: it now shows what the user
    // asked for. The check mark shows the cable in use only while the cable
    // exists, so an unchecked entry may stand for the setting on without a
    // cable: the click then installs the cable and leaves the setting on.
    const bool wanted = mVirtualSoundAction->isChecked();
    if (wanted)
        installVirtualAudioDriver();
    setVirtualAudioEnable(wanted ? 1 : 0);
}

void VexoraClientMain::updateVirtualSoundCheck()
{
    // Checked while the sound of a cast goes through the cable: the setting
    // is on and the cable is there.
    mVirtualSoundAction->setChecked(readVirtualAudioEnable() == 1 && mCablePresent);
    AudioUtils::instance()->startCableCheck();
}

bool VexoraClientMain::extendScreenNeedsDriver() const
{
    return mInstallDriver->needsInstall();
}

bool VexoraClientMain::launchDriverHelper()
{
    return mInstallDriver->launchHelper();
}

void VexoraClientMain::explainExtendScreenUnavailable()
{
    // Without the virtual monitor's output nothing can be extended; with
    // it, what is missing is the remote-control service. Either way the
    // whole screen stays chosen, and the README says how to add what lacks.
    const bool noOutput = isWindows10Build15063OrLater() && !mInstallDriver->isVirtualMonitorPresent();
    LOG_WARN() << "VexoraClientMain: the extended screen is unavailable:"
               << (noOutput ? "no spare virtual output (a VIRTUAL or DUMMY output, or the setting virtual_output)"
                            : "the remote-control service VSystemRemoteService is not installed")
               << "and the installer" << DialogInstallDriver::installerProgram() << "did not start";
    showMessage(QString(), noOutput ? tr("The extended screen needs a spare virtual output (see \"What it does not "
                                         "do on Linux\" in the README). The whole screen is shared.")
                                    : tr("The extended screen needs the remote-control service VSystemRemoteService "
                                         "(see \"What it does not do on Linux\" in the README). The whole screen is "
                                         "shared."));
}

bool VexoraClientMain::isExtendScreenSupported() const
{
    return isWindows10Build15063OrLater() && mInstallDriver->isVirtualMonitorPresent();
}

bool VexoraClientMain::canChooseShareMode() const
{
    return isWindows10Build15063OrLater();
}

// ---- What the pages and dialogs show ----

void VexoraClientMain::showNetworkText(const QString &text)
{
    mDevicesWidget->setNetworkText(text);
    mNotFoundWidget->setNetworkText(text);
}

void VexoraClientMain::showFirstStartRename(const QString &name)
{
    LOG_DEBUG() << "VexoraClientMain::showFirstStartRename" << name;
    // The name just stored, ready for the user to change.
    mChangeNameDialog->loadName();
    showDialogModeless(mChangeNameDialog.get());
}
