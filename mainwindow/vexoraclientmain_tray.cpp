// The tray icon, the settings menus, the global shortcuts and the dialogs
// they open.
#include "mainwindow/vexoraclientmain.h"

#include "core/datafolder.h"
#include "core/logger.h"
#include "dialogs/dialogabout.h"
#include "dialogs/dialogchangename.h"
#include "core/desktopshortcut.h"
#include "dialogs/dialogshortcut.h"
#include "dialogs/windowshaper.h"
#include "engine/audioutils.h"
#include "engine/castingsettings.h"
#include "engine/desktop_rtsp.h"
#include "mainwindow/pagescale.h"
#include "platform/shell.h"
#include "preview/desktop_preview_control.h"
#include "widgetkit/outsidetext.h"
#include "ui_vexoraclientmain.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>

namespace {

// A menu of the window: a frameless popup on a see-through background,
// styled by the application style sheet, with text of this pixel size.
void styleMenu(QMenu *menu, int pixelSize, bool noShadow)
{
    Qt::WindowFlags flags = Qt::Popup | Qt::FramelessWindowHint;
    if (noShadow)
        flags |= Qt::NoDropShadowWindowHint;
    menu->setWindowFlags(flags);
    menu->setAttribute(Qt::WA_TranslucentBackground);
    WindowShaper::attach(menu);
    if (pixelSize > 0)
        pagescale::setPixelSize(menu, pixelSize);
}

QAction *checkableAction(const QString &text, QActionGroup *group, QObject *parent)
{
    auto *action = new QAction(text, parent);
    action->setCheckable(true);
    if (group)
        group->addAction(action);
    return action;
}

} // namespace

void VexoraClientMain::initTrayMenu()
{
    // The invitation submenu: accept at once, or ask each time.
    auto *inviteGroup = new QActionGroup(this);
    inviteGroup->setExclusive(true);
    QAction *autoAccept = checkableAction(tr("Auto Accept"), inviteGroup, this);
    QAction *needAuth = checkableAction(tr("need Auth"), inviteGroup, this);
    mVirtualSoundAction = checkableAction(tr("str_virtual_sound"), nullptr, this);
    mInviteMenu = new QMenu(tr("str_InviteCast"), this);
    mInviteMenu->addAction(autoAccept);
    mInviteMenu->addSeparator();
    mInviteMenu->addAction(needAuth);
    (getInviteCastAutoAccept() == 1 ? autoAccept : needAuth)->setChecked(true);
    connect(autoAccept, &QAction::triggered, this, &VexoraClientMain::inviteCastAcceptEvent);
    connect(needAuth, &QAction::triggered, this, &VexoraClientMain::inviteCastNeedAuthEvent);

    auto *deviceName = new QAction(tr("device_name"), this);
    auto *shortcutKeys = new QAction(tr("shortCut"), this);
    auto *about = new QAction(tr("about"), this);
    auto *open = new QAction(tr("open"), this);
    auto *exit = new QAction(tr("exit"), this);
    auto *getLog = new QAction(tr("GetLog"), this);
    connect(deviceName, &QAction::triggered, this, &VexoraClientMain::showChangeNameDialog);
    connect(shortcutKeys, &QAction::triggered, this, &VexoraClientMain::shortCutSetting);
    connect(about, &QAction::triggered, this, &VexoraClientMain::showAboutDialog);
    connect(getLog, &QAction::triggered, this, &VexoraClientMain::showLogDir);
    connect(open, &QAction::triggered, this, &VexoraClientMain::restoreMainWindow);
    connect(exit, &QAction::triggered, this, &VexoraClientMain::exitApp);
    // Unchecked until the cable is known to be there (asked as the menu
    // opens): the setting alone does not put the sound through a cable.
    connect(mVirtualSoundAction, &QAction::triggered, this, &VexoraClientMain::enableVirtualSound);

    // The settings menu above the pages' settings buttons.
    mSettingsMenu = new QMenu(tr("str_help"), this);
    mSettingsMenu->addAction(deviceName);
    mSettingsMenu->addSeparator();
    mSettingsMenu->addMenu(mInviteMenu);
    mSettingsMenu->addSeparator();
    mSettingsMenu->addAction(shortcutKeys);
    mSettingsMenu->addSeparator();
    mSettingsMenu->addAction(mVirtualSoundAction);
    mSettingsMenu->addSeparator();
    mSettingsMenu->addAction(getLog);
    mSettingsMenu->addSeparator();
    mSettingsMenu->addAction(about);
    // The cable may come or go while the program runs.
    connect(mSettingsMenu, &QMenu::aboutToShow, this, &VexoraClientMain::updateVirtualSoundCheck);
    connect(AudioUtils::instance(), &AudioUtils::cableChecked, this, [this](bool present) {
        mCablePresent = present;
        mVirtualSoundAction->setChecked(readVirtualAudioEnable() == 1 && present);
    });
    const int settingsPixels = int(mScale * 14);
    styleMenu(mSettingsMenu, settingsPixels, true);
    styleMenu(mInviteMenu, settingsPixels, true);

    // The share-mode menu of the connected page.
    auto *shareGroup = new QActionGroup(this);
    shareGroup->setExclusive(true);
    mShareScreenAction = checkableAction(tr("share screen"), shareGroup, this);
    mShareExtendAction = checkableAction(tr("share extend"), shareGroup, this);
    mShareAppAction = checkableAction(tr("share appliction"), shareGroup, this);
    mShareModeMenu = new QMenu(this);
    mShareModeMenu->setObjectName(QStringLiteral("MirrorContent"));
    mShareModeMenu->addAction(mShareScreenAction);
    mShareModeMenu->addAction(mShareAppAction);
    mShareModeMenu->addAction(mShareExtendAction);
    connect(mShareScreenAction, &QAction::triggered, this, &VexoraClientMain::setMirrorScreen);
    connect(mShareAppAction, &QAction::triggered, this, &VexoraClientMain::setAppScreen);
    connect(mShareExtendAction, &QAction::triggered, this, &VexoraClientMain::setExtendScreen);
    styleMenu(mShareModeMenu, int(mScale * 13), false);

    // Both menus know their height before they first open (showSettingsMenu
    // places the menu by it), without being shown: on X11 a popup shown now
    // would take the mouse and keyboard at start-up.
    for (QMenu *menu : {mSettingsMenu, mShareModeMenu}) {
        menu->ensurePolished();
        menu->adjustSize();
    }

    mTrayMenu = new QMenu(this);
    mTrayMenu->addAction(open);
    mTrayMenu->addSeparator();
    mTrayMenu->addAction(exit);
    styleMenu(mTrayMenu, 0, false);

    mTrayIcon = new QSystemTrayIcon(this);
    mTrayIcon->setContextMenu(mTrayMenu);
    mTrayIcon->setToolTip(tr("Vexora Client"));
    mTrayIcon->setIcon(QIcon(QStringLiteral(":/res/res/icon.png")));
    // Qt's X11 tray icon asks the platform's native interface for the tray
    // window; a platform without one (the headless ones) would crash there.
    if (QGuiApplication::platformNativeInterface())
        mTrayIcon->setVisible(true);
    else
        LOG_INFO() << "VexoraClientMain::initTrayMenu" << "no tray icon on the platform" << QGuiApplication::platformName();
    connect(mTrayIcon, &QSystemTrayIcon::activated, this, &VexoraClientMain::systemTrayIconActivated);
}

void VexoraClientMain::showSettingsMenu(QWidget *btn)
{
    const QPoint origin = btn->mapToGlobal(QPoint(0, 0));
    QPoint pos = origin + QPoint(0, int(-mSettingsMenu->height() - 5 * mScale));
    // The menu stays over the window's body (10 pixels in from each edge):
    // from a button near the right edge it opens leftward, its right edge
    // on the button's.
    const int bodyRight = mapToGlobal(QPoint(width() - 10, 0)).x();
    if (pos.x() + mSettingsMenu->width() > bodyRight)
        pos.setX(origin.x() + btn->width() - mSettingsMenu->width());
    LOG_DEBUG() << "pos:" << pos.x() << pos.y() << "mapToGlobal " << origin.x() << origin.y();
    mSettingsMenu->move(pos);
    // QMenu::show() does not emit aboutToShow (popup() and exec() do).
    updateVirtualSoundCheck();
    mSettingsMenu->show();
}

void VexoraClientMain::on_btn_settings_clicked()
{
    showSettingsMenu(ui->btn_settings);
}

void VexoraClientMain::on_btn_settings_2_clicked()
{
    showSettingsMenu(ui->btn_settings_2);
}

void VexoraClientMain::on_btn_settings_3_clicked()
{
    showSettingsMenu(ui->btn_settings_3);
}

// ---- Dialogs of the settings menu ----

void VexoraClientMain::initSettingsDialogs()
{
    mChangeNameDialog = std::make_unique<DialogChangeName>(&VexoraClientMain::setClientName);
    connect(mChangeNameDialog.get(), &DialogChangeName::signalNameChange, this, &VexoraClientMain::changeNameEvent);
    mAboutDialog = std::make_unique<DialogAbout>();
    connect(mAboutDialog.get(), &DialogAbout::updtateClickSignal, this, &VexoraClientMain::checkUpdateEvent);
}

void VexoraClientMain::initShortcutDialog()
{
    mShortcutDialog = std::make_unique<DialogShortcut>();
    connect(mShortcutDialog.get(), &DialogShortcut::signal_start_cast, this,
            &VexoraClientMain::shortCutKeyPressedCtrlE);
    connect(mShortcutDialog.get(), &DialogShortcut::signal_pause_cast, this,
            &VexoraClientMain::shortCutKeyPressedCtrlP);
    connect(mShortcutDialog.get(), &DialogShortcut::signal_mute, this, &VexoraClientMain::shortCutKeyMute);
}

void VexoraClientMain::showDialogModeless(QDialog *dialog)
{
    dialog->move(centerPosFor(dialog));
    dialog->setModal(true);
    dialog->show();
}

void VexoraClientMain::showAboutDialog()
{
    LOG_DEBUG() << "VexoraClientMain::showAboutDialog";
    showDialogModeless(mAboutDialog.get());
}

void VexoraClientMain::showChangeNameDialog()
{
    LOG_DEBUG() << "VexoraClientMain::showChangeNameDialog";
    mChangeNameDialog->loadName();
    showDialogModeless(mChangeNameDialog.get());
}

void VexoraClientMain::shortCutSetting()
{
    LOG_DEBUG() << "VexoraClientMain::shortCutSetting";
    mShortcutDialog->prepare();
    showDialogModeless(mShortcutDialog.get());
}

void VexoraClientMain::showLogDir()
{
    LOG_DEBUG() << "VexoraClientMain::showLogDir";
    // Without a file manager (or any handler for folders) the user is shown
    // where the logs are instead.
    const QString folder = dataFolder();
    plat::shell::openLocalFile(folder, this, [this, folder](bool opened, const QString &detail) {
        if (opened) {
            LOG_DEBUG() << "VexoraClientMain::showLogDir: opened" << detail;
            return;
        }
        LOG_WARN() << "VexoraClientMain::showLogDir: the log folder" << folder << "could not be opened:" << detail;
        // In the home folder's short form, as shells and file managers take
        // it: a whole path beginning /home/<user> is wider than the notice.
        const QString home = QDir::homePath();
        const QString shown = home.length() > 1 && folder.startsWith(home + QLatin1Char('/'))
                                  ? QLatin1Char('~') + folder.mid(home.length())
                                  : folder;
        showMessage(QString(), tr("The log folder could not be opened. The logs are in:\n%1").arg(shown));
    });
}

void VexoraClientMain::hideAboutDialog()
{
    if (mAboutDialog && mAboutDialog->isVisible())
        mAboutDialog->hide();
}

// ---- Global shortcuts ----

void VexoraClientMain::shortCutKeyPressedCtrlE()
{
    LOG_DEBUG() << "VexoraClientMain::shortCutKeyPressedCtrlE";
    if (currentPage() != PageConnected)
        return;
    emit signalNotifyStatus(isMirroring() ? STATUS_MIRROR_STOP_RESTORE : STATUS_MIRROR_START);
}

void VexoraClientMain::shortCutKeyPressedCtrlP()
{
    LOG_DEBUG() << "VexoraClientMain::shortCutKeyPressedCtrlP";
    // The pause button is part of the casting look; the window itself may
    // be minimised meanwhile.
    if (currentPage() != PageConnected || !ui->btn_share_pause->isVisibleTo(this) || !isMirroring())
        return;
    emit signalNotifyStatus(mCast.isPaused() ? STATUS_MIRROR_RESUME : STATUS_MIRROR_PAUSE);
}

// ---- The desktop shortcut of the connected receiver ----

QString VexoraClientMain::receiverTitle() const
{
    return mConnection.server.name.isEmpty() ? mConnection.server.ip : mConnection.server.name;
}

void VexoraClientMain::updateShortcutToolTip()
{
    ui->btn_shortcut->setToolTip(
        outsidetext::toolTip(tr("Add a shortcut to the desktop for %1").arg(receiverTitle())));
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
    return createShortcutWithInfor(mConnection.server.name, mConnection.server.ip, mConnection.server.password,
                                   mLaunchArgs.mode, extendScreen);
}

// ---- The tray icon ----

void VexoraClientMain::restoreMainWindow()
{
    // "Open" opens the window: a preview of the receiver's screen comes
    // back too, behind it.
    if (isPreviewShown())
        mPreviewControl->showNormal();
    showNormal();
    raiseTopmost();
}

void VexoraClientMain::systemTrayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    // A minimised window is out of sight as a hidden one is: a click brings
    // it back instead of hiding it.
    const bool outOfSight = isHidden() || isMinimized();
    if (reason == QSystemTrayIcon::Trigger) {
        if (outOfSight)
            showNormal();
        else
            hide();
    } else if (reason == QSystemTrayIcon::DoubleClick) {
        if (outOfSight)
            showNormal();
    }
}
