// Commands of the receiver, cast permission requests and invitations.
#include "mainwindow/vexoraclientmain.h"

#include "connect/messenger.h"
#include "core/datafolder.h"
#include "core/logger.h"
#include "dialogs/dialogreconnect.h"
#include "preview/desktop_preview_control.h"
#include "ui_vexoraclientmain.h"

#include <QSettings>

namespace {

const QString kAutoAcceptKey = QStringLiteral("invate_cast_auto_accept");

} // namespace

void VexoraClientMain::connectMessengerCommands(Messenger *messenger)
{
    // The channel's parser runs on its socket thread, so its commands come
    // queued; one may still be waiting when the channel is gone. Those the
    // channel emits on this thread (missed heartbeats, no answer in time)
    // are queued too: a command may end the connection and delete the
    // channel, which must not happen inside the channel's own call.
    const quint64 channel = ++mMessengerSerial;
    const auto current = [this, channel]() { return mMessenger && channel == mMessengerSerial; };
    connect(
        messenger, qOverload<short>(&Messenger::signalCmd), this,
        [this, current](short code) {
            if (current())
                dealCMD(code);
        },
        Qt::QueuedConnection);
    connect(
        messenger, qOverload<short, short>(&Messenger::signalCmd), this,
        [this, current](short code, short value) {
            if (current())
                dealCMD(code, value);
        },
        Qt::QueuedConnection);
    connect(
        messenger, qOverload<short, QString>(&Messenger::signalCmd), this,
        [this, current](short code, const QString &value) {
            if (current())
                dealCMD(code, value);
        },
        Qt::QueuedConnection);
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
    case 8: // invitation withdrawn
        emit signalNotifyStatus(21);
        break;
    case 10: // heartbeat answers missing
        // A cast (or the attempt to bring one back) keeps the receiver busy;
        // give its answers more time instead of leaving.
        if (mHandleshake || mReconnectDialog->isReconnecting()) {
            if (mMessenger)
                mMessenger->addTimeOutCount();
        } else {
            receiverDropped();
        }
        break;
    default: // 14 (full screen left) and codes of the other overloads
        break;
    }
}

void VexoraClientMain::dealCMD(short code, short value)
{
    LOG_DEBUG() << "dealCMD code:" << code << " value::" << value;
    switch (code) {
    case 2:
        mCastMode = value;
        emit signalNotifyStatus(24);
        break;
    case 3:
        mMirrorMode = value;
        emit signalNotifyStatus(25);
        break;
    case 4:
        mMultiScreen = value;
        emit signalNotifyStatus(26);
        break;
    case 5:
        mCastState = value;
        emit signalNotifyStatus(27);
        break;
    case 6: // the answer to a request
        if (value == 0)
            emit signalNotifyStatus(15);
        else if (value == 1)
            emit signalNotifyStatus(16);
        else if (value == 2)
            emit signalNotifyStatus(17);
        break;
    case 11: // rotation; a preview started later takes it from mRotation
        if (value != mRotation) {
            mRotation = value;
            if (isPreviewShown())
                mPreviewControl->resetServerRotation(value);
        }
        break;
    case 12:
        mSupportMirror = value > 0;
        emit signalNotifyStatus(37);
        break;
    default:
        break;
    }
}

void VexoraClientMain::dealCMD(short code, const QString &value)
{
    LOG_DEBUG() << "dealCMD code:" << code << " value::" << value;
    switch (code) {
    case 7: // invitation, honoured only from the receiver in use
        if (value == mServerInfo.name)
            emit signalNotifyStatus(19);
        else
            LOG_DEBUG() << "invite cast name is the server name";
        break;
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
    if (mHandleshake && mMultiScreen > 1) {
        const bool fullScreen = mCastState == 2;
        ui->btn_fullscreen->setStyleSheet(fullScreen ? mFullscreenRestoreStyle : mFullscreenStyle);
        ui->label_fullscreen->setText(fullScreen ? tr("restore") : tr("fullscreen"));
        ui->btn_fullscreen->show();
        ui->label_fullscreen->show();
    } else {
        ui->btn_fullscreen->hide();
        ui->label_fullscreen->hide();
    }
}

int VexoraClientMain::getInviteCastAutoAccept() const
{
    QSettings settings(settingsIniPath(), QSettings::IniFormat);
    return settings.value(kAutoAcceptKey, QStringLiteral("1")).toInt();
}

void VexoraClientMain::setInviteCastAutoAccept(int value)
{
    QSettings settings(settingsIniPath(), QSettings::IniFormat);
    settings.setValue(kAutoAcceptKey, QString::number(value));
}

void VexoraClientMain::inviteCastAcceptEvent()
{
    setInviteCastAutoAccept(1);
}

void VexoraClientMain::inviteCastNeedAuthEvent()
{
    setInviteCastAutoAccept(0);
}
