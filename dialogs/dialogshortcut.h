#pragma once

#include "dialogs/dialoggetshorcut.h"
#include "dialogs/frameddialog.h"

#include <QString>

#include <array>
#include <memory>

namespace Ui {
class DialogShortcut;
}
namespace plat {
class GlobalHotkey;
}

// The three system-wide shortcuts (start or stop sharing, pause or resume
// sharing, mute) and the dialog that changes them. Each is stored in
// "Vexora.ini" as soon as it is captured ("NONE" for no shortcut; a missing
// or empty value is the default) and is registered as a global hot key from
// construction until the dialog goes, whether or not the dialog is shown.
// A hot key that another program holds stays stored and shown, only
// unregistered.
class DialogShortcut : public FramedDialog {
    Q_OBJECT
public:
    static constexpr Frame kFrame{350, 0.18, 410};

    enum Action { StartStop = 0, PauseResume = 1, Mute = 2 };
    // The settings key and default of an action.
    static QString settingsKey(int action);
    static QString defaultKey(int action);
    // The stored shortcut of an action: its key-sequence text or "NONE".
    static QString storedKey(int action);

    explicit DialogShortcut(QWidget *parent = nullptr);
    ~DialogShortcut() override;

    // Called before the dialog is shown; nothing to do.
    void prepare();
    // Unregisters the three hot keys.
    void releaseShortcuts();
    // Whether the action's hot key is registered with the system now.
    bool isRegistered(int action) const;
    DialogGetShorCut *captureDialog() { return &m_capture; }

signals:
    void signal_start_cast();
    void signal_pause_cast();
    void signal_mute();

private slots:
    void on_btn_close_clicked();
    void on_btn_pause_resume_clicked();
    void shortCutKeyPauseCast();
    void shortCutKeyStartCast();
    void shortCutKeyMute();
    void toDefault();
    // Registers the stored shortcuts and shows them on the buttons.
    void setShortcutKey();
    void on_btn_start_end_clicked();
    void on_btn_mute_clicked();
    // Stores the captured key for the action being changed.
    void changeShortcutKey();
    void on_btn_OK_clicked();

private:
    void changeAction(int action);

    Ui::DialogShortcut *ui;
    DialogGetShorCut m_capture;
    std::array<std::unique_ptr<plat::GlobalHotkey>, 3> m_hotkeys;
    int m_action = -1;
};
