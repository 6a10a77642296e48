#pragma once

#include <QString>

namespace plat::session {

// The X display the program would use: the value of DISPLAY, empty when it
// is not set.
QString xDisplayName();

// Opens one connection to that X server and closes it again; false when no
// server answers there (none running, DISPLAY unset, access refused).
bool xDisplayReachable();

// True in a Wayland desktop session (XDG_SESSION_TYPE is "wayland"), where
// an X11 program sees only the windows of other X11 programs.
bool isWaylandSession();

} // namespace plat::session
