#pragma once

// Internal to the platform library: connections to the X server.
//
// Every grabber owns a connection of its own and uses it on one thread only.
// The short window and screen queries share one connection per thread, opened
// on first use and closed when the thread ends. Nothing here ever touches the
// connection of Qt's GUI thread.

#include "platform/cursor.h"
#include "platform/screen.h"

#include <QList>
#include <QPoint>

#include <memory>

// Xlib's headers define macros (Bool, Status, None...) that clash with Qt's
// own names: include every Qt header before this one.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace plat::x11 {

// One connection with the extensions this layer uses, each checked and
// version-negotiated once (XFixes, Damage and RandR refuse their later
// requests until a client has asked for their version).
class Connection {
public:
    // Opens a connection to the named server (null: the one DISPLAY names);
    // isOpen() tells whether it worked.
    explicit Connection(const char *displayName = nullptr);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool isOpen() const { return m_dpy != nullptr; }
    Display *display() const { return m_dpy; }
    Window root() const { return m_root; }

    bool hasShm() const { return m_hasShm; }
    bool hasFixes() const { return m_hasFixes; }
    bool hasDamage() const { return m_hasDamage; }
    bool hasComposite() const { return m_hasComposite; }
    bool hasRandr() const { return m_hasRandr; }
    bool hasRandrMonitors() const { return m_hasRandrMonitors; }
    int damageEventBase() const { return m_damageEventBase; }
    int randrEventBase() const { return m_randrEventBase; }

private:
    Display *m_dpy = nullptr;
    Window m_root = 0;
    bool m_hasShm = false;
    bool m_hasFixes = false;
    bool m_hasDamage = false;
    bool m_hasComposite = false;
    bool m_hasRandr = false;
    bool m_hasRandrMonitors = false;
    int m_damageEventBase = 0;
    int m_randrEventBase = 0;
};

// The calling thread's connection for short queries, or null when no X
// server can be reached (the result is remembered until the thread ends or
// closeThreadConnection() is called).
Connection *threadConnection();
void closeThreadConnection();

// Catches the protocol errors of the requests that the calling thread makes
// while the trap exists. Xlib's error handler is process-wide; ours records
// the error for the thread that raised it (Xlib calls the handler on the
// thread that reads the reply) instead of ending the program.
class ErrorTrap {
public:
    explicit ErrorTrap(Display *dpy);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap &) = delete;
    ErrorTrap &operator=(const ErrorTrap &) = delete;

    // True when a request failed. With sync, first waits until the server
    // has processed every request sent so far (needed for requests without
    // a reply); requests with a reply have already been answered.
    bool failed(bool sync = true);
    int errorCode() const;

private:
    Display *m_dpy;
    int m_savedError;
};

// The active monitors in root-window coordinates, the primary one first
// (see plat::monitors()). Without withNames the names stay empty, which
// spares a request to the server per monitor.
QList<MonitorInfo> rootMonitors(Connection *c, bool withNames = true);

// The root-window position of the primary monitor's top-left corner: every
// rectangle of this layer is relative to it.
QPoint primaryOrigin(Connection *c);

// Reads a 32-bit property of a window into a list of values (at most max).
// Returns the number of values read; 0 when the property is missing.
int windowCardinals(Display *dpy, Window w, Atom property, Atom type, unsigned long *values, int max);

// The window's ancestor that is a child of the root: the window manager's
// frame, or the window itself when nothing reparented it. 0 when it is gone.
Window topLevelWindow(Display *dpy, Window window);

// Reads the pointer; converts the image only when the shape changed.
bool readCursor(Connection *c, const QPoint &origin, CursorImage *cursor);

// The colour masks of the pixels in an image (those of the visual it came from).
struct PixelMasks {
    unsigned long red = 0xff0000;
    unsigned long green = 0x00ff00;
    unsigned long blue = 0x0000ff;
};
PixelMasks masksOf(const Visual *visual);

// True when an image's pixels are already our BGRA byte order.
bool isBgra(const XImage *image, const PixelMasks &masks);

// Copies an image into a BGRA buffer (dstWidth x dstHeight, stride
// dstWidth x 4) with its top-left corner at (x, y), clipped to the buffer.
void copyImage(const XImage *image, const PixelMasks &masks, uchar *dst, int dstWidth, int dstHeight,
               int x, int y);

} // namespace plat::x11
