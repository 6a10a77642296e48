#pragma once

#include "engine/pointershape.h"
#include "platform/cursor.h"
#include "platform/screen.h"

#include <memory>
#include <vector>

namespace plat {
class ScreenGrabber;
}

// Status codes of the duplication grabber: 0 or more is success.
namespace dxgi {
constexpr int WaitTimeout = static_cast<int>(0x887A0027u);  // no new frame within the wait
constexpr int AccessLost = static_cast<int>(0x887A0026u);   // the screen configuration changed
constexpr int AccessDenied = static_cast<int>(0x80070005u); // kept for callers; X11 never denies
constexpr int Fail = static_cast<int>(0x80004005u);         // no X server
} // namespace dxgi

// How long an acquisition waits for the screen to change.
struct DxgiTiming {
    int acquireTimeoutMs = 200;
};

// One duplicated output: a monitor and a grabber on it.
struct dxgi_output_record {
    plat::MonitorInfo monitor;
    DesktopRect desktop; // the monitor in desktop coordinates
    std::unique_ptr<plat::ScreenGrabber> duplication;
    bool acquired = false; // a first frame was taken (later ones wait for a change)
    // Rows of the monitor [changedTop, changedBottom) whose changes its
    // grabber has taken but no copy has passed on yet.
    int changedTop = 0;
    int changedBottom = 0;

    dxgi_output_record();
    ~dxgi_output_record();
};

// Duplicates the monitors of the desktop: copies a selected set of them into
// one BGRA picture, waits for changes (200 ms at most), draws the pointer
// from its shape record, and scales with nearest-neighbour sampling when the
// picture is larger than the destination. Used on one thread.
//
// Capture source: 1 the primary monitor, 2 the first monitor that is not
// primary (the extended screen), 3 all; any other value selects nothing.
class desktop_dxgi_manager {
public:
    explicit desktop_dxgi_manager(const DxgiTiming &timing = DxgiTiming());
    ~desktop_dxgi_manager();

    void setDrawCursor(bool draw) { m_drawCursor = draw; }
    int setCaptureSource(int source);

    // Enumerates the monitors and duplicates the selected ones; once it has
    // succeeded it does nothing and returns 0.
    int init();
    std::vector<dxgi_output_record *> selectOutputs();
    // The union of the selected monitors' rectangles (empty when none).
    int outputRect(DesktopRect *rect);
    // One frame of the selected monitors into dst, whose picture is dest.
    // When dst is the picture of the last successful copy (the same buffer
    // and rectangle, not written by anyone else since: see
    // invalidateDestination), only the rows that changed are copied.
    int copyOutputBits(uchar *dst, const DesktopRect &dest);
    // Whether the last copyOutputBits wrote anything into dst.
    bool wroteLastCopy() const { return m_wrote; }
    // The rows of dst [*top, *bottom) that the last successful
    // copyOutputBits wrote (the pointer's included); the others hold what
    // they held before it.
    void lastCopiedRows(int *top, int *bottom) const
    {
        *top = m_copiedTop;
        *bottom = m_copiedBottom;
    }
    // Someone else wrote into the last destination: the next copy is whole.
    void invalidateDestination() { m_destinationCurrent = false; }
    // One frame of one monitor into its grabber's buffer, and the pointer.
    int acquireFrame(dxgi_output_record *output);
    void drawCursor(uchar *pixels, const DesktopRect &area, const DesktopRect &dest);

    const dxgi_pointer_info *pointer() const { return m_pointer.get(); }

private:
    void updatePointer(plat::ScreenGrabber *grabber);
    // The rows of dest that drawCursor would draw into, [*top, *bottom).
    void pointerRows(const DesktopRect &area, const DesktopRect &dest, int *top, int *bottom) const;

    DxgiTiming m_timing;
    std::vector<std::unique_ptr<dxgi_output_record>> m_outputs;
    int m_source = 0;
    DesktopRect m_bufferRect;
    std::vector<uchar> m_buffer; // used when the picture must be scaled
    std::unique_ptr<dxgi_pointer_info> m_pointer;
    plat::CursorImage m_cursor;
    quint32 m_pointerSerial = 0;
    bool m_drawCursor = true;
    bool m_initialised = false;
    bool m_wrote = false;
    // The last successful copy: its destination, whether that still holds
    // it, the rows it wrote and those the pointer was drawn into.
    uchar *m_lastDestination = nullptr;
    DesktopRect m_lastDest;
    bool m_destinationCurrent = false;
    int m_copiedTop = 0;
    int m_copiedBottom = 0;
    int m_pointerTop = 0;
    int m_pointerBottom = 0;
};
