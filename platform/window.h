#pragma once

#include <QRect>
#include <QtGlobal>

namespace plat {

// An X11 window id; the desktop is the root window.
using WindowHandle = quint64;

// The root window (0 when no X server can be reached).
WindowHandle desktopWindow();

// True while the window exists.
bool isWindow(WindowHandle window);

// True when the window is minimised: its WM_STATE is IconicState or its
// _NET_WM_STATE holds _NET_WM_STATE_HIDDEN.
bool isIconic(WindowHandle window);

// True when the window and all its ancestors are mapped.
bool isVisible(WindowHandle window);

// The outer rectangle of the window's top-level frame (the window manager's
// decoration included; without a window manager the window itself), relative
// to the primary monitor's top-left corner. For the desktop window: the
// primary monitor. An empty rectangle for a window that does not exist.
QRect windowRect(WindowHandle window);

// The window's own area as (0, 0, width, height); for the desktop window the
// primary monitor's size. An empty rectangle for a window that does not exist.
QRect clientRect(WindowHandle window);

// The active window (_NET_ACTIVE_WINDOW, else the input focus), 0 when none.
WindowHandle foregroundWindow();

// True when windows can be cast one by one here: an X server with the
// Composite extension, which keeps a covered window's own pixels.
bool canCaptureWindows();

// The process id the window's owner announced (_NET_WM_PID), 0 when unknown.
qint64 windowPid(WindowHandle window);

} // namespace plat
