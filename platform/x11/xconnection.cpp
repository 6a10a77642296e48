#include <QMutex>
#include <QSet>
#include <QtDebug>

#include "platform/x11/xconnection.h"

#include <X11/Xatom.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>

#include <atomic>

namespace plat::x11 {

namespace {

// Errors raised on this thread while a trap is set.
thread_local int t_trapDepth = 0;
thread_local int t_trappedError = 0;

std::atomic<XErrorHandler> g_previousHandler{nullptr};

// The displays this layer opened. Never destroyed: a worker thread's own
// connection closes when the thread ends, which may be while the process is
// already running its exit handlers.
struct OwnDisplays {
    QMutex mutex;
    QSet<Display *> displays;
};
OwnDisplays &ownDisplays()
{
    static OwnDisplays *own = new OwnDisplays;
    return *own;
}

bool isOwnDisplay(Display *dpy)
{
    OwnDisplays &own = ownDisplays();
    QMutexLocker lock(&own.mutex);
    return own.displays.contains(dpy);
}

int errorHandler(Display *dpy, XErrorEvent *event)
{
    if (t_trapDepth > 0) {
        if (t_trappedError == 0)
            t_trappedError = event->error_code;
        return 0;
    }
    if (isOwnDisplay(dpy)) {
        // A request of ours that nobody waited for: never fatal.
        qWarning("plat::x11: X error %d (request %d.%d)", int(event->error_code),
                 int(event->request_code), int(event->minor_code));
        return 0;
    }
    // Somebody else's connection (Qt's): keep whatever handled it before.
    const XErrorHandler previous = g_previousHandler.load();
    return previous ? previous(dpy, event) : 0;
}

// Qt installs its own handler when the GUI starts; make sure ours is the
// one in place whenever this layer is about to make requests.
void installErrorHandler()
{
    const XErrorHandler before = XSetErrorHandler(errorHandler);
    if (before && before != errorHandler)
        g_previousHandler.store(before);
}

} // namespace

Connection::Connection(const char *displayName)
{
    installErrorHandler();
    m_dpy = XOpenDisplay(displayName);
    if (!m_dpy)
        return;
    {
        OwnDisplays &own = ownDisplays();
        QMutexLocker lock(&own.mutex);
        own.displays.insert(m_dpy);
    }
    m_root = DefaultRootWindow(m_dpy);

    int major = 0, minor = 0, base = 0, error = 0;
    Bool pixmaps = False;
    m_hasShm = XShmQueryVersion(m_dpy, &major, &minor, &pixmaps);

    if (XFixesQueryExtension(m_dpy, &base, &error)) {
        major = 5;
        minor = 0;
        m_hasFixes = XFixesQueryVersion(m_dpy, &major, &minor) && major >= 2;
    }
    if (XDamageQueryExtension(m_dpy, &m_damageEventBase, &error)) {
        major = 1;
        minor = 1;
        m_hasDamage = XDamageQueryVersion(m_dpy, &major, &minor) != 0;
    }
    if (XCompositeQueryExtension(m_dpy, &base, &error)) {
        major = 0;
        minor = 4;
        m_hasComposite = XCompositeQueryVersion(m_dpy, &major, &minor) && (major > 0 || minor >= 2);
    }
    if (XRRQueryExtension(m_dpy, &m_randrEventBase, &error)) {
        major = 1;
        minor = 5;
        if (XRRQueryVersion(m_dpy, &major, &minor)) {
            m_hasRandr = true;
            m_hasRandrMonitors = major > 1 || (major == 1 && minor >= 5);
        }
    }
}

Connection::~Connection()
{
    if (!m_dpy)
        return;
    XCloseDisplay(m_dpy);
    OwnDisplays &own = ownDisplays();
    QMutexLocker lock(&own.mutex);
    own.displays.remove(m_dpy);
}

namespace {

struct ThreadSlot {
    std::unique_ptr<Connection> connection;
    bool tried = false;
};
thread_local ThreadSlot t_slot;

} // namespace

Connection *threadConnection()
{
    if (!t_slot.tried) {
        t_slot.tried = true;
        auto c = std::make_unique<Connection>();
        if (c->isOpen())
            t_slot.connection = std::move(c);
    }
    return t_slot.connection.get();
}

void closeThreadConnection()
{
    t_slot.connection.reset();
    t_slot.tried = false;
}

ErrorTrap::ErrorTrap(Display *dpy)
    : m_dpy(dpy)
    , m_savedError(t_trappedError)
{
    installErrorHandler();
    ++t_trapDepth;
    t_trappedError = 0;
}

ErrorTrap::~ErrorTrap()
{
    --t_trapDepth;
    if (t_trapDepth > 0 && t_trappedError == 0)
        t_trappedError = m_savedError;
    else if (t_trapDepth == 0)
        t_trappedError = 0;
}

bool ErrorTrap::failed(bool sync)
{
    if (sync && m_dpy)
        XSync(m_dpy, False);
    return t_trappedError != 0;
}

int ErrorTrap::errorCode() const
{
    return t_trappedError;
}

QList<MonitorInfo> rootMonitors(Connection *c, bool withNames)
{
    QList<MonitorInfo> result;
    if (!c)
        return result;
    Display *dpy = c->display();
    if (c->hasRandrMonitors()) {
        ErrorTrap trap(dpy);
        int n = 0;
        XRRMonitorInfo *list = XRRGetMonitors(dpy, c->root(), True, &n);
        if (list && !trap.failed(false)) {
            for (int i = 0; i < n; ++i) {
                MonitorInfo m;
                if (withNames) {
                    if (char *name = XGetAtomName(dpy, list[i].name)) {
                        m.name = QString::fromUtf8(name);
                        XFree(name);
                    }
                }
                m.geom = QRect(list[i].x, list[i].y, list[i].width, list[i].height);
                m.primary = list[i].primary;
                result.append(m);
            }
        }
        if (list)
            XRRFreeMonitors(list);
    }
    if (result.isEmpty()) {
        // No RandR 1.5, or a server that reports no monitor: the whole screen.
        XWindowAttributes attrs;
        if (!XGetWindowAttributes(dpy, c->root(), &attrs))
            return result;
        MonitorInfo m;
        m.name = QStringLiteral("screen");
        m.geom = QRect(0, 0, attrs.width, attrs.height);
        m.primary = true;
        result.append(m);
        return result;
    }
    int primary = 0;
    for (int i = 0; i < result.size(); ++i) {
        if (result.at(i).primary) {
            primary = i;
            break;
        }
    }
    for (int i = 0; i < result.size(); ++i)
        result[i].primary = (i == primary);
    if (primary != 0)
        result.move(primary, 0);
    return result;
}

QPoint primaryOrigin(Connection *c)
{
    const QList<MonitorInfo> list = rootMonitors(c, false);
    return list.isEmpty() ? QPoint() : list.first().geom.topLeft();
}

int windowCardinals(Display *dpy, Window w, Atom property, Atom type, unsigned long *values, int max)
{
    ErrorTrap trap(dpy);
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    const int status = XGetWindowProperty(dpy, w, property, 0, max, False, type, &actualType,
                                          &actualFormat, &count, &after, &data);
    int n = 0;
    if (status == Success && !trap.failed(false) && data && actualFormat == 32 && actualType == type) {
        // Format-32 properties come back as longs, whatever their size.
        const long *longs = reinterpret_cast<const long *>(data);
        n = int(qMin<unsigned long>(count, max));
        for (int i = 0; i < n; ++i)
            values[i] = static_cast<unsigned long>(longs[i]) & 0xffffffffUL;
    }
    if (data)
        XFree(data);
    return n;
}

} // namespace plat::x11

namespace plat::x11 {

Window topLevelWindow(Display *dpy, Window window)
{
    Window current = window;
    for (int depth = 0; depth < 64; ++depth) {
        Window root = 0, parent = 0;
        Window *children = nullptr;
        unsigned int n = 0;
        ErrorTrap trap(dpy);
        const Status ok = XQueryTree(dpy, current, &root, &parent, &children, &n);
        if (children)
            XFree(children);
        if (!ok || trap.failed(false))
            return 0;
        if (current == root)
            return root;
        if (parent == root || parent == 0)
            return current;
        current = parent;
    }
    return current;
}

bool readCursor(Connection *c, const QPoint &origin, CursorImage *cursor)
{
    if (!c || !c->hasFixes() || !cursor)
        return false;
    XFixesCursorImage *xc = XFixesGetCursorImage(c->display());
    if (!xc)
        return false;
    cursor->pos = QPoint(xc->x, xc->y) - origin;
    cursor->hot = QPoint(xc->xhot, xc->yhot);
    cursor->visible = true;
    const bool changed = cursor->image.isNull() || cursor->serial != xc->cursor_serial
        || cursor->image.width() != xc->width || cursor->image.height() != xc->height;
    if (changed) {
        cursor->serial = xc->cursor_serial;
        QImage image(xc->width, xc->height, QImage::Format_ARGB32);
        if (!image.isNull()) {
            // The pixels come as one premultiplied ARGB value per long.
            const unsigned long *src = xc->pixels;
            for (int y = 0; y < image.height(); ++y) {
                auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    line[x] = unpremultiplied(quint32(*src++ & 0xffffffffUL));
            }
        }
        cursor->image = image;
    }
    XFree(xc);
    return !cursor->image.isNull();
}

PixelMasks masksOf(const Visual *visual)
{
    PixelMasks m;
    if (visual && visual->red_mask && visual->green_mask && visual->blue_mask) {
        m.red = visual->red_mask;
        m.green = visual->green_mask;
        m.blue = visual->blue_mask;
    }
    return m;
}

bool isBgra(const XImage *image, const PixelMasks &masks)
{
    return image->bits_per_pixel == 32 && image->byte_order == LSBFirst && masks.red == 0xff0000
        && masks.green == 0x00ff00 && masks.blue == 0x0000ff;
}

namespace {

// Scales the bits of one channel under its mask to 0..255.
inline uchar channel(unsigned long pixel, unsigned long mask)
{
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const unsigned long max = mask >> shift;
    const unsigned long value = (pixel & mask) >> shift;
    return uchar(max == 255 ? value : (value * 255 + max / 2) / max);
}

} // namespace

void copyImage(const XImage *image, const PixelMasks &masks, uchar *dst, int dstWidth, int dstHeight, int x, int y)
{
    const QRect target = QRect(x, y, image->width, image->height).intersected(QRect(0, 0, dstWidth, dstHeight));
    if (target.isEmpty())
        return;
    const int sx = target.x() - x;
    const int sy = target.y() - y;
    const int stride = dstWidth * 4;
    if (isBgra(image, masks)) {
        for (int row = 0; row < target.height(); ++row) {
            const char *from = image->data + qint64(sy + row) * image->bytes_per_line + sx * 4;
            memcpy(dst + qint64(target.y() + row) * stride + target.x() * 4, from, size_t(target.width()) * 4);
        }
        return;
    }
    // Any other visual: the slow, general way (never the case on a 24- or
    // 32-bit TrueColor screen).
    XImage *img = const_cast<XImage *>(image);
    for (int row = 0; row < target.height(); ++row) {
        uchar *out = dst + qint64(target.y() + row) * stride + target.x() * 4;
        for (int col = 0; col < target.width(); ++col) {
            const unsigned long p = XGetPixel(img, sx + col, sy + row);
            out[0] = channel(p, masks.blue);
            out[1] = channel(p, masks.green);
            out[2] = channel(p, masks.red);
            out[3] = 0xff;
            out += 4;
        }
    }
}

} // namespace plat::x11
