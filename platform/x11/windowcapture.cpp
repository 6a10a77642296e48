#include "platform/windowcapture.h"

#include "platform/x11/xconnection.h"

#include <X11/extensions/Xcomposite.h>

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
    Display *dpy = d->conn.display();
    ErrorTrap trap(dpy);
    // The named pixmap is the frame's current picture; a new one is named
    // after every resize, so ask for it on each grab.
    const Pixmap pixmap = XCompositeNameWindowPixmap(dpy, d->frame);
    Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    const Status ok = XGetGeometry(dpy, pixmap, &root, &x, &y, &width, &height, &border, &depth);
    if (!ok || trap.failed(false)) {
        // Not viewable (unmapped, minimised) or gone.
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
    x11::copyImage(image, d->masks, dst, dstWidth, dstHeight, 0, 0);
    XDestroyImage(image);
    return true;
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
    QImage scaled = image.scaledToWidth(width, Qt::FastTransformation);
    // The server leaves the fourth byte of a 24-bit visual's pixels undefined.
    for (int y = 0; y < scaled.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(scaled.scanLine(y));
        for (int x = 0; x < scaled.width(); ++x)
            line[x] |= 0xff000000u;
    }
    return scaled;
}

} // namespace plat
