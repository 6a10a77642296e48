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
// The mirror mode: the receiver's screen with input, for viewing only, or
// on request.
constexpr int kMirrorWithInput = 1;
constexpr int kMirrorViewOnly = 2;
constexpr int kMirrorModeOnRequest = 3;
// The receiver shows this client full screen (its "castState").
constexpr int kCastStateFullScreen = 2;

// What a pending request asked for.
constexpr int kRequestCast = 0;
constexpr int kRequestMirror = 1;
constexpr int kRequestFullScreen = 2;
constexpr int kRequestPlayFile = 3;

// The wait starts anew with each request. When it runs out, STATUS_REQUEST_TIMEOUT closes the
// dialog.
constexpr int kRequestWaitMs = 11000;
constexpr int kInviteWaitMs = 10000;

} // namespace

// Runs one status to its end. The number is stored in mCurrentStatus before the switch, so it is
// kept even when the case then ignores or denies the event. Some cases emit a further status
// instead of doing the work themselves, and a request for permission ends in one case and is
// completed by another, joined only by mRequestKind.
void VexoraClientMain::updateLayoutStatus(int state)
{
    LOG_DEBUG() << "VexoraClientMain::updateLayoutStatus" << " state:" << state;
    mCurrentStatus = state;

    switch (state) {
    case STATUS_CONNECTING:
        updateLoading(tr("Connectting"));
        break;
    case STATUS_CONNECT_TIMEOUT:
        showMessage(tr("Vexora"), tr("connect time out!!"));
        disconnectServer();
        break;
    // Puts the connected page into its idle look before anything else, so no casting look or share
    // mode is left from an earlier connection.
    case STATUS_CONNECTED: {
        setPage(PageConnected);
        setCastingUi(false);
        setShareMode(0);
        // A name of spaces only counts as no name: the name label is hidden and the address moves
        // from the top of its label to the vertical centre.
        const bool noName = mConnection.server.name.trimmed().isEmpty();
        ui->label_name->setVisible(!noName);
        ui->label_ip->setAlignment(noName ? Qt::AlignVCenter : Qt::AlignTop);
        ui->label_name->setText(mConnection.server.name);
        ui->label_ip->setText(mConnection.server.ip);
        clearAddressInputs();
        updateFullScreenUI();
        // The launch arguments act only when the connected receiver has the address they gave, so
        // connecting to another one starts nothing. The action follows one second later, after
        // this case has returned to the event loop.
        if (mLaunchArgs.ipGiven && mLaunchArgs.ip == mConnection.server.ip) {
            if (mLaunchArgs.mode == LaunchArgs::ShareScreen)
                QTimer::singleShot(1000, this, &VexoraClientMain::startCommandLineMirror);
            else if (mLaunchArgs.mode == LaunchArgs::ShareExtendScreen && isExtendScreenSupported())
                QTimer::singleShot(1000, this, &VexoraClientMain::startCommandLineExtendMirror);
            else if (mLaunchArgs.mode == LaunchArgs::DeDerivo)
                QTimer::singleShot(1000, this, &VexoraClientMain::startCommandLineDeDerivo);
        }
        break;
    }
    case STATUS_DISCONNECT:
        disconnectServer();
        break;
    case STATUS_MIRROR_START:
        LOG_DEBUG() << "statr mirror";
        // A second start while casting is dropped without a message. A preview, in contrast,
        // blocks the start with a notice, since casting and previewing are not started side by
        // side from here.
        if (isMirroring()) {
            LOG_DEBUG() << "isMirroring return !";
            break;
        }
        if (isPreviewShown()) {
            showMessage(QString(), tr("Please stop DE Derivo first!"));
            break;
        }
        // True means the cast may start now. If the receiver wants to be asked, the gate returns
        // false and STATUS_REQUEST_ACCEPTED calls startMirror later.
        if (permissionGate(mConnection.castMode, kRequestCast, tr("request cast"), &Messenger::sendRequestCast))
            startMirror();
        break;
    case STATUS_MIRROR_SUCCESS: // the cast sent its first frame
        // The first frame can arrive after the window has left the connected page. The cast is
        // then stopped, because that page holds the controls for it.
        if (currentPage() == PageConnected) {
            showMinimized();
            stopReconnect();
            setCastingUi(true);
        } else {
            LOG_DEBUG() << "mirror success on Device list page!!!!!";
            stopMirror(true);
        }
        break;
    case STATUS_MIRROR_ERROR: // the cast failed
        LOG_DEBUG() << ".....STATUS_MIRROR_ERROR";
        setCastingUi(false);
        stopMirror(false);
        showNormal();
        raiseTopmost();
        break;
    // The window is minimised at once, but the pause itself comes 300 ms later through
    // pauseMirrorLater. Resuming has no such delay.
    case STATUS_MIRROR_PAUSE:
        ui->btn_share_pause->setChecked(true);
        ui->label_connected_state->setText(tr("has stop mirror"));
        showMinimized();
        QTimer::singleShot(300, this, &VexoraClientMain::pauseMirrorLater);
        keepOnScreen();
        break;
    case STATUS_MIRROR_RESUME:
        ui->btn_share_pause->setChecked(false);
        mCast.resume();
        ui->label_connected_state->setText(tr("casting"));
        break;
    // Both ends of a cast share this path, whether the user or the receiver asked for it. Unlike
    // STATUS_MIRROR_STOP_RESTORE, it does not call showNormal.
    case STATUS_MIRROR_STOP:
    case STATUS_RECEIVER_STOP: // the receiver asks this client to stop
        keepOnScreen();
        stopMirror(true);
        setCastingUi(false);
        raiseTopmost();
        break;
    case STATUS_TV_MIRROR: // the receiver's screen on this computer
        showReceiverScreen();
        break;
    // Counterpart of STATUS_NETWORK_BACK: the connection and the search for devices both end here,
    // and only the search is taken up again there. Connecting anew is not part of that case.
    case STATUS_NETWORK_LOST:
        disconnectServer();
        setDeviceSearch(false);
        showEmptyEvent();
        break;
    case STATUS_NETWORK_BACK:
        refreshDevices();
        setDeviceSearch(true);
        break;
    // The message appears only while the dialog is still open. If it has been closed already, a
    // late refusal just stops the timer.
    case STATUS_REQUEST_REFUSED:
        mRequestTimer->stop();
        if (mRequestDialog->isVisible()) {
            mRequestDialog->reject();
            showMessage(tr("cast result"), tr("Request is refused!"));
        }
        break;
    // mRequestKind, set when the request was sent, selects what was waiting for this answer. A
    // full-screen request has no branch, as nothing is left to start on this side: only the timer
    // and the dialog are finished.
    case STATUS_REQUEST_ACCEPTED:
        mRequestTimer->stop();
        mRequestDialog->accept();
        if (mRequestKind == kRequestCast)
            startMirror();
        else if (mRequestKind == kRequestMirror && mPreviewControl)
            startPreviewInFront();
        else if (mRequestKind == kRequestPlayFile)
            doPlayFile();
        break;
    case STATUS_REQUEST_TIMEOUT: // request not answered in time
        mRequestTimer->stop();
        if (mRequestDialog->isVisible()) {
            mRequestDialog->reject();
            showMessage(tr("cast result"), tr("Request timeout!"));
        }
        break;
    case STATUS_REQUEST_CANCEL: // the user cancelled the request
        if (mRequestTimer)
            mRequestTimer->stop();
        if (mMessenger)
            mMessenger->senCancelRequestMsg();
        break;
    case STATUS_INVITE_CAST: // the receiver invites this client to cast
        if (isMirroring()) {
            LOG_DEBUG() << "STATUS_INVITE_CAST isMIrroring return!";
            break;
        }
        // Any value but 0 accepts without asking. Going through STATUS_INVITE_ACCEPT keeps one
        // path for both ways of accepting, and neither the timer nor the dialog is started.
        if (getInviteCastAutoAccept() != 0) {
            emit signalNotifyStatus(STATUS_INVITE_ACCEPT);
            break;
        }
        mInviteTimer->start(kInviteWaitMs);
        mInviteDialog->move(centerPosFor(mInviteDialog.get()));
        mInviteDialog->showConfirm(tr("invite cast"), tr("%1,invite cast").arg(mConnection.server.name));
        break;
    case STATUS_INVITE_TIMEOUT: // invitation not answered in time
        mInviteTimer->stop();
        if (mInviteDialog->isVisible())
            mInviteDialog->reject();
        // The receiver is told about the timeout, whereas STATUS_INVITE_WITHDRAWN closes the
        // dialog the same way and sends nothing.
        if (mMessenger)
            mMessenger->sendInviteCastTimeoutMsg();
        break;
    case STATUS_INVITE_WITHDRAWN:
        mInviteTimer->stop();
        if (mInviteDialog->isVisible())
            mInviteDialog->reject();
        break;
    // Accepting does not pass permissionGate, as the receiver itself invited the cast. A shown
    // preview is stopped first and not merely complained about, as STATUS_MIRROR_START does.
    case STATUS_INVITE_ACCEPT:
        mInviteTimer->stop();
        if (isPreviewShown())
            mPreviewControl->stopPreview();
        startMirror();
        // After an automatic accept the dialog was never opened for this invitation, hence the
        // check.
        if (mInviteDialog->isVisible())
            mInviteDialog->accept();
        if (mMessenger)
            mMessenger->sendInviteCastAllowMsg();
        break;
    case STATUS_INVITE_DENY:
        mInviteTimer->stop();
        if (mInviteDialog->isVisible())
            mInviteDialog->reject();
        if (mMessenger)
            mMessenger->sendInviteCastDenyMsg();
        break;
    // Only a withdrawn permission during a cast needs action here. Other changes take effect when
    // the word is next read, for instance by permissionGate at the next start.
    case STATUS_CAST_MODE_CHANGED:
        if (mConnection.castMode == kModeDenied && isMirroring()) {
            emit signalNotifyStatus(STATUS_MIRROR_STOP);
            showNormal();
            showPermissionDenied();
        }
        break;
    // Applies a changed word to a preview that may be running. Denied stops it, 1 and 3 allow
    // input, and 2 forbids it. Any other word changes nothing.
    case STATUS_MIRROR_MODE_CHANGED:
        if (mConnection.mirrorMode == kModeDenied) {
            if (isPreviewShown()) {
                mPreviewControl->stopPreview();
                showPermissionDenied();
            }
        } else if (mPreviewControl
                   && (mConnection.mirrorMode == kMirrorWithInput || mConnection.mirrorMode == kMirrorModeOnRequest)) {
            mPreviewControl->setTouchAllowed(true);
        } else if (mPreviewControl && mConnection.mirrorMode == kMirrorViewOnly) {
            // Forbidding input needs the second call as well, while allowing it needs only the
            // flag.
            mPreviewControl->setTouchAllowed(false);
            mPreviewControl->enforceTouchPermission();
        }
        break;
    case STATUS_MULTI_SCREEN_CHANGED:
    case STATUS_CAST_STATE_CHANGED:
        updateFullScreenUI();
        break;
    case STATUS_CLIENT_NAME_CHANGED: // this client's name changed
        if (mMessenger)
            mMessenger->senClientInfor();
        break;
    case STATUS_SERVER_NAME_CHANGED: // the receiver's name changed
        ui->label_name->setText(mConnection.server.name);
        updateShortcutToolTip();
        break;
    // Does not use permissionGate: the message is sent for both the allowed and the on-request
    // word, and the word counts even when isKelvadonPro is false. Only the on-request word starts
    // the timer and the waiting dialog.
    case STATUS_REQUEST_FULLSCREEN:
        if (mConnection.castMode == kModeDenied) {
            showPermissionDenied();
        } else if (mConnection.castMode == kModeAllowed || mConnection.castMode == kModeOnRequest) {
            mRequestKind = kRequestFullScreen;
            if (mMessenger)
                mMessenger->sendRequestFullScreenMsg();
            if (mConnection.castMode == kModeOnRequest) {
                mRequestTimer->start(kRequestWaitMs);
                showRequestDialog(tr("request mirror"), tr("Waiting for cast permission..."));
            }
        }
        break;
    case STATUS_CANCEL_FULLSCREEN:
        if (mMessenger)
            mMessenger->sendCancelFullScreenMsg();
        break;
    case STATUS_MIRROR_RESTART: // retry a broken cast
        mCast.restartWhenDue();
        break;
    case STATUS_SHOW_CONNECTING: // a connect attempt starts
        showLoadingDialog(true);
        break;
    // The receiver is the one asking, so its permission word is not consulted. A running cast is
    // left as it is.
    case STATUS_RECEIVER_START: // the receiver asks this client to cast
        if (!isMirroring()) {
            if (isPreviewShown())
                showMessage(QString(), tr("Please stop DE Derivo first!"));
            else
                startMirror();
        }
        break;
    case STATUS_MIRROR_STOP_RESTORE: // the start/stop shortcut while casting
        keepOnScreen();
        stopMirror(true);
        setCastingUi(false);
        showNormal();
        raiseTopmost();
        break;
    case STATUS_SUPPORT_MIRROR_CHANGED: // the receiver offers its screen or not
        ui->widget_tv_mirror->setVisible(mConnection.supportMirror);
        ui->widget_dederivo_extend->setVisible(mConnection.supportMirror);
        // The product is cut to whole pixels: a scale of 1.5 gives 34.5 and so a width of 34.
        ui->btn_mirror_select->setFixedWidth(int(mScale * 23));
        break;
    case STATUS_EXIT: // the local stop message
        exitApp();
        break;
    case STATUS_PLAY_FILE: // push a file
        if (isPickerVisible()) {
            castWindowSelect(0);
            hidePicker();
        }
        if (permissionGate(mConnection.castMode, kRequestPlayFile, tr("request cast"), &Messenger::sendRequestCast))
            doPlayFile();
        break;
    default: // 12 and numbers outside 1 to 39: nothing
        break;
    }
}

// Returns true only when the caller may act at once. Without isKelvadonPro the word is ignored and
// the answer is true. Otherwise 1 gives true, 0 shows the notice, 2 sends the request and opens
// the waiting dialog, and an unknown word gives false with nothing shown.
bool VexoraClientMain::permissionGate(int word, int requestKind, const QString &requestTitle,
                                      void (Messenger::*sendRequest)())
{
    if (!mConnection.isKelvadonPro)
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
    // Stored before the request goes out, so that the answer finds it. There is one slot for all
    // requests: a new one replaces the kind of the last and restarts the timer.
    mRequestKind = requestKind;
    if (mMessenger)
        (mMessenger.get()->*sendRequest)();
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

// Shows the receiver's screen, in steps that can each end the attempt: the local receiver check,
// the existence of a preview, one already running, then the permission word.
void VexoraClientMain::showReceiverScreen()
{
    if (isLocalReceiverRunning()) {
        mCheckPortDialog->move(centerPosFor(mCheckPortDialog.get()));
        if (mCheckPortDialog->showAndExec() != 1)
            return;
        // The previews are created here once the dialog has returned 1. The flag is cleared first,
        // so a later call does not create them again.
        if (mLocalPortsBusy) {
            mLocalPortsBusy = false;
            createPreviews();
        }
    }
    if (!mPreviewControl) {
        LOG_DEBUG() << "VexoraClientMain::showReceiverScreen" << "no preview";
        return;
    }
    mPreviewControl->setRotation(mConnection.rotation);
    // A running preview is only brought forward; the permission word is not asked again.
    if (mPreviewControl->isPreviewing()) {
        mPreviewControl->showNormal();
        bringPreviewToFront();
        return;
    }
    if (!mConnection.isKelvadonPro) {
        startPreviewInFront();
        return;
    }
    switch (mConnection.mirrorMode) {
    case kModeDenied:
        showPermissionDenied();
        break;
    case kMirrorWithInput:
    case kMirrorViewOnly:
        startPreviewInFront();
        // Word 1 gives true and word 2 false, set after the start for this preview.
        mPreviewControl->setTouchAllowed(mConnection.mirrorMode == kMirrorWithInput);
        break;
    // The preview starts later, when STATUS_REQUEST_ACCEPTED finds kRequestMirror.
    case kMirrorModeOnRequest:
        requestPermission(kRequestMirror, tr("request mirror"), &Messenger::sendRequestDEDerivoMsg);
        break;
    default:
        break;
    }
}

// ---- Slots that only request a status ----

void VexoraClientMain::on_btn_screen_share_clicked()
{
    emit signalNotifyStatus(STATUS_MIRROR_START);
}

void VexoraClientMain::on_btn_tv_mirror_clicked()
{
    emit signalNotifyStatus(STATUS_TV_MIRROR);
}

void VexoraClientMain::on_btn_share_stop_clicked()
{
    emit signalNotifyStatus(STATUS_MIRROR_STOP);
}

// The button's checked state is ignored: mCast decides the direction, and the status then sets the
// check mark to match.
void VexoraClientMain::on_btn_share_pause_clicked(bool)
{
    if (isMirroring())
        emit signalNotifyStatus(mCast.isPaused() ? STATUS_MIRROR_RESUME : STATUS_MIRROR_PAUSE);
}

void VexoraClientMain::on_btn_doc_clicked()
{
    emit signalNotifyStatus(STATUS_PLAY_FILE);
}

// The choice rests on the state the connection holds, not on what this button last asked for.
void VexoraClientMain::on_btn_fullscreen_clicked()
{
    if (mConnection.castState == kCastStateFullScreen) {
        LOG_DEBUG() << "STATUS_CANCEL_FULLSCREEN";
        emit signalNotifyStatus(STATUS_CANCEL_FULLSCREEN);
    } else {
        LOG_DEBUG() << "STATUS_REQUEST_FULLSCREEN";
        emit signalNotifyStatus(STATUS_REQUEST_FULLSCREEN);
    }
}

void VexoraClientMain::requestTimeoutEvent()
{
    LOG_DEBUG() << "VexoraClientMain::requestTimeoutEvent";
    emit signalNotifyStatus(STATUS_REQUEST_TIMEOUT);
}

void VexoraClientMain::cancelRequestEvent()
{
    LOG_DEBUG() << "VexoraClientMain::cancelRequestEvent";
    emit signalNotifyStatus(STATUS_REQUEST_CANCEL);
}

void VexoraClientMain::requestInviteCastTimoutEvent()
{
    LOG_DEBUG() << "VexoraClientMain::requestInviteCastTimoutEvent";
    emit signalNotifyStatus(STATUS_INVITE_TIMEOUT);
}

void VexoraClientMain::allowInviteCastEvent()
{
    LOG_DEBUG() << "VexoraClientMain::allowInviteCastEvent";
    emit signalNotifyStatus(STATUS_INVITE_ACCEPT);
}

void VexoraClientMain::denyInviteCastEvent()
{
    LOG_DEBUG() << "VexoraClientMain::denyInviteCastEvent";
    emit signalNotifyStatus(STATUS_INVITE_DENY);
}

// Follows signalNameChange of the name dialog. The status then sends this client's details to the
// receiver, if there is a messenger.
void VexoraClientMain::changeNameEvent()
{
    LOG_DEBUG() << "VexoraClientMain::changeNameEvent";
    emit signalNotifyStatus(STATUS_CLIENT_NAME_CHANGED);
}
