#pragma once

#include "engine/iscreengrabber.h"
#include "engine/virtualmonitor.h"

#include <QByteArray>

// Captures the virtual monitor of the extended screen.
class desktop_excapture : public IScreenGrabber {
public:
    explicit desktop_excapture(MonitorHandle monitor);
    ~desktop_excapture() override;

    uchar *grab() override;
    uchar *data() override;
    int dataSize() override;
    void setDrawCursor(bool draw) override;

private:
    MonitorHandle m_monitor;
    QByteArray m_buffer;
    bool m_drawCursor = false;
};
