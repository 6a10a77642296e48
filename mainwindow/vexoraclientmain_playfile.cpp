// Pushing a file to the receiver through the embedded file server.
#include "mainwindow/vexoraclientmain.h"

#include "app/logger.h"

void VexoraClientMain::doPlayFile()
{
    LOG_DEBUG() << "VexoraClientMain::doPlayFile";
}

void VexoraClientMain::stopFileServer() {}
