// The status machine: every event that changes what the window shows or
// does arrives here as a number from 1 to 39, and the slots that only
// request a status.
#include "mainwindow/vexoraclientmain.h"

#include "connect/messenger.h"
#include "core/logger.h"
#include "dialogs/dialogcheckport.h"
#include "dialogs/dialogpublic.h"
#include "engine/desktop_rtsp.h"
#include "platform/clock.h"
#include "preview/desktop_preview_control.h"
#include "ui_vexoraclientmain.h"

#include <QThread>
#include <QTimer>

namespace {

// What a permission word of the receiver says.
constexpr int kModeDenied = 0;
constexpr int kModeAllowed = 1;
constexpr int kModeOnRequest = 2;
constexpr int kMirrorModeOnRequest = 3;

// What a pending request asked for.
constexpr int kRequestCast = 0;
constexpr int kRequestMirror = 1;
constexpr int kRequestFullScreen = 2;
constexpr int kRequestPlayFile = 3;

constexpr int kRequestWaitMs = 11000;
constexpr int kInviteWaitMs = 10000;
constexpr quint32 kRestartSpacingMs = 1000;

} // namespace

void VexoraClientMain::updateLayoutStatus(int state)
{
    LOG_DEBUG() << "VexoraClientMain::updateLayoutStatus" << " state:" << state;
    mCurrentStatus = state;

    switch (state) {
    case 1: // connecting
        updateLoading(tr("Connectting"));
        break;
    case 2: // connection timed out
        showMessage(tr("Vexora"), tr("connect time out!!"));
        disconnectServer();
        break;
    case 3: { // connected
        setPage(PageConnected);
        setCastingUi(false);
        setShareMode(0);
        const bool noName = mServerInfo.name.trimmed().isEmpty();
        ui->label_name->setVisible(!noName);
        ui->label_ip->setAlignment(noName ? Qt::AlignVCenter : Qt::AlignTop);
        ui->label_name->setText(mServerInfo.name);
        ui->label_ip->setText(mServerInfo.ip);
        clearAddressInputs();
        updateFullScreenUI();
        if (mLaunchArgs.ipGiven && mLaunchArgs.ip == mServerInfo.ip) {
            if (mLaunchArgs.mode == LaunchArgs::ShareScreen)
                QTimer::singleShot(1000, this, &VexoraClientMain::startCommandLineMirror);
            else if (mLaunchArgs.mode == LaunchArgs::ShareExtendScreen && isExtendScreenSupported())
                QTimer::singleShot(1000, this, &VexoraClientMain::startCommandLineExtendMirror);
            else if (mLaunchArgs.mode == LaunchArgs::DeDerivo)
                QTimer::singleShot(1000, this, &VexoraClientMain::startCommandLineDeDerivo);
        }
        break;
    }
    case 4: // disconnected
        disconnectServer();
        break;
    case 5: // start casting
        LOG_DEBUG() << "statr mirror";
        if (mHandleshake) {
            LOG_DEBUG() << "isMirroring return !";
            break;
        }
        if (isPreviewShown()) {
            showMessage(QString(), tr("Please stop DE Derivo first!"));
            break;
        }
        if (permissionGate(mCastMode, kRequestCast, tr("request cast"), &Messenger::sendRequestCast))
            startMirror();
        break;
    case 6: // the cast sent its first frame
        if (currentPage() == PageConnected) {
            showMinimized();
            stopReconnect();
            setCastingUi(true);
        } else {
            LOG_DEBUG() << "mirror success on Device list page!!!!!";
            stopMirror(true);
        }
        break;
    case 7: // the cast failed
        LOG_DEBUG() << ".....STATUS_MIRROR_ERROR";
        setCastingUi(false);
        stopMirror(false);
        showNormal();
        raiseTopmost();
        break;
    case 8: // pause
        ui->btn_share_pause->setChecked(true);
        ui->label_connected_state->setText(tr("has stop mirror"));
        showMinimized();
        QTimer::singleShot(300, this, &VexoraClientMain::pauseMirrorLater);
        keepOnScreen();
        break;
    case 9: // resume
        ui->btn_share_pause->setChecked(false);
        if (mHandleshake)
            mHandleshake->resumeMirror();
        ui->label_connected_state->setText(tr("casting"));
        break;
    case 10: // stop casting
    case 35: // the receiver asks this client to stop
        keepOnScreen();
        stopMirror(true);
        setCastingUi(false);
        raiseTopmost();
        break;
    case 11: // the receiver's screen on this computer
        showReceiverScreen();
        break;
    case 13: // network lost
        disconnectServer();
        setDeviceSearch(false);
        showEmptyEvent();
        break;
    case 14: // network back
        refreshDevices();
        setDeviceSearch(true);
        break;
    case 15: // request refused
        mRequestTimer->stop();
        if (mRequestDialog->isVisible()) {
            mRequestDialog->reject();
            showMessage(tr("cast result"), tr("Request is refused!"));
        }
        break;
    case 16: // request accepted
        mRequestTimer->stop();
        mRequestDialog->accept();
        if (mRequestKind == kRequestCast)
            startMirror();
        else if (mRequestKind == kRequestMirror && mPreviewControl)
            startPreviewInFront();
        else if (mRequestKind == kRequestPlayFile)
            doPlayFile();
        break;
    case 17: // request not answered in time
        mRequestTimer->stop();
        if (mRequestDialog->isVisible()) {
            mRequestDialog->reject();
            showMessage(tr("cast result"), tr("Request timeout!"));
        }
        break;
    case 18: // the user cancelled the request
        if (mRequestTimer)
            mRequestTimer->stop();
        if (mMessenger)
            mMessenger->senCancelRequestMsg();
        break;
    case 19: // the receiver invites this client to cast
        if (mHandleshake) {
            LOG_DEBUG() << "STATUS_INVITE_CAST isMIrroring return!";
            break;
        }
        if (getInviteCastAutoAccept() != 0) {
            emit signalNotifyStatus(22);
            break;
        }
        mInviteTimer->start(kInviteWaitMs);
        mInviteDialog->move(centerPosFor(mInviteDialog.get()));
        mInviteDialog->showConfirm(tr("invite cast"), tr("%1,invite cast").arg(mServerInfo.name));
        break;
    case 20: // invitation not answered in time
        mInviteTimer->stop();
        if (mInviteDialog->isVisible())
            mInviteDialog->reject();
        if (mMessenger)
            mMessenger->sendInviteCastTimeoutMsg();
        break;
    case 21: // invitation withdrawn
        mInviteTimer->stop();
        if (mInviteDialog->isVisible())
            mInviteDialog->reject();
        break;
    case 22: // invitation accepted
        mInviteTimer->stop();
        if (isPreviewShown())
            mPreviewControl->stopPreview();
        startMirror();
        if (mInviteDialog->isVisible())
            mInviteDialog->accept();
        if (mMessenger)
            mMessenger->sendInviteCastAllowMsg();
        break;
    case 23: // invitation denied
        mInviteTimer->stop();
        if (mInviteDialog->isVisible())
            mInviteDialog->reject();
        if (mMessenger)
            mMessenger->sendInviteCastDenyMsg();
        break;
    case 24: // cast mode changed
        if (mCastMode == kModeDenied && mHandleshake) {
            emit signalNotifyStatus(10);
            showNormal();
            showPermissionDenied();
        }
        break;
    case 25: // mirror mode changed
        if (mMirrorMode == kModeDenied) {
            if (isPreviewShown()) {
                mPreviewControl->stopPreview();
                showPermissionDenied();
            }
        } else if (mPreviewControl && (mMirrorMode == 1 || mMirrorMode == 3)) {
            mPreviewControl->setTouchAllowed(true);
        } else if (mPreviewControl && mMirrorMode == 2) {
            mPreviewControl->setTouchAllowed(false);
            mPreviewControl->enforceTouchPermission();
        }
        break;
    case 26: // multi-screen changed
    case 27: // cast state changed
        updateFullScreenUI();
        break;
    case 28: // this client's name changed
        if (mMessenger)
            mMessenger->senClientInfor();
        break;
    case 29: // the receiver's name changed
        ui->label_name->setText(mServerInfo.name);
        updateShortcutToolTip();
        break;
    case 30: // ask for full screen
        if (mCastMode == kModeDenied) {
            showPermissionDenied();
        } else if (mCastMode == kModeAllowed || mCastMode == kModeOnRequest) {
            mRequestKind = kRequestFullScreen;
            if (mMessenger)
                mMessenger->sendRequestFullScreenMsg();
            if (mCastMode == kModeOnRequest) {
                mRequestTimer->start(kRequestWaitMs);
                showRequestDialog(tr("request mirror"), tr("Waiting for cast permission..."));
            }
        }
        break;
    case 31: // leave full screen
        if (mMessenger)
            mMessenger->sendCancelFullScreenMsg();
        break;
    case 32: // retry a broken cast
        restartMirrorWhenDue();
        break;
    case 33: // a connect attempt starts
        showLoadingDialog(true);
        break;
    case 34: // the receiver asks this client to cast
        if (!mHandleshake) {
            if (isPreviewShown())
                showMessage(QString(), tr("Please stop DE Derivo first!"));
            else
                startMirror();
        }
        break;
    case 36: // the start/stop shortcut while casting
        keepOnScreen();
        stopMirror(true);
        setCastingUi(false);
        showNormal();
        raiseTopmost();
        break;
    case 37: // the receiver offers its screen or not
        ui->widget_tv_mirror->setVisible(mSupportMirror);
        ui->widget_dederivo_extend->setVisible(mSupportMirror);
        ui->btn_mirror_select->setFixedWidth(int(mScale * 23));
        break;
    case 38: // the local stop message
        exitApp();
        break;
    case 39: // push a file
        if (isPickerVisible()) {
            castWindowSelect(0);
            hidePicker();
        }
        if (permissionGate(mCastMode, kRequestPlayFile, tr("request cast"), &Messenger::sendRequestCast))
            doPlayFile();
        break;
    default: // 12 and numbers outside 1 to 39: nothing
        break;
    }
}

bool VexoraClientMain::permissionGate(int word, int requestKind, const QString &requestTitle,
                                      void (Messenger::*sendRequest)())
{
    if (!mIsKelvadonPro)
        return true;
    if (word == kModeDenied)
        showPermissionDenied();
    else if (word == kModeOnRequest)
        requestPermission(requestKind, requestTitle, sendRequest);
    return word == kModeAllowed;
}

void VexoraClientMain::requestPermission(int requestKind, const QString &requestTitle,
                                         void (Messenger::*sendRequest)())
{
    LOG_DEBUG() << "VexoraClientMain::updateLayoutStatus"
                << " CAST_AUTH_MODE_REQUEST currentThreadId" << QThread::currentThreadId();
    mRequestKind = requestKind;
    if (mMessenger)
        (mMessenger->*sendRequest)();
    mRequestTimer->start(kRequestWaitMs);
    showRequestDialog(requestTitle, tr("Waiting for cast permission..."));
}

void VexoraClientMain::showPermissionDenied()
{
    showMessage(tr("quanxian"), tr("Server has disabled this feature!"));
}

void VexoraClientMain::updateLoading(const QString &name)
{
    setPage(PageLoading);
    ui->label_loading->setText(name);
}

void VexoraClientMain::showRequestDialog(const QString &title, const QString &text)
{
    mRequestDialog->move(centerPosFor(mRequestDialog.get()));
    mRequestDialog->showRequest(title, text);
}

void VexoraClientMain::showReceiverScreen()
{
    if (isLocalReceiverRunning()) {
        mCheckPortDialog->move(centerPosFor(mCheckPortDialog.get()));
        if (mCheckPortDialog->showAndExec() != 1)
            return;
        if (mLocalPortsBusy) {
            mLocalPortsBusy = false;
            createPreviews();
        }
    }
    if (!mPreviewControl) {
        LOG_DEBUG() << "VexoraClientMain::showReceiverScreen" << "no preview";
        return;
    }
    mPreviewControl->setRotation(mRotation);
    if (mPreviewControl->isPreviewing()) {
        mPreviewControl->showNormal();
        bringPreviewToFront();
        return;
    }
    if (!mIsKelvadonPro) {
        startPreviewInFront();
        return;
    }
    switch (mMirrorMode) {
    case kModeDenied:
        showPermissionDenied();
        break;
    case 1:
    case 2:
        startPreviewInFront();
        mPreviewControl->setTouchAllowed(mMirrorMode == 1);
        break;
    case kMirrorModeOnRequest:
        requestPermission(kRequestMirror, tr("request mirror"), &Messenger::sendRequestDEDerivoMsg);
        break;
    default:
        break;
    }
}

void VexoraClientMain::restartMirrorWhenDue()
{
    if (!mRestartTimer) {
        mRestartTimer = new QTimer(this);
        mRestartTimer->setSingleShot(true);
        mRestartTimer->setTimerType(Qt::PreciseTimer);
        connect(mRestartTimer, &QTimer::timeout, this, &VexoraClientMain::restartMirrorNow);
    }
    // A retry already waiting does the work when it is due.
    if (!mRestartTimer->isActive())
        restartMirrorNow();
}

void VexoraClientMain::restartMirrorNow()
{
    const quint32 elapsed = plat::tickCountMs() - mLastStartTick;
    if (elapsed <= kRestartSpacingMs) {
        mRestartTimer->start(int(kRestartSpacingMs + 1 - elapsed));
        return;
    }
    if (currentPage() != PageConnected) {
        stopReconnect();
    } else if (!mHandleshake) {
        showNormal();
        startMirror();
    }
    mLastStartTick = plat::tickCountMs();
}

// ---- Slots that only request a status ----

void VexoraClientMain::on_btn_screen_share_clicked()
{
    emit signalNotifyStatus(5);
}

void VexoraClientMain::on_btn_tv_mirror_clicked()
{
    emit signalNotifyStatus(11);
}

void VexoraClientMain::on_btn_share_stop_clicked()
{
    emit signalNotifyStatus(10);
}

void VexoraClientMain::on_btn_share_pause_clicked(bool)
{
    if (mHandleshake)
        emit signalNotifyStatus(mHandleshake->isPaused() ? 9 : 8);
}

void VexoraClientMain::on_btn_doc_clicked()
{
    emit signalNotifyStatus(39);
}

void VexoraClientMain::on_btn_fullscreen_clicked()
{
    if (mCastState == 2) {
        LOG_DEBUG() << "STATUS_CANCEL_FULLSCREEN";
        emit signalNotifyStatus(31);
    } else {
        LOG_DEBUG() << "STATUS_REQUEST_FULLSCREEN";
        emit signalNotifyStatus(30);
    }
}

void VexoraClientMain::requestTimeoutEvent()
{
    LOG_DEBUG() << "VexoraClientMain::requestTimeoutEvent";
    emit signalNotifyStatus(17);
}

void VexoraClientMain::cancelRequestEvent()
{
    LOG_DEBUG() << "VexoraClientMain::cancelRequestEvent";
    emit signalNotifyStatus(18);
}

void VexoraClientMain::requestInviteCastTimoutEvent()
{
    LOG_DEBUG() << "VexoraClientMain::requestInviteCastTimoutEvent";
    emit signalNotifyStatus(20);
}

void VexoraClientMain::allowInviteCastEvent()
{
    LOG_DEBUG() << "VexoraClientMain::allowInviteCastEvent";
    emit signalNotifyStatus(22);
}

void VexoraClientMain::denyInviteCastEvent()
{
    LOG_DEBUG() << "VexoraClientMain::denyInviteCastEvent";
    emit signalNotifyStatus(23);
}

void VexoraClientMain::changeNameEvent()
{
    LOG_DEBUG() << "VexoraClientMain::changeNameEvent";
    emit signalNotifyStatus(28);
}
