// The command line and the messages of a second instance.
#include "mainwindow/vexoraclientmain.h"

#include "core/hasipaddress.h"
#include "core/logger.h"
#include "core/logprivacy.h"

#include <QTimer>

bool VexoraClientMain::takeArgument(const QString &argument)
{
    if (hasIPAddress(argument)) {
        mLaunchArgs.ipGiven = true;
        mLaunchArgs.ip = argument;
        return true;
    }
    const QString lower = argument.toLower();
    if (lower == QLatin1String("dederivo"))
        mLaunchArgs.mode = LaunchArgs::DeDerivo;
    else if (lower == QLatin1String("shareextendscreen"))
        mLaunchArgs.mode = LaunchArgs::ShareExtendScreen;
    else if (lower == QLatin1String("sharescreen"))
        mLaunchArgs.mode = LaunchArgs::ShareScreen;
    else if (lower == QLatin1String("shortcut"))
        mLaunchArgs.fromShortcut = true;
    else if (lower.startsWith(QLatin1String("pin:")))
        mLaunchArgs.pin = argument.mid(4);
    return false;
}

void VexoraClientMain::handleCommandLine(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        LOG_INFO() << " i:::" << i << argumentForLog(argument);
        takeArgument(argument);
    }
    QTimer::singleShot(100, this, &VexoraClientMain::connectStep);
}

void VexoraClientMain::handleInstanceMessage(const QString &message)
{
    LOG_INFO() << "VexoraClientMain::handleInstanceMessage" << withoutPinCodes(message);
    resetLaunchArgs();
    bool hasAddress = false;
    const QStringList parts = message.split(QStringLiteral("&&"));
    for (const QString &part : parts)
        hasAddress = takeArgument(part) || hasAddress;
    if (hasAddress)
        QTimer::singleShot(2000, this, &VexoraClientMain::connectStep);
}

void VexoraClientMain::connectStep()
{
    if (!mLaunchArgs.ipGiven)
        return;
    LOG_INFO() << "VexoraClientMain::connectStep" << mLaunchArgs.ip << "mode" << mLaunchArgs.mode << "shortcut"
               << mLaunchArgs.fromShortcut;
}

void VexoraClientMain::resetLaunchArgs()
{
    mLaunchArgs.clear();
}

void VexoraClientMain::startCommandLineMirror()
{
    LOG_DEBUG() << "VexoraClientMain::startCommandLineMirror";
}

void VexoraClientMain::startCommandLineExtendMirror()
{
    LOG_DEBUG() << "VexoraClientMain::startCommandLineExtendMirror";
}

void VexoraClientMain::startCommandLineDeDerivo()
{
    LOG_DEBUG() << "VexoraClientMain::startCommandLineDeDerivo";
}

void VexoraClientMain::autoConnectSingleReceiver() {}
