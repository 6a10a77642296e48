// The tray icon, the settings menus, the global shortcuts and the dialogs
// they open.
#include "mainwindow/vexoraclientmain.h"

#include "core/logger.h"
#include "dialogs/desktopshortcut.h"
#include "engine/castingsettings.h"
#include "preview/desktop_preview_control.h"
#include "ui_vexoraclientmain.h"

void VexoraClientMain::initTrayMenu() {}

// ---- The desktop shortcut of the connected receiver ----

QString VexoraClientMain::receiverTitle() const
{
    return mServerInfo.name.isEmpty() ? mServerInfo.ip : mServerInfo.name;
}

void VexoraClientMain::updateShortcutToolTip()
{
    ui->btn_shortcut->setToolTip(tr("Add a shortcut to the desktop for %1").arg(receiverTitle()));
}

void VexoraClientMain::on_btn_shortcut_clicked()
{
    if (createReceiverShortcut(readExtendScreenEnable() != 0)) {
        LOG_DEBUG() << "createShortcutWithInfor success!";
        showMessage(QString(), tr("create %1 shortcut success").arg(receiverTitle()));
    } else {
        showMessage(QString(), tr("create shortcut fail"));
    }
}

void VexoraClientMain::updateShortcutAfterConnect()
{
    if (createReceiverShortcut(false))
        LOG_DEBUG() << "createShortcutWithInfor update success!";
    else
        LOG_DEBUG() << "createShortcutWithInfor update fail";
}

bool VexoraClientMain::createReceiverShortcut(bool extendScreen)
{
    return createShortcutWithInfor(mServerInfo.name, mServerInfo.ip, mServerInfo.password, mLaunchArgs.mode,
                                   extendScreen);
}

void VexoraClientMain::initShortcutDialog() {}

void VexoraClientMain::initSettingsDialogs() {}

void VexoraClientMain::hideAboutDialog() {}

void VexoraClientMain::restoreMainWindow()
{
    if (isPreviewShown())
        mPreviewControl->showNormal();
    else
        showNormal();
}

void VexoraClientMain::systemTrayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Trigger) {
        if (isHidden())
            showNormal();
        else
            hide();
    } else if (reason == QSystemTrayIcon::DoubleClick) {
        if (isHidden())
            showNormal();
    }
}
