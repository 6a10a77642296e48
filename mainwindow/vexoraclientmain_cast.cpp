// Casting from the window: starting, pausing and stopping the cast, the
// session's reports, the share mode and the casting controls.
#include "mainwindow/vexoraclientmain.h"

#include "core/logger.h"
#include "engine/desktop_rtsp.h"
#include "ui_vexoraclientmain.h"

void VexoraClientMain::startMirror()
{
    LOG_DEBUG() << "VexoraClientMain::startMirror";
    if (mHandleshake)
        return;
    // One session to the receiver in use; the cursor travels in the video
    // for receivers without the control channel.
    mHandleshake = new desktop_rtsp(mServerInfo.ip.toLatin1().constData(), mSharedWindow, !mIsKelvadonPro);
    connect(mHandleshake, &desktop_rtsp::notifyStatus, this, &VexoraClientMain::mirroringStatus);
    mHandleshake->startRTSP();
}

void VexoraClientMain::stopMirror(bool)
{
    if (!mHandleshake)
        return;
    LOG_DEBUG() << "VexoraClientMain::stopMirror";
    desktop_rtsp *session = mHandleshake;
    mHandleshake = nullptr;
    disconnect(session, nullptr, this, nullptr);
    session->stopRTSP();
    delete session;
}

void VexoraClientMain::stopMirror()
{
    stopMirror(true);
}

void VexoraClientMain::mirroringStatus(int code)
{
    LOG_DEBUG() << "VexoraClientMain::mirroringStatus" << code;
    emit signalNotifyStatus(code == desktop_rtsp::StatusFirstFrame ? 6 : 7);
}

void VexoraClientMain::pauseMirrorLater()
{
    // Only when the pause is still what was asked for last.
    if (mCurrentStatus == 8 && mHandleshake)
        mHandleshake->pauseMirror();
}

void VexoraClientMain::setCastingUi(bool casting)
{
    ui->widget_connectedPage_main_bottom->setVisible(!casting);
    ui->widget_connectedPage_share_bottom->setVisible(casting);
    ui->label_connected_state->setText(casting ? tr("casting") : tr("connected"));
}

void VexoraClientMain::setShareMode(int mode)
{
    LOG_DEBUG() << "VexoraClientMain::setShareMode" << mode;
}

void VexoraClientMain::setExtendScreen()
{
    if (extendScreenNeedsDriver()) {
        setShareMode(0);
        launchDriverHelper();
    } else {
        setShareMode(1);
    }
}

void VexoraClientMain::castWindowSelect(int mode)
{
    LOG_DEBUG() << "VexoraClientMain::castWindowSelect" << mode;
}

void VexoraClientMain::hidePicker() {}

bool VexoraClientMain::isPickerVisible() const
{
    return false;
}

void VexoraClientMain::initReconnectDialog() {}

void VexoraClientMain::stopReconnect() {}
