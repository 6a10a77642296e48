#pragma once

#include "cast/castcontroller.h"
#include "connect/deviceentry.h"
#include "connect/windowstatus.h"
#include "dialogs/dialogabout.h"
#include "dialogs/dialogchangename.h"
#include "dialogs/dialogshortcut.h"
#include "connect/fileserver.h"
#include "mainwindow/connectionstate.h"
#include "mainwindow/launchargs.h"
#include "platform/window.h"

#include <QMainWindow>
#include <QMutex>
#include <QPoint>
#include <QString>
#include <QSystemTrayIcon>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class DevicesWidget;
class DevieceNotFoundWidget;
class DialogCheckPort;
class DialogInstallDriver;
class DialogLoading;
class DialogPassword;
class DialogPublic;
class DialogReconnect;
class HardInfoManager;
class HistoryWidget;
class IPConnectHistoryWidget;
class LocalConmunicationReceiver;
class Messenger;
class QAction;
class QDialog;
class QMenu;
class QParallelAnimationGroup;
class QTimer;
class StartMirror;
class UpdateChecker;
class widget_voice;
class desktop_connect_manager_old;
class desktop_mdns;
class desktop_preview;
class desktop_preview_control;
class desktop_preview_v2;
class ConnectServerHelper;

namespace Ui {
class VexoraClientMain;
}

// The client's one controller window: a frameless, translucent, always-on-top
// window with four pages (not found, device list, connected, loading). It
// owns the dialogs it shows and the workers that talk to the receiver, and
// turns every event that changes what it shows into a status number for one
// status machine, updateLayoutStatus. Everything here runs on the GUI thread;
// workers report through queued signals.
//
// The implementation is split by concern, one source file each:
//   vexoraclientmain.cpp          construction, wiring, geometry, painting,
//                                 dragging, dialogs' places, messages, exit
//   vexoraclientmain_status.cpp   the status machine and the slots that only
//                                 request a status
//   vexoraclientmain_connect.cpp  connecting to and leaving a receiver
//   vexoraclientmain_commands.cpp receiver commands, requests, invitations
//   vexoraclientmain_cast.cpp     casting control
//   vexoraclientmain_cmdline.cpp  command line and second-instance messages
//   vexoraclientmain_tray.cpp     tray icon, menus, global shortcuts
//   vexoraclientmain_volume.cpp   volume control
//   vexoraclientmain_checks.cpp   network, local receiver and settings checks
//   vexoraclientmain_playfile.cpp play-file request and file server
//   vexoraclientmain_pages.cpp    the device list, not-found and history pages
//   vexoraclientmain_preview.cpp  the previews of the receiver's screen
class VexoraClientMain : public QMainWindow {
    Q_OBJECT
public:
    // Indices of the pages of the form's stacked widget.
    enum Page { PageNotFound = 0, PageDevices = 1, PageConnected = 2, PageLoading = 3 };

    explicit VexoraClientMain(QWidget *parent = nullptr);
    ~VexoraClientMain() override;

    // Makes the update check of each window built from then on (the window
    // is its argument). Without one the window has no update check.
    using UpdateCheckerFactory = std::function<std::unique_ptr<UpdateChecker>(QWidget *window)>;
    static void setUpdateCheckerFactory(UpdateCheckerFactory factory);

    // ---- Construction, geometry, helpers (vexoraclientmain.cpp) ----

    // Window size for a screen whose longer side is longSide: body width d =
    // max(0.44 L, 860) truncated, plus the 10-pixel shadow on each side and
    // the 150 pixels below the body.
    static QSize windowSizeForLongSide(int longSide);
    static float scaleForLongSide(int longSide);

    // Where a dialog of w's size goes: centred over the window's body.
    QPoint centerPosFor(QWidget *w) const;
    // Brings the window in front of everything and keeps it above.
    void raiseTopmost();
    // While the extended screen is on, brings the window back to the primary
    // screen when it has moved off it.
    void keepOnScreen();
    // Brings an application window to the front before it is cast.
    static void raiseCastWindow(plat::WindowHandle window);

    int currentPage() const;
    int currentStatus() const { return mCurrentStatus; }
    // The cast (session, mirror-state channel, heartbeat, pending retries)
    // and the receiver in use, for whoever needs to look.
    CastController &castController() { return mCast; }
    const ConnectionState &connection() const { return mConnection; }

    // ---- Command line and second-instance messages (vexoraclientmain_cmdline.cpp) ----

    // Reads the arguments from index 1 on (see LaunchArgs::take), logs each
    // (without a PIN's code), shows the connected page at once when an
    // address was given and the network is there, and connects 100 ms later.
    void handleCommandLine(int argc, char **argv);
    // A second instance's message ("startArg&&arg&&..."): drops the receiver
    // in use and the pending request, takes every "&&"-separated part like
    // an argument and connects 2000 ms later. A newer request replaces one
    // still waiting, so only the latest is connected.
    void handleInstanceMessage(const QString &message);
    const LaunchArgs &launchArgs() const { return mLaunchArgs; }

    // ---- Play file (vexoraclientmain_playfile.cpp) ----

    // The MIME type the receiver is told for a lower-case file suffix
    // without its dot; empty for a suffix it does not know.
    static QString getMimeType(const QString &suffix);
    // Replaces the open-file dialog of every window: (parent, caption, start
    // folder, filter) -> the chosen file, empty when cancelled. An empty
    // function restores Qt's dialog.
    using FilePicker = std::function<QUrl(QWidget *parent, const QString &caption, const QUrl &folder,
                                          const QString &filter)>;
    static void setFilePicker(FilePicker picker);

    // ---- Volume (vexoraclientmain_volume.cpp) ----

    // Stores the volume of the sound sent to the receiver (0 to 100); the
    // popup and its button are left as they are.
    static void setVolume(int value);

    // ---- Checks and settings (vexoraclientmain_checks.cpp) ----

    // Settings writers, callable without a window (the local control API
    // uses them too). Each opens its INI file for the one write.
    static void setVirtualAudioEnable(int enable); // "virtual_audio_enable" of settings.ini
    static void setExtendScreenEnable(int enable); // "extend_screen_enable" of settings.ini
    static void setSettingsValue(const QString &key, const QString &value); // settings.ini
    static void setClientName(const QString &name); // "client_name" of Vexora.ini

    // What the network check reads: the type of the adapter in use
    // ("Ethernet", "NULL" or the wireless network's name) and this
    // computer's chosen IPv4 address (empty when there is none).
    struct NetworkState {
        QString type;
        QString address;
    };
    using NetworkSource = std::function<NetworkState()>;
    // Replaces where every window reads the network from; an empty function
    // restores this computer's network identity. For tests, whose private
    // network namespaces have no adapter a person would call a network.
    static void setNetworkSource(NetworkSource source);

signals:
    // The window's own way to request a status: a direct call of
    // updateLayoutStatus on the GUI thread.
    void signalNotifyStatus(int status);

public slots:
    // The one way the program ends: tells a JSON receiver goodbye, stops the
    // cast and every worker, then ends the event loop with code 0.
    void exitApp();

private slots:
    // ---- Construction and the window's own slots (vexoraclientmain.cpp) ----
    void on_btn_close_clicked();
    void on_btn_min_clicked();
    // One notice at a time, centred over the window; closes a pending request.
    void showMessage(const QString &title, const QString &msg);
    void newVersionEvent();

    // ---- Pages (vexoraclientmain_pages.cpp) ----
    // A discovery batch (a heap-allocated DeviceBatch, taken over here).
    void deviceAvailibleList(void *data);
    void showEmptyEvent();
    void showHistoryEvent(bool show);
    // The connect-history popup under the address input of the page shown:
    // shown for the typed text, hidden, and a picked entry connected like a
    // typed address.
    void showIPConnectHistoryEvent(const QString &name);
    void hideIPConnectHistoryEvent();
    void ipHistoryItemClickEvent(const QString &ip);

    // ---- Status machine (vexoraclientmain_status.cpp) ----
    void updateLayoutStatus(int state);
    void updateLoading(const QString &name);
    // Producers of a status.
    void on_btn_screen_share_clicked();
    void on_btn_tv_mirror_clicked();
    void on_btn_share_stop_clicked();
    void on_btn_share_pause_clicked(bool checked);
    void on_btn_doc_clicked();
    void on_btn_fullscreen_clicked();
    void requestTimeoutEvent();
    void cancelRequestEvent();
    void requestInviteCastTimoutEvent();
    void allowInviteCastEvent();
    void denyInviteCastEvent();
    void changeNameEvent();

    // ---- Connecting and leaving (vexoraclientmain_connect.cpp) ----
    // The typed text was no address or code, or the receiver's command port
    // could not be reached: the error notice, then back to the input.
    void enterIPErrorEvent();
    void devicesWidgetConnecttingEvent();
    void dismissLoadingDialogEvent();
    // Typed receivers go into the connect history.
    void saveConnectData(const QString &ip, bool isPro, const QString &name, bool havePassword, bool byIp);
    // Starts the connection: the heartbeat, and the JSON control channel
    // (isPro) or the legacy keep-alive.
    void startConnectDevices(const QString &ip, bool isPro, const QString &name, bool havePassword,
                             bool isPreviewV2Version, const QString &password);
    // The legacy keep-alive's states 0 to 3 as statuses 1, 3, 4 and 2.
    void connectManagerUpdateUI(int state);
    void on_btn_disconnect_device_clicked();
    // Ends the connection, whatever the reason; nothing to do without one.
    void disconnectServer();

    // ---- Receiver commands, requests and invitations (vexoraclientmain_commands.cpp) ----
    // The control channel's commands (see Messenger): without a value, with
    // a number, with a text. A code on an overload it does not belong to is
    // ignored.
    void dealCMD(short code);
    void dealCMD(short code, short value);
    void dealCMD(short code, const QString &value);
    // Shows the full-screen button while a cast runs on a receiver that
    // shows several senders, with the look for the current state.
    void updateFullScreenUI();
    // The invitation submenu: accept invitations at once, or ask.
    void inviteCastAcceptEvent();
    void inviteCastNeedAuthEvent();

    // ---- Casting control (vexoraclientmain_cast.cpp) ----
    void startMirror();
    void stopMirror(bool stopVirtualMonitor);
    void stopMirror();
    // The casting session's report: 0 the first frame went out; anything
    // else ends the cast, and on the connected page may start the reconnect
    // sequence (see the source).
    void mirroringStatus(int code);
    void pauseMirrorLater();
    void cancelReconnectEvent();
    // The outcomes of the wait after a lost connection, and a retry that is
    // due (from the cast controller).
    void receiverEndedCast();
    void beginReconnect();
    void restartMirrorNow();
    // The share-mode menu's entries and the two halves of its button.
    void setMirrorScreen();
    void setExtendScreen();
    void setAppScreen();
    void showMirrorSelect();
    void on_btn_mirror_select_clicked();
    void on_btn_mirror_select_text_clicked();
    // The picker's choices: a tool (0 screen, 1 extended screen, 2 one
    // window, 6 the picker with every choice) and the window to cast.
    void castWindowSelect(int tool);
    void OnWindowMirrorSelected(plat::WindowHandle winId);

    // ---- Command line (vexoraclientmain_cmdline.cpp) ----
    // Connects to the requested receiver when an address was given and the
    // network is there; otherwise the request is dropped.
    void connectByCommandLine();
    // Once the requested receiver is connected: the share the request asked
    // for, when it is still pending and the receiver is still that one.
    void startCommandLineMirror();
    void startCommandLineExtendMirror();
    void startCommandLineDeDerivo();
    // 2000 ms after start: moves the default playback device off the
    // virtual audio cable, then connects to the one receiver listed when
    // its address ends in ".1" and no address was given.
    void autoConnectSingleReceiver();

    // ---- Tray icon, menus and global shortcuts (vexoraclientmain_tray.cpp) ----
    void restoreMainWindow();
    void systemTrayIconActivated(QSystemTrayIcon::ActivationReason reason);
    // The settings menu just above the button that opens it, left edges
    // aligned; each page has one such button.
    void showSettingsMenu(QWidget *btn);
    void on_btn_settings_clicked();
    void on_btn_settings_2_clicked();
    void on_btn_settings_3_clicked();
    // The settings menu's dialogs (modal, shown without blocking) and the
    // data folder, where the logs are.
    void showAboutDialog();
    void showChangeNameDialog();
    void shortCutSetting();
    void showLogDir();
    // The start/stop and pause/resume shortcuts: only on the connected page.
    void shortCutKeyPressedCtrlE();
    void shortCutKeyPressedCtrlP();
    // A desktop shortcut that connects to this receiver and shares.
    void on_btn_shortcut_clicked();

    // ---- Volume (vexoraclientmain_volume.cpp) ----
    // Opens the volume popup above its button, or closes it.
    void on_btn_voice_clicked();
    // The popup's slider moved: the volume and the button's look follow.
    void dealVolume(int value);
    // The mute shortcut: silence, or back to 50 from silence.
    void shortCutKeyMute();

    // ---- Checks and settings (vexoraclientmain_checks.cpp) ----
    // Every 3000 ms: status 13 at the third check in a row without a local
    // address, 14 at the first check that finds one again; the network text
    // goes to the pages.
    void checkNetwork();
    // The about dialog's update button, and the update check's answers.
    void checkUpdateEvent();
    // The settings menu's "Virtual Audio Cable": installs the cable when it
    // is missing, then turns the sound through it on or off.
    void enableVirtualSound();
    void alreadyNewestVerson();
    void updaterNetworkErrorEvent();

    // ---- Play file (vexoraclientmain_playfile.cpp) ----
    // Lets the user pick a file and tells the receiver to fetch it from the
    // file server, which starts with the first push.
    void doPlayFile();
    void playFile();

    // ---- Previews (vexoraclientmain_preview.cpp) ----
    void dealServerStopPreview();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    friend class MainWindowProbe; // tests

    // The connect helper's result. Not a Qt slot: its name starts like the
    // form's by-name slots ("on_<child>_<signal>") but names no child, and
    // the form's set-up would warn about it.
    void on_clicked_connect_device(const QString &ip, bool isPro, const QString &name, bool havePassword, bool byIp,
                                   bool isPreviewV2Version, const QString &pincode, bool byCmd);

    // ---- Construction (vexoraclientmain.cpp) ----
    void initWindowSize();
    void initConnections();
    void applyFonts();
    // Stops and joins every worker the window started; safe to call twice.
    void stopWorkers();
    void setPage(int page);

    // ---- Status machine (vexoraclientmain_status.cpp) ----
    // The permission gate in front of a cast and a file push: true when the
    // action may run now. A receiver without the control channel always
    // allows; otherwise its word decides: 0 refused (with a message), 1
    // allowed, 2 on request (the request goes out with sendRequest, the
    // answer is awaited with the request dialog and timer), else nothing.
    bool permissionGate(int word, int requestKind, const QString &requestTitle, void (Messenger::*sendRequest)());
    void requestPermission(int requestKind, const QString &requestTitle, void (Messenger::*sendRequest)());
    void showRequestDialog(const QString &title, const QString &text);
    void showReceiverScreen();
    void showPermissionDenied();

    // ---- Connecting and leaving (vexoraclientmain_connect.cpp) ----
    void resetConnectionState();
    // Stops and joins the heartbeat, the control channel, the keep-alive and
    // a goodbye still on its way.
    void stopConnectionWorkers();
    // Stops the heartbeat and the keep-alive and lets the control channel go
    // (deleted from the event loop: one of its own signals may have led here).
    void releaseConnectionWorkers();
    void initLoadingDialog();
    void showLoadingDialog(bool withCancel);
    void rejectLoadingDialog();
    // Keyboard focus back to the address input of the page shown.
    void focusAddressInput();
    // Tells a receiver without the control channel that this client leaves,
    // on a one-shot thread of the window's; stopConnectionWorkers waits for it.
    void sayByebyeInThread(const QString &ip);
    static void doSayByebye(const QString &ip, const QString &clientName);
    // The controls for the receiver's screen, shown while it offers it.
    void updateReceiverScreenControls();

    // ---- Receiver commands (vexoraclientmain_commands.cpp) ----
    int getInviteCastAutoAccept() const;
    void setInviteCastAutoAccept(int value);
    // Connects a new control channel's commands to dealCMD. Commands still
    // on their way from a channel that was replaced or deleted are dropped:
    // they would act on a connection that no longer exists.
    void connectMessengerCommands(Messenger *messenger);
    // Codes 1 and 13, and 10 outside a cast: the receiver is gone.
    void receiverDropped();

    // ---- Casting control (vexoraclientmain_cast.cpp) ----
    bool isMirroring() const { return mCast.isCasting(); }
    void setCastingUi(bool casting);
    // 0 the whole screen, 1 the extended screen, 2 one application window.
    void setShareMode(int mode);
    // The cast-content picker, built when first needed.
    void ensurePicker();
    void hidePicker();
    bool isPickerVisible() const;
    void initCastController();
    void initReconnectDialog();
    // Ends the reconnect sequence: the dialog, and the wait or retry that
    // was pending.
    void stopReconnect();
    // No probes and no purge of the device list while a cast runs.
    void pauseDiscovery(bool paused);
    // The extended screen needs the virtual display; without it the helper
    // that installs it is started instead (false when none starts).
    bool extendScreenNeedsDriver() const;
    bool launchDriverHelper();
    // Tells the user, in the notice dialog and the log, what the extended
    // screen lacks here, when nothing was started that would install it.
    void explainExtendScreenUnavailable();

    // ---- Command line (vexoraclientmain_cmdline.cpp) ----
    // Logs and takes one argument; index as logged.
    void takeLaunchArgument(int index, const QString &argument);
    // A start from a desktop shortcut without "pin:" takes the password kept
    // for the shortcut's receiver.
    void takeShortcutPassword();
    // (Re)starts the one timer of connectByCommandLine.
    void scheduleConnectByCommandLine(int delayMs);
    void resetLaunchArgs();

    // ---- Tray, menus and shortcuts (vexoraclientmain_tray.cpp) ----
    void initTrayMenu();
    void updateShortcutToolTip();
    void initShortcutDialog();
    void initSettingsDialogs();
    void hideAboutDialog();
    void showDialogModeless(QDialog *dialog);
    // The receiver's name, or its address when it has none.
    QString receiverTitle() const;
    // Rewrites the desktop shortcut after connecting with another password
    // than the shortcut's; only logged.
    void updateShortcutAfterConnect();
    bool createReceiverShortcut(bool extendScreen);

    // ---- Volume (vexoraclientmain_volume.cpp) ----
    void initVolumeControl();
    void hideVoiceWidget();
    // The button's look for this volume: muted at 0.
    void updateVoiceButton(int volume);

    // ---- Checks and settings (vexoraclientmain_checks.cpp) ----
    // At start-up: notes whether another program holds the mirror ports and,
    // when a receiver program runs on this computer, asks to stop it; a
    // refusal ends the program 100 ms later (exit code 0).
    void checkLocalReceiver();
    // At the first start (no client name stored): the host name, cut to 13
    // characters, becomes the client name.
    void initClientName();
    void initUpdateChecks();
    // A receiver program on this computer holds its marker: an exclusive
    // lock on "com.vexora.server.pc.lock" in the instance folder.
    bool isLocalReceiverRunning() const;
    // The extended screen can be cast: the system offers the share modes
    // and the extended screen's virtual monitor can be set up.
    bool isExtendScreenSupported() const;
    // The share modes (the screen, one window, the extended screen) can be
    // chosen: the system check of the extended screen, which every system
    // the client supports passes (an X11 session with Composite here).
    bool canChooseShareMode() const;
    void showUpdateCheckingDialog();
    // The network text on the device-list and not-found pages.
    void showNetworkText(const QString &text);
    // At the first start the rename dialog opens on the stored name, modal
    // but without blocking, so the user can change it.
    void showFirstStartRename(const QString &name);
    // Starts the virtual audio cable's installation off the GUI thread
    // (nothing is done there when the cable is there already); false, and
    // nothing starts, while a restore of the playback device still runs.
    bool installVirtualAudioDriver();
    // The cable entry's check mark: the setting on and the cable there. It
    // shows the cable as last seen and asks the sound server again off the
    // GUI thread; the answer sets it once more.
    void updateVirtualSoundCheck();

    // ---- Play file (vexoraclientmain_playfile.cpp) ----
    // Starts the file server once, on the first free port from
    // mFileServerPort on; false when none is left.
    bool startFileServer();
    // Leaving the receiver: the push's connection goes and nobody may fetch
    // until the next push.
    void releasePlayFile();
    // Exit: the server's thread ends and is joined.
    void stopFileServer();

    // ---- Pages (vexoraclientmain_pages.cpp) ----
    // The device list with its history panel, the not-found page and the
    // connect-history popup, with their connections.
    void buildPages();
    // The history panel slides in from above and pushes the list down, or
    // back out.
    void initHistoryAnimations();
    // Discovery's batches: taken over on the discovery thread, handed to
    // deviceAvailibleList on the GUI thread.
    void queueDeviceBatch(void *batch);
    void takeQueuedDeviceBatches();
    void clearAddressInputs();
    bool isDeviceListEmpty() const;
    // Discovery's list purge and the not-found page's searching picture.
    void setDeviceSearch(bool active);
    void refreshDevices();

    // ---- Previews (vexoraclientmain_preview.cpp) ----
    void createPreviews();
    void stopPreviews();
    bool isPreviewShown() const;
    // The preview for the receiver in use: the mirrored one for a receiver
    // that offers it, the snapshot one otherwise.
    void choosePreview(bool previewV2);
    // Starts the preview for the receiver in use, in front of every window
    // (the main window included).
    void startPreviewInFront();
    // Brings the shown preview in front: it joins the main window's
    // keep-above layer, as soon as the window manager has mapped it.
    void bringPreviewToFront();

    // ---- Members ----

    // Form and geometry.
    std::unique_ptr<Ui::VexoraClientMain> ui;
    float mScale = 1.0f;
    int mExtraHeight = 150;
    bool mDragging = false;
    QPoint mDragOffset;

    // Workers that live as long as the window.
    std::unique_ptr<desktop_mdns> mMdns;
    // Batches on their way from the discovery thread; what is left when the
    // window goes is freed with it.
    QMutex mBatchMutex;
    std::vector<std::unique_ptr<DeviceBatch>> mQueuedBatches;
    std::unique_ptr<LocalConmunicationReceiver> mLocalReceiver;
    ConnectServerHelper *mConnectHelper = nullptr; // process-wide, not owned

    // Pages before a connection.
    DevicesWidget *mDevicesWidget = nullptr;
    DevieceNotFoundWidget *mNotFoundWidget = nullptr;
    HistoryWidget *mHistoryWidget = nullptr;
    IPConnectHistoryWidget *mIpHistoryWidget = nullptr;
    QParallelAnimationGroup *mHistoryShowAnimation = nullptr;
    QParallelAnimationGroup *mHistoryHideAnimation = nullptr;

    // The receiver in use and its workers (the heartbeat is the cast
    // controller's).
    ConnectionState mConnection;
    std::unique_ptr<Messenger> mMessenger;
    std::unique_ptr<desktop_connect_manager_old> mConnectManagerOld;
    quint64 mMessengerSerial = 0; // counts the control channels connected
    quint64 mKeepAliveSerial = 0; // counts the legacy keep-alives started
    std::unique_ptr<DialogLoading> mLoadingDialog;

    // The cast: session, mirror-state channel, heartbeat and the timing of
    // retries; a cast runs exactly while it has a session.
    CastController mCast;
    plat::WindowHandle mSharedWindow = 0;
    std::unique_ptr<DialogReconnect> mReconnectDialog;
    // The share-mode menu and its three entries, built with the tray menus.
    QMenu *mShareModeMenu = nullptr;
    QAction *mShareScreenAction = nullptr;
    QAction *mShareExtendAction = nullptr;
    QAction *mShareAppAction = nullptr;
    std::shared_ptr<StartMirror> mPicker;

    // Status machine.
    int mCurrentStatus = -1;

    // Requests to the receiver, its invitations, and the one message dialog.
    std::unique_ptr<DialogPublic> mRequestDialog;
    QTimer *mRequestTimer = nullptr;
    int mRequestKind = 0;
    std::unique_ptr<DialogPublic> mInviteDialog;
    QTimer *mInviteTimer = nullptr;
    std::unique_ptr<DialogPublic> mMessageDialog;
    QString mFullscreenRestoreStyle;
    QString mFullscreenStyle;

    // Previews of the receiver's screen: the snapshot one and the mirrored one.
    std::unique_ptr<desktop_preview> mPreviewV1;
    std::unique_ptr<desktop_preview_v2> mPreviewV2;
    desktop_preview_control *mPreviewControl = nullptr;

    // Embedded dialogs.
    std::unique_ptr<DialogPassword> mPasswordDialog;
    std::unique_ptr<DialogCheckPort> mCheckPortDialog;
    DialogInstallDriver *mInstallDriver = nullptr; // a child; never shown, asked before the extended screen

    // Checks, update, network identity.
    std::unique_ptr<UpdateChecker> mUpdateManager; // null without a factory
    std::unique_ptr<HardInfoManager> mHardInfo;
    QTimer *mNetworkTimer = nullptr;
    QString mLocalAddress;        // this computer's address, kept by the network check
    bool mNetworkOk = true;       // the network check's verdict
    int mNetworkErrorCount = 0;   // checks in a row without a local address
    QString mNetworkText;         // the text last handed to the pages
    bool mLocalPortsBusy = false; // another receiver program held the mirror ports at start

    // Command-line request, and the one timer that carries it out.
    LaunchArgs mLaunchArgs;
    QTimer *mCommandLineTimer = nullptr;
    // Runs autoConnectSingleReceiver 2000 ms after construction; stopped
    // when the workers stop, so it cannot start one after that.
    QTimer *mStartupTimer = nullptr;

    // Tray icon and menus.
    QMenu *mSettingsMenu = nullptr;
    QMenu *mInviteMenu = nullptr;
    QMenu *mTrayMenu = nullptr;
    QAction *mVirtualSoundAction = nullptr;
    bool mCablePresent = false; // the virtual audio cable, as last seen
    QSystemTrayIcon *mTrayIcon = nullptr;
    // Dialogs of the settings menu; the shortcut dialog holds the global
    // hot keys for the window's whole life.
    std::unique_ptr<DialogChangeName> mChangeNameDialog;
    std::unique_ptr<DialogAbout> mAboutDialog;
    std::unique_ptr<DialogShortcut> mShortcutDialog;

    // Volume popup (a child of the connected page) and the two looks of its
    // button.
    widget_voice *mVoiceWidget = nullptr;
    QString mVoiceNormalStyle;
    QString mVoiceMuteStyle;

    // Play file: the server (started by the first push), the port it was
    // asked to search from (then the port it took), the last push's
    // connection to the receiver.
    std::unique_ptr<FileServer> mFileServer;
    int mFileServerPort = 8989;
    std::unique_ptr<QTcpSocket> mPlayFileSocket;
};
