#pragma once

#include <QtGlobal>

namespace plat {

// Brings a top-level X11 window to the front: maps it, puts it above the
// others for a moment (for good when keepTopmost is set) and makes it the
// active window. With a window manager this goes through the EWMH requests
// (_NET_WM_STATE_ABOVE, _NET_ACTIVE_WINDOW); without one the window is
// raised and given the input focus directly. Returns non-zero on success
// and 0 for a null id, an id that is not a window, or when there is no
// X display. There is no "hung window" on X11: a window always counts as
// responsive.
int bringWindowToFront(quint64 window, bool keepTopmost);

// Keeps a top-level window above the others (on) or lets it be covered
// again (off), through a _NET_WM_STATE_ABOVE request to the window manager.
// Without a window manager that knows the state, "on" only raises the window
// and "off" does nothing. False for a window that does not exist or when
// there is no X display.
bool setKeepAbove(quint64 window, bool on);

} // namespace plat
