// Casting from the window: starting, pausing and stopping the cast, the
// session's reports and the reconnect sequence, the share mode and the
// casting controls.
#include "mainwindow/vexoraclientmain.h"

#include "connect/desktop_heartbeat.h"
#include "connect/desktop_mdns.h"
#include "connect/mirrorstatemanager.h"
#include "core/logger.h"
#include "dialogs/dialogreconnect.h"
#include "dialogs/startmirror.h"
#include "engine/castingsettings.h"
#include "engine/desktop_rtsp.h"
#include "platform/clock.h"
#include "preview/desktop_preview_control.h"
#include "preview/pointercontrl.h"
#include "ui_vexoraclientmain.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace {

// How long a lost connection waits for the receiver's own "STOP_MIRROR"
// before it counts as a network failure, and how often the flag is read.
constexpr quint32 kReceiverStopWaitMs = 1000;
constexpr int kReceiverStopPollMs = 20;

// The share modes.
constexpr int kShareScreen = 0;
constexpr int kShareExtend = 1;
constexpr int kShareApp = 2;

} // namespace

void VexoraClientMain::initReconnectDialog()
{
    mReconnectDialog = std::make_unique<DialogReconnect>();
    connect(mReconnectDialog.get(), &DialogReconnect::reconnectCancelSignal, this,
            &VexoraClientMain::cancelReconnectEvent);
    mStopMirrorWait = new QTimer(this);
    mStopMirrorWait->setInterval(kReceiverStopPollMs);
    connect(mStopMirrorWait, &QTimer::timeout, this, &VexoraClientMain::checkReceiverStop);
}

void VexoraClientMain::pauseDiscovery(bool paused)
{
    // The device list's purge pauses with discovery once the list owns it.
    if (mMdns)
        mMdns->setPause(paused);
}

void VexoraClientMain::startMirror()
{
    if (isPreviewShown()) {
        showMessage(QString(), tr("Please stop DE Derivo first!"));
        return;
    }
    // Without a receiver nothing starts, and discovery goes on.
    if (mServerInfo.ip.isEmpty())
        return;
    // One session at a time: a second one would orphan the first.
    if (mHandleshake) {
        LOG_DEBUG() << "VexoraClientMain::startMirror" << "a cast runs already";
        return;
    }
    pauseDiscovery(true);
    LOG_DEBUG() << "VexoraClientMain::startMirror" << mServerInfo.ip;

    // A new cast settles whatever a lost one was still waiting for.
    mStopMirrorWait->stop();

    delete mMirrorStateManager;
    mMirrorStateManager = new MirrorStateManager(mServerInfo.ip);

    // Only receivers with the control channel take the cursor as a stream
    // of its own; for the others it is drawn into the picture.
    mHandleshake = new desktop_rtsp(mServerInfo.ip.toLatin1().constData(), mSharedWindow, !mIsKelvadonPro);
    mHandleshake->setRemoteInputFactory(&pointercontrl::create);
    if (mSharedWindow != plat::desktopWindow())
        raiseCastWindow(mSharedWindow);

    mHandleshake->setReconnecting(false);
    const quint64 session = ++mSessionSerial;
    connect(mHandleshake, &desktop_rtsp::notifyStatus, this,
            [this, session](int code) { sessionStatus(session, code); });
    mHandleshake->startRTSP();

    updateFullScreenUI();
    if (mHeartbeat)
        mHeartbeat->setStatus(true);
}

void VexoraClientMain::stopMirror(bool)
{
    pauseDiscovery(false);
    if (mHandleshake) {
        LOG_DEBUG() << "VexoraClientMain::stopMirror";
        desktop_rtsp *session = mHandleshake;
        mHandleshake = nullptr;
        // Reports it still has on their way are dropped by sessionStatus.
        disconnect(session, nullptr, this, nullptr);
        session->stopRTSP();
        delete session;
    }
    updateFullScreenUI();
    if (mHeartbeat)
        mHeartbeat->setStatus(false);
}

void VexoraClientMain::stopMirror()
{
    stopMirror(true);
}

void VexoraClientMain::sessionStatus(quint64 session, int code)
{
    if (!mHandleshake || session != mSessionSerial) {
        LOG_DEBUG() << "VexoraClientMain::mirroringStatus" << " status:" << code << "of an ended session, ignored";
        return;
    }
    mirroringStatus(code);
}

void VexoraClientMain::mirroringStatus(int code)
{
    LOG_DEBUG() << "VexoraClientMain::mirroringStatus" << " status:" << code;
    if (code == desktop_rtsp::StatusFirstFrame) {
        LOG_ERROR() << "the mirror success";
        emit signalNotifyStatus(6);
        return;
    }
    emit signalNotifyStatus(7);
    if (currentPage() != PageConnected)
        return;
    if (code == desktop_rtsp::StatusConnectionLost) {
        LOG_DEBUG() << "STATUS_ERROR_STREAM_H264";
        waitForReceiverStop();
    } else if (code == desktop_rtsp::StatusWindowClosed) {
        setShareMode(kShareScreen);
    } else if (mReconnectDialog->isReconnecting()) {
        LOG_ERROR() << "reconnect +++++++++++";
        mReconnectDialog->nextAttempt();
        if (mReconnectDialog->isReconnecting())
            emit signalNotifyStatus(32);
    }
}

// The receiver ends a cast by sending "STOP_MIRROR" on the mirror-state
// channel and then dropping the connection; a network failure drops it
// without the word. The word may still be on its way when the session
// reports the loss, so the flag is read every 20 ms for up to a second. The
// wait is a timer, not a nested event loop: whatever arrives meanwhile
// (a new cast, a disconnect, the window closing) runs normally, and
// checkReceiverStop looks again at what is current before it acts.
void VexoraClientMain::waitForReceiverStop()
{
    mStopMirrorWaitStart = plat::tickCountMs();
    mStopMirrorWait->start();
    checkReceiverStop();
}

void VexoraClientMain::checkReceiverStop()
{
    // A cast started or the connection ended meanwhile: nothing to decide.
    if (mHandleshake || currentPage() != PageConnected) {
        mStopMirrorWait->stop();
        return;
    }
    if (mMirrorStateManager && !mMirrorStateManager->mirroring) {
        mStopMirrorWait->stop();
        LOG_ERROR() << mServerInfo.ip << " is disconnected by user cutoff";
        stopReconnect();
        return;
    }
    if (plat::tickCountMs() - mStopMirrorWaitStart < kReceiverStopWaitMs)
        return;
    mStopMirrorWait->stop();
    beginReconnect();
}

void VexoraClientMain::beginReconnect()
{
    LOG_ERROR() << "isReconnect is true,reset connect count";
    mReconnectDialog->setReconnecting(true);
    mReconnectDialog->move(centerPosFor(mReconnectDialog.get()));
    mReconnectDialog->nextAttempt();
    emit signalNotifyStatus(32);
}

void VexoraClientMain::stopReconnect()
{
    // A retry still waiting for its turn belongs to the sequence that ends.
    if (mRestartTimer)
        mRestartTimer->stop();
    if (mStopMirrorWait)
        mStopMirrorWait->stop();
    if (mReconnectDialog)
        mReconnectDialog->stopReconnect();
}

void VexoraClientMain::cancelReconnectEvent()
{
    LOG_DEBUG() << "VexoraClientMain::cancelReconnectEvent";
    // The dialog has reset itself; the retry it was waiting for goes too.
    if (mRestartTimer)
        mRestartTimer->stop();
    stopMirror(true);
}

void VexoraClientMain::pauseMirrorLater()
{
    if (mCurrentStatus != 8) {
        LOG_DEBUG() << "mirror pause but current is not STATUS_MIRROR_PAUSE";
        return;
    }
    if (mHandleshake) {
        mHandleshake->pauseMirror();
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
        launchDriverHelper();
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
