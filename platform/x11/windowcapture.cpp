#include "platform/windowcapture.h"

#include "platform/x11/xconnection.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <mutex>

#include <poll.h>

#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>

namespace plat {

using x11::ErrorTrap;

namespace {

// Copies what the screen shows over a window's area (its border included
// when withBorder) into dst, clipped to the screen and to dst.
bool copyFromScreen(x11::Connection *c, Window window, bool withBorder, uchar *dst, int dstWidth, int dstHeight)
{
    if (!c || !window || !dst || dstWidth <= 0 || dstHeight <= 0)
        return false;
    Display *dpy = c->display();
    ErrorTrap trap(dpy);
    XWindowAttributes attrs, rootAttrs;
    if (!XGetWindowAttributes(dpy, window, &attrs) || trap.failed(false) || attrs.map_state != IsViewable)
        return false;
    if (!XGetWindowAttributes(dpy, c->root(), &rootAttrs))
        return false;
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(dpy, window, c->root(), 0, 0, &x, &y, &child) || trap.failed(false))
        return false;
    QRect rect(x, y, attrs.width, attrs.height);
    if (withBorder)
        rect.adjust(-attrs.border_width, -attrs.border_width, attrs.border_width, attrs.border_width);
    const QRect visible = rect.intersected(QRect(0, 0, rootAttrs.width, rootAttrs.height));
    if (visible.isEmpty())
        return true;
    XImage *image = XGetImage(dpy, c->root(), visible.x(), visible.y(), unsigned(visible.width()),
                              unsigned(visible.height()), AllPlanes, ZPixmap);
    if (!image || trap.failed(false)) {
        if (image)
            XDestroyImage(image);
        return false;
    }
    x11::copyImage(image, x11::masksOf(rootAttrs.visual), dst, dstWidth, dstHeight, visible.x() - rect.x(),
                   visible.y() - rect.y());
    XDestroyImage(image);
    return true;
}

// Copies the redirected frame's off-screen picture into dst, clipped to it.
// False when the frame is not viewable (unmapped, minimised) or gone.
bool copyFramePixmap(Display *dpy, Window frame, const x11::PixelMasks &masks, uchar *dst, int dstWidth,
                     int dstHeight)
{
    ErrorTrap trap(dpy);
    // The named pixmap is the frame's current picture; a new one is named
    // after every resize, so ask for it on each grab.
    const Pixmap pixmap = XCompositeNameWindowPixmap(dpy, frame);
    Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    const Status ok = XGetGeometry(dpy, pixmap, &root, &x, &y, &width, &height, &border, &depth);
    if (!ok || trap.failed(false)) {
        XFreePixmap(dpy, pixmap);
        trap.failed();
        return false;
    }
    const unsigned int w = qMin<unsigned int>(width, unsigned(dstWidth));
    const unsigned int h = qMin<unsigned int>(height, unsigned(dstHeight));
    XImage *image = XGetImage(dpy, pixmap, 0, 0, w, h, AllPlanes, ZPixmap);
    XFreePixmap(dpy, pixmap);
    if (!image || trap.failed(false)) {
        if (image)
            XDestroyImage(image);
        return false;
    }
    x11::copyImage(image, masks, dst, dstWidth, dstHeight, 0, 0);
    XDestroyImage(image);
    return true;
}

// The picture a grab filled in (Format_RGB32), scaled to the width.
QImage scaledPicture(const QImage &image, int width)
{
    QImage scaled = image.scaledToWidth(width, Qt::FastTransformation);
    // The server leaves the fourth byte of a 24-bit visual's pixels undefined.
    for (int y = 0; y < scaled.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(scaled.scanLine(y));
        for (int x = 0; x < scaled.width(); ++x)
            line[x] |= 0xff000000u;
    }
    return scaled;
}

} // namespace

struct WindowGrabber::Private {
    x11::Connection conn;
    Window frame = 0;
    bool redirected = false;
    x11::PixelMasks masks;
};

WindowGrabber::WindowGrabber(WindowHandle window)
    : d(std::make_unique<Private>())
{
    if (!d->conn.isOpen() || window == 0)
        return;
    Display *dpy = d->conn.display();
    d->frame = x11::topLevelWindow(dpy, Window(window));
    if (!d->frame || d->frame == d->conn.root())
        return;
    XWindowAttributes attrs;
    ErrorTrap trap(dpy);
    if (XGetWindowAttributes(dpy, d->frame, &attrs) && !trap.failed(false))
        d->masks = x11::masksOf(attrs.visual);
    if (d->conn.hasComposite()) {
        // Automatic redirection keeps the frame's picture in its own pixmap
        // while the server still shows it as before. Refused when another
        // client redirected it by hand; a compositing manager that did so
        // keeps such a pixmap anyway.
        ErrorTrap redirect(dpy);
        XCompositeRedirectWindow(dpy, d->frame, CompositeRedirectAutomatic);
        d->redirected = !redirect.failed();
    }
}

WindowGrabber::~WindowGrabber()
{
    if (d->redirected) {
        ErrorTrap trap(d->conn.display());
        XCompositeUnredirectWindow(d->conn.display(), d->frame, CompositeRedirectAutomatic);
        trap.failed();
    }
}

WindowHandle WindowGrabber::frame() const
{
    return d->frame;
}

bool WindowGrabber::grabComposited(uchar *dst, int dstWidth, int dstHeight)
{
    if (!d->frame || !d->conn.hasComposite() || d->frame == d->conn.root() || !dst)
        return false;
    return copyFramePixmap(d->conn.display(), d->frame, d->masks, dst, dstWidth, dstHeight);
}

bool WindowGrabber::grabOnScreen(uchar *dst, int dstWidth, int dstHeight)
{
    if (!d->frame)
        return false;
    return copyFromScreen(&d->conn, d->frame, true, dst, dstWidth, dstHeight);
}

bool copyWindowPixels(WindowHandle window, uchar *dst, int dstWidth, int dstHeight)
{
    return copyFromScreen(x11::threadConnection(), Window(window), false, dst, dstWidth, dstHeight);
}

QImage grabWindowScaled(WindowHandle window, int width)
{
    const QRect outer = windowRect(window);
    if (outer.isEmpty() || width <= 0)
        return QImage();
    QImage image(outer.size(), QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    image.fill(Qt::black);
    // Format_RGB32 is one little-endian 0xffRRGGBB per pixel: BGRA bytes.
    WindowGrabber grabber(window);
    if (!grabber.grabComposited(image.bits(), image.width(), image.height()))
        return QImage();
    return scaledPicture(image, width);
}

namespace {

// How long a window's first picture waits for its client to repaint after
// the redirection, at most; and how long the picture must have stayed
// unchanged (a client may draw in several steps, the server's background
// first).
constexpr int kRepaintWaitMs = 300;
constexpr int kRepaintQuietMs = 20;

} // namespace

struct WindowThumbnails::Private {
    struct Frame {
        x11::PixelMasks masks;
        bool redirectedHere = false; // refused when another client redirected it by hand
        QSet<WindowHandle> windows;  // the windows asked for that live in this frame
    };

    mutable std::mutex mutex;
    std::unique_ptr<x11::Connection> conn;
    QHash<Window, Frame> frames;

    void unredirect(Window frame, const Frame &f)
    {
        if (!f.redirectedHere)
            return;
        ErrorTrap trap(conn->display());
        XCompositeUnredirectWindow(conn->display(), frame, CompositeRedirectAutomatic);
        trap.failed(false); // the frame may be gone, and the redirection with it
    }

    // Waits until the frame's picture changed and then stayed unchanged a
    // moment, or the wait is over.
    void waitForRepaint(Window frame)
    {
        if (!conn->hasDamage())
            return;
        Display *dpy = conn->display();
        ErrorTrap trap(dpy);
        const Damage damage = XDamageCreate(dpy, frame, XDamageReportNonEmpty);
        if (trap.failed())
            return;
        QElapsedTimer clock;
        clock.start();
        qint64 lastChange = -1;
        for (;;) {
            while (XPending(dpy) > 0) {
                XEvent event;
                XNextEvent(dpy, &event);
                if (event.type == conn->damageEventBase() + XDamageNotify
                    && reinterpret_cast<XDamageNotifyEvent *>(&event)->damage == damage) {
                    lastChange = clock.elapsed();
                    XDamageSubtract(dpy, damage, None, None);
                }
            }
            const qint64 now = clock.elapsed();
            if (now >= kRepaintWaitMs || (lastChange >= 0 && now - lastChange >= kRepaintQuietMs))
                break;
            const qint64 until = lastChange >= 0 ? qMin<qint64>(lastChange + kRepaintQuietMs, kRepaintWaitMs)
                                                 : kRepaintWaitMs;
            pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
            ::poll(&fd, 1, int(qMax<qint64>(1, until - now)));
        }
        XDamageDestroy(dpy, damage);
        trap.failed();
    }
};

WindowThumbnails::WindowThumbnails()
    : d(std::make_unique<Private>())
{
}

WindowThumbnails::~WindowThumbnails()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (!d->conn || !d->conn->isOpen())
        return;
    for (auto it = d->frames.cbegin(); it != d->frames.cend(); ++it)
        d->unredirect(it.key(), it.value());
    XSync(d->conn->display(), False);
}

QImage WindowThumbnails::grabScaled(WindowHandle window, int width)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (window == 0 || width <= 0)
        return QImage();
    if (!d->conn)
        d->conn = std::make_unique<x11::Connection>();
    if (!d->conn->isOpen() || !d->conn->hasComposite())
        return QImage();
    Display *dpy = d->conn->display();
    const Window frame = x11::topLevelWindow(dpy, Window(window));
    if (!frame || frame == d->conn->root())
        return QImage();
    auto it = d->frames.find(frame);
    if (it == d->frames.end()) {
        Private::Frame f;
        ErrorTrap trap(dpy);
        XWindowAttributes attrs;
        if (!XGetWindowAttributes(dpy, frame, &attrs) || trap.failed(false))
            return QImage();
        f.masks = x11::masksOf(attrs.visual);
        // Automatic redirection keeps the frame's picture in its own pixmap
        // while the server still shows it as before. Refused when another
        // client redirected it by hand; a compositing manager that did so
        // keeps such a pixmap anyway.
        ErrorTrap redirect(dpy);
        XCompositeRedirectWindow(dpy, frame, CompositeRedirectAutomatic);
        f.redirectedHere = !redirect.failed();
        it = d->frames.insert(frame, f);
        // The new pixmap starts as a copy of what the screen showed there;
        // the client repaints into it now. (An unmapped frame has none.)
        if (f.redirectedHere && attrs.map_state == IsViewable)
            d->waitForRepaint(frame);
    }
    it->windows.insert(window);

    Window root = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    {
        ErrorTrap trap(dpy);
        if (!XGetGeometry(dpy, frame, &root, &x, &y, &w, &h, &border, &depth) || trap.failed(false))
            return QImage();
    }
    // The frame's picture includes its border.
    QImage image(int(w + 2 * border), int(h + 2 * border), QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    image.fill(Qt::black);
    if (!copyFramePixmap(dpy, frame, it->masks, image.bits(), image.width(), image.height()))
        return QImage();
    return scaledPicture(image, width);
}

void WindowThumbnails::keepOnly(const QList<WindowHandle> &windows)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (!d->conn || !d->conn->isOpen())
        return;
    const QSet<WindowHandle> kept(windows.cbegin(), windows.cend());
    for (auto it = d->frames.begin(); it != d->frames.end();) {
        if (it->windows.intersects(kept)) {
            ++it;
            continue;
        }
        d->unredirect(it.key(), it.value());
        it = d->frames.erase(it);
    }
    XFlush(d->conn->display());
}

int WindowThumbnails::redirectedCount() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    int n = 0;
    for (const Private::Frame &f : d->frames)
        n += f.redirectedHere ? 1 : 0;
    return n;
}

} // namespace plat
