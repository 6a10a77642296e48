// The pages before a connection: the device list, the not-found page and
// the connect history.
#include "mainwindow/vexoraclientmain.h"

#include "connect/deviceentry.h"

#include <memory>

void VexoraClientMain::buildPages() {}

void VexoraClientMain::deviceAvailibleList(void *data)
{
    const std::unique_ptr<DeviceBatch> batch(static_cast<DeviceBatch *>(data));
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
    return true;
}

void VexoraClientMain::setDeviceSearch(bool) {}

void VexoraClientMain::refreshDevices() {}

void VexoraClientMain::hideIPConnectHistoryEvent() {}
