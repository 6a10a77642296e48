// Commands of the receiver, cast permission requests and invitations.
#include "mainwindow/vexoraclientmain.h"

#include "core/datafolder.h"
#include "core/logger.h"

#include <QSettings>

void VexoraClientMain::updateFullScreenUI()
{
    LOG_DEBUG() << "VexoraClientMain::updateFullScreenUI";
}

int VexoraClientMain::getInviteCastAutoAccept() const
{
    QSettings settings(settingsIniPath(), QSettings::IniFormat);
    return settings.value(QStringLiteral("invate_cast_auto_accept"), QStringLiteral("1")).toInt();
}
