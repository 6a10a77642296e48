#include "platform/windowlist.h"

#include "platform/processes.h"
#include "platform/windowtitle.h"
#include "platform/x11/xconnection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <vector>

namespace plat {

using x11::Connection;
using x11::ErrorTrap;

namespace {

Atom atom(Display *dpy, const char *name)
{
    return XInternAtom(dpy, name, False);
}

// A 32-bit list property of up to `max` values; empty when missing.
std::vector<unsigned long> cardinals(Display *dpy, Window w, Atom property, Atom type, int max)
{
    std::vector<unsigned long> values(static_cast<size_t>(max));
    values.resize(size_t(x11::windowCardinals(dpy, w, property, type, values.data(), max)));
    return values;
}

bool hasWmState(Display *dpy, Window w)
{
    const Atom wmState = atom(dpy, "WM_STATE");
    unsigned long state = 0;
    return x11::windowCardinals(dpy, w, wmState, wmState, &state, 1) == 1;
}

// A window manager holds the WM_S<screen> selection (ICCCM 2.8).
bool windowManagerRuns(Display *dpy)
{
    const QByteArray name = "WM_S" + QByteArray::number(DefaultScreen(dpy));
    return XGetSelectionOwner(dpy, atom(dpy, name.constData())) != 0;
}

// The root's children from the top down, each replaced by its client.
QList<WindowHandle> windowsFromTree(Connection *c)
{
    Display *dpy = c->display();
    QList<WindowHandle> result;
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int n = 0;
    {
        ErrorTrap trap(dpy);
        if (!XQueryTree(dpy, c->root(), &root, &parent, &children, &n) || trap.failed(false)) {
            if (children)
                XFree(children);
            return result;
        }
    }
    const bool managed = windowManagerRuns(dpy);
    // XQueryTree lists the children bottom-up.
    for (int i = int(n) - 1; i >= 0; --i) {
        const Window top = children[i];
        XWindowAttributes attrs;
        ErrorTrap trap(dpy);
        if (!XGetWindowAttributes(dpy, top, &attrs) || trap.failed(false) || attrs.override_redirect)
            continue;
        if (hasWmState(dpy, top)) {
            result.append(top);
            continue;
        }
        if (!managed) {
            if (attrs.map_state != IsUnmapped)
                result.append(top);
            continue;
        }
        // A frame of a window manager without EWMH: its client is a child.
        Window r = 0, p = 0;
        Window *inner = nullptr;
        unsigned int m = 0;
        if (XQueryTree(dpy, top, &r, &p, &inner, &m) && !trap.failed(false)) {
            for (unsigned int j = 0; j < m; ++j) {
                if (hasWmState(dpy, inner[j])) {
                    result.append(inner[j]);
                    break;
                }
            }
        }
        if (inner)
            XFree(inner);
    }
    if (children)
        XFree(children);
    return result;
}

struct TypeName {
    const char *atom;
    quint32 bit;
};
const TypeName kTypes[] = {
    {"_NET_WM_WINDOW_TYPE_NORMAL", TypeNormal},
    {"_NET_WM_WINDOW_TYPE_DIALOG", TypeDialog},
    {"_NET_WM_WINDOW_TYPE_UTILITY", TypeUtility},
    {"_NET_WM_WINDOW_TYPE_TOOLBAR", TypeToolbar},
    {"_NET_WM_WINDOW_TYPE_MENU", TypeMenu},
    {"_NET_WM_WINDOW_TYPE_SPLASH", TypeSplash},
    {"_NET_WM_WINDOW_TYPE_DOCK", TypeDock},
    {"_NET_WM_WINDOW_TYPE_DESKTOP", TypeDesktop},
    {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", TypeDropdownMenu},
    {"_NET_WM_WINDOW_TYPE_POPUP_MENU", TypePopupMenu},
    {"_NET_WM_WINDOW_TYPE_TOOLTIP", TypeTooltip},
    {"_NET_WM_WINDOW_TYPE_NOTIFICATION", TypeNotification},
    {"_NET_WM_WINDOW_TYPE_COMBO", TypeCombo},
    {"_NET_WM_WINDOW_TYPE_DND", TypeDnd},
};

quint32 windowTypes(Display *dpy, Window w)
{
    quint32 bits = 0;
    for (unsigned long type : cardinals(dpy, w, atom(dpy, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32)) {
        quint32 bit = TypeOther;
        for (const TypeName &known : kTypes) {
            if (type == atom(dpy, known.atom)) {
                bit = known.bit;
                break;
            }
        }
        bits |= bit;
    }
    return bits;
}

} // namespace

QList<WindowHandle> topLevelWindows()
{
    Connection *c = x11::threadConnection();
    if (!c)
        return {};
    Display *dpy = c->display();
    // A window manager that keeps the list: bottom-to-top, so read it backwards.
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    QList<WindowHandle> result;
    bool listed = false;
    {
        ErrorTrap trap(dpy);
        if (XGetWindowProperty(dpy, c->root(), atom(dpy, "_NET_CLIENT_LIST_STACKING"), 0, 1 << 16, False,
                               XA_WINDOW, &type, &format, &count, &after, &data)
                == Success
            && !trap.failed(false) && data && type == XA_WINDOW && format == 32) {
            listed = true;
            const long *ids = reinterpret_cast<const long *>(data);
            for (unsigned long i = count; i-- > 0;)
                result.append(WindowHandle(static_cast<unsigned long>(ids[i]) & 0xffffffffUL));
        }
    }
    if (data)
        XFree(data);
    return listed ? result : windowsFromTree(c);
}

std::optional<WindowFacts> windowFacts(WindowHandle window)
{
    Connection *c = x11::threadConnection();
    if (!c || window == 0)
        return std::nullopt;
    Display *dpy = c->display();
    const Window w = Window(window);
    XWindowAttributes attrs;
    {
        ErrorTrap trap(dpy);
        if (!XGetWindowAttributes(dpy, w, &attrs) || trap.failed(false))
            return std::nullopt;
    }
    WindowFacts facts;
    facts.window = window;
    facts.overrideRedirect = attrs.override_redirect;
    facts.viewable = attrs.map_state == IsViewable;
    facts.title = windowTitle(window);

    ErrorTrap trap(dpy);
    XClassHint hint{};
    if (XGetClassHint(dpy, w, &hint)) {
        facts.instanceName = QString::fromUtf8(hint.res_name ? hint.res_name : "");
        facts.className = QString::fromUtf8(hint.res_class ? hint.res_class : "");
        if (hint.res_name)
            XFree(hint.res_name);
        if (hint.res_class)
            XFree(hint.res_class);
    }
    Window owner = 0;
    if (XGetTransientForHint(dpy, w, &owner) && owner != c->root())
        facts.transientFor = owner;
    facts.pid = windowPid(window);
    facts.privileged = facts.pid > 0 && isProcessPrivileged(facts.pid);
    facts.types = windowTypes(dpy, w);

    const Atom wmState = atom(dpy, "WM_STATE");
    unsigned long state = 0;
    if (x11::windowCardinals(dpy, w, wmState, wmState, &state, 1) == 1) {
        facts.wmState = state == NormalState ? WmState::Normal
            : state == IconicState           ? WmState::Iconic
                                             : WmState::Withdrawn;
    }
    const Atom hidden = atom(dpy, "_NET_WM_STATE_HIDDEN");
    const Atom skipTaskbar = atom(dpy, "_NET_WM_STATE_SKIP_TASKBAR");
    const Atom above = atom(dpy, "_NET_WM_STATE_ABOVE");
    for (unsigned long s : cardinals(dpy, w, atom(dpy, "_NET_WM_STATE"), XA_ATOM, 64)) {
        facts.hidden |= s == hidden;
        facts.skipTaskbar |= s == skipTaskbar;
        facts.above |= s == above;
    }
    if (trap.failed(false)) // the window went away while it was read
        return std::nullopt;
    return facts;
}

QImage windowIcon(WindowHandle window, const QSize &wanted)
{
    Connection *c = x11::threadConnection();
    if (!c || window == 0)
        return QImage();
    Display *dpy = c->display();
    // The property holds width, height and width x height ARGB values per
    // size, one after the other. It comes from another client: every size
    // is checked against what is really there. Up to 1024 x 1024 per icon.
    constexpr long kMaxValues = 2 * 1024 * 1024;
    constexpr unsigned long kMaxSide = 1024;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    ErrorTrap trap(dpy);
    const int status = XGetWindowProperty(dpy, Window(window), atom(dpy, "_NET_WM_ICON"), 0, kMaxValues, False,
                                          XA_CARDINAL, &type, &format, &count, &after, &data);
    QImage icon;
    if (status == Success && !trap.failed(false) && data && type == XA_CARDINAL && format == 32) {
        const unsigned long *values = reinterpret_cast<const unsigned long *>(data);
        unsigned long best = count; // offset of the chosen size's header
        long bestDistance = 0;
        unsigned long bestArea = 0;
        for (unsigned long i = 0; i + 2 <= count;) {
            const unsigned long w = values[i] & 0xffffffffUL;
            const unsigned long h = values[i + 1] & 0xffffffffUL;
            if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || w * h > count - i - 2)
                break;
            const long distance = qAbs(long(w) - wanted.width()) + qAbs(long(h) - wanted.height());
            if (best == count || distance < bestDistance || (distance == bestDistance && w * h > bestArea)) {
                best = i;
                bestDistance = distance;
                bestArea = w * h;
            }
            i += 2 + w * h;
        }
        if (best < count) {
            const int w = int(values[best]);
            const int h = int(values[best + 1]);
            icon = QImage(w, h, QImage::Format_ARGB32);
            const unsigned long *pixel = values + best + 2;
            for (int y = 0; y < h && !icon.isNull(); ++y) {
                auto *line = reinterpret_cast<quint32 *>(icon.scanLine(y));
                for (int x = 0; x < w; ++x)
                    line[x] = quint32(*pixel++ & 0xffffffffUL);
            }
        }
    }
    if (data)
        XFree(data);
    return icon;
}

} // namespace plat
