// The tray icon, the settings menus, the global shortcuts and the dialogs
// they open.
#include "mainwindow/vexoraclientmain.h"

#include "preview/desktop_preview_control.h"

void VexoraClientMain::initTrayMenu() {}

void VexoraClientMain::updateShortcutToolTip() {}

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
