/*
 * Draws predictable pixels, windows and a pointer shape on an X server through a private Xlib
 * connection. Pictures are computed on the client by pattern(), uploaded as pixmaps and installed
 * as window backgrounds, so the server repaints them by itself after an expose. Xlib queues
 * requests, so the drawing and window calls end with XSync, and the server has processed them when
 * the call returns. The pointer calls go further and poll until the server reports the new state.
 * Apart from isOpen() and pattern(), the methods need an open connection and do not check for one.
 */
#include "xpainter.h"

#include <QElapsedTimer>
#include <QThread>

#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

namespace testenv {

// The connection and what belongs to it. dpy stays null when the display could not be opened, and
// cursor is 0 until setRootCursor() has made one.
struct XPainter::Private {
    Display *dpy = nullptr;
    Window root = 0;
    int screen = 0;
    Cursor cursor = 0;

    // Builds the picture in client memory and copies it into a new server pixmap of the root's
    // depth. The caller owns the pixmap and must free it. Width and height must be above zero, as
    // X has no empty pixmaps.
    Pixmap patternPixmap(int width, int height, int seed, bool solid, quint32 rgb)
    {
        const Pixmap pixmap = XCreatePixmap(dpy, root, unsigned(width), unsigned(height),
                                            unsigned(DefaultDepth(dpy, screen)));
        std::vector<quint32> pixels(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[size_t(y) * width + x] = solid ? rgb : pattern(x, y, seed);
        // Rows are 32-bit pixels without padding, hence a pad of 32 and width * 4 bytes per line,
        // matching the vector exactly.
        XImage *image = XCreateImage(dpy, DefaultVisual(dpy, screen), unsigned(DefaultDepth(dpy, screen)), ZPixmap, 0,
                                     reinterpret_cast<char *>(pixels.data()), unsigned(width), unsigned(height), 32,
                                     width * 4);
        // Describes how a 0x00RRGGBB value lies in memory on a little-endian host: blue first.
        image->byte_order = LSBFirst;
        GC gc = XCreateGC(dpy, pixmap, 0, nullptr);
        XPutImage(dpy, pixmap, gc, image, 0, 0, 0, 0, unsigned(width), unsigned(height));
        XFreeGC(dpy, gc);
        // XDestroyImage would free the data as well, but the vector owns it, so the pointer is
        // detached first.
        image->data = nullptr;
        XDestroyImage(image);
        return pixmap;
    }

    // Shared by the patterned and the solid windows. Override-redirect keeps a window manager from
    // framing or moving the window, so it appears exactly at geom. A parent of 0 means the root
    // window.
    quint64 create(const QRect &geom, int seed, bool solid, quint32 rgb, quint64 parent)
    {
        const Pixmap background = patternPixmap(geom.width(), geom.height(), seed, solid, rgb);
        XSetWindowAttributes attrs;
        attrs.override_redirect = True;
        attrs.background_pixmap = background;
        const Window w = XCreateWindow(dpy, parent ? Window(parent) : root, geom.x(), geom.y(), unsigned(geom.width()),
                                       unsigned(geom.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWOverrideRedirect | CWBackPixmap, &attrs);
        // The server keeps the pixmap alive as long as the window uses it, so our id can go right
        // away.
        XFreePixmap(dpy, background);
        XMapRaised(dpy, w);
        XSync(dpy, False);
        return w;
    }
};

// An empty name becomes a null pointer, which makes Xlib use DISPLAY. On failure the object is
// still constructed, so callers check isOpen() before using it.
XPainter::XPainter(const QString &display)
    : d(std::make_unique<Private>())
{
    d->dpy = XOpenDisplay(display.isEmpty() ? nullptr : display.toLocal8Bit().constData());
    if (!d->dpy)
        return;
    d->screen = DefaultScreen(d->dpy);
    d->root = RootWindow(d->dpy, d->screen);
}

XPainter::~XPainter()
{
    if (!d->dpy)
        return;
    // Gives the root its default pointer back before the cursor is freed.
    if (d->cursor) {
        XUndefineCursor(d->dpy, d->root);
        XFreeCursor(d->dpy, d->cursor);
    }
    // By default the server also destroys the windows made through this connection, so they need
    // no cleanup of their own.
    XCloseDisplay(d->dpy);
}

bool XPainter::isOpen() const
{
    return d->dpy != nullptr;
}

QSize XPainter::screenSize() const
{
    // Asks the server each time, because the size Xlib stored when connecting does not follow a
    // later RandR change.
    XWindowAttributes attrs;
    XGetWindowAttributes(d->dpy, d->root, &attrs);
    return QSize(attrs.width, attrs.height);
}

// Red follows x and green follows y; the factors 7 and 5 are odd, so neither repeats within 256
// pixels and a shifted capture shows up. For x 10, y 20, seed 1: red 70 + 13 = 0x53, green 100 +
// 29 = 0x81, blue (10 ^ 20) + 53 = 0x53, giving 0x538153.
quint32 XPainter::pattern(int x, int y, int seed)
{
    const quint32 r = quint32(x * 7 + seed * 13) & 0xff;
    const quint32 g = quint32(y * 5 + seed * 29) & 0xff;
    const quint32 b = quint32((x ^ y) + seed * 53) & 0xff;
    return (r << 16) | (g << 8) | b;
}

void XPainter::paintRoot(int seed)
{
    const QSize size = screenSize();
    const Pixmap background = d->patternPixmap(size.width(), size.height(), seed, false, 0);
    XSetWindowBackgroundPixmap(d->dpy, d->root, background);
    XFreePixmap(d->dpy, background);
    // Setting a background changes nothing on screen by itself; clearing paints it.
    XClearWindow(d->dpy, d->root);
    XSync(d->dpy, False);
}

void XPainter::fillRoot(quint32 rgb)
{
    // The colour is used directly as a pixel value, which fits a TrueColor visual laid out as
    // 0x00RRGGBB.
    XSetWindowBackground(d->dpy, d->root, rgb);
    XClearWindow(d->dpy, d->root);
    XSync(d->dpy, False);
}

void XPainter::fillRootRect(const QRect &rect, quint32 rgb)
{
    XGCValues values;
    values.foreground = rgb;
    // Without IncludeInferiors the server would clip the drawing wherever child windows cover the
    // root. Being drawn and not a background, the rectangle is lost when its area is next cleared
    // or exposed.
    values.subwindow_mode = IncludeInferiors;
    GC gc = XCreateGC(d->dpy, d->root, GCForeground | GCSubwindowMode, &values);
    XFillRectangle(d->dpy, d->root, gc, rect.x(), rect.y(), unsigned(rect.width()), unsigned(rect.height()));
    XFreeGC(d->dpy, gc);
    XSync(d->dpy, False);
}

quint64 XPainter::createWindow(const QRect &geom, int seed, quint64 parent)
{
    return d->create(geom, seed, false, 0, parent);
}

quint64 XPainter::createSolidWindow(const QRect &geom, quint32 rgb, quint64 parent)
{
    return d->create(geom, 0, true, rgb, parent);
}

// Unlike create(), it leaves override-redirect off, so a window manager can take the window over.
quint64 XPainter::createAppWindow(const QRect &geom, quint32 rgb, const QString &title)
{
    XSetWindowAttributes attrs{};
    attrs.background_pixel = rgb;
    const Window w = XCreateWindow(d->dpy, d->root, geom.x(), geom.y(), unsigned(geom.width()),
                                   unsigned(geom.height()), 0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel,
                                   &attrs);
    XSizeHints hints{};
    // Marks position and size as chosen by the user, which window managers generally respect more
    // than a program's own wish.
    hints.flags = USPosition | USSize;
    hints.x = geom.x();
    hints.y = geom.y();
    hints.width = geom.width();
    hints.height = geom.height();
    XSetWMNormalHints(d->dpy, w, &hints);
    // The property length is counted in bytes, so the encoded size is passed and not the number of
    // characters. Hints and title are set before mapping so that a window manager finds them when
    // it first sees the window.
    const QByteArray utf8 = title.toUtf8();
    XChangeProperty(d->dpy, w, XInternAtom(d->dpy, "_NET_WM_NAME", False), XInternAtom(d->dpy, "UTF8_STRING", False),
                    8, PropModeReplace, reinterpret_cast<const unsigned char *>(utf8.constData()), utf8.size());
    XMapRaised(d->dpy, w);
    XSync(d->dpy, False);
    return w;
}

void XPainter::destroyWindow(quint64 window)
{
    XDestroyWindow(d->dpy, Window(window));
    XSync(d->dpy, False);
}

void XPainter::raiseWindow(quint64 window)
{
    XRaiseWindow(d->dpy, Window(window));
    XSync(d->dpy, False);
}

void XPainter::unmapWindow(quint64 window)
{
    XUnmapWindow(d->dpy, Window(window));
    XSync(d->dpy, False);
}

// The background pixmap keeps its original size, so a patterned window that grows repeats its
// picture from the top-left corner. The geometry of a managed window may first pass through its
// window manager.
void XPainter::moveResizeWindow(quint64 window, const QRect &geom)
{
    XMoveResizeWindow(d->dpy, Window(window), geom.x(), geom.y(), unsigned(geom.width()), unsigned(geom.height()));
    XSync(d->dpy, False);
}

void XPainter::setCardinals(quint64 window, const char *property, const char *type, const quint64 *values, int count)
{
    // Xlib expects format-32 items as C longs, whatever their width, and sends 32 bits of each, so
    // the values are copied over. count is the number of items, not bytes.
    std::vector<long> longs(values, values + count);
    XChangeProperty(d->dpy, Window(window), XInternAtom(d->dpy, property, False), XInternAtom(d->dpy, type, False),
                    32, PropModeReplace, reinterpret_cast<const unsigned char *>(longs.data()), count);
    XSync(d->dpy, False);
}

// Polls every 5 ms for up to 2 s. The server keeps the pointer on the screen, so a position
// outside it is never reached and gives false.
bool XPainter::movePointer(const QPoint &pos)
{
    XTestFakeMotionEvent(d->dpy, d->screen, pos.x(), pos.y(), CurrentTime);
    XSync(d->dpy, False);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2000) {
        Window rootReturn = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned int mask = 0;
        XQueryPointer(d->dpy, d->root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask);
        if (QPoint(rx, ry) == pos)
            return true;
        QThread::msleep(5);
    }
    return false;
}

// The hot spot must lie inside the size x size square, or the server refuses the cursor. With an
// odd size the middle column takes the right colour.
bool XPainter::setRootCursor(int size, quint32 leftRgb, quint32 rightRgb, const QPoint &hot)
{
    // A two-colour cursor: source bits pick the foreground (left half) or
    // background colour (right half), the mask makes every pixel opaque.
    const int bytesPerRow = (size + 7) / 8;
    std::vector<char> source(size_t(bytesPerRow) * size, 0), mask(size_t(bytesPerRow) * size, char(0xff));
    // X bitmaps store the leftmost pixel in the lowest bit: x = 9 is bit 1 of the row's second
    // byte. Rows are padded to whole bytes, so a size of 20 takes 3 bytes.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size / 2; ++x)
            source[size_t(y) * bytesPerRow + x / 8] |= char(1 << (x % 8));
    const Pixmap src = XCreateBitmapFromData(d->dpy, d->root, source.data(), unsigned(size), unsigned(size));
    const Pixmap msk = XCreateBitmapFromData(d->dpy, d->root, mask.data(), unsigned(size), unsigned(size));
    auto colour = [](quint32 rgb) {
        XColor c{};
        // X colours have 16 bits per channel; times 257 spreads 8 bits over the full range, so
        // 0xff becomes 0xffff and 0x80 becomes 0x8080.
        c.red = ushort(((rgb >> 16) & 0xff) * 257);
        c.green = ushort(((rgb >> 8) & 0xff) * 257);
        c.blue = ushort((rgb & 0xff) * 257);
        c.flags = DoRed | DoGreen | DoBlue;
        return c;
    };
    XColor fg = colour(leftRgb), bg = colour(rightRgb);
    const Cursor cursor = XCreatePixmapCursor(d->dpy, src, msk, &fg, &bg, unsigned(hot.x()), unsigned(hot.y()));
    XFreePixmap(d->dpy, src);
    XFreePixmap(d->dpy, msk);
    XDefineCursor(d->dpy, d->root, cursor);
    // The old cursor is freed only after the new one is in place; the new one is kept for the next
    // call and the destructor.
    if (d->cursor)
        XFreeCursor(d->dpy, d->cursor);
    d->cursor = cursor;
    XSync(d->dpy, False);

    int eventBase = 0, errorBase = 0;
    if (!XFixesQueryExtension(d->dpy, &eventBase, &errorBase))
        return false;
    int major = 5, minor = 0;
    // XFixes requires the client to announce its version before it makes other requests.
    XFixesQueryVersion(d->dpy, &major, &minor);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2000) {
        // Returns the pointer shape shown at this moment, so the pointer has to be over the root
        // or a window without a cursor of its own; otherwise this times out with false. Size and
        // hot spot are compared, not colours.
        XFixesCursorImage *image = XFixesGetCursorImage(d->dpy);
        const bool shown = image && image->width == size && image->height == size && image->xhot == hot.x()
            && image->yhot == hot.y();
        if (image)
            XFree(image);
        if (shown)
            return true;
        QThread::msleep(5);
    }
    return false;
}

void XPainter::sync()
{
    XSync(d->dpy, False);
}

} // namespace testenv
