#include <QSocketNotifier>
#include <QX11Info>
#include <QtDebug>

#include "platform/windowshape.h"

#include "platform/x11/xconnection.h"

#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace plat {

namespace {

// The application's own connection when this is its GUI thread on X11
// (Qt's Xlib display shares Qt's xcb connection, so a shape request goes
// out after the request that created the window); the thread's connection
// otherwise.
Display *shapeDisplay()
{
    if (QX11Info::isPlatformX11()) {
        if (Display *qtDisplay = QX11Info::display())
            return qtDisplay;
    }
    x11::Connection *c = x11::threadConnection();
    return c ? c->display() : nullptr;
}

bool hasShape11(Display *dpy)
{
    int event = 0, error = 0, major = 0, minor = 0;
    return dpy && XShapeQueryExtension(dpy, &event, &error) && XShapeQueryVersion(dpy, &major, &minor)
           && (major > 1 || (major == 1 && minor >= 1));
}

int shapeKind(ShapeKind kind)
{
    return kind == ShapeKind::Input ? ShapeInput : ShapeBounding;
}

Atom compositorSelection(Display *dpy)
{
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(dpy));
    return XInternAtom(dpy, name.constData(), False);
}

} // namespace

bool hasWindowShapes()
{
    return hasShape11(shapeDisplay());
}

bool setWindowShape(WindowHandle window, ShapeKind kind, const QVector<QRect> &rects)
{
    Display *dpy = shapeDisplay();
    if (!window || !hasShape11(dpy))
        return false;
    std::vector<XRectangle> xrects;
    xrects.reserve(size_t(rects.size()));
    for (const QRect &r : rects) {
        if (r.isEmpty())
            continue;
        xrects.push_back(XRectangle{short(r.x()), short(r.y()), ushort(r.width()), ushort(r.height())});
    }
    XShapeCombineRectangles(dpy, Window(window), shapeKind(kind), 0, 0, xrects.data(), int(xrects.size()), ShapeSet,
                            Unsorted);
    XFlush(dpy);
    return true;
}

bool clearWindowShape(WindowHandle window, ShapeKind kind)
{
    Display *dpy = shapeDisplay();
    if (!window || !hasShape11(dpy))
        return false;
    XShapeCombineMask(dpy, Window(window), shapeKind(kind), 0, 0, None, ShapeSet);
    XFlush(dpy);
    return true;
}

QVector<QRect> windowShape(WindowHandle window, ShapeKind kind)
{
    QVector<QRect> rects;
    // Read on the thread's own connection: a reply on Qt's would be taken
    // out of its queue behind its back.
    x11::Connection *c = x11::threadConnection();
    if (!c || !window || !hasShape11(c->display()))
        return rects;
    Display *dpy = c->display();
    // What was sent on Qt's connection is there before this is asked.
    if (xcb_connection_t *qt = QX11Info::isPlatformX11() ? QX11Info::connection() : nullptr)
        free(xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr));
    x11::ErrorTrap trap(dpy);
    int count = 0, ordering = 0;
    XRectangle *list = XShapeGetRectangles(dpy, Window(window), shapeKind(kind), &count, &ordering);
    if (trap.failed(false)) {
        if (list)
            XFree(list);
        return rects;
    }
    for (int i = 0; i < count; ++i)
        rects << QRect(list[i].x, list[i].y, list[i].width, list[i].height);
    if (list)
        XFree(list);
    return rects;
}

bool compositorRunning()
{
    x11::Connection *c = x11::threadConnection();
    if (!c)
        return false;
    Display *dpy = c->display();
    return XGetSelectionOwner(dpy, compositorSelection(dpy)) != None;
}

// ---- CompositorWatch ----

struct CompositorWatch::Private {
    std::unique_ptr<x11::Connection> connection;
    std::unique_ptr<QSocketNotifier> notifier;
    Atom selection = None;
    int fixesEventBase = 0;
    bool running = false;
};

CompositorWatch::CompositorWatch(QObject *parent) : QObject(parent), d(std::make_unique<Private>())
{
    auto connection = std::make_unique<x11::Connection>();
    int error = 0;
    if (!connection->isOpen() || !connection->hasFixes()
        || !XFixesQueryExtension(connection->display(), &d->fixesEventBase, &error))
        return;
    Display *dpy = connection->display();
    d->selection = compositorSelection(dpy);
    // Told of every change of owner: a compositor taking the selection, and
    // one that quits or dies (its window or its connection gone).
    XFixesSelectSelectionInput(dpy, connection->root(), d->selection,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask
                                   | XFixesSelectionClientCloseNotifyMask);
    d->running = XGetSelectionOwner(dpy, d->selection) != None;
    d->notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(dpy), QSocketNotifier::Read);
    connect(d->notifier.get(), &QSocketNotifier::activated, this, &CompositorWatch::readEvents);
    d->connection = std::move(connection);
    // The reply above may have brought events into Xlib's queue already,
    // where the socket no longer announces them.
    readEvents();
}

CompositorWatch::~CompositorWatch() = default;

bool CompositorWatch::isWatching() const
{
    return d->connection != nullptr;
}

bool CompositorWatch::running() const
{
    return d->running;
}

void CompositorWatch::readEvents()
{
    if (!d->connection)
        return;
    Display *dpy = d->connection->display();
    for (;;) {
        bool changed = false;
        while (XPending(dpy) > 0) {
            XEvent event;
            XNextEvent(dpy, &event);
            if (event.type == d->fixesEventBase + XFixesSelectionNotify)
                changed = true;
        }
        if (!changed)
            return;
        // The owner as it is now: several changes may have come at once.
        // Its reply may bring further events along, so the queue is read
        // again.
        const bool running = XGetSelectionOwner(dpy, d->selection) != None;
        if (running != d->running) {
            d->running = running;
            emit runningChanged(running);
        }
    }
}

} // namespace plat
