// The window's checks: the network, a receiver program on this computer, the
// client name, the update check and the extended screen.
#include "mainwindow/vexoraclientmain.h"

void VexoraClientMain::checkLocalReceiver() {}

void VexoraClientMain::initClientName() {}

void VexoraClientMain::initUpdateChecks() {}

void VexoraClientMain::checkNetwork() {}

bool VexoraClientMain::isLocalReceiverRunning() const
{
    return false;
}

bool VexoraClientMain::isExtendScreenSupported() const
{
    return false;
}
