// Commands of the receiver, cast permission requests and invitations.
#include "mainwindow/vexoraclientmain.h"

#include "connect/messenger.h"
#include "core/datafolder.h"
#include "core/logger.h"

#include <QSettings>

void VexoraClientMain::connectMessengerCommands(Messenger *messenger)
{
    // The channel's parser runs on its socket thread, so its commands come
    // queued; one may still be waiting when the channel is gone.
    const quint64 channel = ++mMessengerSerial;
    const auto current = [this, channel]() { return mMessenger && channel == mMessengerSerial; };
    connect(messenger, qOverload<short>(&Messenger::signalCmd), this, [this, current](short code) {
        if (current())
            dealCMD(code);
    });
    connect(messenger, qOverload<short, short>(&Messenger::signalCmd), this,
            [this, current](short code, short value) {
                if (current())
                    dealCMD(code, value);
            });
    connect(messenger, qOverload<short, QString>(&Messenger::signalCmd), this,
            [this, current](short code, const QString &value) {
                if (current())
                    dealCMD(code, value);
            });
}

void VexoraClientMain::receiverDropped()
{
    emit signalNotifyStatus(mCurrentStatus == 1 ? 2 : 4);
}

void VexoraClientMain::dealCMD(short code)
{
    LOG_DEBUG() << "dealCMD:" << code;
    switch (code) {
    case 0: // the channel is connected
        emit signalNotifyStatus(3);
        break;
    case 1:  // the receiver dropped this client
    case 13: // the channel could not connect
        receiverDropped();
        break;
    case 10: // heartbeat answers missing
        // A cast keeps the receiver busy; give its answers more time
        // instead of leaving.
        if (mHandleshake) {
            if (mMessenger)
                mMessenger->addTimeOutCount();
        } else {
            receiverDropped();
        }
        break;
    default:
        break;
    }
}

void VexoraClientMain::dealCMD(short code, short value)
{
    LOG_DEBUG() << "dealCMD code:" << code << " value::" << value;
}

void VexoraClientMain::dealCMD(short code, const QString &value)
{
    LOG_DEBUG() << "dealCMD code:" << code << " value::" << value;
    switch (code) {
    case 9: // the receiver's new name
        if (value != mServerInfo.name) {
            mServerInfo.name = value;
            emit signalNotifyStatus(29);
        }
        break;
    default:
        break;
    }
}

void VexoraClientMain::updateFullScreenUI()
{
    LOG_DEBUG() << "VexoraClientMain::updateFullScreenUI";
}

int VexoraClientMain::getInviteCastAutoAccept() const
{
    QSettings settings(settingsIniPath(), QSettings::IniFormat);
    return settings.value(QStringLiteral("invate_cast_auto_accept"), QStringLiteral("1")).toInt();
}
