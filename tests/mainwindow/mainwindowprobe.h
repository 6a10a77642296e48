#pragma once

#include "connect/desktop_mdns.h"
#include "connect/messenger.h"
#include "connect/mirrorstatemanager.h"
#include "dialogs/dialogpublic.h"
#include "dialogs/dialogreconnect.h"
#include "dialogs/startmirror.h"
#include "mainwindow/vexoraclientmain.h"
#include "mainwindow/widget_voice.h"
#include "preview/desktop_preview_control.h"

#include <QJsonObject>
#include <QStackedWidget>
#include <QTimer>

// Reaches the window's connection state, which the tests set up the way
// connecting to a receiver leaves it, and the parts a person sees only on
// screen (dialogs, timers). Header-only; each window test program uses it.
class MainWindowProbe {
public:
    explicit MainWindowProbe(VexoraClientMain &window) : w(window) {}

    // As after connecting to a receiver: isPro receivers get the control
    // channel (owned by the window from here on).
    void connectTo(const QString &ip, const QString &name, bool isPro, Messenger *messenger = nullptr)
    {
        w.mConnection.server.ip = ip;
        w.mConnection.server.name = name;
        w.mConnection.isKelvadonPro = isPro;
        w.mMessenger.reset(messenger);
    }
    void setPassword(const QString &password) { w.mConnection.server.password = password; }
    // The connect helper's result for a receiver without a password.
    void connectResult(const QString &ip, bool isPro, bool previewV2)
    {
        w.on_clicked_connect_device(ip, isPro, QStringLiteral("Tavelo Sim"), false, false, previewV2, QString(),
                                    false);
    }
    void setCastMode(int mode) { w.mConnection.castMode = mode; }
    void setMirrorMode(int mode) { w.mConnection.mirrorMode = mode; }
    void setPreview(desktop_preview_control *preview) { w.mPreviewControl = preview; }
    void setPage(int page) { w.setPage(page); }

    // The control channel's commands reach the window, as connecting wires them.
    void wireCommands() { w.connectMessengerCommands(w.mMessenger.get()); }
    // Replaces the control channel (the old one is the caller's to delete).
    void replaceMessenger(Messenger *messenger)
    {
        (void)w.mMessenger.release();
        w.mMessenger.reset(messenger);
        w.connectMessengerCommands(messenger);
    }

    void status(int state) { w.updateLayoutStatus(state); }
    void startMirror() { w.startMirror(); }
    void stopMirror() { w.stopMirror(true); }
    void mirroringStatus(int code) { w.mirroringStatus(code); }
    void setShareMode(int mode) { w.setShareMode(mode); }
    void setExtendScreen() { w.setExtendScreen(); }
    void castWindowSelect(int tool) { w.castWindowSelect(tool); }
    // The picker's choice of one window.
    void selectWindow(plat::WindowHandle window) { w.OnWindowMirrorSelected(window); }
    plat::WindowHandle sharedWindow() const { return w.mSharedWindow; }
    desktop_mdns *discovery() const { return w.mMdns.get(); }
    DialogReconnect *reconnectDialog() const { return w.mReconnectDialog.get(); }
    StartMirror *picker() const { return w.mPicker.get(); }
    Messenger *messenger() const { return w.mMessenger.get(); }
    int requestKind() const { return w.mRequestKind; }

    // The window's checks.
    void checkNetwork() { w.checkNetwork(); }
    QTimer *networkTimer() const { return w.mNetworkTimer; }
    bool networkOk() const { return w.mNetworkOk; }
    QString networkText() const { return w.mNetworkText; }
    bool localPortsBusy() const { return w.mLocalPortsBusy; }
    bool installVirtualAudioDriver() { return w.installVirtualAudioDriver(); }
    bool isLocalReceiverRunning() const { return w.isLocalReceiverRunning(); }

    DialogPublic *requestDialog() const { return w.mRequestDialog.get(); }
    DialogPublic *inviteDialog() const { return w.mInviteDialog.get(); }
    DialogPublic *messageDialog() const { return w.mMessageDialog.get(); }
    QTimer *requestTimer() const { return w.mRequestTimer; }

    // Tray, menus, settings dialogs and the volume popup.
    QMenu *settingsMenu() const { return w.mSettingsMenu; }
    QMenu *inviteMenu() const { return w.mInviteMenu; }
    QMenu *trayMenu() const { return w.mTrayMenu; }
    QSystemTrayIcon *trayIcon() const { return w.mTrayIcon; }
    QDialog *changeNameDialog() const { return w.mChangeNameDialog.get(); }
    QDialog *aboutDialog() const { return w.mAboutDialog.get(); }
    DialogShortcut *shortcutDialog() const { return w.mShortcutDialog.get(); }
    QWidget *voiceWidget() const { return w.mVoiceWidget; }
    QTimer *inviteTimer() const { return w.mInviteTimer; }

private:
    VexoraClientMain &w;
};

// The private network namespace of a test has no adapter a person would
// call a network, so the window's network check would report it lost after
// a few seconds. Windows built from here on see a wired network with this
// address instead.
inline void assumeWiredNetwork(const QString &address = QStringLiteral("127.0.0.1"))
{
    VexoraClientMain::setNetworkSource(
        [address] { return VexoraClientMain::NetworkState{QStringLiteral("Ethernet"), address}; });
}

// What the receiver simulator is told to send on the control channel: one
// JSON message with this value.
inline QJsonObject jsonMessage(const QJsonObject &value)
{
    return QJsonObject{{"service", "json"}, {"event", "message"}, {"value", value}};
}

// A preview that only records what the window asked of it.
class RecordingPreview : public desktop_preview_control {
public:
    void startPreview(const QString &receiverIp, const QString &, bool) override
    {
        calls << QStringLiteral("startPreview ") + receiverIp;
        previewing = true;
    }
    void setTouchAllowed(bool allowed) override
    {
        calls << QStringLiteral("setTouchAllowed %1").arg(allowed ? "true" : "false");
    }
    void setRotation(int degrees) override { calls << QStringLiteral("setRotation %1").arg(degrees); }
    void resetServerRotation(int degrees) override { calls << QStringLiteral("resetServerRotation %1").arg(degrees); }
    void stopPreview() override
    {
        calls << QStringLiteral("stopPreview");
        previewing = false;
    }
    void setMainWindow(QWidget *) override {}
    bool isPreviewing() override { return previewing; }
    void enforceTouchPermission() override { calls << QStringLiteral("enforceTouchPermission"); }
    void showNormal() override { calls << QStringLiteral("showNormal"); }
    quint64 nativeWindowId() override { return 0; }

    QStringList calls;
    bool previewing = false;
};
