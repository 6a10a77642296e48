#include "platform/windowraise.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

namespace plat {

namespace {

struct DisplayCloser {
    void operator()(Display *d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Xlib reports a request on a vanished window through the process-wide error
// handler; this one only records it. Installed around our own requests.
int g_lastError = 0;
int recordError(Display *, XErrorEvent *event)
{
    g_lastError = event->error_code;
    return 0;
}

class ErrorTrap {
public:
    explicit ErrorTrap(Display *d) : m_display(d)
    {
        XSync(m_display, False);
        g_lastError = 0;
        m_previous = XSetErrorHandler(recordError);
    }
    ~ErrorTrap()
    {
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }
    bool failed()
    {
        XSync(m_display, False);
        return g_lastError != 0;
    }

private:
    Display *m_display;
    int (*m_previous)(Display *, XErrorEvent *) = nullptr;
};

bool wmSupports(Display *d, Atom atom)
{
    const Atom supported = XInternAtom(d, "_NET_SUPPORTED", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), supported, 0, 4096, False, XA_ATOM, &type, &format, &count,
                           &after, &data) != Success || !data)
        return false;
    bool found = false;
    const Atom *atoms = reinterpret_cast<const Atom *>(data);
    for (unsigned long i = 0; i < count && !found; ++i)
        found = atoms[i] == atom;
    XFree(data);
    return found;
}

// An EWMH client message to the root window about window w.
void sendRootMessage(Display *d, Window w, Atom type, long l0, long l1 = 0, long l2 = 0)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

} // namespace

int bringWindowToFront(quint64 window, bool keepTopmost)
{
    if (window == 0)
        return 0;
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display)
        return 0;
    Display *d = display.get();
    const Window w = Window(window);

    ErrorTrap trap(d);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(d, w, &attributes) || trap.failed())
        return 0;

    const Atom wmState = XInternAtom(d, "_NET_WM_STATE", False);
    const Atom above = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
    const Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    constexpr long kRemove = 0, kAdd = 1;
    constexpr long kSourcePager = 2; // a direct user request: the WM does not apply focus-stealing rules

    XMapWindow(d, w);
    if (wmSupports(d, wmState)) {
        sendRootMessage(d, w, wmState, kAdd, long(above));
        if (!keepTopmost)
            sendRootMessage(d, w, wmState, kRemove, long(above));
    }
    XRaiseWindow(d, w);
    if (wmSupports(d, active)) {
        sendRootMessage(d, w, active, kSourcePager, CurrentTime);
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
