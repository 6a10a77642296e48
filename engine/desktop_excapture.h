#pragma once

#include "engine/iscreengrabber.h"
#include "engine/virtualmonitor.h"

#include <QByteArray>

// Captures the virtual monitor of the extended screen: each grab waits for
// the monitor's next picture (blocking until something there changed, or
// until the wait is cancelled) and copies it. The size is fixed at
// construction; a resolution change shows up as a grab that returns no
// frame or the old buffer, and the mirroring loop builds a new grabber.
class desktop_excapture : public IScreenGrabber {
public:
    // Holds the handle (shared): the device outlives this grabber's last wait
    // even when the monitor is destroyed meanwhile on another thread.
    explicit desktop_excapture(MonitorHandle monitor);
    ~desktop_excapture() override;

    uchar *grab() override;
    uchar *data() override;
    int dataSize() override;
    void setDrawCursor(bool draw) override;

    int width() const { return m_width; }
    int height() const { return m_height; }

    // Copies a frame into a buffer of width x height pixels (stride width x
    // 4): at once when the rows are packed, otherwise row by row. False (and
    // nothing copied) when the frame does not have that size or its rows
    // are shorter than the width.
    static bool copyFrame(const MonitorImage &frame, uchar *dst, int width, int height);

private:
    MonitorHandle m_monitor;
    QByteArray m_buffer;
    int m_width = 0;
    int m_height = 0;
    bool m_drawCursor = false; // the monitor's frames never carry the pointer
};
