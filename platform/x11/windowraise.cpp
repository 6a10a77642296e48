#include "platform/windowraise.h"

#include "platform/x11/xconnection.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <vector>

namespace plat {

namespace {

// The atoms the window manager announces in _NET_SUPPORTED; empty without one.
std::vector<unsigned long> wmSupported(Display *d, Window root)
{
    std::vector<unsigned long> atoms(4096);
    const int n = x11::windowCardinals(d, root, XInternAtom(d, "_NET_SUPPORTED", False), XA_ATOM, atoms.data(),
                                       int(atoms.size()));
    atoms.resize(size_t(n));
    return atoms;
}

bool contains(const std::vector<unsigned long> &atoms, Atom atom)
{
    return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

// An EWMH client message to the root window about window w.
void sendRootMessage(Display *d, Window root, Window w, Atom type, long l0, long l1 = 0, long l2 = 0)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

constexpr long kRemove = 0, kAdd = 1;

} // namespace

bool setKeepAbove(quint64 window, bool on)
{
    x11::Connection *c = window ? x11::threadConnection() : nullptr;
    if (!c)
        return false;
    Display *d = c->display();
    const Window w = Window(window);
    x11::ErrorTrap trap(d);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(d, w, &attributes) || trap.failed())
        return false;
    const Atom wmState = XInternAtom(d, "_NET_WM_STATE", False);
    const Atom above = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
    const std::vector<unsigned long> supported = wmSupported(d, c->root());
    if (contains(supported, wmState) && contains(supported, above))
        sendRootMessage(d, c->root(), w, wmState, on ? kAdd : kRemove, long(above));
    else if (on)
        XRaiseWindow(d, w);
    return !trap.failed();
}

int bringWindowToFront(quint64 window, bool keepTopmost)
{
    if (window == 0)
        return 0;
    x11::Connection *c = x11::threadConnection();
    if (!c)
        return 0;
    Display *d = c->display();
    const Window root = c->root();
    const Window w = Window(window);

    x11::ErrorTrap trap(d);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(d, w, &attributes) || trap.failed())
        return 0;

    const Atom wmState = XInternAtom(d, "_NET_WM_STATE", False);
    const Atom above = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
    const Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    constexpr long kSourcePager = 2; // a direct user request: the WM does not apply focus-stealing rules

    const std::vector<unsigned long> supported = wmSupported(d, root);
    XMapWindow(d, w);
    if (contains(supported, wmState)) {
        sendRootMessage(d, root, w, wmState, kAdd, long(above));
        if (!keepTopmost)
            sendRootMessage(d, root, w, wmState, kRemove, long(above));
    }
    XRaiseWindow(d, w);
    if (contains(supported, active)) {
        sendRootMessage(d, root, w, active, kSourcePager, CurrentTime);
    } else {
        // No window manager to ask: focus the window ourselves once it is viewable.
        XSync(d, False);
        if (XGetWindowAttributes(d, w, &attributes) && attributes.map_state == IsViewable)
            XSetInputFocus(d, w, RevertToParent, CurrentTime);
    }
    if (trap.failed())
        return 0;
    return 1;
}

} // namespace plat
