// Construction, wiring, geometry, painting, dragging, the places of dialogs,
// messages and the way out.
#include "mainwindow/vexoraclientmain.h"

#include "connect/connectserverhelper.h"
#include "connect/desktop_connect_manager_old.h"
#include "connect/desktop_mdns.h"
#include "connect/localconmunicationreceiver.h"
#include "connect/messenger.h"
#include "core/hardinfomanager.h"
#include "core/logger.h"
#include "dialogs/dialogcheckport.h"
#include "dialogs/dialogframe.h"
#include "dialogs/dialogloading.h"
#include "dialogs/dialogpassword.h"
#include "dialogs/dialogpublic.h"
#include "dialogs/dialogreconnect.h"
#include "dialogs/windowshaper.h"
#include "preview/desktop_preview.h"
#include "preview/desktop_preview_v2.h"
#include "engine/audioutils.h"
#include "engine/castingsettings.h"
#include "mainwindow/pagescale.h"
#include "mainwindow/updatechecker.h"
#include "platform/clock.h"
#include "platform/windowraise.h"
#include "widgetkit/getscreenlongside.h"
#include "widgetkit/outsidetext.h"
#include "ui_vexoraclientmain.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QTimer>

namespace {

constexpr int kShadow = 10;
constexpr int kBodyWidth = 860;
constexpr int kBodyHeight = 630;

VexoraClientMain::UpdateCheckerFactory &updateCheckerFactory()
{
    static VexoraClientMain::UpdateCheckerFactory factory;
    return factory;
}

int bodyWidthForLongSide(int longSide)
{
    const double d = longSide * 0.44;
    return int(d > kBodyWidth ? d : double(kBodyWidth));
}

} // namespace

void VexoraClientMain::setUpdateCheckerFactory(UpdateCheckerFactory factory)
{
    updateCheckerFactory() = std::move(factory);
}

QSize VexoraClientMain::windowSizeForLongSide(int longSide)
{
    const int d = bodyWidthForLongSide(longSide);
    return QSize(d + 2 * kShadow, d * kBodyHeight / kBodyWidth + 150 + 2 * kShadow);
}

float VexoraClientMain::scaleForLongSide(int longSide)
{
    return float(bodyWidthForLongSide(longSide)) / float(kBodyWidth);
}

VexoraClientMain::VexoraClientMain(QWidget *parent)
    : QMainWindow(parent),
      ui(new Ui::VexoraClientMain),
      mPasswordDialog(std::make_unique<DialogPassword>()),
      mCheckPortDialog(std::make_unique<DialogCheckPort>()),
      mHardInfo(std::make_unique<HardInfoManager>())
{
    if (updateCheckerFactory())
        mUpdateManager = updateCheckerFactory()(this);
    mSharedWindow = plat::desktopWindow();
    ui->setupUi(this);
    // The receiver's name and address come from the network.
    outsidetext::keepPlain({ui->label_name, ui->label_ip, ui->label_loading});
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // Clicks on the transparent margins and on the room below the body go
    // to the window below, and nothing there is black without a compositor.
    WindowShaper::attach(this);

    initWindowSize();
    initConnections();
    initClientName();
    mStartupTimer = new QTimer(this);
    mStartupTimer->setSingleShot(true);
    mStartupTimer->setTimerType(Qt::CoarseTimer);
    connect(mStartupTimer, &QTimer::timeout, this, &VexoraClientMain::autoConnectSingleReceiver);
    mStartupTimer->start(2000);

    ui->btn_group->hide();
    ui->btn_control->hide();
    ui->label_signal->hide();
}

VexoraClientMain::~VexoraClientMain()
{
    stopWorkers();
}

void VexoraClientMain::initWindowSize()
{
    const int longSide = getScreenLongSide();
    // Fixed: what the pages show (a long receiver name) never resizes it.
    setFixedSize(windowSizeForLongSide(longSide));
    mScale = scaleForLongSide(longSide);

    buildPages();

    ui->btn_settings->raise();
    ui->btn_settings_2->raise();
    const int side = int(mScale * 40);
    ui->btn_fullscreen->setFixedSize(side, side);
    ui->btn_disconnect_device->setFixedSize(side, side);

    applyFonts();
    setCastingUi(false);
    setPage(PageNotFound);
    ui->btn_shortcut->setFixedSize(side, side);
    ui->btn_fullscreen->setFixedSize(side, side);
    ui->btn_disconnect_device->setFixedSize(side, side);
}

void VexoraClientMain::applyFonts()
{
    const struct {
        int pixels;
        std::initializer_list<QWidget *> widgets;
    } sizes[] = {
        {18, {ui->label_title, ui->label_connect_to, ui->label_name, ui->btn_tv_mirror, ui->btn_screen_share}},
        {12, {ui->label_ip, ui->label_fullscreen, ui->label_shortcut, ui->label_disconnect}},
        {14, {ui->label_connected_state}},
        {20, {ui->label_loading}},
        {13, {ui->label_source, ui->btn_mirror_select_text}},
    };
    for (const auto &size : sizes) {
        for (QWidget *w : size.widgets)
            pagescale::setPixelSize(w, int(mScale * size.pixels));
    }
    // "Source:" and the share mode beside it read as one line: the same
    // font (the label's family) and the same vertical centre.
    ui->btn_mirror_select_text->setFont(ui->label_source->font());
    ui->label_source->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void VexoraClientMain::initConnections()
{
    checkLocalReceiver();
    initTrayMenu();
    initVolumeControl();

    mMdns = std::make_unique<desktop_mdns>();
    // Each batch is taken over at once on the discovery thread: a queued
    // signal still pending when the window goes would lose it.
    connect(mMdns.get(), &desktop_mdns::notifyResults, this, &VexoraClientMain::queueDeviceBatch,
            Qt::DirectConnection);
    mMdns->startDiscovery();

    mLocalReceiver = std::make_unique<LocalConmunicationReceiver>();
    connect(mLocalReceiver.get(), &LocalConmunicationReceiver::signalNotifyStatus, this,
            &VexoraClientMain::updateLayoutStatus);
    mLocalReceiver->startReceiver();

    mConnectHelper = ConnectServerHelper::instance();
    connect(mConnectHelper, &ConnectServerHelper::connect_device_signal, this,
            &VexoraClientMain::on_clicked_connect_device);
    connect(mConnectHelper, &ConnectServerHelper::signalIPError, this, &VexoraClientMain::enterIPErrorEvent);
    connect(mConnectHelper, &ConnectServerHelper::signalGetServerInforError, this,
            &VexoraClientMain::enterIPErrorEvent);
    connect(mConnectHelper, &ConnectServerHelper::connecttingSignal, this,
            &VexoraClientMain::devicesWidgetConnecttingEvent);
    connect(mConnectHelper, &ConnectServerHelper::connectFinishSignal, this,
            &VexoraClientMain::dismissLoadingDialogEvent);

    connect(this, &VexoraClientMain::signalNotifyStatus, this, &VexoraClientMain::updateLayoutStatus);

    createPreviews();

    mRequestDialog = std::make_unique<DialogPublic>();
    connect(mRequestDialog.get(), &DialogPublic::cancelRequestSignal, this, &VexoraClientMain::cancelRequestEvent);
    mRequestTimer = new QTimer(this);
    connect(mRequestTimer, &QTimer::timeout, this, &VexoraClientMain::requestTimeoutEvent);

    // Polished now so that its first message opens at its final size; it is
    // not shown and hidden here, which on X11 would map a modal window.
    mMessageDialog = std::make_unique<DialogPublic>();
    mMessageDialog->ensurePolished();

    mInviteDialog = std::make_unique<DialogPublic>();
    connect(mInviteDialog.get(), &DialogPublic::denyInviteCastSignal, this, &VexoraClientMain::denyInviteCastEvent);
    connect(mInviteDialog.get(), &DialogPublic::allowInviteCastSignal, this,
            &VexoraClientMain::allowInviteCastEvent);
    mInviteTimer = new QTimer(this);
    connect(mInviteTimer, &QTimer::timeout, this, &VexoraClientMain::requestInviteCastTimoutEvent);

    initLoadingDialog();
    initSettingsDialogs();
    initHistoryAnimations();

    mFullscreenRestoreStyle = QStringLiteral(
        "QPushButton#btn_fullscreen{background:none;"
        "border-image:url(:/res/ui/connected_control_cancel_full_btn_normal.png);}"
        "QPushButton#btn_fullscreen:hover{border-image:url(:/res/ui/connected_control_cancel_full_btn_pressed.png);}");
    mFullscreenStyle = QStringLiteral(
        "QPushButton#btn_fullscreen{background:none;"
        "border-image:url(:/res/ui/connected_control_screen_full_btn_normal.png);}"
        "QPushButton#btn_fullscreen:hover{border-image:url(:/res/ui/connected_control_screen_full_btn_pressed.png);}");

    initReconnectDialog();
    initCastController();
    if (mUpdateManager) {
        connect(mUpdateManager.get(), &UpdateChecker::signalNewVersion, this, &VexoraClientMain::newVersionEvent);
        initUpdateChecks();
    }

    resetLaunchArgs();

    mNetworkTimer = new QTimer(this);
    connect(mNetworkTimer, &QTimer::timeout, this, &VexoraClientMain::checkNetwork);
    mNetworkTimer->start(3000);
    checkNetwork();

    initShortcutDialog();
}

void VexoraClientMain::stopWorkers()
{
    for (QTimer *timer : {mRequestTimer, mInviteTimer, mNetworkTimer, mStartupTimer}) {
        if (timer)
            timer->stop();
    }
    if (mConnectHelper)
        mConnectHelper->cancelConnectEvent();
    stopMirror(true);
    stopConnectionWorkers();
    mCast.shutdown();
    stopFileServer();
    stopPreviews();
    // Each of these ends its thread before it goes.
    mMdns.reset();
    mLocalReceiver.reset();
    // The start-up move of the default playback device off the cable, and
    // the settings menu's question whether the cable is there.
    AudioUtils::instance()->waitForQueries();
}

int VexoraClientMain::currentPage() const
{
    return ui->stackedWidget->currentIndex();
}

void VexoraClientMain::setPage(int page)
{
    ui->stackedWidget->setCurrentIndex(page);
}

void VexoraClientMain::exitApp()
{
    LOG_DEBUG() << "VexoraClientMain::exitApp";
    if (mMessenger) {
        mMessenger->sendDisconnect();
        // Writes the goodbye before the cast's own teardown goes out.
        mMessenger->dealDisconnect();
    }
    stopMirror(true);
    stopWorkers();
    QCoreApplication::exit(0);
}

void VexoraClientMain::closeEvent(QCloseEvent *event)
{
    event->ignore();
    exitApp();
}

void VexoraClientMain::on_btn_close_clicked()
{
    exitApp();
}

void VexoraClientMain::on_btn_min_clicked()
{
    showMinimized();
}

QPoint VexoraClientMain::centerPosFor(QWidget *w) const
{
    const QRect g = geometry();
    const int x = g.x() + (g.width() - w->width()) / 2;
    const int y = g.y() + int((float(g.height()) - 150.0f * mScale - float(w->height())) * 0.5f);
    return QPoint(x, y);
}

void VexoraClientMain::showMessage(const QString &title, const QString &msg)
{
    LOG_DEBUG() << "VexoraClientMain::showMessage" << " currentThreadId" << QThread::currentThreadId();
    if (mRequestDialog)
        mRequestDialog->reject();
    if (!mMessageDialog)
        mMessageDialog = std::make_unique<DialogPublic>();
    if (mMessageDialog->isVisible())
        mMessageDialog->reject();
    // Activated once shown: X11 refuses the focus to an unmapped window.
    mMessageDialog->move(centerPosFor(mMessageDialog.get()));
    mMessageDialog->showMessage(title, msg);
}

void VexoraClientMain::raiseTopmost()
{
    show();
    raise();
    activateWindow();
    // _NET_WM_STATE_ABOVE through the window manager; the window's own flags
    // already ask to stay on top, so it stays there.
    plat::bringWindowToFront(quint64(winId()), true);
}

void VexoraClientMain::keepOnScreen()
{
    if (readExtendScreenEnable() == 0)
        return;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize primary = screen->geometry().size();
    if (x() > primary.width())
        move((primary.width() - width()) / 2, (primary.height() - height()) / 2);
}

void VexoraClientMain::raiseCastWindow(plat::WindowHandle window)
{
    if (!plat::isWindow(window)) {
        LOG_DEBUG() << "the HWND is no work";
        return;
    }
    // Restores a minimised window and brings it in front for a moment.
    plat::bringWindowToFront(window, false);
}

void VexoraClientMain::newVersionEvent()
{
    hideAboutDialog();
    rejectLoadingDialog();
}

void VexoraClientMain::paintEvent(QPaintEvent *)
{
    // Only the shadow: the form's widgets paint the body, and nothing is
    // painted around the room left below it.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    dialogframe::paintShadow(painter, QRect(kShadow, kShadow, width() - 2 * kShadow,
                                            height() - 2 * kShadow - mExtraHeight));
}

void VexoraClientMain::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        mDragging = true;
        mDragOffset = event->globalPos() - pos();
        event->accept();
    }

    // Ten quick presses open the data folder, where the logs are.
    static quint32 lastPress = plat::tickCountMs();
    static int presses = 0;
    const quint32 now = plat::tickCountMs();
    presses = now - lastPress < 500 ? presses + 1 : 0;
    lastPress = now;
    if (presses >= 10) {
        presses = 0;
        showLogDir();
    }

    hideVoiceWidget();
}

void VexoraClientMain::mouseMoveEvent(QMouseEvent *event)
{
    if (mDragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPos() - mDragOffset);
        event->accept();
    }
}

void VexoraClientMain::mouseReleaseEvent(QMouseEvent *)
{
    mDragging = false;
}
