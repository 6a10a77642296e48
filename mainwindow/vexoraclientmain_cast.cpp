// Casting from the window: starting, pausing and stopping the cast, the
// session's reports and the reconnect sequence, the share mode and the
// casting controls.
#include "mainwindow/vexoraclientmain.h"

#include "connect/desktop_mdns.h"
#include "core/logger.h"
#include "dialogs/dialogreconnect.h"
#include "dialogs/startmirror.h"
#include "engine/castingsettings.h"
#include "engine/desktop_rtsp.h"
#include "mainwindow/deviceswidget.h"
#include "preview/desktop_preview_control.h"
#include "preview/pointercontrl.h"
#include "ui_vexoraclientmain.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

namespace {

// The share modes.
constexpr int kShareScreen = 0;
constexpr int kShareExtend = 1;
constexpr int kShareApp = 2;

} // namespace

void VexoraClientMain::initCastController()
{
    mCast.setRemoteInputFactory(&pointercontrl::create);
    connect(&mCast, &CastController::sessionStatus, this, &VexoraClientMain::mirroringStatus);
    connect(&mCast, &CastController::castEndedByReceiver, this, &VexoraClientMain::receiverEndedCast);
    connect(&mCast, &CastController::castLost, this, &VexoraClientMain::beginReconnect);
    connect(&mCast, &CastController::restartDue, this, &VexoraClientMain::restartMirrorNow);
    // The receiver's start and stop requests (34, 35) go to the status
    // machine, queued from the heartbeat's thread.
    connect(&mCast, &CastController::receiverCommand, this, &VexoraClientMain::updateLayoutStatus);
}

void VexoraClientMain::initReconnectDialog()
{
    mReconnectDialog = std::make_unique<DialogReconnect>();
    connect(mReconnectDialog.get(), &DialogReconnect::reconnectCancelSignal, this,
            &VexoraClientMain::cancelReconnectEvent);
}

void VexoraClientMain::pauseDiscovery(bool paused)
{
    if (mMdns)
        mMdns->setPause(paused);
    // Without probes every purge would empty the list, and the receivers'
    // addresses would be gone from the registry for the connect helper and
    // the local API. After the cast the purge starts afresh, unless the
    // network is gone, which keeps it paused.
    if (mDevicesWidget && (paused || mNetworkOk))
        mDevicesWidget->setPurgePaused(paused);
}

void VexoraClientMain::startMirror()
{
    if (isPreviewShown()) {
        showMessage(QString(), tr("Please stop DE Derivo first!"));
        return;
    }
    // Without a receiver nothing starts, and discovery goes on.
    if (mConnection.server.ip.isEmpty())
        return;
    // One session at a time: a second one would orphan the first.
    if (isMirroring()) {
        LOG_DEBUG() << "VexoraClientMain::startMirror" << "a cast runs already";
        return;
    }
    pauseDiscovery(true);
    LOG_DEBUG() << "VexoraClientMain::startMirror" << mConnection.server.ip;
    if (mSharedWindow != plat::desktopWindow())
        raiseCastWindow(mSharedWindow);
    // Only receivers with the control channel take the cursor as a stream
    // of its own; for the others it is drawn into the picture.
    mCast.start(mConnection.server.ip, mSharedWindow, !mConnection.isKelvadonPro);
    updateFullScreenUI();
}

void VexoraClientMain::stopMirror(bool)
{
    pauseDiscovery(false);
    // Ends the session, and a retry or a wait still pending with it.
    mCast.stop();
    updateFullScreenUI();
}

void VexoraClientMain::stopMirror()
{
    stopMirror(true);
}

void VexoraClientMain::mirroringStatus(int code)
{
    LOG_DEBUG() << "VexoraClientMain::mirroringStatus" << " status:" << code;
    if (code == desktop_rtsp::StatusFirstFrame) {
        LOG_ERROR() << "the mirror success";
        emit signalNotifyStatus(STATUS_MIRROR_SUCCESS);
        return;
    }
    emit signalNotifyStatus(STATUS_MIRROR_ERROR);
    if (currentPage() != PageConnected)
        return;
    if (code == desktop_rtsp::StatusConnectionLost) {
        LOG_DEBUG() << "STATUS_ERROR_STREAM_H264";
        // The receiver may have ended the cast itself: the controller says
        // which within a second (receiverEndedCast or beginReconnect).
        mCast.waitForReceiverStop();
    } else if (code == desktop_rtsp::StatusWindowClosed) {
        setShareMode(kShareScreen);
    } else if (mReconnectDialog->isReconnecting()) {
        LOG_ERROR() << "reconnect +++++++++++";
        mReconnectDialog->nextAttempt();
        if (mReconnectDialog->isReconnecting())
            emit signalNotifyStatus(STATUS_MIRROR_RESTART);
    }
}

void VexoraClientMain::receiverEndedCast()
{
    // Left the connected page meanwhile: nothing to decide.
    if (currentPage() != PageConnected)
        return;
    LOG_ERROR() << mConnection.server.ip << " is disconnected by user cutoff";
    stopReconnect();
}

void VexoraClientMain::beginReconnect()
{
    if (currentPage() != PageConnected)
        return;
    LOG_ERROR() << "isReconnect is true,reset connect count";
    mReconnectDialog->setReconnecting(true);
    mReconnectDialog->move(centerPosFor(mReconnectDialog.get()));
    mReconnectDialog->nextAttempt();
    emit signalNotifyStatus(STATUS_MIRROR_RESTART);
}

// Status 32, once the controller lets the retry start (more than a second
// after the one before).
void VexoraClientMain::restartMirrorNow()
{
    if (currentPage() != PageConnected) {
        stopReconnect();
    } else if (!isMirroring()) {
        showNormal();
        startMirror();
    }
}

void VexoraClientMain::stopReconnect()
{
    // A retry still waiting for its turn belongs to the sequence that ends.
    mCast.cancelPending();
    if (mReconnectDialog)
        mReconnectDialog->stopReconnect();
}

void VexoraClientMain::cancelReconnectEvent()
{
    LOG_DEBUG() << "VexoraClientMain::cancelReconnectEvent";
    // The dialog has reset itself; the retry it was waiting for goes with
    // the cast.
    stopMirror(true);
}

void VexoraClientMain::pauseMirrorLater()
{
    if (mCurrentStatus != STATUS_MIRROR_PAUSE) {
        LOG_DEBUG() << "mirror pause but current is not STATUS_MIRROR_PAUSE";
        return;
    }
    if (isMirroring()) {
        mCast.pause();
        LOG_DEBUG() << "mirror pause!";
    } else {
        LOG_DEBUG() << "mirror pause but mHandleshake is null!";
    }
}

void VexoraClientMain::setCastingUi(bool casting)
{
    ui->widget_connectedPage_main_bottom->setVisible(!casting);
    ui->widget_connectedPage_share_bottom->setVisible(casting);
    if (!casting)
        ui->btn_share_pause->setChecked(false);
    ui->label_connected_state->setText(casting ? tr("casting") : tr("connected"));
    // The share mode cannot change during a cast.
    const bool choosable = !casting && canChooseShareMode();
    ui->label_source->setVisible(choosable);
    ui->btn_mirror_select_text->setVisible(choosable);
    ui->btn_mirror_select->setVisible(choosable);
}

void VexoraClientMain::setShareMode(int mode)
{
    LOG_DEBUG() << "VexoraClientMain::setShareMode" << mode;
    QAction *checked = nullptr;
    switch (mode) {
    case kShareScreen:
        mSharedWindow = plat::desktopWindow();
        saveExtendScreenEnable(0);
        ui->btn_mirror_select_text->setText(tr("share screen"));
        checked = mShareScreenAction;
        break;
    case kShareExtend:
        mSharedWindow = plat::desktopWindow();
        saveExtendScreenEnable(1);
        ui->btn_mirror_select_text->setText(tr("share extend"));
        checked = mShareExtendAction;
        break;
    case kShareApp:
        // The window stays until the picker names one.
        saveExtendScreenEnable(0);
        ui->btn_mirror_select_text->setText(tr("share appliction"));
        checked = mShareAppAction;
        break;
    default:
        return;
    }
    if (checked)
        checked->setChecked(true);
    if (mode == kShareApp) {
        ensurePicker();
        mPicker->ShowIt(false);
    }
}

void VexoraClientMain::setMirrorScreen()
{
    setShareMode(kShareScreen);
}

void VexoraClientMain::setExtendScreen()
{
    if (extendScreenNeedsDriver()) {
        setShareMode(kShareScreen);
        if (!launchDriverHelper())
            explainExtendScreenUnavailable();
    } else {
        setShareMode(kShareExtend);
    }
}

void VexoraClientMain::setAppScreen()
{
    setShareMode(kShareApp);
}

void VexoraClientMain::showMirrorSelect()
{
    if (!mShareModeMenu)
        return;
    // Right edge on the button's right edge, top 3 pixels below it.
    const QSize menu = mShareModeMenu->sizeHint();
    const QPoint at = ui->btn_mirror_select->mapToGlobal(
        QPoint(ui->btn_mirror_select->width() - menu.width(), ui->btn_mirror_select->height() + 3));
    mShareModeMenu->move(at);
    mShareModeMenu->show();
}

void VexoraClientMain::on_btn_mirror_select_clicked()
{
    showMirrorSelect();
}

void VexoraClientMain::on_btn_mirror_select_text_clicked()
{
    showMirrorSelect();
}

void VexoraClientMain::castWindowSelect(int tool)
{
    LOG_DEBUG() << "VexoraClientMain::castWindowSelect" << tool;
    constexpr int kFullPicker = 6;
    if (tool == kShareScreen) {
        setShareMode(kShareScreen);
    } else if (tool == kShareApp || tool == kFullPicker) {
        ensurePicker();
        mPicker->ShowIt(tool == kFullPicker);
    }
    if (mPicker)
        mPicker->MirrorToolChanged(tool);
}

void VexoraClientMain::OnWindowMirrorSelected(plat::WindowHandle winId)
{
    LOG_DEBUG() << "VexoraClientMain::OnWindowMirrorSelected" << winId;
    mSharedWindow = winId;
}

void VexoraClientMain::ensurePicker()
{
    if (mPicker)
        return;
    mPicker = std::make_shared<StartMirror>();
    connect(mPicker.get(), &StartMirror::signalStartMirrorTool, this, &VexoraClientMain::castWindowSelect);
    // Queued: the picker names windows from its refresh thread too, and
    // its choice must never run inside the picker's own handling.
    connect(mPicker.get(), &StartMirror::signalSelectedWindowChange, this, &VexoraClientMain::OnWindowMirrorSelected,
            Qt::QueuedConnection);
    // The picker's start button starts the cast as the share button does.
    if (auto *start = mPicker->findChild<QPushButton *>(QStringLiteral("pushButton_start_mirror")))
        connect(start, &QPushButton::clicked, this, &VexoraClientMain::on_btn_screen_share_clicked);
    mPicker->setMainWindow(this);
}

void VexoraClientMain::hidePicker()
{
    if (mPicker)
        mPicker->HideIt();
}

bool VexoraClientMain::isPickerVisible() const
{
    return mPicker && mPicker->isVisible();
}
