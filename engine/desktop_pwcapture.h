#pragma once

#include "engine/iscreengrabber.h"
#include "platform/window.h"

#include <memory>
#include <vector>

namespace plat {
class WindowGrabber;
}

// Captures one application window, frame included, even while other
// windows cover it. The size is fixed at construction (the mirroring loop
// builds a new grabber when the window's size changes); the pointer is never
// drawn into window frames. Also used for the picker's thumbnails.
class desktop_pwcapture : public IScreenGrabber {
public:
    explicit desktop_pwcapture(plat::WindowHandle window);
    ~desktop_pwcapture() override;

    uchar *grab() override;
    uchar *data() override;
    int dataSize() override;
    // Only stored: window frames never carry a drawn pointer.
    void setDrawCursor(bool draw) override { m_drawCursor = draw; }

    int width() const { return m_width; }
    int height() const { return m_height; }

    // Windows kept these version and composition switches; on X11 every
    // server with Composite behaves like the newest of them.
    static bool isWin8OrLater() { return true; }
    static bool enableComposition(bool on) { return on; }
    // Draws the pointer into a frame of this window at its position relative
    // to the window's rectangle, when both coordinates are 0 or more.
    static void drawCursor(plat::WindowHandle window, uchar *frame, int width, int height);

private:
    plat::WindowHandle m_window;
    int m_width = 0;
    int m_height = 0;
    bool m_drawCursor = false;
    std::unique_ptr<plat::WindowGrabber> m_grabber;
    std::vector<uchar> m_buffer;
};
