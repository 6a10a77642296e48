#pragma once

#include "platform/window.h"

#include <QImage>

#include <memory>

namespace plat {

// Captures one window with its window-manager frame through an X connection
// of its own (one thread only). The frame is redirected into off-screen
// storage (XComposite), so a covered window still yields its own pixels.
// Copies go into a caller's BGRA buffer of dstWidth x dstHeight pixels
// (stride dstWidth x 4), clipped to it: a window that grew never writes past
// the buffer, one that shrank leaves the rest as it was.
class WindowGrabber {
public:
    explicit WindowGrabber(WindowHandle window);
    ~WindowGrabber();
    WindowGrabber(const WindowGrabber &) = delete;
    WindowGrabber &operator=(const WindowGrabber &) = delete;

    // The frame window (the top-level that holds the window), 0 when the
    // window did not exist.
    WindowHandle frame() const;

    // The frame's own pixels, even where other windows cover it. False when
    // the window is gone, not mapped, or the server has no Composite.
    bool grabComposited(uchar *dst, int dstWidth, int dstHeight);

    // What the screen shows where the frame is (covering windows included);
    // parts off the screen are left as they were. False when the window is
    // gone or not mapped.
    bool grabOnScreen(uchar *dst, int dstWidth, int dstHeight);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// What the screen shows where the window's own area is (without its frame),
// through the calling thread's connection; clipped like the grabber above.
bool copyWindowPixels(WindowHandle window, uchar *dst, int dstWidth, int dstHeight);

// A still picture of the window with its frame (grabComposited), scaled to
// the given width with its aspect ratio kept (fast, unfiltered scaling), as
// QImage::Format_RGB32. A null image when the window cannot be grabbed
// (gone, minimised, no Composite). Any thread. Each call redirects the frame
// and undoes it: the client repaints each time, and until it has, the
// off-screen picture holds what the screen showed there (covering windows
// included). For pictures taken again and again, WindowThumbnails.
QImage grabWindowScaled(WindowHandle window, int width);

// Pictures of the windows of a list that stays open a while (the picker's):
// each window's frame is redirected off-screen at its first picture and
// stays so until keepOnly() leaves it out or the object goes, all on one X
// connection. Its client repaints once, into its off-screen picture, and
// every later picture is read from there: a covered window shows its own
// pixels, and taking a picture costs its client nothing. Any thread; the
// threads that share one object take turns.
class WindowThumbnails {
public:
    WindowThumbnails();
    ~WindowThumbnails();
    WindowThumbnails(const WindowThumbnails &) = delete;
    WindowThumbnails &operator=(const WindowThumbnails &) = delete;

    // As grabWindowScaled. At a window's first picture, waits a moment
    // (a fraction of a second at most) for its client to repaint.
    QImage grabScaled(WindowHandle window, int width);

    // Ends the redirection of every window but these.
    void keepOnly(const QList<WindowHandle> &windows);

    // Windows redirected now (their frames); for tests.
    int redirectedCount() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace plat
