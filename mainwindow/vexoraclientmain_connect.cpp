// Connecting to a receiver and leaving it: the connect helper's results, the
// loading dialog, the receiver in use, the goodbye and the teardown.
#include "mainwindow/vexoraclientmain.h"

#include "connect/cmdport.h"
#include "connect/connectserverhelper.h"
#include "connect/desktop_connect_manager_old.h"
#include "connect/ipconnectdatahelper.h"
#include "connect/messenger.h"
#include "core/desktop_thread.h"
#include "core/logger.h"
#include "dialogs/dialogloading.h"
#include "dialogs/dialogpassword.h"
#include "engine/castingsettings.h"
#include "mainwindow/deviceswidget.h"
#include "mainwindow/deviecenotfoundwidget.h"
#include "preview/desktop_preview_control.h"
#include "ui_vexoraclientmain.h"

#include <QTcpSocket>
#include <QThread>

namespace {

// The one-shot threads that carry a goodbye, found again by this name.
const QString kByeThreadName = QStringLiteral("sayByebye");
constexpr int kByeConnectMs = 3000;
constexpr int kByeWriteMs = 1000;
// At the end of the program, for channels still writing their last lines.
constexpr int kLastMessagesWaitMs = 5000;

} // namespace

void VexoraClientMain::on_clicked_connect_device(const QString &ip, bool isPro, const QString &name, bool havePassword,
                                                 bool byIp, bool isPreviewV2Version, const QString &pincode,
                                                 bool byCmd)
{
    LOG_DEBUG() << "VexoraClientMain::on_clicked_connect_device";
    dismissLoadingDialogEvent();

    if (byCmd) {
        LOG_DEBUG() << "on_clicked_connect_device by cmd";
        if (!havePassword) {
            startConnectDevices(ip, isPro, name, false, isPreviewV2Version, pincode);
            saveConnectData(ip, isPro, name, false, byIp);
            // The shortcut carries a password the receiver no longer asks for.
            if (!mLaunchArgs.pin.isEmpty() && mLaunchArgs.fromShortcut)
                updateShortcutAfterConnect();
            return;
        }
        // The code from the command line is tried at once.
        mPasswordDialog->move(centerPosFor(mPasswordDialog.get()));
        if (mPasswordDialog->showPasswordDialog(ip, name, mLaunchArgs.pin, true) == 1) {
            const QString password = mPasswordDialog->getPassword();
            startConnectDevices(ip, isPro, name, havePassword, isPreviewV2Version, password);
            saveConnectData(ip, isPro, name, havePassword, byIp);
            // The user typed another password than the shortcut's.
            if (password != mLaunchArgs.pin && mLaunchArgs.fromShortcut)
                updateShortcutAfterConnect();
        } else {
            emit signalNotifyStatus(STATUS_DISCONNECT);
        }
        return;
    }

    if (havePassword) {
        mPasswordDialog->move(centerPosFor(mPasswordDialog.get()));
        if (mPasswordDialog->showPasswordDialog(ip, name, QString(), false) == 1) {
            startConnectDevices(ip, isPro, name, havePassword, isPreviewV2Version, mPasswordDialog->getPassword());
            saveConnectData(ip, isPro, name, havePassword, byIp);
        } else {
            // Cancelled: back to where the user was.
            emit signalNotifyStatus(STATUS_DISCONNECT);
            if (byIp)
                focusAddressInput();
        }
        return;
    }

    startConnectDevices(ip, isPro, name, false, isPreviewV2Version, pincode);
    saveConnectData(ip, isPro, name, false, byIp);
}

void VexoraClientMain::startConnectDevices(const QString &ip, bool isPro, const QString &name, bool havePassword,
                                           bool isPreviewV2Version, const QString &password)
{
    Q_UNUSED(havePassword)
    // A connection that is still there (a new target from a second
    // instance) goes first; its workers would otherwise run on unowned.
    releaseConnectionWorkers();
    resetConnectionState();
    mConnection.server.ip = ip;
    mConnection.server.name = name;
    mConnection.server.password = password;
    mConnection.isKelvadonPro = isPro;
    mConnection.isPreviewV2Version = isPreviewV2Version;
    LOG_DEBUG() << "VexoraClientMain::startConnectDevices"
                << " isPreviewV2Version:" << (isPreviewV2Version ? "true" : "false");
    updateShortcutToolTip();
    // The mirrored preview for a receiver that offers it, the snapshot one
    // otherwise.
    choosePreview(isPreviewV2Version);

    // The heartbeat runs for both kinds of receiver; its start and stop
    // requests reach the status machine through the cast controller.
    mCast.startHeartbeat(ip);

    if (isPro) {
        LOG_DEBUG() << "================is Kelvadon Pro servr version";
        emit signalNotifyStatus(STATUS_CONNECTING);
        // Connects by itself; reports 0 (connected) or 13 (failed).
        mMessenger = std::make_unique<Messenger>(ip);
        connectMessengerCommands(mMessenger.get());
    } else {
        LOG_DEBUG() << "================is old Server version";
        mConnectManagerOld = std::make_unique<desktop_connect_manager_old>(ip);
        // A state still queued from a keep-alive that was stopped since
        // belongs to a connection that is gone.
        const quint64 keepAlive = ++mKeepAliveSerial;
        connect(mConnectManagerOld.get(), &desktop_connect_manager_old::report_status_signal, this,
                [this, keepAlive](int state) {
                    if (mConnectManagerOld && keepAlive == mKeepAliveSerial)
                        connectManagerUpdateUI(state);
                });
        mConnectManagerOld->start();
    }
    LOG_DEBUG() << "VexoraClientMain::startConnectDevices" << QThread::currentThreadId();
}

void VexoraClientMain::saveConnectData(const QString &ip, bool isPro, const QString &name, bool havePassword,
                                       bool byIp)
{
    Q_UNUSED(isPro)
    Q_UNUSED(havePassword)
    LOG_DEBUG() << "VexoraClientMain::saveConnectData" << " byIP:" << ip << (byIp ? "true" : "false");
    if (byIp)
        IPConnectDataHelper::instance()->addIPConnectData(ip, name);
}

void VexoraClientMain::connectManagerUpdateUI(int state)
{
    switch (state) {
    case desktop_connect_manager_old::KeepAliveConnecting:
        emit signalNotifyStatus(STATUS_CONNECTING);
        break;
    case desktop_connect_manager_old::KeepAliveConnected:
        emit signalNotifyStatus(STATUS_CONNECTED);
        break;
    case desktop_connect_manager_old::KeepAliveLost:
        // Lost before its first answer: the receiver was never reached, which
        // is the connection timing out, as for the control channel.
        if (mCurrentStatus == STATUS_CONNECTING) {
            LOG_INFO() << "VexoraClientMain::connectManagerUpdateUI" << "no answer from" << mConnection.server.ip;
            emit signalNotifyStatus(STATUS_CONNECT_TIMEOUT);
        } else {
            emit signalNotifyStatus(STATUS_DISCONNECT);
        }
        break;
    case desktop_connect_manager_old::KeepAliveTimedOut:
        emit signalNotifyStatus(STATUS_CONNECT_TIMEOUT);
        break;
    default:
        break;
    }
}

void VexoraClientMain::enterIPErrorEvent()
{
    LOG_DEBUG() << "VexoraClientMain::enterIPErrorEvent";
    mPasswordDialog->move(centerPosFor(mPasswordDialog.get()));
    mPasswordDialog->showErrorPage();
    emit signalNotifyStatus(STATUS_DISCONNECT);
    focusAddressInput();
}

void VexoraClientMain::focusAddressInput()
{
    if (currentPage() == PageDevices)
        mDevicesWidget->focusInput();
    else if (currentPage() == PageNotFound)
        mNotFoundWidget->focusInput();
}

void VexoraClientMain::devicesWidgetConnecttingEvent()
{
    LOG_DEBUG() << "VexoraClientMain::devicesWidgetConnecttingEvent";
    hideIPConnectHistoryEvent();
    emit signalNotifyStatus(STATUS_SHOW_CONNECTING);
}

void VexoraClientMain::dismissLoadingDialogEvent()
{
    LOG_DEBUG() << "VexoraClientMain::dismissLoadingDialogEvent";
    rejectLoadingDialog();
}

void VexoraClientMain::initLoadingDialog()
{
    mLoadingDialog = std::make_unique<DialogLoading>();
    connect(mLoadingDialog.get(), &DialogLoading::cancelConnectSignal, mConnectHelper,
            &ConnectServerHelper::cancelConnectEvent);
}

void VexoraClientMain::showLoadingDialog(bool withCancel)
{
    LOG_DEBUG() << "VexoraClientMain::showLoadingDialog" << withCancel;
    mLoadingDialog->move(centerPosFor(mLoadingDialog.get()));
    mLoadingDialog->showLoading(withCancel);
}

void VexoraClientMain::rejectLoadingDialog()
{
    if (mLoadingDialog && mLoadingDialog->isVisible())
        mLoadingDialog->reject();
}

void VexoraClientMain::on_btn_disconnect_device_clicked()
{
    if (mMessenger)
        mMessenger->sendDisconnect();
    // Receivers without the control channel expect a goodbye on their
    // command port instead.
    if (!mConnection.isKelvadonPro && !mConnection.server.ip.isEmpty())
        sayByebyeInThread(mConnection.server.ip);
    emit signalNotifyStatus(STATUS_DISCONNECT);
}

void VexoraClientMain::sayByebyeInThread(const QString &ip)
{
    // The thread gets its own copies: the window moves on at once.
    QThread *thread = QThread::create([ip, name = readClientName()]() { doSayByebye(ip, name); });
    thread->setObjectName(kByeThreadName);
    thread->setParent(this);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void VexoraClientMain::doSayByebye(const QString &ip, const QString &clientName)
{
    std::unique_ptr<QTcpSocket> socket = cmdport::open(ip, kByeConnectMs);
    if (!socket)
        return;
    // The name may not add lines to the message.
    QString name = clientName;
    name.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    socket->write(QStringLiteral("sayByebye\r\n%1\r\n%2\r\n\r\n").arg(name, QStringLiteral("2")).toUtf8());
    socket->flush();
    // Without an event loop on this thread, the bytes go out only while a
    // blocking call waits for them.
    socket->waitForBytesWritten(kByeWriteMs);
    socket->close();
}

void VexoraClientMain::disconnectServer()
{
    LOG_DEBUG() << "VexoraClientMain::disconnectServer";
    stopMirror(true);
    if (isPreviewShown())
        mPreviewControl->stopPreview();
    setPage(isDeviceListEmpty() ? PageNotFound : PageDevices);
    releaseConnectionWorkers();
    stopReconnect();
    resetConnectionState();
    resetLaunchArgs();
    releasePlayFile();
    // As for status 37, without making it the current status.
    updateReceiverScreenControls();
}

void VexoraClientMain::updateReceiverScreenControls()
{
    ui->widget_tv_mirror->setVisible(mConnection.supportMirror);
    ui->widget_dederivo_extend->setVisible(mConnection.supportMirror);
    ui->btn_mirror_select->setFixedWidth(int(mScale * 23));
}

void VexoraClientMain::resetConnectionState()
{
    mConnection.reset();
    mSharedWindow = plat::desktopWindow();
}

void VexoraClientMain::releaseConnectionWorkers()
{
    if (mMessenger) {
        // Its socket thread ends now; the object goes from the event loop,
        // since this may run inside one of its own signals.
        mMessenger->dealDisconnect();
        mMessenger.release()->deleteLater();
    }
    // The keep-alive's thread ends before it goes.
    mConnectManagerOld.reset();
    // No start or stop request of the heartbeat reaches the window after this.
    mCast.stopHeartbeat();
}

void VexoraClientMain::stopConnectionWorkers()
{
    // The connect helper outlives the window: from here on nothing of it
    // reaches the window, not even the history requests of the address
    // inputs losing the focus while the window is taken down.
    disconnect(ConnectServerHelper::instance(), nullptr, this, nullptr);
    if (mMessenger) {
        // The channel writes what it still has queued; a receiver slow to
        // take it is waited for below, with the other last messages.
        mMessenger->dealDisconnect();
        mMessenger.reset();
    }
    releaseConnectionWorkers();
    // A goodbye on its way is let finish: its thread is the window's child.
    const QList<QThread *> byes = findChildren<QThread *>(kByeThreadName, Qt::FindDirectChildrenOnly);
    for (QThread *thread : byes)
        thread->wait();
    // So is a control channel's last message to a receiver that took it slowly.
    if (!desktop_thread::waitForBackgroundFinishes(kLastMessagesWaitMs))
        LOG_WARN() << "VexoraClientMain::stopConnectionWorkers" << "a channel is still closing";
}
