// Pushing a file to the receiver through the embedded file server.
#include "mainwindow/vexoraclientmain.h"

#include "core/logger.h"

void VexoraClientMain::doPlayFile()
{
    LOG_DEBUG() << "VexoraClientMain::doPlayFile";
}

void VexoraClientMain::stopFileServer() {}
