/*
 * Tells from the environment, and by a trial connection, what display the session offers.
 */
#include "platform/session.h"

#include <QtGlobal>

#include <X11/Xlib.h>

namespace plat::session {

QString xDisplayName()
{
    return qEnvironmentVariable("DISPLAY");
}

bool xDisplayReachable()
{
    // XOpenDisplay(nullptr) takes its name from DISPLAY, so without one no attempt is needed.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    XCloseDisplay(dpy);
    return true;
}

bool isWaylandSession()
{
    return qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
}

} // namespace plat::session
