#pragma once

#include "dialogs/frameddialog.h"

#include <QString>

namespace Ui {
class DialogInstallDriver;
}

// What the extended screen needs of the maker's software on this computer,
// and the launch of the program that installs it: the remote-control
// service ("VSystemRemoteService", installed when a systemd unit of that
// name exists) and the virtual monitor, which here is a spare RandR output
// that the extended screen switches on. The main window keeps one as a
// member, never shows it, and asks needsInstall when the user picks the
// extended screen; building it records the program's folder.
class DialogInstallDriver : public FramedDialog {
    Q_OBJECT
public:
    static constexpr Frame kFrame{350, 0.182, 200};

    explicit DialogInstallDriver(QWidget *parent = nullptr);
    ~DialogInstallDriver() override;

    // True when the service is missing, or when the extended screen needs
    // the virtual monitor and it is missing.
    bool needsInstall();
    // Starts the installer program: the setting "driverInstaller/program"
    // of settings.ini, by default "<program folder>/VexoraPublicExpand".
    // Started directly with no arguments, never through a shell. False when
    // it is missing or does not start (none is shipped on Linux): the
    // caller tells the user what is missing.
    bool launchHelper();
    bool isServiceInstalled();
    bool isVirtualMonitorPresent();

    // The installer program launchHelper starts.
    static QString installerProgram();

private slots:
    void on_btn_ok_clicked();
    void on_btn_cancel_clicked();
    void on_btn_close_clicked();

private:
    Ui::DialogInstallDriver *ui;
};

// The stand-in for the system check "Windows 10 build 15063 or later", the
// systems on which the client offers its share modes and the extended
// screen goes through the virtual monitor: true on an X11 session with the
// Composite extension. Whether the virtual monitor itself can be set up is
// isVirtualMonitorPresent's question.
bool isWindows10Build15063OrLater();

// The descriptions of this computer's devices of one class, read from sysfs
// and procfs under root: 0 mice, 1 the system (board and product), 2 USB
// devices, 3 network interfaces, 4 keyboards, 5 sound cards.
//
// getDeviceInfo: -1 when classIndex or reserved is -1, -2 when out is null
// or outSize below 1; otherwise readDeviceInfo's result. reserved has no
// other use (callers pass 0).
int getDeviceInfo(int classIndex, int reserved, int memberIndex, char *out, int outSize);

// With memberIndex -1, appends one line per device of the class ("<description>\n",
// in a fixed order) to the zero-terminated text in out; otherwise only that
// device, as labelled lines. The text is cut at outSize - 1 bytes and stays
// zero-terminated. 0 on success, else an errno value (EINVAL for a class out
// of 0 to 5, ENOENT when the class's source cannot be read; out is then
// unchanged).
int readDeviceInfo(int memberIndex, int classIndex, char *out, int outSize, const QString &root = QStringLiteral("/"));
