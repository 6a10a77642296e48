#pragma once

#include "platform/window.h"

#include <QtGlobal>

#include <memory>
#include <vector>

namespace plat {
class ScreenGrabber;
}

// A procedural grabber of one window's own area (the whole primary screen
// for the desktop window): what the screen shows there, with the pointer
// drawn in at its position (no hot-spot correction, only at x and y of 0 or
// more) when asked. Used on one thread.
struct WindowGrabberRecord {
    plat::WindowHandle window = 0;
    int width = 0;
    int height = 0;
    bool drawCursor = false;
    std::vector<uchar> pixels; // width x height x 4, BGRA top-down
    std::unique_ptr<plat::ScreenGrabber> screen; // the desktop only
    ~WindowGrabberRecord();
};

// The size comes from the window's client rectangle; null for a window
// that does not exist.
WindowGrabberRecord *createWindowGrabber(plat::WindowHandle window);
// The pixels, or null when nothing could be read.
uchar *grabWindow(WindowGrabberRecord *grabber);
void releaseWindowGrabber(WindowGrabberRecord *grabber);
