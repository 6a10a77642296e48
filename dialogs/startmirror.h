#pragma once

#include "dialogs/windowinfo.h"
#include "platform/windowlist.h"

#include <QFuture>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <atomic>
#include <memory>

namespace plat {
class WindowListWatch;
}

namespace Ui {
class StartMirror;
}
namespace plat {
class WindowThumbnails;
}
class VWidgetButton;

// The cast-content picker: a small frameless window that lists the
// desktop's application windows as tiles (title, icon, a still capture kept
// live while the window shows) and lets the user choose the one to cast.
// In its full configuration it also offers the whole screen and the
// extended screen. It tells the main window what was chosen through
// signalStartMirrorTool and signalSelectedWindowChange; the main window
// starts the cast itself from the start button.
//
// The list is refilled on a thread of the global thread pool: one refresh
// per opening, one at a time. The known-window map, the selected flags in it
// and the current tool are shared with that thread under one mutex, which
// is only ever held for short steps: never while a window is captured and
// never while a signal reaches the main window, so neither side waits for
// the other.
class StartMirror : public QWidget {
    Q_OBJECT
public:
    explicit StartMirror(QWidget *parent = nullptr);
    ~StartMirror() override;

    // The main window; its own window is never listed.
    void setMainWindow(QWidget *mainWindow);
    MirrorTool currentTool() const;

    // Whether a window the window manager lists is an application window
    // the user can cast: a top-level window of its own (no owner, not
    // override-redirect), managed as shown or minimised (or, without a
    // window manager, mapped), of a normal or dialog type and wanting a
    // taskbar entry, not of a process running as root while this one does
    // not, and neither the main window nor the desktop.
    static bool isListable(const plat::WindowFacts &facts, HWND mainWindow, HWND desktop);

    // Size and place of the picker on a primary screen of the given size,
    // and the factor its fonts are scaled by.
    struct Placement {
        QRect geometry;
        float fontFactor = 1.0f;
    };
    static Placement placementFor(const QSize &screen);

    // Where the listed windows' pictures come from while the picker shows
    // (they stay redirected off-screen meanwhile); null while it is hidden.
    std::shared_ptr<plat::WindowThumbnails> thumbnails() const;

signals:
    void signalStartMirrorTool(MirrorTool index);
    void signalSelectedWindowChange(HWND window);
    void signalAddWinItem(WindowInfo info);
    void signalUpdateWindowList();
    void signalUpdateWinItem(WindowInfo info);
    void signalUpdateListPos();

protected:
    void paintEvent(QPaintEvent *event) override;

public slots:
    void ShowIt(bool fullConfig);
    void HideIt();
    void OnMirrorTool(bool checked);
    HWND GetSelectedWindow();
    void OnWindowSelected(HWND selected);
    void MirrorToolChanged(MirrorTool tool);
    void uncheckAllWindow();

private slots:
    void on_pushButton_close_clicked();
    void on_pushButton_start_mirror_clicked();
    void updateWindowList();
    void CheckStartMirrorBtnStatus();
    void OnNewWindowUpdate(WindowInfo info);
    void on_pushButton_start_return_clicked();

private:
    void fallBackToScreen();
    // Tells the main window which window to cast; the choices go unchecked.
    void announceChosenWindow(HWND window);
    // A refresh on the thread pool: of an opening (which may choose the
    // topmost window when nothing is chosen) or of a changed list.
    void startRefresh(bool opening);
    void refreshWindowList(bool opening);
    // Tells the main window of the window an opening's refresh shows
    // chosen, unless the user chose another since.
    void announceIfChosen(HWND window);
    // While the picker shows: a window that opens is listed without
    // reopening the picker.
    void watchWindowList(bool on);
    void windowListChanged();
    // Notes the windows that joined the window manager's list since the
    // last look; true when one of them is an application window to list.
    bool takeNewWindows();
    // Clears every selected flag in the map and returns copies of the
    // records it changed; the caller holds m_mutex and announces them.
    QList<WindowInfo> uncheckAllLocked();
    void announceUnchecked(const QList<WindowInfo> &records);
    void setChoiceChecked(MirrorTool tool, bool checked);
    void setCurrentTool(MirrorTool tool);
    // The window to cast for a new record: its title, its icon (a generic
    // one when it has none) and nothing else yet.
    static WindowInfo newRecord(HWND window, const QString &title);

    std::unique_ptr<Ui::StartMirror> ui;
    QMap<VWidgetButton *, MirrorTool> m_choices;
    // The choices' checked states as the GUI last set them, and whether the
    // choices panel shows (the full configuration), for the refresh.
    std::atomic<bool> m_choiceChecked[2] = {{false}, {false}};
    std::atomic<bool> m_choicesShown{true};
    QPointer<QWidget> m_mainWindow;
    int m_captureWidth = 160;

    mutable QMutex m_mutex;      // guards the four members below
    QMap<HWND, WindowInfo> m_windows;
    MirrorTool m_tool = 0;
    HWND m_mainWindowId = 0;
    std::shared_ptr<plat::WindowThumbnails> m_thumbnails;

    QMutex m_refreshMutex;       // one refresh at a time
    std::atomic<bool> m_closing{false}; // refreshes not yet begun do nothing
    QList<QFuture<void>> m_refreshes; // GUI thread only; awaited on destruction
    std::unique_ptr<plat::WindowListWatch> m_windowWatch;
    QList<HWND> m_watchedWindows; // the top-level windows seen so far, sorted (takeNewWindows)
};
