#pragma once

#include "engine/iscreengrabber.h"
#include "platform/cursor.h"
#include "platform/window.h"

#include <QPoint>

#include <memory>
#include <vector>

namespace plat {
class ScreenGrabber;
}

// The plain screen grabber: copies the primary monitor (or, with the
// extended screen active, the monitor after the primary) from the X server
// and draws the pointer in; for any other window it copies what the screen
// shows over the window. The screen is copied again only when the X server
// reports a change in the area (XDamage) or the pointer moved or changed
// shape; otherwise the buffer already holds that picture. The area and the buffer are fixed at construction:
// a resolution change or a resized window does not adapt it (the mirroring
// loop notices the size difference and builds a new grabber).
class desktop_dccapture : public IScreenGrabber {
public:
    explicit desktop_dccapture(plat::WindowHandle window);
    ~desktop_dccapture() override;

    uchar *grab() override;
    uchar *data() override;
    int dataSize() override;
    void setDrawCursor(bool draw) override { m_drawCursor = draw; }
    bool lastGrabUnchanged() override { return m_unchanged; }

    int width() const { return m_width; }
    int height() const { return m_height; }
    QPoint origin() const { return m_origin; }

private:
    // The pointer as it was drawn into the last copy, or is to be drawn now.
    struct DrawnPointer {
        bool drawn = false;
        QPoint pos;
        quint32 serial = 0;
        bool operator==(const DrawnPointer &o) const
        {
            return drawn == o.drawn && (!drawn || (pos == o.pos && serial == o.serial));
        }
    };
    void drawCursor(uchar *frame);

    plat::WindowHandle m_window;
    bool m_isDesktop = false;
    int m_width = 0;
    int m_height = 0;
    QPoint m_origin;
    bool m_drawCursor = true;
    std::unique_ptr<plat::ScreenGrabber> m_screen; // the desktop: its buffer is the frame
    std::vector<uchar> m_buffer;                   // any other window
    plat::CursorImage m_cursor;
    bool m_copied = false; // the buffer holds a copy of the screen
    DrawnPointer m_drawnPointer;
    bool m_unchanged = false;
};

// Desktop composition cannot be switched on X11 (a compositing manager is a
// separate program); kept for the callers that ask. Always 0.
int setDwmComposition(bool on);
