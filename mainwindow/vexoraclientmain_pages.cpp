// The pages before a connection: the device list, the not-found page and
// the connect history.
#include "mainwindow/vexoraclientmain.h"

#include "connect/deviceregistry.h"
#include "mainwindow/vexoradevicelistview.h"
#include "ui_vexoraclientmain.h"

#include <QHBoxLayout>

void VexoraClientMain::buildPages()
{
    // The receivers found so far, one row each.
    auto *layout = new QHBoxLayout(ui->widget_devices);
    layout->setContentsMargins(int(mScale * 40), int(mScale * 30), 0, int(mScale * 30));
    auto *list = new VexoraDeviceListView(ui->widget_devices);
    list->setStyleSheet(QStringLiteral("QListWidget{border:none;background:white;}"));
    QFont font = list->font();
    font.setPixelSize(int(mScale * 16));
    list->setFont(font);
    list->setSpacing(int(mScale * 6));
    layout->addWidget(list);
}

void VexoraClientMain::queueDeviceBatch(void *batch)
{
    {
        QMutexLocker lock(&mBatchMutex);
        mQueuedBatches.emplace_back(static_cast<DeviceBatch *>(batch));
    }
    QMetaObject::invokeMethod(this, &VexoraClientMain::takeQueuedDeviceBatches, Qt::QueuedConnection);
}

void VexoraClientMain::takeQueuedDeviceBatches()
{
    std::vector<std::unique_ptr<DeviceBatch>> batches;
    {
        QMutexLocker lock(&mBatchMutex);
        batches.swap(mQueuedBatches);
    }
    for (std::unique_ptr<DeviceBatch> &batch : batches)
        deviceAvailibleList(batch.release());
}

void VexoraClientMain::deviceAvailibleList(void *data)
{
    DeviceRegistry::instance()->takeBatch(data);
    if (currentPage() == PageNotFound)
        setPage(PageDevices);
}

void VexoraClientMain::showEmptyEvent()
{
    if (currentPage() != PageDevices)
        return;
    clearAddressInputs();
    setPage(PageNotFound);
}

void VexoraClientMain::showHistoryEvent(bool) {}

void VexoraClientMain::clearAddressInputs() {}

bool VexoraClientMain::isDeviceListEmpty() const
{
    return DeviceRegistry::instance()->count() == 0;
}

void VexoraClientMain::setDeviceSearch(bool) {}

void VexoraClientMain::refreshDevices() {}

void VexoraClientMain::hideIPConnectHistoryEvent() {}
