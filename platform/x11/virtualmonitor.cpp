/*
 * Switches one named RandR output on, off or to another size, so that it extends the desktop. A
 * VirtualOutput has its own X connection, guarded by a mutex; switchOn(), switchOff() and
 * setMode() hand their work to changeOutput(), which grabs the server, reads the resources and
 * finds the output by name. Inside, modeFor() supplies a mode, timed by reducedBlankingTimings(),
 * configureCrtc() applies it and fits the screen size around it, and dropOwnModes() clears away
 * modes made here. state() and currentMode() only ask, and outputs() works apart from all this, on
 * the calling thread's connection.
 */
#include "platform/virtualmonitor.h"

#include <QMutex>
#include <QtDebug>

#include "platform/x11/xconnection.h"

#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstring>

namespace plat {

// Computes CVT reduced-blanking timings: a fixed horizontal blank, and a vertical one long enough
// in time. 1920x1080 at 60 Hz gives totals of 2080x1111 and a clock of 138500 kHz. A size or rate
// that is not positive gives a default ModeTimings.
ModeTimings reducedBlankingTimings(int width, int height, int refreshHz)
{
    ModeTimings t;
    if (width <= 0 || height <= 0 || refreshHz <= 0)
        return t;
    constexpr double minVBlankUs = 460.0;
    constexpr int hBlank = 160, hSync = 32, vFrontPorch = 3, minVBackPorch = 6, clockStepKHz = 250;

    // The width of the vertical sync pulse tells a monitor the aspect ratio.
    int vSync = 10;
    // The remainder tests keep the integer division exact. 1920x1080 matches 16:9 (1080 * 16 / 9 =
    // 1920) and gets 5 lines; 1366x768 matches no ratio and keeps 10.
    if (height % 3 == 0 && height * 4 / 3 == width)
        vSync = 4;
    else if (height % 9 == 0 && height * 16 / 9 == width)
        vSync = 5;
    else if (height % 10 == 0 && height * 16 / 10 == width)
        vSync = 6;
    else if ((height % 4 == 0 && height * 5 / 4 == width) || (height % 9 == 0 && height * 15 / 9 == width))
        vSync = 7;

    // The vertical blanking lasts at least 460 us.
    const double lineUs = (1000000.0 / refreshHz - minVBlankUs) / height;
    // The + 1 rounds up to whole lines: at 1080 lines and 60 Hz a line takes about 15.006 us, 460
    // / 15.006 is 30.65, so 31 lines. The next step keeps room for both porches and the pulse,
    // here 3 + 5 + 6 = 14.
    int vBlank = int(minVBlankUs / lineUs) + 1;
    vBlank = std::max(vBlank, vFrontPorch + vSync + minVBackPorch);

    t.width = width;
    t.height = height;
    t.hTotal = width + hBlank;
    // The sync pulse ends in the middle of the blank: for a width of 1920 it runs from 1968 to
    // 2000, out of 2080.
    t.hSyncEnd = width + hBlank / 2;
    t.hSyncStart = t.hSyncEnd - hSync;
    t.vTotal = height + vBlank;
    t.vSyncStart = height + vFrontPorch;
    t.vSyncEnd = t.vSyncStart + vSync;
    // In 64 bits, as the product in Hz can pass the range of int at large sizes. 60 * 1111 * 2080
    // = 138652800 Hz is cut down to a 250 kHz step, 138500 kHz, so the real rate is slightly under
    // 60 Hz.
    const qint64 clockHz = qint64(refreshHz) * t.vTotal * t.hTotal;
    t.clockKHz = int(clockHz / 1000 / clockStepKHz * clockStepKHz);
    return t;
}

namespace {

using x11::ErrorTrap;

// Owned RandR replies.
struct ResourcesDeleter {
    void operator()(XRRScreenResources *r) const { XRRFreeScreenResources(r); }
};
struct OutputInfoDeleter {
    void operator()(XRROutputInfo *o) const { XRRFreeOutputInfo(o); }
};
struct CrtcInfoDeleter {
    void operator()(XRRCrtcInfo *c) const { XRRFreeCrtcInfo(c); }
};
using Resources = std::unique_ptr<XRRScreenResources, ResourcesDeleter>;
using OutputInfoPtr = std::unique_ptr<XRROutputInfo, OutputInfoDeleter>;
using CrtcInfoPtr = std::unique_ptr<XRRCrtcInfo, CrtcInfoDeleter>;

// Starts the name of each mode modeFor() creates, followed by a size such as 1920x1080.
// dropOwnModes() goes by it, so modes without it are left alone.
const char ModePrefix[] = "tavelo-";

QString outputNameOf(const XRROutputInfo *info)
{
    return QString::fromUtf8(info->name, info->nameLen);
}

QByteArray modeNameOf(const XRRModeInfo &mode)
{
    return QByteArray(mode.name, int(mode.nameLength));
}

// The result points into res and is valid only as long as res is.
const XRRModeInfo *findMode(const XRRScreenResources *res, RRMode id)
{
    for (int i = 0; i < res->nmode; ++i)
        if (res->modes[i].id == id)
            return &res->modes[i];
    return nullptr;
}

bool isOwnMode(const XRRModeInfo &mode)
{
    return modeNameOf(mode).startsWith(ModePrefix);
}

// The rectangles (root coordinates) of the CRTCs that are on, except one.
QList<QRect> activeCrtcRects(Display *dpy, XRRScreenResources *res, RRCrtc except)
{
    QList<QRect> rects;
    for (int i = 0; i < res->ncrtc; ++i) {
        // The excepted CRTC is the one about to change: its old rectangle must not count in the
        // new layout.
        if (res->crtcs[i] == except)
            continue;
        CrtcInfoPtr ci(XRRGetCrtcInfo(dpy, res, res->crtcs[i]));
        if (ci && ci->mode != None && ci->noutput > 0)
            rects.append(QRect(ci->x, ci->y, int(ci->width), int(ci->height)));
    }
    return rects;
}

// The screen size that holds these rectangles (the screen starts at 0, 0).
QSize boundingSize(const QList<QRect> &rects)
{
    // Monitors of 1920x1080 at (0, 0) and 1280x1024 at (1920, 0) give 3200x1080; an empty list
    // gives 0x0, which configureCrtc() tests for.
    int w = 0, h = 0;
    for (const QRect &r : rects) {
        w = std::max(w, r.x() + r.width());
        h = std::max(h, r.y() + r.height());
    }
    return QSize(w, h);
}

} // namespace

QList<OutputInfo> outputs()
{
    QList<OutputInfo> list;
    x11::Connection *c = x11::threadConnection();
    if (!c || !c->hasRandr())
        return list;
    Display *dpy = c->display();
    ErrorTrap trap(dpy);
    // The "Current" call returns what the server already knows, without probing the outputs again,
    // which can be slow.
    Resources res(XRRGetScreenResourcesCurrent(dpy, c->root()));
    if (!res || trap.failed(false))
        return list;
    const RROutput primary = XRRGetOutputPrimary(dpy, c->root());
    const QPoint origin = x11::primaryOrigin(c);
    for (int i = 0; i < res->noutput; ++i) {
        OutputInfoPtr oi(XRRGetOutputInfo(dpy, res.get(), res->outputs[i]));
        if (!oi)
            continue;
        OutputInfo info;
        info.name = outputNameOf(oi.get());
        info.primary = res->outputs[i] == primary;
        info.connected = oi->connection == RR_Connected;
        // An output without a CRTC, or with one that has no mode, is still listed, but not as
        // active and without a geometry.
        if (oi->crtc != None) {
            CrtcInfoPtr ci(XRRGetCrtcInfo(dpy, res.get(), oi->crtc));
            if (ci && ci->mode != None) {
                info.active = true;
                info.geom = QRect(ci->x, ci->y, int(ci->width), int(ci->height)).translated(-origin);
            }
        }
        list.append(info);
    }
    return list;
}

// The mutex keeps calls from several threads apart on the one connection. name and valid are set
// in the constructor and not changed later, so they are read without it; valid has to be true
// before a method asks the server anything.
struct VirtualOutput::Private {
    QMutex mutex;
    QString name;
    std::unique_ptr<x11::Connection> conn;
    bool valid = false;

    Display *dpy() const { return conn->display(); }
    Window root() const { return conn->root(); }

    // The output's id and info in these resources; null when it is gone.
    OutputInfoPtr findOutput(XRRScreenResources *res, RROutput *id) const
    {
        // Looked up by name in each fresh set of resources instead of by a remembered id. *id is
        // written only on a match.
        for (int i = 0; i < res->noutput; ++i) {
            OutputInfoPtr oi(XRRGetOutputInfo(dpy(), res, res->outputs[i]));
            if (oi && outputNameOf(oi.get()) == name) {
                *id = res->outputs[i];
                return oi;
            }
        }
        return nullptr;
    }

    // A mode of this size for the output: one it already has, one of ours
    // that exists on the server, or a new one of ours. None when refused.
    RRMode modeFor(XRRScreenResources *res, RROutput output, const XRROutputInfo *oi, const QSize &size) const
    {
        // The first progressive mode of the right size wins; its refresh rate is not compared.
        for (int i = 0; i < oi->nmode; ++i) {
            const XRRModeInfo *m = findMode(res, oi->modes[i]);
            if (m && int(m->width) == size.width() && int(m->height) == size.height()
                && !(m->modeFlags & RR_Interlace))
                return m->id;
        }
        const QByteArray wanted = ModePrefix + QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
        RRMode id = None;
        // Mode names are unique on the server, so a mode of ours that is still there is reused;
        // creating it a second time would be refused.
        for (int i = 0; i < res->nmode && id == None; ++i)
            if (modeNameOf(res->modes[i]) == wanted)
                id = res->modes[i].id;
        ErrorTrap trap(dpy());
        if (id == None) {
            const ModeTimings t = reducedBlankingTimings(size.width(), size.height());
            XRRModeInfo info;
            memset(&info, 0, sizeof info);
            info.width = unsigned(t.width);
            info.height = unsigned(t.height);
            info.dotClock = static_cast<unsigned long>(t.clockKHz) * 1000UL;
            info.hSyncStart = unsigned(t.hSyncStart);
            info.hSyncEnd = unsigned(t.hSyncEnd);
            info.hTotal = unsigned(t.hTotal);
            info.vSyncStart = unsigned(t.vSyncStart);
            info.vSyncEnd = unsigned(t.vSyncEnd);
            info.vTotal = unsigned(t.vTotal);
            info.modeFlags = RR_HSyncPositive | RR_VSyncNegative;
            // info.name only points at this copy, so it has to live until XRRCreateMode() has
            // returned.
            QByteArray name = wanted;
            info.name = name.data();
            info.nameLength = unsigned(name.size());
            id = XRRCreateMode(dpy(), root(), &info);
            if (trap.failed(false) || id == None)
                return None;
        }
        XRRAddOutputMode(dpy(), output, id);
        // XRRCreateMode() gets a reply, so its error is known by the time it returns;
        // XRRAddOutputMode() has none, hence the plain failed() here instead of failed(false).
        return trap.failed() ? None : id;
    }

    // Takes our modes off the output, except the one it shows, and destroys
    // those that no other output still lists.
    void dropOwnModes(XRRScreenResources *res, RROutput output, RRMode keep) const
    {
        OutputInfoPtr oi(XRRGetOutputInfo(dpy(), res, output));
        if (!oi)
            return;
        for (int i = 0; i < oi->nmode; ++i) {
            const XRRModeInfo *m = findMode(res, oi->modes[i]);
            if (!m || m->id == keep || !isOwnMode(*m))
                continue;
            ErrorTrap trap(dpy());
            // A mode cannot be destroyed while an output lists it, so it leaves this output's list
            // first.
            XRRDeleteOutputMode(dpy(), output, m->id);
            trap.failed();
            // Refused (BadAccess) while another output still lists the mode: it stays for that one.
            ErrorTrap destroyTrap(dpy());
            XRRDestroyMode(dpy(), m->id);
            destroyTrap.failed();
        }
    }

    // The physical size that keeps the pixel density of the screen at its
    // current size.
    void screenSizeMm(const QSize &pixels, const QSize &current, int *mmWidth, int *mmHeight) const
    {
        // Scales each side by its own ratio: 3840 pixels, on a screen now 1920 pixels and 508 mm
        // wide, give 1016 mm. The result is at least 1 mm, so a size of 0 is never sent.
        const int scr = DefaultScreen(dpy());
        const int curW = current.width(), curH = current.height();
        const int curMmW = DisplayWidthMM(dpy(), scr), curMmH = DisplayHeightMM(dpy(), scr);
        // 96 dots per inch when the server reports no physical size.
        *mmWidth = curW > 0 && curMmW > 0 ? int(qint64(pixels.width()) * curMmW / curW) : int(pixels.width() * 25.4 / 96);
        *mmHeight = curH > 0 && curMmH > 0 ? int(qint64(pixels.height()) * curMmH / curH) : int(pixels.height() * 25.4 / 96);
        *mmWidth = std::max(*mmWidth, 1);
        *mmHeight = std::max(*mmHeight, 1);
    }

    QSize currentScreenSize() const
    {
        // Asked of the server, since DisplayWidth() returns a size that Xlib stored earlier and
        // that would miss the changes made here.
        XWindowAttributes attrs;
        if (!XGetWindowAttributes(dpy(), root(), &attrs))
            return QSize();
        return QSize(attrs.width, attrs.height);
    }

    // Sets the screen size (clamped to what the server allows); false when refused.
    bool setScreenSize(QSize size) const
    {
        int minW = 0, minH = 0, maxW = 0, maxH = 0;
        if (XRRGetScreenSizeRange(dpy(), root(), &minW, &minH, &maxW, &maxH)) {
            // Too large is refused, too small is raised: in a range of 320x200 to 8192x8192,
            // 9000x1000 fails and 100x100 becomes 320x200. If the range cannot be read, the size
            // is tried as it is.
            if (size.width() > maxW || size.height() > maxH)
                return false;
            size = size.expandedTo(QSize(minW, minH));
        }
        const QSize current = currentScreenSize();
        if (size == current)
            return true;
        int mmW = 0, mmH = 0;
        screenSizeMm(size, current, &mmW, &mmH);
        ErrorTrap trap(dpy());
        XRRSetScreenSize(dpy(), root(), size.width(), size.height(), mmW, mmH);
        return !trap.failed();
    }

    // Puts a CRTC at a rectangle with a mode (None: off), growing the screen
    // before and shrinking it after, as RandR demands. False when refused.
    bool configureCrtc(XRRScreenResources *res, RRCrtc crtc, const QRect &rect, RRMode mode, Rotation rotation,
                       RROutput *outs, int nouts) const
    {
        QList<QRect> rects = activeCrtcRects(dpy(), res, crtc);
        if (mode != None)
            rects.append(rect);
        const QSize needed = boundingSize(rects);
        const QSize current = currentScreenSize();
        // A CRTC must lie within the screen, so the screen grows first, and only grows, as the old
        // layout is still showing. Going from 1920x1080 to a layout of 3200x1024, it becomes
        // 3200x1080 here and 3200x1024 after the CRTC is set.
        if ((needed.width() > current.width() || needed.height() > current.height())
            && !setScreenSize(needed.expandedTo(current)))
            return false;
        {
            ErrorTrap trap(dpy());
            const Status status = XRRSetCrtcConfig(dpy(), res, crtc, CurrentTime, rect.x(), rect.y(), mode, rotation,
                                                   outs, nouts);
            // A refusal can come as an X error or as a status in the reply, so both are tested.
            if (trap.failed(false) || status != RRSetConfigSuccess)
                return false;
        }
        // With the last CRTC turned off, needed is 0x0 and the screen keeps its size.
        if (!needed.isEmpty() && needed != currentScreenSize())
            setScreenSize(needed); // only shrinking is left; a refusal leaves a larger screen, which does no harm
        return true;
    }

    // Runs change(resources, output id, output info) with the server grabbed,
    // so nobody sees (or races) a half-done configuration. Failed when the
    // screen resources cannot be read or the output is gone.
    template <typename Change>
    SwitchResult changeOutput(Change change)
    {
        Display *dpy = this->dpy();
        // Until the ungrab the server serves this connection alone. change must not wait for a
        // reply on another connection, this program's own included, or it would wait for ever; and
        // it has to return normally so that the ungrab is reached.
        XGrabServer(dpy);
        SwitchResult result = Failed;
        {
            ErrorTrap trap(dpy);
            Resources res(XRRGetScreenResourcesCurrent(dpy, root()));
            if (res && !trap.failed(false)) {
                RROutput output = None;
                OutputInfoPtr oi = findOutput(res.get(), &output);
                if (oi)
                    result = change(res.get(), output, oi.get());
            }
        }
        XUngrabServer(dpy);
        // Pushes the ungrab out and waits for it. Left in Xlib's buffer, it would keep all other
        // clients frozen.
        XSync(dpy, False);
        return result;
    }
};

VirtualOutput::VirtualOutput(const QString &outputName, const QString &displayName)
    : d(std::make_unique<Private>())
{
    d->name = outputName;
    const QByteArray display = displayName.toLocal8Bit();
    // A null name makes Xlib use DISPLAY.
    d->conn = std::make_unique<x11::Connection>(display.isEmpty() ? nullptr : display.constData());
    if (!d->conn->isOpen() || !d->conn->hasRandr() || outputName.isEmpty())
        return;
    ErrorTrap trap(d->dpy());
    Resources res(XRRGetScreenResourcesCurrent(d->dpy(), d->root()));
    if (!res || trap.failed(false))
        return;
    RROutput id = None;
    // Found out once. If the output goes away later, valid stays true, and changeOutput() returns
    // Failed when the name is not found.
    d->valid = d->findOutput(res.get(), &id) != nullptr;
}

// Leaves the output as it is: a caller that wants it off has to call switchOff() first.
VirtualOutput::~VirtualOutput() = default;

bool VirtualOutput::isOpen() const
{
    return d->valid;
}

QString VirtualOutput::outputName() const
{
    return d->name;
}

QString VirtualOutput::displayName() const
{
    // The name comes from the open connection, so an empty displayName is answered with the
    // display really in use.
    return d->conn->isOpen() ? QString::fromLocal8Bit(DisplayString(d->dpy())) : QString();
}

VirtualOutput::State VirtualOutput::state(QRect *geom)
{
    // *geom is written only when the answer is On; it may be null.
    QMutexLocker lock(&d->mutex);
    if (!d->valid)
        return QueryFailed;
    Display *dpy = d->dpy();
    if (!d->conn->hasRandrMonitors()) {
        // RandR 1.2-1.4: an output with a mode on its CRTC is a monitor.
        ErrorTrap trap(dpy);
        Resources res(XRRGetScreenResourcesCurrent(dpy, d->root()));
        if (!res || trap.failed(false))
            return QueryFailed;
        RROutput id = None;
        OutputInfoPtr oi = d->findOutput(res.get(), &id);
        if (!oi)
            return QueryFailed;
        if (oi->crtc == None)
            return Off;
        CrtcInfoPtr ci(XRRGetCrtcInfo(dpy, res.get(), oi->crtc));
        if (!ci || ci->mode == None)
            return Off;
        if (geom)
            *geom = QRect(ci->x, ci->y, int(ci->width), int(ci->height)).translated(-x11::primaryOrigin(d->conn.get()));
        return On;
    }
    const QList<MonitorInfo> monitors = x11::rootMonitors(d->conn.get());
    // An empty list counts as a failed query, not as Off, so a caller does not take a lost
    // connection for a switched-off output.
    if (monitors.isEmpty())
        return QueryFailed;
    // Positions count from the first monitor in the list: with that one at x = 1280 and this
    // output at x = 3200, the result is x = 1920.
    const QPoint origin = monitors.first().geom.topLeft();
    for (const MonitorInfo &m : monitors) {
        if (m.name == d->name) {
            if (geom)
                *geom = m.geom.translated(-origin);
            return On;
        }
    }
    return Off;
}

VirtualOutput::SwitchResult VirtualOutput::switchOn(const QSize &size)
{
    QMutexLocker lock(&d->mutex);
    if (!d->valid || size.isEmpty())
        return Failed;
    Display *dpy = d->dpy();
    return d->changeOutput([&](XRRScreenResources *res, RROutput output, XRROutputInfo *oi) {
        // For an output that is already on, size plays no part: it is left alone or moved, but
        // keeps its mode. setMode() is the call that changes the size.
        if (oi->crtc != None) {
            CrtcInfoPtr ci(XRRGetCrtcInfo(dpy, res, oi->crtc));
            if (ci && ci->mode != None) {
                // Already on. Mirroring another monitor it extends nothing:
                // move it right of the others, keeping its mode.
                const QRect rect(ci->x, ci->y, int(ci->width), int(ci->height));
                const QList<QRect> others = activeCrtcRects(dpy, res, oi->crtc);
                // Touching is not overlapping: a monitor 1920 pixels wide at x = 0 ends at pixel
                // 1919, so one at x = 1920 stands beside it. x ends as the right edge of the
                // rightmost other monitor.
                bool overlaps = false;
                int x = 0;
                for (const QRect &r : others) {
                    overlaps = overlaps || r.intersects(rect);
                    x = std::max(x, r.x() + r.width());
                }
                if (!overlaps)
                    return AlreadyThere;
                // ci->width and ci->height already include the rotation, so the size carries over
                // unchanged. The y is held at 0 or more, as the screen has no negative
                // coordinates.
                const QRect moved(QPoint(x, std::max(0, x11::primaryOrigin(d->conn.get()).y())), rect.size());
                if (d->configureCrtc(res, oi->crtc, moved, ci->mode, ci->rotation, ci->outputs, ci->noutput))
                    return Switched;
                qWarning("plat::VirtualOutput: could not move %s off the other monitors", qPrintable(d->name));
                return Failed;
            }
        }
        // A CRTC that can drive the output and drives nothing else.
        RRCrtc crtc = None;
        for (int i = 0; i < oi->ncrtc && crtc == None; ++i) {
            CrtcInfoPtr ci(XRRGetCrtcInfo(dpy, res, oi->crtcs[i]));
            if (ci && ci->noutput == 0)
                crtc = oi->crtcs[i];
        }
        if (crtc == None) {
            qWarning("plat::VirtualOutput: no free CRTC for %s", qPrintable(d->name));
            return Failed;
        }
        const RRMode mode = d->modeFor(res, output, oi, size);
        if (mode == None) {
            qWarning("plat::VirtualOutput: %s refused a %dx%d mode", qPrintable(d->name), size.width(), size.height());
            return Failed;
        }
        // Right of everything that is on, top-aligned with the primary.
        const QList<QRect> others = activeCrtcRects(dpy, res, crtc);
        const QPoint primaryTopLeft = x11::primaryOrigin(d->conn.get());
        int x = 0;
        for (const QRect &r : others)
            x = std::max(x, r.x() + r.width());
        // With the others ending at x = 3200 and the primary at y = 200 the output goes to (3200,
        // 200); with nothing else on, to (0, 0).
        const QRect rect(QPoint(x, others.isEmpty() ? 0 : std::max(0, primaryTopLeft.y())), size);
        if (d->configureCrtc(res, crtc, rect, mode, RR_Rotate_0, &output, 1))
            return Switched;
        qWarning("plat::VirtualOutput: could not switch %s on", qPrintable(d->name));
        d->dropOwnModes(res, output, None);
        return Failed;
    });
}

VirtualOutput::SwitchResult VirtualOutput::switchOff()
{
    QMutexLocker lock(&d->mutex);
    if (!d->valid)
        return Failed;
    return d->changeOutput([&](XRRScreenResources *res, RROutput output, XRROutputInfo *oi) {
        // Stays AlreadyThere for an output that has no CRTC.
        SwitchResult result = AlreadyThere;
        if (oi->crtc != None) {
            if (!d->configureCrtc(res, oi->crtc, QRect(), None, RR_Rotate_0, nullptr, 0)) {
                qWarning("plat::VirtualOutput: could not switch %s off", qPrintable(d->name));
                return Failed;
            }
            result = Switched;
        }
        // Comes after the CRTC is off, when no mode is showing and none has to be kept. It also
        // runs when the output was off already, which clears modes left on it from before.
        d->dropOwnModes(res, output, None);
        return result;
    });
}

VirtualOutput::SwitchResult VirtualOutput::setMode(const QSize &size)
{
    QMutexLocker lock(&d->mutex);
    if (!d->valid || size.isEmpty())
        return Failed;
    Display *dpy = d->dpy();
    return d->changeOutput([&](XRRScreenResources *res, RROutput output, XRROutputInfo *oi) {
        // Changes only an output that is on; one that is off has to go through switchOn().
        if (oi->crtc == None)
            return Failed;
        CrtcInfoPtr ci(XRRGetCrtcInfo(dpy, res, oi->crtc));
        if (!ci || ci->mode == None)
            return Failed;
        const XRRModeInfo *current = findMode(res, ci->mode);
        // Compares the mode's own size, not that of the CRTC, which is swapped when the output is
        // turned sideways.
        if (current && int(current->width) == size.width() && int(current->height) == size.height())
            return AlreadyThere;
        const RRMode mode = d->modeFor(res, output, oi, size);
        if (mode == None)
            return Failed;
        const bool sideways = ci->rotation & (RR_Rotate_90 | RR_Rotate_270);
        // The top-left stays where it is. Turned by 90 or 270 degrees, a 1920x1080 mode covers
        // 1080x1920 of the screen.
        const QRect rect(ci->x, ci->y, sideways ? size.height() : size.width(), sideways ? size.width() : size.height());
        const SwitchResult result =
            d->configureCrtc(res, oi->crtc, rect, mode, ci->rotation, ci->outputs, ci->noutput) ? Switched : Failed;
        // The mode left behind (or the new one, when refused) goes if it is ours.
        Resources now(XRRGetScreenResourcesCurrent(dpy, d->root()));
        // Needs the resources read just now: modeFor() may have created a mode that res does not
        // list, and dropOwnModes() passes over modes it cannot find. The one kept is whichever the
        // output shows after the attempt.
        if (now)
            d->dropOwnModes(now.get(), output, result == Switched ? mode : ci->mode);
        return result;
    });
}

QSize VirtualOutput::currentMode()
{
    QMutexLocker lock(&d->mutex);
    if (!d->valid)
        return QSize();
    Display *dpy = d->dpy();
    ErrorTrap trap(dpy);
    Resources res(XRRGetScreenResourcesCurrent(dpy, d->root()));
    if (!res || trap.failed(false))
        return QSize();
    RROutput output = None;
    OutputInfoPtr oi = d->findOutput(res.get(), &output);
    if (!oi || oi->crtc == None)
        return QSize();
    CrtcInfoPtr ci(XRRGetCrtcInfo(dpy, res.get(), oi->crtc));
    if (!ci || ci->mode == None)
        return QSize();
    // Gives the mode's unrotated size, the same measure setMode() takes, so the result can be
    // passed back to it.
    const XRRModeInfo *m = findMode(res.get(), ci->mode);
    return m ? QSize(int(m->width), int(m->height)) : QSize();
}

} // namespace plat
