// The command line and the messages of a second instance: connect to the
// receiver they name and start the share they ask for; and the start-up
// connect to the one receiver found.
#include "mainwindow/vexoraclientmain.h"

#include "connect/connectserverhelper.h"
#include "connect/deviceregistry.h"
#include "core/logger.h"
#include "core/logprivacy.h"
#include "engine/audioutils.h"
#include "core/desktopshortcut.h"

#include <QTimer>

void VexoraClientMain::takeLaunchArgument(int index, const QString &argument)
{
    LOG_INFO() << " i:::" << index << argumentForLog(argument);
    mLaunchArgs.take(argument);
}

void VexoraClientMain::takeShortcutPassword()
{
    if (mLaunchArgs.fromShortcut && mLaunchArgs.ipGiven && mLaunchArgs.pin.isEmpty())
        mLaunchArgs.pin = readShortcutPassword(mLaunchArgs.ip);
}

void VexoraClientMain::scheduleConnectByCommandLine(int delayMs)
{
    if (!mCommandLineTimer) {
        mCommandLineTimer = new QTimer(this);
        mCommandLineTimer->setSingleShot(true);
        connect(mCommandLineTimer, &QTimer::timeout, this, &VexoraClientMain::connectByCommandLine);
    }
    mCommandLineTimer->start(delayMs);
}

void VexoraClientMain::handleCommandLine(int argc, char **argv)
{
    // Arguments are taken as UTF-8; bytes that are not become U+FFFD and
    // can then match no rule.
    for (int i = 1; i < argc; ++i)
        takeLaunchArgument(i, QString::fromUtf8(argv[i]));
    takeShortcutPassword();
    if (mLaunchArgs.ipGiven && mNetworkOk)
        setPage(PageConnected);
    scheduleConnectByCommandLine(100);
}

void VexoraClientMain::handleInstanceMessage(const QString &message)
{
    LOG_INFO() << "VexoraClientMain::handleInstanceMessage" << withoutPinCodes(message);
    // Leaves the receiver in use; that also ends its pending request.
    disconnectServer();
    resetLaunchArgs();
    // The first part is "startArg" itself, which matches no rule.
    const QStringList parts = message.split(QStringLiteral("&&"));
    for (int i = 0; i < parts.size(); ++i)
        takeLaunchArgument(i, parts.at(i));
    takeShortcutPassword();
    scheduleConnectByCommandLine(2000);
}

void VexoraClientMain::connectByCommandLine()
{
    if (!mLaunchArgs.ipGiven || !mNetworkOk) {
        LOG_DEBUG() << "VexoraClientMain::connectByCommandLine" << "nothing to connect" << mLaunchArgs.ipGiven
                    << mNetworkOk;
        return;
    }
    LOG_INFO() << "VexoraClientMain::connectByCommandLine" << mLaunchArgs.ip << "mode" << mLaunchArgs.mode
               << "shortcut" << mLaunchArgs.fromShortcut;
    mConnectHelper->connectByCmd(mLaunchArgs.ip, mLaunchArgs.pin);
}

void VexoraClientMain::resetLaunchArgs()
{
    mLaunchArgs.clear();
}

void VexoraClientMain::startCommandLineMirror()
{
    if (mLaunchArgs.mode != LaunchArgs::ShareScreen || mConnection.server.ip != mLaunchArgs.ip)
        return;
    LOG_INFO() << "cmd start mirror::" << mConnection.server.ip;
    mLaunchArgs.mode = LaunchArgs::None;
    emit signalNotifyStatus(STATUS_MIRROR_START);
}

void VexoraClientMain::startCommandLineExtendMirror()
{
    if (mLaunchArgs.mode != LaunchArgs::ShareExtendScreen || mConnection.server.ip != mLaunchArgs.ip)
        return;
    LOG_INFO() << "cmd start extend mirror::" << mConnection.server.ip;
    mLaunchArgs.mode = LaunchArgs::None;
    setShareMode(1);
    emit signalNotifyStatus(STATUS_MIRROR_START);
}

void VexoraClientMain::startCommandLineDeDerivo()
{
    if (mLaunchArgs.mode != LaunchArgs::DeDerivo || mConnection.server.ip != mLaunchArgs.ip)
        return;
    mLaunchArgs.mode = LaunchArgs::None;
    emit signalNotifyStatus(STATUS_TV_MIRROR);
}

void VexoraClientMain::autoConnectSingleReceiver()
{
    // On a thread of its own: a sound server that stopped answering must
    // not freeze the window.
    AudioUtils::instance()->startSwitchToNoVexoraAudio();
    if (mLaunchArgs.ipGiven || currentPage() != PageDevices)
        return;
    const QList<DeviceEntry> entries = DeviceRegistry::instance()->devices();
    if (entries.size() != 1 || !entries.first().ip.endsWith(QLatin1String(".1")))
        return;
    const DeviceEntry &entry = entries.first();
    LOG_INFO() << "autoConnect:" << entry.name;
    mConnectHelper->on_clicked_connect_device(entry.ip, entry.name, entry.feature);
}
