/*
 * Runs the mirrored preview by keeping three things in step: the video widget, the event channel
 * that carries the start and stop requests, and the window's own visibility, which counts as the
 * preview running. A start readies the video widget before it queues the start request. Loading
 * statuses from the widget then hide or show the loading label, restart the mirror through a
 * single-shot timer, or end the preview. A restart closes the channel and opens a new one after
 * the pause, whereas a stop sends its request before closing.
 */
#include "preview/desktop_preview_v2.h"

#include "core/logger.h"
#include "preview/desktop_eventhelper.h"
#include "preview/desktop_preview_toolbar.h"
#include "preview/videopreview.h"
#include "ui_desktop_preview_v2.h"
#include "widgetkit/screenprovider.h"

#include <QIcon>
#include <QResizeEvent>
#include <QStyle>

QString gDEDerivoTitle;
QString gDEDerivoIcon;

desktop_preview_v2::desktop_preview_v2(QWidget *parent) : PreviewWindow(parent), ui(new Ui::desktop_preview_v2)
{
    ui->setupUi(this);
    if (!gDEDerivoTitle.isEmpty())
        setWindowTitle(gDEDerivoTitle);
    if (!gDEDerivoIcon.isEmpty())
        setWindowIcon(QIcon(gDEDerivoIcon));
    buildParts(ui->imageLabel);

    m_restartTimer.setSingleShot(true);
    connect(&m_restartTimer, &QTimer::timeout, this, &desktop_preview_v2::restartPreview);

    showNormalWindow();
    connect(ui->imageLabel, &VideoPreview::VideoLoadingStatus, this, &desktop_preview_v2::SLOT_VideoLoadingStatus);
}

desktop_preview_v2::~desktop_preview_v2()
{
    LOG_INFO() << "desktop_preview_v2::~desktop_preview_v2";
    // The timer goes first so that no restart can reopen the channel during teardown. The video
    // widget is deleted while the ui struct that points to it still exists; deleting it also takes
    // it off its parent's child list, so QWidget's destructor does not delete it again.
    m_restartTimer.stop();
    closeEventHelper();
    ui->imageLabel->setPreviewing(false);
    delete ui->imageLabel;
    delete ui;
}

VideoPreview *desktop_preview_v2::videoPreview() const
{
    return ui->imageLabel;
}

// ---- desktop_preview_control -------------------------------------------------

void desktop_preview_v2::startPreview(const QString &receiverIp, const QString &localIp, bool hideToolbar)
{
    // Clears the frameless flag that full screen may have left. Changing window flags hides a
    // window, so the show() further down is needed even when it was already visible.
    setWindowFlags(windowFlags() & ~Qt::FramelessWindowHint);
    // A restart still waiting from an earlier run would otherwise open a second channel and send
    // another start request.
    m_restartTimer.stop();
    ui->imageLabel->setReceiverAddress(receiverIp);
    ui->imageLabel->setPreviewing(true);
    // The receiver's sound starts muted: the sound button shows "off".
    ui->imageLabel->setAudioEnabled(false);
    toolbar()->setButtonState(desktop_preview_toolbar::SoundOn);
    m_receiverIp = receiverIp;
    // This is the sole place the count returns to zero. Timeouts therefore add up over a whole
    // preview, even when pictures arrived between them.
    m_reconnectCount = 0;
    if (!eventHelper())
        openEventHelper(m_receiverIp);
    eventHelper()->sendStartDeDerivo();

    m_fullScreen = false;
    showFullScreenButton();

    show();
    activateWindow();
    QTimer::singleShot(100, this, &desktop_preview_v2::showNormalWindow);
    QWidget::showNormal();

    captureTyping(receiverIp, localIp);
    setHandleVisible(!hideToolbar);
    LOG_INFO() << "desktop_preview_v2::startPreview" << " ip:" << receiverIp;
}

void desktop_preview_v2::stopPreview()
{
    // During the pause before a restart there is no channel, yet the
    // receiver may still be mirroring: it is told to stop on a channel
    // opened for that.
    const bool restartPending = m_restartTimer.isActive();
    // Whether a restart was pending has to be read before this call, because a stopped timer is no
    // longer active.
    m_restartTimer.stop();
    ui->imageLabel->setPreviewing(false);
    if (restartPending && !eventHelper())
        openEventHelper(m_receiverIp);
    if (eventHelper()) {
        // Queued before the channel closes, since the worker still writes out what was queued
        // ahead of its own stop.
        eventHelper()->sendStopDeDerivo();
        closeEventHelper();
    }
    toolbar()->setButtonState(desktop_preview_toolbar::DrawOff);
    hide();
    LOG_INFO() << "desktop_preview_v2::stopPreview" << " over";
}

void desktop_preview_v2::resetServerRotation(int) {}

bool desktop_preview_v2::isPreviewing()
{
    return isVisible();
}

// ---- loading and restarts ------------------------------------------------------

void desktop_preview_v2::SLOT_VideoLoadingStatus(int status)
{
    LOG_INFO() << "Preview loading status: " << status;
    switch (status) {
    case 0:
        ui->mLoadingLabel->hide();
        reconnect();
        break;
    case 1:
        ui->mLoadingLabel->show();
        break;
    case 2:
    case 3:
        ui->mLoadingLabel->hide();
        break;
    case 4:
        // A box may answer our own stop request the same way; only a stop
        // while the preview runs is the receiver's own.
        if (!isVisible())
            break;
        // Emitted while the window is still visible and the channel not yet closed; directly
        // connected slots run before stopPreview() changes either.
        emit previewStopByServerSignal();
        stopPreview();
        break;
    default:
        break;
    }
}

void desktop_preview_v2::reconnect()
{
    // With MaxRestarts at 2, counts 1 and 2 go on to a restart, and count 3 ends the preview with
    // the channel still open to carry the stop request.
    ++m_reconnectCount;
    LOG_INFO() << "desktop_preview_v2::reconnect" << m_reconnectCount;
    if (!isVisible())
        return;
    if (m_reconnectCount > MaxRestarts) {
        LOG_INFO() << "desktop_preview_v2::reconnect" << "reconnect count is 3,stopPreview!";
        stopPreview();
        return;
    }
    ui->imageLabel->setPreviewing(false);
    // A restart sends no stop request: a new start follows after a pause,
    // which runs on a timer so the window stays responsive meanwhile.
    closeEventHelper();
    m_restartTimer.start(RestartPauseMs);
}

void desktop_preview_v2::restartPreview()
{
    // Opens without checking for an existing channel because reconnect() closed the old one, and
    // startPreview() and stopPreview() both cancel the timer. Sound setting, full screen state and
    // restart count stay as they were.
    openEventHelper(m_receiverIp);
    ui->imageLabel->setPreviewing(true);
    eventHelper()->sendStartDeDerivo();
}

void desktop_preview_v2::onMenuClicked(int code)
{
    PreviewWindow::onMenuClicked(code);
    if (code == desktop_preview_toolbar::SoundOff)
        ui->imageLabel->setAudioEnabled(false);
    else if (code == desktop_preview_toolbar::SoundOn)
        ui->imageLabel->setAudioEnabled(true);
}

// ---- full screen and size ------------------------------------------------------

void desktop_preview_v2::toggleFullscreen()
{
    // Full screen here is a frameless window laid over the primary screen, not the window system's
    // own full screen state. On a 1920 x 1080 screen it becomes 1920 x 1081. The flag change hides
    // the window, so both branches end by showing it again.
    const QRect screen = ScreenProvider::primaryGeometry();
    if (!m_fullScreen) {
        m_fullScreen = true;
        setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
        const int titleBarHeight = style()->pixelMetric(QStyle::PM_TitleBarHeight);
        move(0, 0);
        // One pixel taller than the screen.
        resize(screen.width(), screen.height() + 1);
        LOG_INFO() << "iTitleBarHeight" << titleBarHeight << screen.width() << screen.height();
        QWidget::showNormal();
    } else {
        m_fullScreen = false;
        setWindowFlags(windowFlags() & ~Qt::FramelessWindowHint);
        QTimer::singleShot(100, Qt::PreciseTimer, this, [this] {
            showNormalWindow();
            showMinimized();
            QWidget::showNormal();
        });
    }
    showFullScreenButton();
}

void desktop_preview_v2::resizeEvent(QResizeEvent *event)
{
    LOG_DEBUG() << "desktop_preview_v2::resizeEvent";
    ui->mLoadingLabel->resize(event->size());
    PreviewWindow::resizeEvent(event);
}
