#include "platform/screencapture.h"

#include "platform/wakeup.h"

#include <QElapsedTimer>
#include <QtDebug>

#include <vector>

#include "platform/x11/xconnection.h"

#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace plat {

using x11::ErrorTrap;

struct ScreenGrabber::Private {
    QRect area;
    QPoint origin;    // root position of the primary's top-left
    QPoint rootPos;   // root position of the area's top-left
    std::unique_ptr<x11::Connection> conn;
    XImage *shmImage = nullptr;
    XShmSegmentInfo shm{};
    bool shmAttached = false;
    std::vector<uchar> heap; // the buffer when MIT-SHM is not used
    x11::PixelMasks masks;
    Damage damage = 0;
    XserverRegion region = 0;
    bool damaged = false;
    bool screenChanged = false;
    // Rows of the area [changedTop, changedBottom) changed since the last
    // copy, as far as collected from the server; and whether the buffer
    // holds a copy that only those rows can bring up to date.
    int changedTop = 0;
    int changedBottom = 0;
    bool copiedForChanges = false;

    Display *dpy() const { return conn ? conn->display() : nullptr; }
    bool connected() const { return conn && conn->isOpen(); }

    void setUpSharedMemory();
    void releaseSharedMemory();
    void pumpEvents();
    bool damageInArea();
    bool copyRows(int top, int bottom);
};

void ScreenGrabber::Private::setUpSharedMemory()
{
    Display *d = dpy();
    Visual *visual = DefaultVisual(d, DefaultScreen(d));
    const int depth = DefaultDepth(d, DefaultScreen(d));
    shmImage = XShmCreateImage(d, visual, unsigned(depth), ZPixmap, nullptr, &shm, unsigned(area.width()),
                               unsigned(area.height()));
    if (!shmImage)
        return;
    // Only when the server's pixels are our byte order can its segment be
    // the frame buffer itself.
    if (!x11::isBgra(shmImage, masks) || shmImage->bytes_per_line != area.width() * 4) {
        XDestroyImage(shmImage);
        shmImage = nullptr;
        return;
    }
    const size_t bytes = size_t(shmImage->bytes_per_line) * size_t(area.height());
    shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shm.shmid < 0) {
        XDestroyImage(shmImage);
        shmImage = nullptr;
        return;
    }
    shm.shmaddr = static_cast<char *>(shmat(shm.shmid, nullptr, 0));
    if (shm.shmaddr == reinterpret_cast<char *>(-1)) {
        shmctl(shm.shmid, IPC_RMID, nullptr);
        XDestroyImage(shmImage);
        shmImage = nullptr;
        return;
    }
    shm.readOnly = False;
    shmImage->data = shm.shmaddr;
    {
        ErrorTrap trap(d);
        shmAttached = XShmAttach(d, &shm) && !trap.failed();
    }
    // Marked for removal at once: it goes when both sides have detached,
    // even if this process dies.
    shmctl(shm.shmid, IPC_RMID, nullptr);
    if (!shmAttached) {
        // A server on another machine cannot attach our memory.
        releaseSharedMemory();
        return;
    }
    memset(shm.shmaddr, 0, bytes);
}

void ScreenGrabber::Private::releaseSharedMemory()
{
    if (!shmImage)
        return;
    if (shmAttached) {
        ErrorTrap trap(dpy());
        XShmDetach(dpy(), &shm);
        trap.failed();
        shmAttached = false;
    }
    shmImage->data = nullptr;
    XDestroyImage(shmImage);
    shmImage = nullptr;
    shmdt(shm.shmaddr);
    shm.shmaddr = nullptr;
}

void ScreenGrabber::Private::pumpEvents()
{
    Display *d = dpy();
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        if (conn->hasDamage() && event.type == conn->damageEventBase() + XDamageNotify) {
            damaged = true;
        } else if (conn->hasRandr() && event.type == conn->randrEventBase() + RRScreenChangeNotify) {
            XRRUpdateConfiguration(&event);
            screenChanged = true;
        } else if (conn->hasRandr() && event.type == conn->randrEventBase() + RRNotify) {
            screenChanged = true;
        }
    }
}

// Takes the damage collected so far and tells whether any of it lies in
// the area; the rows it covers there are added to the changed rows.
bool ScreenGrabber::Private::damageInArea()
{
    Display *d = dpy();
    XDamageSubtract(d, damage, None, region);
    int n = 0;
    XRectangle *rects = XFixesFetchRegion(d, region, &n);
    const QRect rootArea(rootPos, area.size());
    bool hit = false;
    for (int i = 0; i < n; ++i) {
        const QRect changed = rootArea & QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
        if (changed.isEmpty())
            continue;
        hit = true;
        const int top = changed.top() - rootPos.y(), bottom = changed.bottom() + 1 - rootPos.y();
        if (changedTop >= changedBottom) {
            changedTop = top;
            changedBottom = bottom;
        } else {
            changedTop = qMin(changedTop, top);
            changedBottom = qMax(changedBottom, bottom);
        }
    }
    if (rects)
        XFree(rects);
    return hit;
}

// Copies rows [top, bottom) of the area into the same rows of the buffer:
// the segment's image shortened to those rows and placed at their offset,
// whose rows the server packs at the buffer's own stride.
bool ScreenGrabber::Private::copyRows(int top, int bottom)
{
    Display *d = dpy();
    ErrorTrap trap(d);
    const int fullHeight = shmImage->height;
    char *const fullData = shmImage->data;
    shmImage->height = bottom - top;
    shmImage->data = fullData + qsizetype(top) * shmImage->bytes_per_line;
    const Bool ok = XShmGetImage(d, conn->root(), shmImage, rootPos.x(), rootPos.y() + top, AllPlanes);
    shmImage->height = fullHeight;
    shmImage->data = fullData;
    return ok && !trap.failed(false);
}

ScreenGrabber::ScreenGrabber(const QRect &area, bool trackChanges)
    : d(std::make_unique<Private>())
{
    d->area = area.isValid() ? area : QRect();
    if (d->area.isEmpty())
        return;
    d->conn = std::make_unique<x11::Connection>();
    if (d->connected()) {
        Display *dpy = d->dpy();
        // Subscribed before the layout is read, so no change after the read
        // can go unnoticed.
        if (d->conn->hasRandr())
            XRRSelectInput(dpy, d->conn->root(), RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask);
        d->origin = x11::primaryOrigin(d->conn.get());
        d->rootPos = d->area.topLeft() + d->origin;
        d->masks = x11::masksOf(DefaultVisual(dpy, DefaultScreen(dpy)));
        if (d->conn->hasShm())
            d->setUpSharedMemory();
        if (trackChanges && d->conn->hasDamage() && d->conn->hasFixes()) {
            ErrorTrap trap(dpy);
            d->damage = XDamageCreate(dpy, d->conn->root(), XDamageReportNonEmpty);
            d->region = XFixesCreateRegion(dpy, nullptr, 0);
            // A new damage object starts with its whole drawable damaged;
            // changes count from now on.
            XDamageSubtract(dpy, d->damage, None, None);
            if (trap.failed())
                d->damage = d->region = 0;
        }
    }
    if (!d->shmImage)
        d->heap.assign(size_t(d->area.width()) * size_t(d->area.height()) * 4, 0);
}

ScreenGrabber::~ScreenGrabber()
{
    if (!d->connected())
        return;
    Display *dpy = d->dpy();
    d->releaseSharedMemory();
    if (d->region)
        XFixesDestroyRegion(dpy, d->region);
    if (d->damage) {
        ErrorTrap trap(dpy);
        XDamageDestroy(dpy, d->damage);
        trap.failed();
    }
}

bool ScreenGrabber::isConnected() const
{
    return d->connected();
}

bool ScreenGrabber::usesSharedMemory() const
{
    return d->shmImage != nullptr;
}

QRect ScreenGrabber::area() const
{
    return d->area;
}

uchar *ScreenGrabber::data()
{
    if (d->shmImage)
        return reinterpret_cast<uchar *>(d->shm.shmaddr);
    return d->heap.empty() ? nullptr : d->heap.data();
}

int ScreenGrabber::byteCount() const
{
    return d->area.width() * d->area.height() * 4;
}

bool ScreenGrabber::grab()
{
    if (!d->connected() || d->area.isEmpty())
        return false;
    // Whatever the caller does with this copy, grabChanges() starts over;
    // the changes collected so far are in it.
    d->copiedForChanges = false;
    d->changedTop = d->changedBottom = 0;
    Display *dpy = d->dpy();
    ErrorTrap trap(dpy);
    if (d->shmImage) {
        // The request has a reply, so a failure is known when it returns.
        const Bool ok = XShmGetImage(dpy, d->conn->root(), d->shmImage, d->rootPos.x(), d->rootPos.y(), AllPlanes);
        return ok && !trap.failed(false);
    }
    XImage *image = XGetImage(dpy, d->conn->root(), d->rootPos.x(), d->rootPos.y(), unsigned(d->area.width()),
                              unsigned(d->area.height()), AllPlanes, ZPixmap);
    if (!image || trap.failed(false)) {
        if (image)
            XDestroyImage(image);
        return false;
    }
    x11::copyImage(image, d->masks, d->heap.data(), d->area.width(), d->area.height(), 0, 0);
    XDestroyImage(image);
    return true;
}

bool ScreenGrabber::grabChanges(int *top, int *bottom)
{
    *top = *bottom = 0;
    if (!d->connected() || d->area.isEmpty())
        return false;
    if (!d->shmImage || !d->damage) {
        if (!grab())
            return false;
        *bottom = d->area.height();
        return true;
    }
    Display *dpy = d->dpy();
    d->pumpEvents();
    if (!d->copiedForChanges) {
        // A whole copy, made after the changes so far are dropped: what
        // changes from here on is in it or reported for the next copy.
        XDamageSubtract(dpy, d->damage, None, None);
        d->damaged = false;
        d->changedTop = d->changedBottom = 0;
        if (!d->copyRows(0, d->area.height()))
            return false;
        d->copiedForChanges = true;
        *bottom = d->area.height();
        return true;
    }
    if (d->damaged) {
        d->damaged = false;
        d->damageInArea();
    }
    const int from = qMax(0, d->changedTop), to = qMin(d->area.height(), d->changedBottom);
    if (from >= to)
        return true;
    // Taken before the copy: a change drawn meanwhile is in the copy and
    // reported again next time, never lost.
    if (!d->copyRows(from, to)) {
        d->copiedForChanges = false;
        return false;
    }
    d->changedTop = d->changedBottom = 0;
    *top = from;
    *bottom = to;
    return true;
}

bool ScreenGrabber::waitForChange(int timeoutMs, const Wakeup *wakeup)
{
    if (!d->connected())
        return false;
    if (!d->damage) {
        // Changes not tracked (or no Damage extension): every frame counts as changed.
        return true;
    }
    Display *dpy = d->dpy();
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        d->pumpEvents();
        if (d->screenChanged)
            return true;
        if (d->damaged) {
            d->damaged = false;
            if (d->damageInArea())
                return true;
            continue;
        }
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {wakeup ? wakeup->fd() : -1, POLLIN, 0}};
        poll(fds, 2, int(left));
        if (fds[1].revents & POLLIN)
            return false;
    }
}

bool ScreenGrabber::screenChanged()
{
    if (!d->connected())
        return false;
    d->pumpEvents();
    return d->screenChanged;
}

bool ScreenGrabber::cursor(CursorImage *cursor)
{
    if (!d->connected())
        return false;
    return x11::readCursor(d->conn.get(), d->origin, cursor);
}

} // namespace plat
