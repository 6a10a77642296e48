#pragma once

#include "platform/window.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace plat {

// The desktop's top-level application windows and what their owners and the
// window manager say about them, through the calling thread's connection.

// The client windows the window manager manages, topmost first: the reverse
// of _NET_CLIENT_LIST_STACKING. Without an EWMH window manager, the root's
// children from the top down: each one (or the child of a frame) that
// carries WM_STATE, or, when no window manager runs at all, each mapped one
// that is not override-redirect. Empty without an X server.
QList<WindowHandle> topLevelWindows();

// The window's type (_NET_WM_WINDOW_TYPE), one bit per type it lists.
enum WindowType : quint32 {
    TypeNormal = 1u << 0,
    TypeDialog = 1u << 1,
    TypeUtility = 1u << 2,
    TypeToolbar = 1u << 3,
    TypeMenu = 1u << 4,
    TypeSplash = 1u << 5,
    TypeDock = 1u << 6,
    TypeDesktop = 1u << 7,
    TypeDropdownMenu = 1u << 8,
    TypePopupMenu = 1u << 9,
    TypeTooltip = 1u << 10,
    TypeNotification = 1u << 11,
    TypeCombo = 1u << 12,
    TypeDnd = 1u << 13,
    TypeOther = 1u << 31, // a type this list does not know
};

// The ICCCM state the window manager gave the window (WM_STATE).
enum class WmState { Unknown, Withdrawn, Normal, Iconic };

struct WindowFacts {
    WindowHandle window = 0;
    QString title;              // _NET_WM_NAME, else WM_NAME
    QString instanceName;       // WM_CLASS, first part (e.g. "gedit")
    QString className;          // WM_CLASS, second part (e.g. "Gedit")
    qint64 pid = 0;             // _NET_WM_PID, 0 when not announced
    WindowHandle transientFor = 0; // WM_TRANSIENT_FOR, 0 when none
    quint32 types = 0;          // WindowType bits; 0 when the window names none
    bool hidden = false;        // _NET_WM_STATE_HIDDEN (minimised)
    bool skipTaskbar = false;   // _NET_WM_STATE_SKIP_TASKBAR
    bool above = false;         // _NET_WM_STATE_ABOVE
    WmState wmState = WmState::Unknown; // Unknown: no window manager set WM_STATE
    bool overrideRedirect = false;
    bool viewable = false;      // the window and its ancestors are mapped
    bool privileged = false;    // its process runs as root while this one does not
};

// Reads the window's facts; nullopt when the window does not exist.
std::optional<WindowFacts> windowFacts(WindowHandle window);

// The window's icon from _NET_WM_ICON: of the sizes it offers, the one
// nearest `wanted` (the larger one on a tie), unscaled, as
// QImage::Format_ARGB32. A null image when it offers none.
QImage windowIcon(WindowHandle window, const QSize &wanted);

} // namespace plat
