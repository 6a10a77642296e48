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
// The receiver shows this client full screen (its "castState").
constexpr int kCastStateFullScreen = 2;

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
    emit signalNotifyStatus(mCurrentStatus == STATUS_CONNECTING ? STATUS_CONNECT_TIMEOUT : STATUS_DISCONNECT);
}

void VexoraClientMain::dealCMD(short code)
{
    LOG_DEBUG() << "dealCMD:" << code;
    switch (code) {
    case CMD_CONNECTED:
        emit signalNotifyStatus(STATUS_CONNECTED);
        break;
    case CMD_DISCONNECT_CLIENT:
    case CMD_CONNECT_FAILED:
        receiverDropped();
        break;
    case CMD_INVITE_WITHDRAWN:
        emit signalNotifyStatus(STATUS_INVITE_WITHDRAWN);
        break;
    case CMD_HEARTBEAT_MISSING:
        // A cast (or the attempt to bring one back) keeps the receiver busy;
        // give its answers more time instead of leaving.
        if (isMirroring() || mReconnectDialog->isReconnecting()) {
            if (mMessenger)
                mMessenger->addTimeOutCount();
        } else {
            receiverDropped();
        }
        break;
    default: // CMD_FULLSCREEN_LEFT, and codes of the other overloads
        break;
    }
}

void VexoraClientMain::dealCMD(short code, short value)
{
    LOG_DEBUG() << "dealCMD code:" << code << " value::" << value;
    switch (code) {
    case CMD_CAST_MODE:
        mConnection.castMode = value;
        emit signalNotifyStatus(STATUS_CAST_MODE_CHANGED);
        break;
    case CMD_MIRROR_MODE:
        mConnection.mirrorMode = value;
        emit signalNotifyStatus(STATUS_MIRROR_MODE_CHANGED);
        break;
    case CMD_MULTI_SCREEN:
        mConnection.multiScreen = value;
        emit signalNotifyStatus(STATUS_MULTI_SCREEN_CHANGED);
        break;
    case CMD_CAST_STATE:
        mConnection.castState = value;
        emit signalNotifyStatus(STATUS_CAST_STATE_CHANGED);
        break;
    case CMD_REQUEST_ANSWER:
        if (value == ANSWER_REFUSED)
            emit signalNotifyStatus(STATUS_REQUEST_REFUSED);
        else if (value == ANSWER_ACCEPTED)
            emit signalNotifyStatus(STATUS_REQUEST_ACCEPTED);
        else if (value == ANSWER_TIMEOUT)
            emit signalNotifyStatus(STATUS_REQUEST_TIMEOUT);
        break;
    case CMD_ROTATION: // a preview started later takes it from the connection state
        if (value != mConnection.rotation) {
            mConnection.rotation = value;
            if (isPreviewShown())
                mPreviewControl->resetServerRotation(value);
        }
        break;
    case CMD_SUPPORT_MIRROR:
        mConnection.supportMirror = value > 0;
        emit signalNotifyStatus(STATUS_SUPPORT_MIRROR_CHANGED);
        break;
    default:
        break;
    }
}

void VexoraClientMain::dealCMD(short code, const QString &value)
{
    LOG_DEBUG() << "dealCMD code:" << code << " value::" << value;
    switch (code) {
    case CMD_INVITE_CAST: // honoured only from the receiver in use
        if (value == mConnection.server.name)
            emit signalNotifyStatus(STATUS_INVITE_CAST);
        else
            LOG_DEBUG() << "invite cast name is the server name";
        break;
    case CMD_DEVICE_NAME:
        if (value != mConnection.server.name) {
            mConnection.server.name = value;
            emit signalNotifyStatus(STATUS_SERVER_NAME_CHANGED);
        }
        break;
    default:
        break;
    }
}

void VexoraClientMain::updateFullScreenUI()
{
    if (isMirroring() && mConnection.multiScreen > 1) {
        const bool fullScreen = mConnection.castState == kCastStateFullScreen;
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
