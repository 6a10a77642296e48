/*
 * Lays the controls over a receiver's picture and turns what the user does with them into events
 * on the channel in m_eventHelper. buildParts has to run before the window is first shown, because
 * resizeEvent and the menu code use the parts directly. Mouse and key handlers go straight to the
 * channel and do nothing while it is closed, whereas toolbar codes pass through onMenuClicked,
 * which weighs some of them against m_touchAllowed. A press on the handle is recorded by
 * eventFilter and judged by showToolBar; handle and toolbar then replace each other, with a slide
 * animation in between.
 */
#include "preview/previewwindow.h"

#include "core/logger.h"
#include "platform/clock.h"
#include "preview/desktop_eventhelper.h"
#include "preview/desktop_preview_toolbar.h"
#include "preview/previewdrawwidget.h"
#include "preview/previewnotice.h"
#include "widgetkit/mylineedit.h"
#include "widgetkit/screenprovider.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QThread>
#include <QThreadPool>

#include <memory>

namespace {

// The selector matches the button by object name, so the name set in buildParts has to stay the
// same as the one in both strings.
const char *const normalImage = "QPushButton#btn_resize {border-image: url(:/res/menu_normal.png);}";
const char *const fullScreenImage = "QPushButton#btn_resize {border-image: url(:/res/menu_fullscreen.png);}";
// A press on the handle shorter than this opens the toolbar; a longer one
// (or a drag) does not.
constexpr quint32 handleClickMs = 199;

// Only these two exact values count as turned; -90 or 450 would be treated as upright.
bool turned(int rotation)
{
    return rotation == 90 || rotation == 270;
}

} // namespace

PreviewWindow::PreviewWindow(QWidget *parent) : QWidget(parent) {}

// The child widgets still exist here, as QWidget's own destructor deletes them later, so the
// overlay can still be detached from the channel.
PreviewWindow::~PreviewWindow()
{
    closeEventHelper();
}

void PreviewWindow::buildParts(QWidget *typingParent)
{
    // Siblings stack in the order they are created, so the overlay comes first and the buttons and
    // toolbar made after it lie above it.
    m_overlay = new PreviewDrawWidget(this);
    m_overlay->hideAndClear();

    m_resizeButton = new QPushButton(this);
    m_resizeButton->setObjectName(QStringLiteral("btn_resize"));
    m_resizeButton->setFixedSize(32, 32);
    // The buttons refuse focus so that a click on them does not take the keyboard away from
    // m_lineEdit.
    m_resizeButton->setFocusPolicy(Qt::NoFocus);
    m_resizeButton->setStyleSheet(QLatin1String(normalImage));
    connect(m_resizeButton, &QPushButton::clicked, this, &PreviewWindow::toggleFullscreen);

    m_handle = new QPushButton(this);
    m_handle->setObjectName(QStringLiteral("btn_toolbar_handle"));
    m_handle->setFixedSize(45, 99);
    m_handle->setFocusPolicy(Qt::NoFocus);
    m_handle->setStyleSheet(
        QStringLiteral("background-color:transparent;border-image: url(:/res/res/icon_arrow_left.png);"));
    m_handle->installEventFilter(this);
    connect(m_handle, &QPushButton::clicked, this, &PreviewWindow::showToolBar);

    m_toolbar = new desktop_preview_toolbar(this);
    m_toolbar->resize(75, 320); // its minimum height makes it 75 x 365
    m_toolbar->hide();
    connect(m_toolbar, &desktop_preview_toolbar::onMenuClicked, this, &PreviewWindow::onMenuClicked);

    m_showAnimation = new QPropertyAnimation(m_toolbar, "pos", this);
    m_showAnimation->setDuration(200);
    m_hideAnimation = new QPropertyAnimation(m_toolbar, "pos", this);
    m_hideAnimation->setDuration(200);
    // The handle returns only once the toolbar has finished sliding out, so the two do not overlap
    // at the right edge.
    connect(m_hideAnimation, &QPropertyAnimation::finished, this, &PreviewWindow::showRightMenu);

    m_lineEdit = new MyLineEdit(typingParent);
    m_lineEdit->setObjectName(QStringLiteral("keyCapture"));
    // With no area the line edit cannot be seen, yet it counts as shown and can hold the keyboard
    // focus, which a hidden widget could not.
    m_lineEdit->resize(0, 0);
    m_lineEdit->setFocusPolicy(Qt::WheelFocus);
    connect(m_lineEdit, &QLineEdit::textChanged, this, &PreviewWindow::inputStringEvent);
    connect(m_lineEdit, &MyLineEdit::keyPressSignal, this, &PreviewWindow::keySendEvent);
}

// ---- desktop_preview_control -------------------------------------------------

void PreviewWindow::setTouchAllowed(bool allowed)
{
    m_touchAllowed = allowed;
}

void PreviewWindow::setRotation(int degrees)
{
    m_rotation = degrees;
    Qt::WindowFlags flags = windowFlags();
    if (turned(degrees))
        flags = (flags & ~Qt::WindowMaximizeButtonHint) | Qt::WindowMinimizeButtonHint;
    else
        flags |= Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint;
    // Has to be read before setWindowFlags, after which the window would report itself hidden in
    // either case.
    const bool wasVisible = isVisible();
    setWindowFlags(flags);
    if (wasVisible)
        show(); // changing the flags hides a window
}

void PreviewWindow::setMainWindow(QWidget *mainWindow)
{
    m_mainWindow = mainWindow;
}

void PreviewWindow::enforceTouchPermission()
{
    // A hidden overlay means drawing is not on, so there is nothing to switch off and no notice is
    // due.
    if (m_touchAllowed || m_overlay->isHidden())
        return;
    showNotice(tr("Server has disabled this feature!"));
    m_toolbar->setButtonState(desktop_preview_toolbar::DrawOff);
    // DrawOff is not among the codes that need permission, so it gets through although the
    // permission is gone.
    onMenuClicked(desktop_preview_toolbar::DrawOff);
}

void PreviewWindow::showNormal()
{
    // QWidget::showNormal is not virtual; this override lets callers that hold only the control
    // interface reach it. The qualified name keeps the call from recursing.
    QWidget::showNormal();
}

quint64 PreviewWindow::nativeWindowId()
{
    // Asking for the id makes Qt create the native window if there is none yet.
    return quint64(winId());
}

// ---- the event channel and typing ----------------------------------------------

void PreviewWindow::openEventHelper(const QString &receiverIp)
{
    m_eventHelper = std::make_unique<desktop_eventhelper>(receiverIp);
    m_eventHelper->start();
    // The overlay gets a plain pointer while the window keeps ownership, so it has to be detached
    // before the channel is given up.
    m_overlay->setEventHelper(m_eventHelper.get());
}

// May be called repeatedly: releasing the pointer leaves m_eventHelper null, so a second call
// returns at once and the input handlers stop sending.
void PreviewWindow::closeEventHelper()
{
    if (!m_eventHelper)
        return;
    m_overlay->detachEventHelper();
    QThread::msleep(5);
    // Stopping writes out what is still queued (a stop request included),
    // for a bounded time. A receiver that is slow to take it must not hold
    // the window, so the wait for the end of the channel's thread runs on
    // the thread pool, which the application waits for before it ends. The
    // stop is asked for here: a channel opened next waits for this one, as
    // one that is stopping, before it connects.
    std::shared_ptr<desktop_eventhelper> helper(m_eventHelper.release());
    helper->requestStop();
    // The pool takes a copyable function, which a captured unique_ptr would prevent, hence the
    // shared_ptr. The lambda is mutable so that it can drop its own reference after stop returns.
    QThreadPool::globalInstance()->start([helper]() mutable {
        helper->stop();
        helper.reset();
    });
}

void PreviewWindow::captureTyping(const QString &receiverIp, const QString &localIp)
{
    if (receiverIp == localIp) {
        m_lineEdit->hide();
    } else {
        m_lineEdit->show();
        m_lineEdit->setFocus(Qt::OtherFocusReason);
    }
}

// Forwards what was typed and empties the field, so each change carries only new text. Typing "a"
// sends "a"; clearing the field then raises textChanged again, and that nested call finds an empty
// text and sends nothing.
void PreviewWindow::inputStringEvent(const QString &text)
{
    // The typed text itself stays out of the log: it may be a password.
    LOG_DEBUG() << metaObject()->className() << "inputStringEvent" << text.size();
    if (!text.isEmpty() && m_eventHelper)
        m_eventHelper->sendInputContentEvent(text);
    m_lineEdit->setText(QString());
}

void PreviewWindow::keySendEvent(int code)
{
    if (m_eventHelper)
        m_eventHelper->keySendEvent(code);
}

void PreviewWindow::mousePressEvent(QMouseEvent *event)
{
    if (m_eventHelper)
        m_eventHelper->sendTouchPress(this, event);
}

void PreviewWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_eventHelper)
        m_eventHelper->sendTouchMove(this, event);
}

void PreviewWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_eventHelper)
        m_eventHelper->sendTouchRelease(this, event);
    // After a click on the picture the keyboard goes back to the receiver.
    if (m_lineEdit->isVisible())
        m_lineEdit->setFocus(Qt::OtherFocusReason);
}

void PreviewWindow::closeEvent(QCloseEvent *event)
{
    stopPreview();
    // Ignoring the event stops Qt from hiding the window itself, so what becomes of it is left to
    // stopPreview.
    event->ignore();
}

void PreviewWindow::closeButtonEvent(bool)
{
    // Goes through close() so that this button and the title bar's take the same path through
    // closeEvent.
    close();
}

// ---- geometry ------------------------------------------------------------------

void PreviewWindow::showNormalWindow()
{
    const QRect screen = ScreenProvider::primaryGeometry();
    const int screenWidth = screen.width();
    const int screenHeight = screen.height();
    int w = 960;
    int h = 540;
    if (screenWidth > 1920) {
        // A screen 2560 wide gives w = 1706 and h = 959, both rounded down; 0.0625 is 1/16.
        w = int(screenWidth / 1.5);
        h = int(w * 9 * 0.0625);
    }
    if (turned(m_rotation)) {
        m_resizeButton->hide();
        // On a screen 1080 high this gives h = 980 and w = 551, leaving 50 pixels above and below.
        h = screenHeight - 100;
        w = int(h * 9 * 0.0625);
    } else {
        m_resizeButton->show();
        m_resizeButton->raise();
    }
    m_normalSize = QSize(w, h);
    setGeometry((screenWidth - w) / 2, (screenHeight - h) / 2, w, h);
}

void PreviewWindow::showFullScreenButton()
{
    m_resizeButton->setStyleSheet(QLatin1String(m_fullScreen ? normalImage : fullScreenImage));
    m_resizeButton->raise();
}

// Works out both ends of the slide from the current size. In a 960 x 540 window the 75 x 365
// toolbar gets y = 87, with x = 960 when hidden, just past the edge, and x = 885 when shown.
void PreviewWindow::placeToolbar()
{
    const int y = (height() - m_toolbar->height()) / 2;
    m_toolbarHiddenPos = QPoint(width(), y);
    m_toolbarShownPos = QPoint(width() - m_toolbar->width(), y);
}

void PreviewWindow::resizeEvent(QResizeEvent *event)
{
    m_resizeButton->move(width() - 42, 10);
    showFullScreenButton();
    m_overlay->resize(size());
    LOG_DEBUG() << "Resize event..." << event->size();
    placeToolbar();
    m_toolbar->move(m_toolbarShownPos);
    m_toolbar->hide();
    m_handle->move(width() - m_handle->width(), height() / 2 - m_handle->height() / 2);
    showRightMenu();
    m_lineEdit->move(0, height() / 2);
    QWidget::resizeEvent(event);
}

// ---- the toolbar and its handle ------------------------------------------------

void PreviewWindow::showToolBar()
{
    // The tick is that of the last press on the handle, so the limit also applies to calls that do
    // not come from a click. Exactly 199 ms still opens the toolbar.
    if (plat::tickCountMs() - m_pressTick > handleClickMs)
        return;
    placeToolbar();
    m_showAnimation->setStartValue(m_toolbarHiddenPos);
    m_showAnimation->setEndValue(m_toolbarShownPos);
    // Moved to the start of the slide before it is shown, so it does not flash up at its previous
    // place.
    m_toolbar->move(m_toolbarHiddenPos);
    m_toolbar->show();
    m_toolbar->raise();
    m_showAnimation->start();
    m_handle->hide();
}

void PreviewWindow::hideToolBar()
{
    placeToolbar();
    m_hideAnimation->setStartValue(m_toolbarShownPos);
    // The toolbar is not hidden at the end; it rests at x = width(), where the window clips it.
    m_hideAnimation->setEndValue(m_toolbarHiddenPos);
    m_hideAnimation->start();
}

void PreviewWindow::showRightMenu()
{
    m_handle->show();
    m_handle->raise();
}

void PreviewWindow::hideRightMenu()
{
    m_handle->hide();
}

void PreviewWindow::setHandleVisible(bool visible)
{
    m_toolbar->hide();
    m_handle->setVisible(visible);
}

// Notes where and when the handle was pressed and lets it be dragged up and down. The events still
// go on to the button, which therefore emits clicked on release and reaches showToolBar.
bool PreviewWindow::eventFilter(QObject *watched, QEvent *event)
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
        default:
            if (mouse->buttons() & Qt::LeftButton) {
                LOG_DEBUG() << "Left move";
                // Global coordinates are used because the handle moves under the mouse, which
                // would shift local ones. Pressed at 400 with the handle at 221 and dragged to
                // 450, it lands at 271; in a window 540 high the range is 0 to 441.
                const int y = qBound(0, mouse->globalPos().y() + m_pressHandleY - m_pressGlobalY,
                                     qMax(0, height() - m_handle->height()));
                m_handle->move(m_handle->x(), y);
                event->accept();
            }
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- notices and menu codes ----------------------------------------------------

void PreviewWindow::showNotice(const QString &text)
{
    if (!m_notice)
        m_notice = PreviewNotice::create(this);
    QWidget *dialog = m_notice->widget();
    if (dialog->isVisible())
        dialog->close();
    // The dialog is placed in screen coordinates, centred on the window: at x = 480 and 960 wide,
    // a dialog 300 wide goes to 810.
    dialog->move(x() + (width() - dialog->width()) / 2, y() + (height() - dialog->height()) / 2);
    m_notice->showMessage(QStringLiteral("Vexora"), text);
}

void PreviewWindow::onMenuClicked(int code)
{
    LOG_INFO() << "Menu clicked " << code;
    // Hiding the toolbar and ending the drawing are left out, so they work without permission too.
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
        // The overlay has just been raised over everything, so the toolbar must follow, or its
        // buttons could not be reached to end the drawing.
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
    default:
        break;
    }
}
