#pragma once

#include "engine/desktop_dxgi_manager.h"
#include "engine/iscreengrabber.h"
#include "platform/window.h"

#include <memory>
#include <vector>

// The duplication grabber: the primary monitor, or the extended screen's
// monitor while the extended screen is on and active, with the pointer drawn
// in. The first frame after construction is never returned (null); when
// nothing changed within the wait the previous frame comes again; any other
// failure builds a new duplication manager and returns null. The buffer
// follows the size of the captured monitor. Only the rows in which the
// screen (or the pointer drawn in) changed are copied into it, and the
// grabber tells which.
class desktop_dxgicapture : public IScreenGrabber {
public:
    // The window is not used: this grabber always takes whole monitors.
    explicit desktop_dxgicapture(plat::WindowHandle window, const DxgiTiming &timing = DxgiTiming());
    ~desktop_dxgicapture() override;

    uchar *grab() override;
    uchar *data() override;
    int dataSize() override;
    void setDrawCursor(bool draw) override;
    bool lastGrabUnchanged() override { return m_unchanged; }
    bool lastGrabChangedRows(int *top, int *bottom) override;
    void bufferOverwritten() override;

    int captureSource() const { return m_source; }

private:
    // Sizes the buffer to the captured monitors, whose rectangle goes to rect.
    int updateBuffer(DesktopRect *rect);

    DxgiTiming m_timing;
    std::unique_ptr<desktop_dxgi_manager> m_manager;
    std::vector<uchar> m_frame;
    int m_source = 1;
    int m_width = 0;
    int m_height = 0;
    bool m_firstFrame = true;
    bool m_unchanged = false;
    bool m_rowsKnown = false;
    int m_changedTop = 0;
    int m_changedBottom = 0;
};
