#include "preview/desktop_preview_v2.h"

#include "core/logger.h"
#include "platform/clock.h"
#include "preview/desktop_eventhelper.h"
#include "preview/desktop_preview_toolbar.h"
#include "preview/previewdrawwidget.h"
#include "preview/previewnotice.h"
#include "preview/videopreview.h"
#include "ui_desktop_preview_v2.h"
#include "widgetkit/mylineedit.h"
#include "widgetkit/screenprovider.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStyle>
#include <QThread>

QString gDEDerivoTitle;
QString gDEDerivoIcon;

namespace {

const char *const normalImage = "QPushButton#btn_resize {border-image: url(:/res/menu_normal.png);}";
const char *const fullScreenImage = "QPushButton#btn_resize {border-image: url(:/res/menu_fullscreen.png);}";
// A press on the handle shorter than this opens the toolbar; a longer one
// (or a drag) does not.
constexpr quint32 handleClickMs = 199;

} // namespace

desktop_preview_v2::desktop_preview_v2(QWidget *parent) : QWidget(parent), ui(new Ui::desktop_preview_v2)
{
    ui->setupUi(this);
    if (!gDEDerivoTitle.isEmpty())
        setWindowTitle(gDEDerivoTitle);
    if (!gDEDerivoIcon.isEmpty())
        setWindowIcon(QIcon(gDEDerivoIcon));

    m_overlay = new PreviewDrawWidget(this);
    m_overlay->hideAndClear();

    m_resizeButton = new QPushButton(this);
    m_resizeButton->setObjectName(QStringLiteral("btn_resize"));
    m_resizeButton->setFixedSize(32, 32);
    m_resizeButton->setFocusPolicy(Qt::NoFocus);
    m_resizeButton->setStyleSheet(QLatin1String(normalImage));
    connect(m_resizeButton, &QPushButton::clicked, this, &desktop_preview_v2::toggleFullscreen);

    m_handle = new QPushButton(this);
    m_handle->setObjectName(QStringLiteral("btn_toolbar_handle"));
    m_handle->setFixedSize(45, 99);
    m_handle->setFocusPolicy(Qt::NoFocus);
    m_handle->setStyleSheet(
        QStringLiteral("background-color:transparent;border-image: url(:/res/res/icon_arrow_left.png);"));
    m_handle->installEventFilter(this);
    connect(m_handle, &QPushButton::clicked, this, &desktop_preview_v2::showToolBar);

    m_toolbar = new desktop_preview_toolbar(this);
    m_toolbar->resize(75, 320); // its minimum height makes it 75 x 365
    m_toolbar->hide();
    connect(m_toolbar, &desktop_preview_toolbar::onMenuClicked, this, &desktop_preview_v2::onMenuClicked);

    m_showAnimation = new QPropertyAnimation(m_toolbar, "pos", this);
    m_showAnimation->setDuration(200);
    m_hideAnimation = new QPropertyAnimation(m_toolbar, "pos", this);
    m_hideAnimation->setDuration(200);
    connect(m_hideAnimation, &QPropertyAnimation::finished, this, &desktop_preview_v2::showRightMenu);

    m_lineEdit = new MyLineEdit(ui->imageLabel);
    m_lineEdit->setObjectName(QStringLiteral("keyCapture"));
    m_lineEdit->resize(0, 0);
    m_lineEdit->setFocusPolicy(Qt::WheelFocus);
    connect(m_lineEdit, &QLineEdit::textChanged, this, &desktop_preview_v2::inputStringEvent);
    connect(m_lineEdit, &MyLineEdit::keyPressSignal, this, &desktop_preview_v2::keySendEvent);

    m_restartTimer.setSingleShot(true);
    connect(&m_restartTimer, &QTimer::timeout, this, &desktop_preview_v2::restartPreview);

    showNormalWindow();
    connect(ui->imageLabel, &VideoPreview::VideoLoadingStatus, this, &desktop_preview_v2::SLOT_VideoLoadingStatus);
}

desktop_preview_v2::~desktop_preview_v2()
{
    LOG_INFO() << "desktop_preview_v2::~desktop_preview_v2";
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
    setWindowFlags(windowFlags() & ~Qt::FramelessWindowHint);
    m_restartTimer.stop();
    ui->imageLabel->setReceiverAddress(receiverIp);
    ui->imageLabel->setPreviewing(true);
    // The receiver's sound starts muted: the sound button shows "off".
    ui->imageLabel->setAudioEnabled(false);
    m_toolbar->setButtonState(desktop_preview_toolbar::SoundOn);
    m_receiverIp = receiverIp;
    m_reconnectCount = 0;
    if (!m_eventHelper)
        openEventHelper();
    m_eventHelper->sendStartDeDerivo();

    m_fullScreen = false;
    updateResizeButton();

    show();
    activateWindow();
    QTimer::singleShot(100, this, &desktop_preview_v2::showNormalWindow);
    QWidget::showNormal();

    if (receiverIp == localIp) {
        m_lineEdit->hide();
    } else {
        m_lineEdit->show();
        m_lineEdit->setFocus(Qt::OtherFocusReason);
    }
    m_toolbar->hide();
    m_handle->setVisible(!hideToolbar);
    LOG_INFO() << "desktop_preview_v2::startPreview" << " ip:" << receiverIp;
}

void desktop_preview_v2::stopPreview()
{
    m_restartTimer.stop();
    ui->imageLabel->setPreviewing(false);
    if (m_eventHelper) {
        m_eventHelper->sendStopDeDerivo();
        closeEventHelper();
    }
    m_toolbar->setButtonState(desktop_preview_toolbar::DrawOff);
    hide();
    LOG_INFO() << "desktop_preview_v2::stopPreview" << " over";
}

void desktop_preview_v2::setTouchAllowed(bool allowed)
{
    m_touchAllowed = allowed;
}

void desktop_preview_v2::setRotation(int degrees)
{
    m_rotation = degrees;
    Qt::WindowFlags flags = windowFlags();
    if (degrees == 90 || degrees == 270)
        flags = (flags & ~Qt::WindowMaximizeButtonHint) | Qt::WindowMinimizeButtonHint;
    else
        flags |= Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint;
    const bool wasVisible = isVisible();
    setWindowFlags(flags);
    if (wasVisible)
        show(); // changing the flags hides a window
}

void desktop_preview_v2::resetServerRotation(int) {}

void desktop_preview_v2::setMainWindow(QWidget *mainWindow)
{
    m_mainWindow = mainWindow;
}

bool desktop_preview_v2::isPreviewing()
{
    return isVisible();
}

void desktop_preview_v2::enforceTouchPermission()
{
    if (m_touchAllowed || m_overlay->isHidden())
        return;
    showNotice(tr("Server has disabled this feature!"));
    m_toolbar->setButtonState(desktop_preview_toolbar::DrawOff);
    onMenuClicked(desktop_preview_toolbar::DrawOff);
}

void desktop_preview_v2::showNormal()
{
    QWidget::showNormal();
}

quint64 desktop_preview_v2::nativeWindowId()
{
    return quint64(winId());
}

// ---- the event channel ---------------------------------------------------------

void desktop_preview_v2::openEventHelper()
{
    m_eventHelper = std::make_unique<desktop_eventhelper>(m_receiverIp);
    m_eventHelper->start();
    m_overlay->setEventHelper(m_eventHelper.get());
}

void desktop_preview_v2::closeEventHelper()
{
    if (!m_eventHelper)
        return;
    m_overlay->detachEventHelper();
    QThread::msleep(5);
    // Stopping writes out what is still queued (a stop request included).
    m_eventHelper->stop();
    m_eventHelper.reset();
}

void desktop_preview_v2::keySendEvent(int code)
{
    if (m_eventHelper)
        m_eventHelper->keySendEvent(code);
}

void desktop_preview_v2::inputStringEvent(const QString &text)
{
    // The typed text itself stays out of the log: it may be a password.
    LOG_DEBUG() << "desktop_preview_v2::inputStringEvent" << text.size();
    if (!text.isEmpty() && m_eventHelper)
        m_eventHelper->sendInputContentEvent(text);
    m_lineEdit->setText(QString());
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
        emit previewStopByServerSignal();
        stopPreview();
        break;
    default:
        break;
    }
}

void desktop_preview_v2::reconnect()
{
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
    openEventHelper();
    ui->imageLabel->setPreviewing(true);
    m_eventHelper->sendStartDeDerivo();
}

// ---- notices and menu codes ----------------------------------------------------

void desktop_preview_v2::showNotice(const QString &text)
{
    if (!m_notice)
        m_notice = PreviewNotice::create(this);
    QWidget *dialog = m_notice->widget();
    if (dialog->isVisible())
        dialog->close();
    dialog->move(x() + (width() - dialog->width()) / 2, y() + (height() - dialog->height()) / 2);
    m_notice->showMessage(QStringLiteral("Vexora"), text);
}

void desktop_preview_v2::onMenuClicked(int code)
{
    LOG_INFO() << "Menu clicked " << code;
    const bool needsPermission = code == desktop_preview_toolbar::Back || code == desktop_preview_toolbar::Home
        || code == desktop_preview_toolbar::DrawOn || code == desktop_preview_toolbar::ClearDrawing;
    if (needsPermission && !m_touchAllowed) {
        LOG_INFO() << "touch is not able";
        showNotice(tr("Server has disabled this feature!"));
        if (code == desktop_preview_toolbar::DrawOn)
            m_toolbar->setButtonState(desktop_preview_toolbar::DrawOff);
        return;
    }
    switch (code) {
    case desktop_preview_toolbar::Back:
        if (m_eventHelper)
            m_eventHelper->sendMenuKey(4);
        break;
    case desktop_preview_toolbar::Home:
        if (m_eventHelper)
            m_eventHelper->sendMenuKey(3);
        break;
    case desktop_preview_toolbar::HideToolbar:
        hideToolBar();
        break;
    case desktop_preview_toolbar::DrawOn:
        m_overlay->show();
        m_overlay->raise();
        m_toolbar->raise();
        if (m_eventHelper)
            m_eventHelper->sendDrawMode(true);
        break;
    case desktop_preview_toolbar::DrawOff:
        m_overlay->hideAndClear();
        if (m_eventHelper)
            m_eventHelper->sendDrawMode(false);
        break;
    case desktop_preview_toolbar::ClearDrawing:
        m_overlay->clearAll();
        break;
    case desktop_preview_toolbar::SoundOff:
        ui->imageLabel->setAudioEnabled(false);
        break;
    case desktop_preview_toolbar::SoundOn:
        ui->imageLabel->setAudioEnabled(true);
        break;
    default:
        break;
    }
}

// ---- geometry ------------------------------------------------------------------

void desktop_preview_v2::showNormalWindow()
{
    const QRect screen = ScreenProvider::primaryGeometry();
    const int screenWidth = screen.width();
    const int screenHeight = screen.height();
    int w = 960;
    int h = 540;
    if (screenWidth > 1920) {
        w = int(screenWidth / 1.5);
        h = int(w * 9 * 0.0625);
    }
    if (m_rotation == 90 || m_rotation == 270) {
        m_resizeButton->hide();
        h = screenHeight - 100;
        w = int(h * 9 * 0.0625);
    } else {
        m_resizeButton->show();
        m_resizeButton->raise();
    }
    setGeometry((screenWidth - w) / 2, (screenHeight - h) / 2, w, h);
}

void desktop_preview_v2::toggleFullscreen()
{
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
    updateResizeButton();
}

void desktop_preview_v2::updateResizeButton()
{
    m_resizeButton->setStyleSheet(QLatin1String(m_fullScreen ? normalImage : fullScreenImage));
    m_resizeButton->raise();
}

void desktop_preview_v2::placeToolbar()
{
    const int y = (height() - m_toolbar->height()) / 2;
    m_toolbarHiddenPos = QPoint(width(), y);
    m_toolbarShownPos = QPoint(width() - m_toolbar->width(), y);
}

void desktop_preview_v2::resizeEvent(QResizeEvent *event)
{
    LOG_DEBUG() << "desktop_preview_v2::resizeEvent";
    m_resizeButton->move(width() - 42, 10);
    updateResizeButton();
    m_overlay->resize(size());
    ui->mLoadingLabel->resize(size());
    LOG_DEBUG() << "Resize event..." << event->size();
    placeToolbar();
    m_toolbar->move(m_toolbarShownPos);
    m_toolbar->hide();
    m_handle->move(width() - m_handle->width(), height() / 2 - m_handle->height() / 2);
    m_handle->show();
    m_handle->raise();
    m_lineEdit->move(0, height() / 2);
    QWidget::resizeEvent(event);
}

// ---- the toolbar and its handle ------------------------------------------------

void desktop_preview_v2::showToolBar()
{
    if (plat::tickCountMs() - m_pressTick > handleClickMs)
        return;
    placeToolbar();
    m_showAnimation->setStartValue(m_toolbarHiddenPos);
    m_showAnimation->setEndValue(m_toolbarShownPos);
    m_toolbar->move(m_toolbarHiddenPos);
    m_toolbar->show();
    m_toolbar->raise();
    m_showAnimation->start();
    m_handle->hide();
}

void desktop_preview_v2::hideToolBar()
{
    placeToolbar();
    m_hideAnimation->setStartValue(m_toolbarShownPos);
    m_hideAnimation->setEndValue(m_toolbarHiddenPos);
    m_hideAnimation->start();
}

void desktop_preview_v2::showRightMenu()
{
    m_handle->show();
    m_handle->raise();
}

void desktop_preview_v2::hideRightMenu()
{
    m_handle->hide();
}

bool desktop_preview_v2::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_handle
        && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseMove)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        switch (type) {
        case QEvent::MouseButtonPress:
            if (mouse->button() == Qt::LeftButton) {
                m_pressGlobalY = mouse->globalPos().y();
                m_pressHandleY = m_handle->y();
                m_pressTick = plat::tickCountMs();
                event->accept();
            }
            break;
        case QEvent::MouseButtonRelease:
            if (mouse->button() == Qt::LeftButton) {
                LOG_DEBUG() << "Left released";
                event->accept();
            }
            break;
        case QEvent::MouseMove:
            if (mouse->buttons() & Qt::LeftButton) {
                LOG_DEBUG() << "Left move";
                const int y = qBound(0, mouse->globalPos().y() + m_pressHandleY - m_pressGlobalY,
                                     qMax(0, height() - m_handle->height()));
                m_handle->move(m_handle->x(), y);
                event->accept();
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- input to the receiver -----------------------------------------------------

void desktop_preview_v2::mousePressEvent(QMouseEvent *event)
{
    if (m_eventHelper)
        m_eventHelper->sendTouchPress(this, event);
}

void desktop_preview_v2::mouseMoveEvent(QMouseEvent *event)
{
    if (m_eventHelper)
        m_eventHelper->sendTouchMove(this, event);
}

void desktop_preview_v2::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_eventHelper)
        m_eventHelper->sendTouchRelease(this, event);
    if (m_lineEdit->isVisible())
        m_lineEdit->setFocus(Qt::OtherFocusReason);
}

void desktop_preview_v2::closeEvent(QCloseEvent *event)
{
    stopPreview();
    event->ignore();
}

void desktop_preview_v2::closeButtonEvent(bool)
{
    close();
}
