// The pages before a connection: the device list, the not-found page and
// the connect history.
#include "mainwindow/vexoraclientmain.h"

#include "connect/connectserverhelper.h"
#include "core/logger.h"
#include "mainwindow/addressinput.h"
#include "mainwindow/deviceswidget.h"
#include "mainwindow/deviecenotfoundwidget.h"
#include "mainwindow/historywidget.h"
#include "mainwindow/ipconnecthistorywidget.h"
#include "ui_vexoraclientmain.h"

#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

namespace {

// Height before scaling. The panel's size and the distance of the slide both come from it, so the
// panel's lower edge meets the list's upper edge at both ends of the animation.
constexpr int kHistoryPanelHeight = 312;
constexpr int kHistorySlideMs = 300;

} // namespace

void VexoraClientMain::buildPages()
{
    // The list page and, out of sight above it, the history panel; both are
    // placed by hand, since the history animations move them.
    mDevicesWidget = new DevicesWidget(ui->widget_devices);
    mDevicesWidget->setScale(mScale);
    mHistoryWidget = new HistoryWidget(ui->widget_devices);
    mHistoryWidget->resize(int(mScale * 860), int(mScale * kHistoryPanelHeight));
    // Starts further up than the slide does: at scale 1 the panel waits at -1000, and the first
    // show animation sets it to -312 before moving it.
    mHistoryWidget->move(0, int(mScale * -1000));
    mNotFoundWidget = new DevieceNotFoundWidget(ui->widget_not_found);
    mNotFoundWidget->setScale(mScale);
    connect(mDevicesWidget, &DevicesWidget::signalShowEmpty, this, &VexoraClientMain::showEmptyEvent);
    connect(mDevicesWidget, &DevicesWidget::showHistorySignal, this, &VexoraClientMain::showHistoryEvent);

    ConnectServerHelper *helper = ConnectServerHelper::instance();
    connect(helper, &ConnectServerHelper::showIPConnectHistorySignal, this,
            &VexoraClientMain::showIPConnectHistoryEvent);
    connect(helper, &ConnectServerHelper::hideIPConnectHistorySignal, this,
            &VexoraClientMain::hideIPConnectHistoryEvent);

    // A child of the window, not of a page, so one popup serves both pages and is placed in window
    // coordinates.
    mIpHistoryWidget = new IPConnectHistoryWidget(this);
    mIpHistoryWidget->hide();
    connect(mIpHistoryWidget, &IPConnectHistoryWidget::ipClickSignal, this, &VexoraClientMain::ipHistoryItemClickEvent);
}

// Needs the widgets from buildPages and the final mScale, as the end points are worked out once
// here. At scale 1.5 the shift is 468: the list goes from 0 to 468 while the panel goes from -468
// to 0, and hiding swaps the ends.
void VexoraClientMain::initHistoryAnimations()
{
    const int shift = int(kHistoryPanelHeight * mScale);
    const auto slide = [this](QWidget *target, const QPoint &from, const QPoint &to) {
        auto *animation = new QPropertyAnimation(target, "pos", this);
        animation->setDuration(kHistorySlideMs);
        animation->setEasingCurve(QEasingCurve::OutQuad);
        animation->setStartValue(from);
        animation->setEndValue(to);
        return animation;
    };
    mHistoryShowAnimation = new QParallelAnimationGroup(this);
    // The group takes ownership of each animation added to it, replacing the window as its parent.
    mHistoryShowAnimation->addAnimation(slide(mDevicesWidget, QPoint(0, 0), QPoint(0, shift)));
    mHistoryShowAnimation->addAnimation(slide(mHistoryWidget, QPoint(0, -shift), QPoint(0, 0)));
    mHistoryHideAnimation = new QParallelAnimationGroup(this);
    mHistoryHideAnimation->addAnimation(slide(mDevicesWidget, QPoint(0, shift), QPoint(0, 0)));
    mHistoryHideAnimation->addAnimation(slide(mHistoryWidget, QPoint(0, 0), QPoint(0, -shift)));
}

// Takes ownership of a heap-allocated DeviceBatch. The queue holds the batch until the window's
// thread handles the posted call, so a batch not yet taken is still owned.
void VexoraClientMain::queueDeviceBatch(void *batch)
{
    {
        QMutexLocker lock(&mBatchMutex);
        mQueuedBatches.emplace_back(static_cast<DeviceBatch *>(batch));
    }
    QMetaObject::invokeMethod(this, &VexoraClientMain::takeQueuedDeviceBatches, Qt::QueuedConnection);
}

// Each queued batch posts one call, but the first to run takes all that wait. With three batches
// queued, it handles three in order of arrival and the later two calls find nothing.
void VexoraClientMain::takeQueuedDeviceBatches()
{
    std::vector<std::unique_ptr<DeviceBatch>> batches;
    {
        // Swapping keeps the lock short: the widgets are updated without it, so a thread queueing
        // the next batch need not wait for them.
        QMutexLocker lock(&mBatchMutex);
        batches.swap(mQueuedBatches);
    }
    for (std::unique_ptr<DeviceBatch> &batch : batches)
        deviceAvailibleList(batch.release());
}

// Owns the batch from here on and deletes it on return.
void VexoraClientMain::deviceAvailibleList(void *data)
{
    std::unique_ptr<DeviceBatch> batch(static_cast<DeviceBatch *>(data));
    mDevicesWidget->updateAvailableDevices(batch.get());
    if (currentPage() == PageNotFound)
        setPage(PageDevices);
}

void VexoraClientMain::showEmptyEvent()
{
    // The list can run empty while another page is up; that page and the typed addresses are then
    // left alone.
    if (currentPage() != PageDevices)
        return;
    clearAddressInputs();
    setPage(PageNotFound);
}

void VexoraClientMain::showHistoryEvent(bool show)
{
    (show ? mHistoryShowAnimation : mHistoryHideAnimation)->start();
}

void VexoraClientMain::clearAddressInputs()
{
    mNotFoundWidget->clearInput();
    mDevicesWidget->clearInput();
}

bool VexoraClientMain::isDeviceListEmpty() const
{
    return mDevicesWidget->isListEmpty();
}

// Sets both pages whichever is shown, so they agree after a page change. The purge flag is the
// inverse: no search means the purge is paused.
void VexoraClientMain::setDeviceSearch(bool active)
{
    mDevicesWidget->setPurgePaused(!active);
    mNotFoundWidget->setSearching(active);
}

void VexoraClientMain::refreshDevices()
{
    mDevicesWidget->refreshDevices();
}

void VexoraClientMain::showIPConnectHistoryEvent(const QString &name)
{
    LOG_DEBUG() << "VexoraClientMain::showIPConnectHistoryEvent" << " name:" << AddressInput::forLog(name);
    const int page = currentPage();
    if (page == PageNotFound || page == PageDevices) {
        // Centred under the page's address field, 10 x scale pixels in from
        // each end (its white card 10 more), whatever the field's width.
        const QWidget *pageWidget = page == PageDevices ? static_cast<QWidget *>(mDevicesWidget) : mNotFoundWidget;
        // Found by object name, so both pages must keep a child called this.
        const QWidget *field = pageWidget->findChild<QWidget *>(QStringLiteral("widget_pincode"));
        const int inset = int(10 * mScale);
        // At scale 1.5 a field at x 100, 400 wide, gives an inset of 15: the popup sits at x 115,
        // y 829, and is 370 wide.
        mIpHistoryWidget->move(field->mapTo(this, QPoint(0, 0)).x() + inset, int(546 * mScale + 10));
        mIpHistoryWidget->showHistory(name);
        // Comes after showHistory so that the height read here is the one it left; only the width
        // changes.
        mIpHistoryWidget->resize(field->width() - 2 * inset, mIpHistoryWidget->height());
    } else if (mIpHistoryWidget->isVisible()) {
        mIpHistoryWidget->hide();
    }
}

void VexoraClientMain::hideIPConnectHistoryEvent()
{
    LOG_DEBUG() << "VexoraClientMain::hideIPConnectHistoryEvent";
    if (mIpHistoryWidget->isVisible())
        mIpHistoryWidget->hide();
}

// The popup opens on two pages only, so anything but the list page is taken as the not-found page.
void VexoraClientMain::ipHistoryItemClickEvent(const QString &ip)
{
    if (currentPage() == PageDevices)
        mDevicesWidget->connectByHistory(ip);
    else
        mNotFoundWidget->connectByHistory(ip);
}
