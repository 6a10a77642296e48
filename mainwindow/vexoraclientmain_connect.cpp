// Connecting to a receiver and leaving it: the connect helper's results, the
// loading dialog, the receiver in use and the teardown.
#include "mainwindow/vexoraclientmain.h"

#include "connect/desktop_connect_manager_old.h"
#include "connect/desktop_heartbeat.h"
#include "connect/messenger.h"
#include "core/logger.h"
#include "preview/desktop_preview_control.h"

void VexoraClientMain::on_clicked_connect_device(const QString &ip, bool isPro, const QString &name, bool havePassword,
                                                 bool byIp, bool isPreviewV2Version, const QString &pincode,
                                                 bool byCmd)
{
    // Not connecting yet: the result is only acknowledged, and the preview
    // for this kind of receiver chosen.
    LOG_DEBUG() << "VexoraClientMain::on_clicked_connect_device" << ip << isPro << havePassword << byIp
                << isPreviewV2Version << byCmd;
    Q_UNUSED(name)
    Q_UNUSED(pincode)
    dismissLoadingDialogEvent();
    mIsPreviewV2Version = isPreviewV2Version;
    choosePreview(isPreviewV2Version);
}

void VexoraClientMain::enterIPErrorEvent()
{
    LOG_DEBUG() << "VexoraClientMain::enterIPErrorEvent";
}

void VexoraClientMain::devicesWidgetConnecttingEvent()
{
    LOG_DEBUG() << "VexoraClientMain::devicesWidgetConnecttingEvent";
    hideIPConnectHistoryEvent();
    emit signalNotifyStatus(33);
}

void VexoraClientMain::dismissLoadingDialogEvent()
{
    LOG_DEBUG() << "VexoraClientMain::dismissLoadingDialogEvent";
    rejectLoadingDialog();
}

void VexoraClientMain::initLoadingDialog() {}

void VexoraClientMain::showLoadingDialog(bool withCancel)
{
    LOG_DEBUG() << "VexoraClientMain::showLoadingDialog" << withCancel;
}

void VexoraClientMain::rejectLoadingDialog() {}

void VexoraClientMain::disconnectServer()
{
    LOG_DEBUG() << "VexoraClientMain::disconnectServer";
    stopMirror(true);
    if (isPreviewShown())
        mPreviewControl->stopPreview();
    setPage(isDeviceListEmpty() ? PageNotFound : PageDevices);
    stopConnectionWorkers();
    stopReconnect();
    resetConnectionState();
    resetLaunchArgs();
}

void VexoraClientMain::resetConnectionState()
{
    mServerInfo.name.clear();
    mServerInfo.ip.clear();
    mServerInfo.password.clear();
    mCastMode = -1;
    mMirrorMode = -1;
    mMultiScreen = -1;
    mCastState = -1;
    mIsKelvadonPro = false;
    mIsPreviewV2Version = false;
    mRotation = 0;
    mSharedWindow = plat::desktopWindow();
    mSupportMirror = true;
}

void VexoraClientMain::stopConnectionWorkers()
{
    if (mMessenger) {
        // Deleting the channel writes what it still has queued, then joins
        // its socket thread.
        mMessenger->dealDisconnect();
        delete mMessenger;
        mMessenger = nullptr;
    }
    if (mConnectManagerOld) {
        mConnectManagerOld->stop();
        delete mConnectManagerOld;
        mConnectManagerOld = nullptr;
    }
    if (mHeartbeat) {
        disconnect(mHeartbeat, nullptr, this, nullptr);
        mHeartbeat->stop();
        delete mHeartbeat;
        mHeartbeat = nullptr;
    }
}
