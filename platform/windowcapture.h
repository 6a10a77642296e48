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
// (gone, minimised, no Composite). Any thread.
QImage grabWindowScaled(WindowHandle window, int width);

} // namespace plat
