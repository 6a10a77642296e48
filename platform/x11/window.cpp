/*
 * Answers questions about X11 windows: existence, state, geometry, focus and owning process. The
 * queries run on the connection from x11::threadConnection() and fall back to false, 0 or an empty
 * rectangle when there is none. State, focus and process id come from window properties, while
 * visibility and geometry come from the server's window attributes. Nothing is cached, so an
 * answer can be outdated as soon as it is returned.
 */
#include "platform/window.h"

#include "platform/x11/xconnection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace plat {

using x11::Connection;
using x11::ErrorTrap;

namespace {

// The window belongs to another client and may vanish at any time; without the trap, Xlib's
// default error handler would end the process. Use attrs only after a true result.
bool attributes(Connection *c, WindowHandle window, XWindowAttributes *attrs)
{
    if (!c || window == 0)
        return false;
    ErrorTrap trap(c->display());
    const Status ok = XGetWindowAttributes(c->display(), Window(window), attrs);
    return ok && !trap.failed(false);
}

Atom atom(Display *dpy, const char *name)
{
    return XInternAtom(dpy, name, False);
}

} // namespace

bool canCaptureWindows()
{
    const Connection *c = x11::threadConnection();
    return c && c->hasComposite();
}

WindowHandle desktopWindow()
{
    Connection *c = x11::threadConnection();
    return c ? WindowHandle(c->root()) : 0;
}

bool isWindow(WindowHandle window)
{
    XWindowAttributes attrs;
    return attributes(x11::threadConnection(), window, &attrs);
}

bool isIconic(WindowHandle window)
{
    Connection *c = x11::threadConnection();
    if (!c || window == 0 || window == c->root())
        return false;
    Display *dpy = c->display();
    unsigned long values[32];
    const Atom wmState = atom(dpy, "WM_STATE");
    // The WM_STATE property has itself as its type, so the atom is passed twice.
    if (x11::windowCardinals(dpy, Window(window), wmState, wmState, values, 1) == 1 && values[0] == IconicState)
        return true;
    const Atom hidden = atom(dpy, "_NET_WM_STATE_HIDDEN");
    const int n = x11::windowCardinals(dpy, Window(window), atom(dpy, "_NET_WM_STATE"), XA_ATOM, values, 32);
    for (int i = 0; i < n; ++i) {
        if (values[i] == hidden)
            return true;
    }
    return false;
}

bool isVisible(WindowHandle window)
{
    XWindowAttributes attrs;
    // IsViewable also requires mapped ancestors, so a mapped window inside an unmapped parent is
    // not visible.
    return attributes(x11::threadConnection(), window, &attrs) && attrs.map_state == IsViewable;
}

QRect windowRect(WindowHandle window)
{
    Connection *c = x11::threadConnection();
    if (!c || window == 0)
        return QRect();
    if (window == c->root())
        return primaryRect();
    // Attribute positions are relative to the parent, so only the top-level's x and y are root
    // coordinates.
    const Window frame = x11::topLevelWindow(c->display(), Window(window));
    XWindowAttributes attrs;
    if (!frame || !attributes(c, frame, &attrs))
        return QRect();
    // A top-level's position is that of its outer border corner in the root.
    const int border = attrs.border_width;
    // A width of 800 with a border of 2 gives 804. With the primary origin at x 1920, a root x of
    // 1930 becomes 10.
    const QRect rootRect(attrs.x, attrs.y, attrs.width + 2 * border, attrs.height + 2 * border);
    return rootRect.translated(-x11::primaryOrigin(c));
}

QRect clientRect(WindowHandle window)
{
    Connection *c = x11::threadConnection();
    if (!c || window == 0)
        return QRect();
    if (window == c->root())
        return primaryRect();
    XWindowAttributes attrs;
    if (!attributes(c, window, &attrs))
        return QRect();
    // Unlike windowRect, this excludes the border and starts at 0,0.
    return QRect(0, 0, attrs.width, attrs.height);
}

WindowHandle foregroundWindow()
{
    Connection *c = x11::threadConnection();
    if (!c)
        return 0;
    Display *dpy = c->display();
    unsigned long active = 0;
    if (x11::windowCardinals(dpy, c->root(), atom(dpy, "_NET_ACTIVE_WINDOW"), XA_WINDOW, &active, 1) == 1
        && active != 0)
        return active;
    // Without a usable property, the input focus decides, which may be a window nested inside a
    // top-level.
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    // None and PointerRoot are not windows.
    return focus > PointerRoot && focus != c->root() ? WindowHandle(focus) : 0;
}

qint64 windowPid(WindowHandle window)
{
    Connection *c = x11::threadConnection();
    if (!c || window == 0)
        return 0;
    Display *dpy = c->display();
    unsigned long pid = 0;
    if (x11::windowCardinals(dpy, Window(window), atom(dpy, "_NET_WM_PID"), XA_CARDINAL, &pid, 1) == 1)
        return qint64(pid);
    // Zero means unknown, as when a client has not set the property.
    return 0;
}

} // namespace plat
